#pragma once
// Fixed-layout record bodies that the record storages publish as typed views
// and the writer fills in. Each layout lists its fields in file order; the
// byte form is produced and parsed field by field (little-endian), never by
// laying a struct over the bytes.

#include "xls/ByteCursor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace tallyra {

// [MS-XLS] 2.4.21 BOF, BIFF8 form.
struct TRecBOF8 {
  uint16_t VersionNumber = 0;
  uint16_t SubstreamType = 0;
  uint16_t BuildIdentifier = 0;
  uint16_t BuildYear = 0;
  uint32_t FileHistoryFlags = 0;
  uint32_t LowBIFF = 0;
  static constexpr size_t Size = 16;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.VersionNumber), f(r.SubstreamType), f(r.BuildIdentifier), f(r.BuildYear), f(r.FileHistoryFlags),
        f(r.LowBIFF);
  }
};

// [MS-XLS] 2.4.345 WINDOW1.
struct TRecWINDOW1 {
  int16_t Left = 0;
  int16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t Options = 0;
  uint16_t SelectedTabIndex = 0;
  uint16_t FirstDispTabIndex = 0;
  uint16_t SelectedTabs = 0;
  uint16_t TabRatio = 0;
  static constexpr size_t Size = 18;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.Left), f(r.Top), f(r.Width), f(r.Height), f(r.Options), f(r.SelectedTabIndex), f(r.FirstDispTabIndex),
        f(r.SelectedTabs), f(r.TabRatio);
  }
};

// [MS-XLS] 2.4.63 COUNTRY.
struct TRecCOUNTRY {
  uint16_t DefaultCountryIndex = 0;
  uint16_t WinIniCountry = 0;
  static constexpr size_t Size = 4;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.DefaultCountryIndex), f(r.WinIniCountry);
  }
};

// [MS-XLS] 2.4.215 RECALCID.
struct TRecRECALCID {
  uint16_t RecordIdRepeated = 0;
  uint16_t Reserved = 0;
  uint32_t RecalcEngineId = 0;
  static constexpr size_t Size = 8;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.RecordIdRepeated), f(r.Reserved), f(r.RecalcEngineId);
  }
};

// [MS-XLS] 2.4.134 GUTS: outline gutter sizes and levels.
struct TRecGUTS {
  uint16_t RowGutter = 0;
  uint16_t ColGutter = 0;
  uint16_t RowLevels = 0;
  uint16_t ColLevels = 0;
  static constexpr size_t Size = 8;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.RowGutter), f(r.ColGutter), f(r.RowLevels), f(r.ColLevels);
  }
};

// [MS-XLS] 2.4.87 DEFAULTROWHEIGHT.
struct TRecDEFAULTROWHEIGHT {
  uint16_t Options = 0;
  uint16_t Height = 0;
  static constexpr size_t Size = 4;
  template <class R, class F> static void Fields(R& r, F&& f) { f(r.Options), f(r.Height); }
};

// [MS-XLS] 2.4.257 SETUP.
struct TRecSETUP {
  uint16_t PaperSize = 0;
  uint16_t Scale = 0;
  uint16_t PageStart = 0;
  uint16_t FitWidth = 0;
  uint16_t FitHeight = 0;
  uint16_t Options = 0;
  uint16_t Resolution = 0;
  uint16_t VertResolution = 0;
  double HeaderMargin = 0;
  double FooterMargin = 0;
  uint16_t Copies = 0;
  static constexpr size_t Size = 34;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.PaperSize), f(r.Scale), f(r.PageStart), f(r.FitWidth), f(r.FitHeight), f(r.Options), f(r.Resolution),
        f(r.VertResolution), f(r.HeaderMargin), f(r.FooterMargin), f(r.Copies);
  }
};

// [MS-XLS] 2.4.90 DIMENSIONS, BIFF8 form.
struct TRecDIMENSIONS8 {
  uint32_t FirstRow = 0;
  uint32_t LastRow = 0;
  uint16_t FirstCol = 0;
  uint16_t LastCol = 0;
  uint16_t Reserved = 0;
  static constexpr size_t Size = 14;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.FirstRow), f(r.LastRow), f(r.FirstCol), f(r.LastCol), f(r.Reserved);
  }
};

// [MS-XLS] 2.4.346 WINDOW2 of a worksheet. HeaderColorIndex holds the colour
// index word and the reserved word after it; Reserved the last two words.
struct TRecWINDOW2_8 {
  uint16_t Options = 0;
  uint16_t TopRow = 0;
  uint16_t LeftCol = 0;
  uint32_t HeaderColorIndex = 0;
  uint16_t ZoomPreview = 0;
  uint16_t Zoom = 0;
  uint32_t Reserved = 0;
  static constexpr size_t Size = 18;
  template <class R, class F> static void Fields(R& r, F&& f) {
    f(r.Options), f(r.TopRow), f(r.LeftCol), f(r.HeaderColorIndex), f(r.ZoomPreview), f(r.Zoom),
        f(r.Reserved);
  }
};

// Parses the first R::Size bytes of ABody (which must hold them).
template <class R> R DecodeRecord(std::span<const uint8_t> ABody) {
  CheckRange(ABody, 0, R::Size);
  R r;
  size_t at = 0;
  R::Fields(r, [&](auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<T, double>)
      field = GetDouble(ABody, at);
    else if constexpr (sizeof(T) == 4)
      field = static_cast<T>(GetLongWord(ABody, at));
    else
      field = static_cast<T>(GetWord(ABody, at));
    at += sizeof(T);
  });
  return r;
}

// Writes ARec into the first R::Size bytes of ABody (which must hold them).
template <class R> void EncodeRecord(const R& ARec, std::span<uint8_t> ABody) {
  CheckRange(ABody, 0, R::Size);
  size_t at = 0;
  R::Fields(ARec, [&](const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, double>)
      PutDouble(ABody, at, field);
    else if constexpr (sizeof(T) == 4)
      PutLongWord(ABody, at, static_cast<uint32_t>(field));
    else
      PutWord(ABody, at, static_cast<uint16_t>(field));
    at += sizeof(T);
  });
}

template <class R> std::array<uint8_t, R::Size> EncodeRecord(const R& ARec) {
  std::array<uint8_t, R::Size> a{};
  EncodeRecord(ARec, std::span<uint8_t>(a));
  return a;
}

} // namespace tallyra
