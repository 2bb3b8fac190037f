// The records after a sheet's cell table: pane, selections, merged cells,
// hyperlinks and the enhanced sheet protection.

#include "xls/XLSWriter.h"

#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/Hyperlinks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace tallyra {

namespace {

constexpr int32_t KMergedPerRecord = 1027;

bool AreaInSheet(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return ACol1 >= 0 && ARow1 >= 0 && ACol2 < BIFF8_MAXCOLS && ARow2 < BIFF8_MAXROWS && ACol1 <= ACol2 &&
         ARow1 <= ARow2;
}

// A HyperlinkString: character count with the end mark, characters, 0.
void HyperlinkString(TXLSWriteBuffer& AOut, std::u16string_view AText) {
  AOut.LongWord(static_cast<uint32_t>(AText.size() + 1));
  AOut.Chars16(AText);
  AOut.Word(0);
}

// The options of a sheet's protection in the order of the FEATHDR's flags
// (TSheetProtection), by the name a caller sets them with. The model keeps
// which actions are locked.
struct TProtectionOption {
  bool TXwSheetProtection::*Locked;
  const char16_t* Name;
};
constexpr TProtectionOption KProtectionOptions[] = {
    {&TXwSheetProtection::Objects, u"Objects"},
    {&TXwSheetProtection::Scenarios, u"Scenarios"},
    {&TXwSheetProtection::FormatCells, u"FormatCells"},
    {&TXwSheetProtection::FormatColumns, u"FormatColumns"},
    {&TXwSheetProtection::FormatRows, u"FormatRows"},
    {&TXwSheetProtection::InsertColumns, u"InsertColumns"},
    {&TXwSheetProtection::InsertRows, u"InsertRows"},
    {&TXwSheetProtection::InsertHyperlinks, u"InsertHyperlinks"},
    {&TXwSheetProtection::DeleteColumns, u"DeleteColumns"},
    {&TXwSheetProtection::DeleteRows, u"DeleteRows"},
    {&TXwSheetProtection::SelectLockedCells, u"SelectLockedCells"},
    {&TXwSheetProtection::Sort, u"Sort"},
    {&TXwSheetProtection::AutoFilter, u"AutoFilter"},
    {&TXwSheetProtection::PivotTables, u"PivotTables"},
    {&TXwSheetProtection::SelectUnlockedCells, u"SelectUnlockedCells"},
};
constexpr uint32_t KAllProtectionOptions = (1u << std::size(KProtectionOptions)) - 1;

// The locked options as FEATHDR bits.
uint32_t LockedOptions(const TXwSheetProtection& AProtection) {
  uint32_t bits = 0;
  for (size_t bit = 0; bit < std::size(KProtectionOptions); ++bit)
    if (AProtection.*KProtectionOptions[bit].Locked) bits |= 1u << bit;
  return bits;
}

} // namespace

void TXLSWriter::WriteAfterCells() {
  WritePANE();
  WriteSELECTIONs();
  WriteMERGEDCELLs();
  WriteHLINKs();
  // [MS-XLS] puts SHEETEXT after the hyperlinks, before the features.
  if (!FSheetExtStored) WriteSHEETEXT(nullptr);
  WriteFEATHDR();
}

void TXLSWriter::WritePANE() {
  TXwSheetViews& views = FCurrXwSheet->SheetViews();
  if (views.Count() == 0 || !views.Items(0)) return;
  const TXwPane& p = views.Items(0)->Pane;
  if (!p.Excel97) return;
  // The reader divides both values by 20 whatever the pane's state, so they
  // are written x 20 in every state.
  auto split = [](double AValue) {
    const double v = std::round(AValue * 20);
    return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
  };
  FOut.Begin(BIFFID_PANE);
  FOut.Word(split(p.XSplit));
  FOut.Word(split(p.YSplit));
  FOut.Word(static_cast<uint16_t>(std::clamp(p.TopLeftCell.Row1, 0, BIFF8_MAXROWS - 1)));
  FOut.Word(static_cast<uint16_t>(std::clamp(p.TopLeftCell.Col1, 0, BIFF8_MAXCOLS - 1)));
  FOut.Word(static_cast<uint16_t>(p.ActivePane));
  FOut.End();
}

void TXLSWriter::WriteSELECTIONs() {
  TXwSheetViews& views = FCurrXwSheet->SheetViews();
  const TXwSheetView* v = views.Count() > 0 ? views.Items(0) : nullptr;
  if (!v || v->Selection.Count() == 0) {
    static constexpr uint8_t KA1[15] = {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    FOut.Record(BIFFID_SELECTION, KA1);
    return;
  }
  for (int32_t i = 0; i < v->Selection.Count(); ++i) {
    const TXwSelection* s = v->Selection.Items(i);
    if (!s) continue;
    std::vector<std::array<int32_t, 4>> areas;
    for (int32_t k = 0; k < s->SQRef.Count() && areas.size() < (MAXRECSZ_97 - 9) / 6; ++k) {
      const TCellArea* a = s->SQRef.Items(k);
      if (a && AreaInSheet(a->GetCol1(), a->GetRow1(), a->GetCol2(), a->GetRow2()))
        areas.push_back({a->GetRow1(), a->GetRow2(), a->GetCol1(), a->GetCol2()});
    }
    const int32_t row = std::clamp(s->ActiveCell.Row1, 0, BIFF8_MAXROWS - 1);
    const int32_t col = std::clamp(s->ActiveCell.Col1, 0, BIFF8_MAXCOLS - 1);
    if (areas.empty()) areas.push_back({row, row, col, col});
    FOut.Begin(BIFFID_SELECTION);
    FOut.Byte(static_cast<uint8_t>(s->Pane));
    FOut.Word(static_cast<uint16_t>(row));
    FOut.Word(static_cast<uint16_t>(col));
    FOut.Word(static_cast<uint16_t>(
        s->ActiveCellId >= 0 && s->ActiveCellId < static_cast<int32_t>(areas.size()) ? s->ActiveCellId : 0));
    FOut.Word(static_cast<uint16_t>(areas.size()));
    for (const auto& a : areas) {
      FOut.Word(static_cast<uint16_t>(a[0]));
      FOut.Word(static_cast<uint16_t>(a[1]));
      FOut.Byte(static_cast<uint8_t>(a[2]));
      FOut.Byte(static_cast<uint8_t>(a[3]));
    }
    FOut.End();
  }
}

void TXLSWriter::WriteMERGEDCELLs() {
  TXwMergedCells& merged = FCurrXwSheet->MergedCells();
  std::vector<TXLSCellArea> areas;
  for (int32_t i = 0; i < merged.Count(); ++i) {
    const TXwMergedCell* m = merged.Items(i);
    if (m && AreaInSheet(m->Ref.Col1, m->Ref.Row1, m->Ref.Col2, m->Ref.Row2)) areas.push_back(m->Ref);
  }
  for (size_t at = 0; at < areas.size(); at += KMergedPerRecord) {
    const size_t n = std::min<size_t>(KMergedPerRecord, areas.size() - at);
    FOut.Begin(BIFFID_MERGEDCELLS);
    FOut.Word(static_cast<uint16_t>(n));
    for (size_t k = at; k < at + n; ++k) {
      FOut.Word(static_cast<uint16_t>(areas[k].Row1));
      FOut.Word(static_cast<uint16_t>(areas[k].Row2));
      FOut.Word(static_cast<uint16_t>(areas[k].Col1));
      FOut.Word(static_cast<uint16_t>(areas[k].Col2));
    }
    FOut.End();
  }
}

void TXLSWriter::WriteHLINKs() {
  TXwHyperlinks& links = FCurrXwSheet->Hyperlinks();
  for (int32_t i = 0; i < links.Count(); ++i) {
    const TXwHyperlink* h = links.Items(i);
    if (!h) continue;
    const int32_t col1 = h->GetCol1(), row1 = h->GetRow1(), col2 = h->GetCol2(), row2 = h->GetRow2();
    if (!AreaInSheet(col1, row1, col2, row2)) continue;
    const TXLSHyperlinkType kind = h->HyperlinkEnc;
    uint32_t flags = 0;
    switch (kind) {
    case TXLSHyperlinkType::xhltURL:
      flags = hlstmfHasMoniker | hlstmfIsAbsolute;
      break;
    case TXLSHyperlinkType::xhltFile:
      flags = hlstmfHasMoniker;
      break;
    case TXLSHyperlinkType::xhltUNC:
      flags = hlstmfHasMoniker | hlstmfIsAbsolute | hlstmfMonikerSavedAsStr;
      break;
    default:
      break;
    }
    if (!h->Display.empty()) flags |= hlstmfSiteGaveDisplayName | hlstmfHasDisplayName;
    if (!h->TargetFrame.empty()) flags |= hlstmfHasFrameName;
    const std::u16string& address = h->RawAddress();
    // The location: the place the link goes to inside its target (a URL's
    // anchor, a cell of another workbook). A place in this workbook is
    // nothing but such a location, its address.
    const bool inWorkbook = kind == TXLSHyperlinkType::xhltWorkbook;
    const std::u16string& location = inWorkbook ? address : h->Location;
    const bool hasLocation = inWorkbook || !location.empty();
    if (hasLocation) flags |= hlstmfHasLocationStr;

    FOut.Begin(BIFFID_HLINK);
    FOut.Word(static_cast<uint16_t>(row1));
    FOut.Word(static_cast<uint16_t>(row2));
    FOut.Word(static_cast<uint16_t>(col1));
    FOut.Word(static_cast<uint16_t>(col2));
    FOut.Bytes(KStdLink);
    FOut.LongWord(2);
    FOut.LongWord(flags);
    if (!h->Display.empty()) HyperlinkString(FOut, h->Display);
    if (!h->TargetFrame.empty()) HyperlinkString(FOut, h->TargetFrame);
    switch (kind) {
    case TXLSHyperlinkType::xhltURL:
      FOut.Bytes(KURLMoniker);
      FOut.LongWord(static_cast<uint32_t>(2 * (address.size() + 1)));
      FOut.Chars16(address);
      FOut.Word(0);
      break;
    case TXLSHyperlinkType::xhltFile: {
      // The "..\" levels are counted; the path after them is written.
      std::u16string_view path = address;
      uint16_t up = 0;
      while (path.substr(0, 3) == u"..\\") {
        path.remove_prefix(3);
        ++up;
      }
      FOut.Bytes(KFileMoniker);
      FOut.Word(up);
      FOut.LongWord(0); // no 8-bit path
      static constexpr uint8_t KEnd[24] = {0xFF, 0xFF, 0xAD, 0xDE};
      FOut.Bytes(KEnd);
      if (!path.empty()) {
        FOut.LongWord(static_cast<uint32_t>(2 * path.size() + 6));
        FOut.LongWord(static_cast<uint32_t>(2 * path.size()));
        FOut.Word(3);
        FOut.Chars16(path);
      } else {
        FOut.LongWord(0);
      }
      break;
    }
    case TXLSHyperlinkType::xhltUNC:
      HyperlinkString(FOut, address);
      break;
    default:
      break;
    }
    // displayName, targetFrameName, moniker, then location: [MS-OSHARED]
    // 2.3.7.1's order.
    if (hasLocation) HyperlinkString(FOut, location);
    FOut.End();
    if (!h->Tooltip.empty()) {
      FOut.Begin(BIFFID_HLINKTOOLTIP);
      FOut.Word(BIFFID_HLINKTOOLTIP);
      FOut.Word(static_cast<uint16_t>(row1));
      FOut.Word(static_cast<uint16_t>(row2));
      FOut.Word(static_cast<uint16_t>(col1));
      FOut.Word(static_cast<uint16_t>(col2));
      FOut.Chars16(h->Tooltip);
      FOut.Word(0);
      FOut.End();
    }
  }
}

bool TXLSWriter::WritesProtectionOptions() const {
  // A protected sheet says what stays allowed on it, whatever the BIFF
  // sheet's own set says.
  return FCurrXwSheet->SheetProtection().Sheet ||
         FXLS.GetSheet(FCurrSheet).SheetProtections() != AllSheetProtections();
}

void TXLSWriter::WriteFEATHDR() {
  // While a kept sheet's records are compared, every sheet's options go in:
  // a change to those of an unprotected sheet, which its file would not
  // carry, is a change to that sheet all the same.
  if (!WritesProtectionOptions() && !FSheetRecordsOnly) return;
  WriteProtectionOptions(FOut, FCurrXwSheet->SheetProtection());
}

void TXLSWriter::WriteProtectionOptions(TXLSWriteBuffer& AOut, const TXwSheetProtection& AProtection) {
  // [MS-XLS] 2.5.137 EnhancedProtection: a set bit ALLOWS the action.
  AOut.Begin(BIFFID_FEATHDR);
  AOut.Word(BIFFID_FEATHDR);
  AOut.Word(0);
  AOut.Zeros(8);
  AOut.Word(2);
  AOut.Byte(1);
  AOut.LongWord(0xFFFFFFFF);
  AOut.LongWord(~LockedOptions(AProtection) & KAllProtectionOptions);
  AOut.End();
}

void TXLSWriter::NoteProtectionOptions(TSheet& ASheet, const TXwSheetProtection& AProtection) {
  const uint32_t locked = LockedOptions(AProtection);
  ASheet.SetProtectionOptionsRead(locked == LockedOptions(TXwSheetProtection()) ? std::nullopt
                                                                                : std::optional(locked));
}

void TXLSWriter::NoteProtectionOptionsNotSaved() {
  const TXwSheetProtection& p = FCurrXwSheet->SheetProtection();
  if (FSheetRecordsOnly || p.Sheet || WritesProtectionOptions()) return;
  const uint32_t now = LockedOptions(p);
  // What a read of the file gives back: a new sheet's options.
  const TXwSheetProtection fresh;
  const uint32_t back = LockedOptions(fresh);
  // What the sheet had before a caller set any: the options a file gave to
  // an unprotected sheet (LibreOffice and gnumeric write them on every
  // sheet) were not set by the caller, and are left out without a word.
  const uint32_t before = FXLS.GetSheet(FCurrSheet).ProtectionOptionsRead().value_or(LockedOptions(fresh));
  const uint32_t lost = (now ^ back) & (now ^ before);
  for (size_t bit = 0; bit < std::size(KProtectionOptions); ++bit)
    if (lost & (1u << bit))
      FProtectionOptionsNotSaved.push_back(u"\"" + std::u16string(KProtectionOptions[bit].Name) +
                                           u"\" of sheet \"" + *FSubstreamSheet + u"\"");
}

} // namespace tallyra
