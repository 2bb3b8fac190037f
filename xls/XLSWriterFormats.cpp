// The cell-format block (FONT, FORMAT, XF, STYLE, PALETTE) and the shared
// string table (SST, its CONTINUE records and EXTSST) of the globals.

#include "xls/XLSWriter.h"

#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/XFEditor.h"
#include "xls/BIFFIds.h"
#include "xls/ReaderSettings.h"

#include <cmath>
#include <cstdio>

namespace tallyra {

namespace {

// Every cell format refers to a font: FontIndex 0 at least must be there.
constexpr int32_t KMinFontRecords = 1;
// Cell formats 0 to 14 are style formats, 15 the default cell format and 16
// to 20 the formats of the built-in styles; STYLE records refer to them.
constexpr int32_t KMinXFRecords = 21;

uint16_t FontColorIndex(const TXwColor& AColor, const TXwPalette& APalette) {
  const uint16_t index = ColorToPaletteIndex(AColor, APalette, 0x7FFF);
  // Index 0 is what the reader makes of the automatic colour 0x7FFF.
  return index == 0 ? uint16_t{0x7FFF} : index;
}

} // namespace

void TXLSWriter::WriteFormats() {
  WriteFONTs();
  WriteFORMATs();
  WriteXFs();
  WriteSTYLEs();
  WritePALETTE();
}

void TXLSWriter::WriteFONT(const TXwFont& AFont) {
  const TXwPalette& palette = FManager.StyleSheet().Palette();
  const std::u16string name = AFont.Name().substr(0, 255);
  FOut.Begin(BIFFID_FONT);
  FOut.Word(static_cast<uint16_t>(std::lround(AFont.Size() * 20)));
  uint16_t options = 0;
  // Bit 0 is left undefined by [MS-XLS] for BIFF8, but Excel still sets it
  // for a bold font and older readers (xlrd among them) take boldness from it.
  if (AFont.Style().contains(TXwFontStyle::xfsBold)) options |= 0x0001;
  for (const TFontStyleBit& bit : KFontStyleBits)
    if (AFont.Style().contains(bit.Style)) options |= bit.Bit;
  FOut.Word(options);
  FOut.Word(FontColorIndex(AFont.Color(), palette));
  FOut.Word(AFont.Style().contains(TXwFontStyle::xfsBold) ? 700 : 400);
  FOut.Word(static_cast<uint16_t>(AFont.SubSuperscript()));
  static constexpr uint8_t KUnderline[] = {0x00, 0x01, 0x02, 0x21, 0x22};
  FOut.Byte(KUnderline[static_cast<size_t>(AFont.Underline())]);
  FOut.Byte(static_cast<uint8_t>(AFont.Family()));
  FOut.Byte(static_cast<uint8_t>(AFont.Charset()));
  FOut.Byte(0);
  FOut.Byte(static_cast<uint8_t>(name.size()));
  FOut.Byte(1);
  FOut.Chars16(name);
  FOut.End();
}

void TXLSWriter::WriteFONTs() {
  const TXwFonts& fonts = FManager.StyleSheet().Fonts();
  int32_t written = 0;
  for (int32_t i = 1; i < fonts.Count(); ++i) {
    if (i == XLS_FONT_FILLER_POS) continue; // FontIndex 4 is never written
    const TXwFont* font = fonts.Items(i);
    WriteFONT(font ? *font : *fonts.DefaultFont());
    ++written;
  }
  // A model with fewer fonts (one never read from a file) still refers to
  // FontIndex 0: copies of the default font stand in, after every font a
  // format can refer to.
  for (; written < KMinFontRecords; ++written)
    WriteFONT(*fonts.DefaultFont());
}

void TXLSWriter::WriteFORMATs() {
  const TXwNumberFormats& formats = FManager.StyleSheet().NumFmts();
  for (int32_t i = 0; i < formats.Count(); ++i) {
    const TXwNumberFormat* f = formats.Items(i);
    if (!f || f->Value().empty()) continue;
    if (i < TXwNumberFormats::KBuiltInCount && !f->StdRedefined()) continue;
    const std::u16string text = f->Value().substr(0, 0xFFFF);
    FOut.Begin(BIFFID_FORMAT);
    FOut.Word(static_cast<uint16_t>(i));
    FOut.Word(static_cast<uint16_t>(text.size()));
    FOut.Byte(1);
    FOut.Chars16(text);
    FOut.End();
  }
}

namespace {

// [MS-XLS] 2.4.353 XF, 20 bytes, from a model format.
std::array<uint8_t, 20> XFBody(const TXwXF& AXF, const TXwPalette& APalette) {
  uint8_t b[20] = {};
  auto put16 = [&](size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  };
  put16(0, AXF.Font() ? ModelFontRef(AXF.Font()->Index()) : 0);
  put16(2, AXF.NumFmt() ? static_cast<uint32_t>(AXF.NumFmt()->Index()) : 0);
  uint16_t typeProt = AXF.E97XfData1() & ~uint16_t{0x0003};
  if (AXF.Protection().contains(TXwCellProtection::cpLocked)) typeProt |= 0x0001;
  if (AXF.Protection().contains(TXwCellProtection::cpHidden)) typeProt |= 0x0002;
  put16(4, typeProt);

  const TXwCellAlignment& a = AXF.Alignment();
  const bool wrap = a.Options().contains(TXwAlignmentOption::foWrapText);
  uint8_t align = static_cast<uint8_t>(static_cast<uint8_t>(a.HorizAlignment()) & 0x07);
  if (wrap) align |= 0x08;
  align |= static_cast<uint8_t>((static_cast<uint8_t>(a.VertAlignment()) & 0x07) << 4);
  if (a.Options().contains(TXwAlignmentOption::foJustifyLastLine)) align |= 0x80; // fJustLast
  b[6] = align;
  b[7] = static_cast<uint8_t>(a.Rotation());
  uint8_t indent = static_cast<uint8_t>(a.Indent() & 0x0F);
  if (a.Options().contains(TXwAlignmentOption::foShrinkToFit)) indent |= 0x10;
  indent |= static_cast<uint8_t>((static_cast<uint8_t>(a.ReadingOrder()) & 0x03) << 6); // iReadOrder
  b[8] = indent;

  uint16_t lines = 0;
  uint32_t lineColors = 0x2040, fillColors = 0x00102040, patternColors = 0x20C0;
  bool anyBorder = false;
  if (const TXwBorder* border = AXF.Border()) {
    auto style = [&](TXwBorderLine ALine) {
      const auto s = static_cast<uint32_t>(border->Line(ALine).Style()) & 0x0F;
      anyBorder = anyBorder || s != 0;
      return s;
    };
    auto color = [&](TXwBorderLine ALine) {
      return static_cast<uint32_t>(ColorToPaletteIndex(border->Line(ALine).Color(), APalette, 64) & 0x7F);
    };
    lines = static_cast<uint16_t>(style(TXwBorderLine::xblLeft) | style(TXwBorderLine::xblRight) << 4 |
                                  style(TXwBorderLine::xblTop) << 8 | style(TXwBorderLine::xblBottom) << 12);
    lineColors = color(TXwBorderLine::xblLeft) | color(TXwBorderLine::xblRight) << 7;
    // The diagonal directions, which the reader reads back.
    if (border->Options().contains(TXwCellBorderOption::ecboDiagonalDown)) lineColors |= 0x4000;
    if (border->Options().contains(TXwCellBorderOption::ecboDiagonalUp)) lineColors |= 0x8000;
    fillColors = color(TXwBorderLine::xblTop) | color(TXwBorderLine::xblBottom) << 7 |
                 color(TXwBorderLine::xblDiagonal) << 14 | style(TXwBorderLine::xblDiagonal) << 21;
  }
  if (const TXwFill* fill = AXF.Fill()) {
    fillColors |= (static_cast<uint32_t>(fill->PatternType()) & 0x3F) << 26;
    patternColors = static_cast<uint32_t>(ColorToPaletteIndex(fill->FgColor(), APalette, 64) & 0x7F) |
                    static_cast<uint32_t>(ColorToPaletteIndex(fill->BgColor(), APalette, 65) & 0x7F) << 7;
  }
  put16(10, lines);
  put16(12, lineColors);
  put32(14, fillColors);
  put16(18, patternColors);

  uint8_t used = 0;
  if (wrap || a.HorizAlignment() != TXwHorizAlignment::chaGeneral ||
      a.VertAlignment() != TXwVertAlignment::cvaTop)
    used |= 0x10;
  if (anyBorder) used |= 0x20;
  if ((patternColors & 0x7F) != 64 || ((patternColors >> 7) & 0x7F) != 64) used |= 0x40;
  b[9] = used;
  std::array<uint8_t, 20> out{};
  std::copy(std::begin(b), std::end(b), out.begin());
  return out;
}

// [MS-XLS] 2.4.353 XF byte 9 of a cell format (CellXF): a set bit says the
// format sets that attribute group itself, a clear one that it follows its
// parent style. A reader that goes by the bits shows a cell whose number
// format or font bit is clear in the style's General and plain font (the
// LibreOffice and gnumeric of this machine compare with the parent
// themselves). Each bit is set where the cell format's attribute differs
// from its parent's, as Excel writes them; colours of absent lines and of
// an empty fill carry nothing and are not compared.
uint8_t CellXFUsedFlags(const std::array<uint8_t, 20>& AXF, const std::array<uint8_t, 20>& AParent) {
  auto differ = [&](size_t AFrom, size_t ATo) {
    return !std::equal(AXF.begin() + AFrom, AXF.begin() + ATo, AParent.begin() + AFrom);
  };
  auto word = [](const std::array<uint8_t, 20>& B, size_t At) { return uint32_t(B[At] | B[At + 1] << 8); };
  auto long32 = [&](const std::array<uint8_t, 20>& B, size_t At) {
    return word(B, At) | word(B, At + 2) << 16;
  };
  // Line styles (word 10, the diagonal's in bits 21-24 of bytes 14-17) and
  // the diagonal directions (bits 14-15 of word 12).
  auto noLines = [&](const std::array<uint8_t, 20>& B) {
    return word(B, 10) == 0 && (long32(B, 14) & 0x01E00000) == 0 && (word(B, 12) & 0xC000) == 0;
  };
  auto noFill = [&](const std::array<uint8_t, 20>& B) { return (long32(B, 14) >> 26) == 0; };
  constexpr uint32_t KFillPattern = 0xFC000000; // bits 26-31 of bytes 14-17
  uint8_t used = 0;
  if (differ(2, 4)) used |= 0x04; // number format
  if (differ(0, 2)) used |= 0x08; // font
  if (differ(6, 9)) used |= 0x10; // alignment, rotation, indent
  if (!(noLines(AXF) && noLines(AParent)) &&
      (differ(10, 14) || ((long32(AXF, 14) ^ long32(AParent, 14)) & ~KFillPattern)))
    used |= 0x20; // borders
  if (!(noFill(AXF) && noFill(AParent)) &&
      (((long32(AXF, 14) ^ long32(AParent, 14)) & KFillPattern) || differ(18, 20)))
    used |= 0x40;                                               // fill
  if ((word(AXF, 4) ^ word(AParent, 4)) & 0x0003) used |= 0x80; // protection
  return used;
}

} // namespace

void TXLSWriter::WriteXFs() {
  const TXwDataStyleSheet& styles = FManager.StyleSheet();
  const TXwXFs& xfs = styles.XFs();
  const TXwXF& fallback = *xfs.DefaultXF();
  // A model that was never read from a file has too few formats for a file
  // Excel opens: the default formats fill up the style formats, the default
  // cell format 15 and the formats of the built-in styles.
  const int32_t count = std::max(xfs.Count() - 1, KMinXFRecords);
  std::vector<std::array<uint8_t, 20>> bodies;
  bodies.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (i + 1 < xfs.Count()) {
      const TXwXF* xf = xfs.Items(i + 1);
      bodies.push_back(XFBody(xf ? *xf : fallback, styles.Palette()));
      continue;
    }
    std::array<uint8_t, 20> body = XFBody(fallback, styles.Palette());
    // fStyle with parent 0xFFF for a style format, locked; format 15 is the
    // default cell format.
    const uint16_t typeProt = i == 15 ? 0x0001 : 0xFFF5;
    body[4] = static_cast<uint8_t>(typeProt);
    body[5] = static_cast<uint8_t>(typeProt >> 8);
    bodies.push_back(body);
  }
  for (std::array<uint8_t, 20>& body : bodies) {
    const uint16_t typeProt = static_cast<uint16_t>(body[4] | body[5] << 8);
    if (typeProt & 0x0004) continue; // a style format keeps its flags
    const size_t parent = typeProt >> 4;
    const bool styleParent = parent < bodies.size() && (bodies[parent][4] & 0x04);
    // Without a parent style every attribute is the cell format's own.
    body[9] = styleParent ? CellXFUsedFlags(body, bodies[parent]) : uint8_t{0xFC};
  }
  for (const std::array<uint8_t, 20>& body : bodies)
    FOut.Record(BIFFID_XF, body);
}

void TXLSWriter::WriteSTYLEs() {
  if (FXLS.WriteDefaultData()) {
    // [MS-XLS] 2.4.269 STYLE: the built-in styles, each on its format.
    static constexpr uint8_t KStyles[][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    for (const auto& s : KStyles) {
      const uint8_t body[4] = {s[0], 0x80, s[1], 0xFF};
      FOut.Record(BIFFID_STYLE, body);
    }
    return;
  }
  const TStyles& styles = FXLS.Styles();
  for (int32_t i = 0; i < styles.Count(); ++i)
    FOut.Record(BIFFID_STYLE, styles.Items(i));
}

void TXLSWriter::WritePALETTE() {
  const TXwPalette& palette = FManager.StyleSheet().Palette();
  bool changed = false;
  for (int32_t i = XLS_PALETTE_FIRST; i < XLS_PALETTE_COUNT; ++i)
    changed = changed || palette.Color(i) != KDefaultColorTable[static_cast<size_t>(i)];
  if (!changed) return;
  FOut.Begin(BIFFID_PALETTE);
  FOut.Word(XLS_PALETTE_LAST - XLS_PALETTE_FIRST + 1);
  for (int32_t i = XLS_PALETTE_FIRST; i <= XLS_PALETTE_LAST; ++i)
    FOut.LongWord(palette.Color(i) & 0x00FFFFFF);
  FOut.End();
}

// ---------------------------------------------------------------------------
// The shared-string table ([MS-XLS] 2.4.265 SST, 2.4.107 EXTSST)

namespace {

struct TExtSSTEntry {
  uint32_t StreamPos;
  uint16_t Offset;
};

// Bytes a string item needs before its characters are written.
} // namespace

void TXLSWriter::WriteSST() {
  const TXwDataSST& sst = FManager.SST();
  const int32_t total = sst.TotalCount();
  const int32_t bucket = std::max(8, total / 1027 + 1);
  std::vector<TExtSSTEntry> ext;
  ext.reserve(static_cast<size_t>(total / bucket + 1));

  FOut.Begin(BIFFID_SST);
  FOut.LongWord(static_cast<uint32_t>(total));
  const int32_t uniquePos = FOut.Pos();
  FOut.LongWord(static_cast<uint32_t>(total));

  auto newContinue = [&] {
    FOut.End();
    FOut.Begin(BIFFID_CONTINUE);
  };
  // Bytes that may be split anywhere (phonetic data).
  auto splitBytes = [&](std::string_view ABytes) {
    size_t done = 0;
    while (done < ABytes.size()) {
      if (FOut.Free() == 0) newContinue();
      const size_t n = std::min<size_t>(ABytes.size() - done, static_cast<size_t>(FOut.Free()));
      FOut.Bytes({reinterpret_cast<const uint8_t*>(ABytes.data()) + done, n});
      done += n;
    }
  };

  int32_t index = 0;
  for (; index < total; ++index) {
    if (index % bucket == 0)
      ext.push_back(
          {static_cast<uint32_t>(FOut.Pos()), static_cast<uint16_t>(FOut.Pos() - FOut.HeaderPos())});
    // Counts, options, run counts and phonetic sizes are never split.
    if (FOut.Free() < 16) newContinue();
    const PXLSString item = sst.GetItems(index);
    if (!item) { // a freed slot keeps its index with an empty string
      FOut.Word(0);
      FOut.Byte(0);
      continue;
    }
    const uint8_t options = item->Options();
    switch (options) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 8:
    case 9:
    case 12:
    case 13:
      break;
    default: {
      char msg[80];
      std::snprintf(msg, sizeof msg, "STT: Unhandled string type in Write (%.2X) # %d", options, index);
      throw Exception(msg);
    }
    }
    const bool wide = options & 0x01, phonetic = options & 0x04, runs = options & 0x08;
    const std::string_view phon = phonetic ? item->Phonetic() : std::string_view();
    const TXwDynFontRunArray* runList = runs ? &item->Runs() : nullptr;
    FOut.Word(item->Len());
    FOut.Byte(options);
    if (runs) FOut.Word(static_cast<uint16_t>(runList->size()));
    if (phonetic) FOut.LongWord(static_cast<uint32_t>(phon.size()));

    // The characters; a split falls between two characters, and each
    // CONTINUE record that carries characters starts with the width flag.
    const std::string_view chars = item->RawChars();
    size_t done = 0;
    for (;;) {
      const size_t left = chars.size() - done;
      size_t n = std::min<size_t>(left, static_cast<size_t>(FOut.Free()));
      if (wide && n < left && (n & 1)) --n;
      FOut.Bytes({reinterpret_cast<const uint8_t*>(chars.data()) + done, n});
      done += n;
      if (done >= chars.size()) break;
      newContinue();
      FOut.Byte(wide ? 1 : 0);
    }
    if (runs)
      for (const TXwFontRun& run : *runList) {
        if (FOut.Free() < 4) newContinue();
        FOut.Word(static_cast<uint16_t>(run.Index));
        FOut.Word(run.Font ? ModelFontRef(run.Font->Index()) : 0);
      }
    if (phonetic) splitBytes(phon);
  }
  FOut.End();
  FOut.PutLongWord(uniquePos, static_cast<uint32_t>(index));

  FOut.Begin(BIFFID_EXTSST);
  FOut.Word(static_cast<uint16_t>(bucket));
  for (const TExtSSTEntry& e : ext) {
    if (FOut.Free() < 8) break; // [MS-XLS] EXTSST holds at most 1024 entries
    FOut.LongWord(e.StreamPos);
    FOut.Word(e.Offset);
    FOut.Word(0);
  }
  FOut.End();
}

} // namespace tallyra
