// The formatting tables of the globals (FONT, FORMAT, XF, STYLE, PALETTE):
// hand-built records field by field, malformed records, and the font lists and
// cell fonts of the fixture workbooks against python3-xlrd's committed dumps.

#include "xls/ReaderSettings.h"

#include "workbook/StyleSheet.h"
#include "xls/BIFFIds.h"
#include "xls/RecordDispatch.h"

#include "BiffFixtureUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// FONT, [MS-XLS] 2.4.122: the fields up to the name, then the name as a
// ShortXLUnicodeString (8-bit).
TBytes FontRecord(std::u16string_view AName, uint16_t AHeight = 200, uint16_t AWeight = 400,
                  uint16_t AFlags = 0, uint16_t AColor = 0x7FFF) {
  return TBody()
      .W(AHeight) // dyHeight, twips
      .W(AFlags)  // grbit: 0x02 italic, 0x08 strike-out, 0x10 to 0x80 outline, shadow, condense, extend
      .W(AColor)  // icv
      .W(AWeight) // bls
      .W(0)       // sss
      .B(0)       // uls
      .B(2)       // bFamily
      .B(0)       // bCharSet
      .B(0)       // unused
      .B(static_cast<uint8_t>(AName.size()))
      .B(0) // 8-bit characters
      .Chars8(AName);
}

// XF, [MS-XLS] 2.4.353, a cell XF with the given font and number format and
// everything else zero.
TBytes XFRecord(uint16_t AFont, uint16_t AFormat = 0) {
  return TBody().W(AFont).W(AFormat).W(0x0001).Zeros(14);
}

TEST(ReaderFonts, FillerComesAfterTheFourthFontSoIndexThreeIsTheFourthRecord) {
  TFormatsReader r;
  const char16_t* names[] = {u"F0", u"F1", u"F2", u"F3", u"F4"};
  for (const char16_t* name : names)
    r.Read(BIFFID_FONT, FontRecord(name));
  const TXwFonts& fonts = r.Styles.Fonts();
  // Default, four records, filler, the fifth record.
  ASSERT_EQ(fonts.Count(), 7);
  EXPECT_EQ(fonts[XLS_FONT_FILLER_POS]->Name(), u"");
  EXPECT_TRUE(fonts[XLS_FONT_FILLER_POS]->Locked()) << "compaction must never move the fonts after it";
  EXPECT_EQ(fonts[4]->Name(), u"F3");
  EXPECT_EQ(fonts[6]->Name(), u"F4");

  // FontIndex 0..3 are the first four records, 5 the fifth ([MS-XLS] 2.5.129).
  const std::pair<uint16_t, const char16_t*> uses[] = {{0, u"F0"}, {3, u"F3"}, {5, u"F4"}};
  for (const auto& [index, name] : uses) {
    r.Read(BIFFID_XF, XFRecord(index));
    const TXwXF* xf = r.Styles.XFs()[r.Styles.XFs().Count() - 1];
    EXPECT_EQ(xf->Font()->Name(), name) << "font index " << index;
    EXPECT_EQ(ModelFontToFile(xf->Font()->Index()), index) << "the writer gives it back its index";
  }
  EXPECT_EQ(FileFont(r.Styles, 4), fonts[XLS_FONT_FILLER_POS]);
}

TEST(ReaderFonts, FewerThanFourFontsHaveNoFiller) {
  // SheetJS writes a single FONT record.
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  EXPECT_EQ(r.Styles.Fonts().Count(), 2);
  EXPECT_EQ(FileFont(r.Styles, 0)->Name(), u"Arial");
  EXPECT_THROW(FileFont(r.Styles, 1), Exception);
  EXPECT_THROW(r.Read(BIFFID_XF, XFRecord(1)), Exception) << "an XF naming a font the file lacks";
}

TEST(ReaderFonts, FieldsOfTheRecord) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, TBody()
                          .W(280)    // 14 points
                          .W(0x000A) // italic, strike-out
                          .W(10)     // red
                          .W(700)    // bold
                          .W(2)      // subscript
                          .B(0x22)   // double accounting underline
                          .B(1)      // roman family
                          .B(161)    // Greek charset
                          .B(0)
                          .B(3)
                          .B(1) // 16-bit characters
                          .Chars16(u"Ωμέ"));
  r.Read(BIFFID_FONT, FontRecord(u"x", 200, 400, 0, 0x0100)); // a colour from 256 on is index 0
  const TXwFont& f = *FileFont(r.Styles, 0);
  EXPECT_EQ(f.Name(), u"Ωμέ");
  EXPECT_EQ(f.Size(), 14.0);
  EXPECT_EQ(f.Style(),
            (TXwFontStyles{TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic, TXwFontStyle::xfsStrikeOut}));
  EXPECT_EQ(f.SubSuperscript(), TXwSubSuperscript::xssSubscript);
  EXPECT_EQ(f.Underline(), TXwUnderline::xulDoubleAccount);
  EXPECT_EQ(f.Family(), 1);
  EXPECT_EQ(f.Charset(), 161);
  EXPECT_EQ(f.Color().ColorType, TXwColorType::exctIndexed);
  EXPECT_EQ(f.Color().Indexed, TXwIndexColor::xcRed);
  EXPECT_EQ(FileFont(r.Styles, 1)->Color().Indexed, TXwIndexColor::xc0);
}

// fOutline 0x10, fShadow 0x20, fCondense 0x40 and fExtend 0x80 of grbit,
// alone and together, in BIFF8 and BIFF5 alike.
TEST(ReaderFonts, OutlineShadowCondenseAndExtend) {
  using S = TXwFontStyle;
  const std::pair<uint16_t, TXwFontStyles> cases[] = {
      {0x0010, {S::xfsOutline}},
      {0x0020, {S::xfsShadow}},
      {0x0040, {S::xfsCondense}},
      {0x0080, {S::xfsExtend}},
      {0x00FA, {S::xfsItalic, S::xfsStrikeOut, S::xfsOutline, S::xfsShadow, S::xfsCondense, S::xfsExtend}},
  };
  for (TExcelVersion version : {TExcelVersion::xvExcel97, TExcelVersion::xvExcel50}) {
    TFormatsReader r(version);
    int32_t index = 0; // FontIndex 4 is never used
    for (const auto& [grbit, style] : cases) {
      if (version == TExcelVersion::xvExcel97)
        r.Read(BIFFID_FONT, FontRecord(u"Arial", 200, 400, grbit));
      else
        r.Read(BIFFID_FONT,
               TBody().W(200).W(grbit).W(8).W(400).W(0).B(0).B(0).B(0).B(0).B(5).Chars8(u"Arial"));
      EXPECT_EQ(FileFont(r.Styles, index)->Style(), style) << "grbit " << grbit;
      index += index == 3 ? 2 : 1;
    }
  }
}

TEST(ReaderFonts, SystemColoursPastThePaletteKeepTheirIndex) {
  // 81, the tooltip text colour Excel gives the text of comments.
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Tahoma", 160, 400, 0, 81));
  const TXwColor c = FileFont(r.Styles, 0)->Color();
  EXPECT_EQ(c.ColorType, TXwColorType::exctIndexed);
  EXPECT_EQ(static_cast<int>(c.Indexed), 81);
  EXPECT_EQ(XwColorToRGB(c, r.Styles.Palette()), 0u) << "shown as automatic";
}

TEST(ReaderFonts, Biff5NamesAreByteStringsInTheCodePage) {
  TFormatsReader r(TExcelVersion::xvExcel50);
  r.Read(BIFFID_FONT, TBody().W(200).W(0).W(8).W(400).W(0).B(0).B(0).B(0).B(0).B(6).Chars8(u"Arial").B(0x80));
  EXPECT_EQ(FileFont(r.Styles, 0)->Name(), u"Arial€") << "Windows-1252 unless CODEPAGE says otherwise";
}

TEST(ReaderFormats, NumberFormatsKeepTheirIds) {
  TFormatsReader r;
  r.Read(BIFFID_FORMAT, TBody().W(164).W(6).B(0).Chars8(u"0.000%"));
  r.Read(BIFFID_FORMAT, TBody().W(5).W(3).B(1).Chars16(u"€ 0"));
  TXwNumberFormats& formats = r.Styles.NumFmts();
  EXPECT_EQ(formats[164]->Value(), u"0.000%");
  EXPECT_TRUE(formats[164]->KeepId());
  EXPECT_EQ(formats[5]->Value(), u"€ 0");

  TFormatsReader r5(TExcelVersion::xvExcel50);
  r5.Read(BIFFID_FORMAT, TBody().W(170).B(4).Chars8(u"0 \x80").B(0x80)); // "0 €€" in Windows-1252
  EXPECT_EQ(r5.Styles.NumFmts()[170]->Value(), u"0 €€");
}

TEST(ReaderFormats, XFNumberFormatIds) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  r.Read(BIFFID_FORMAT, TBody().W(164).W(1).B(0).Chars8(u"0"));
  r.Read(BIFFID_XF, XFRecord(0, 164));
  EXPECT_EQ(r.Styles.XFs()[1]->NumFmt()->Value(), u"0");
  // A locale built-in (50..81) that no FORMAT record defines, as Excel writes
  // for Asian formats: an empty format that stands for the built-in one.
  r.Read(BIFFID_XF, XFRecord(0, 57));
  EXPECT_EQ(r.Styles.XFs()[2]->NumFmt()->Index(), 57);
  EXPECT_EQ(r.Styles.XFs()[2]->NumFmt()->Value(), u"");
  // A custom id the file never defined (some writers leave 65535): General.
  r.Read(BIFFID_XF, XFRecord(0, 200));
  EXPECT_EQ(r.Styles.XFs()[3]->NumFmt(), r.Styles.NumFmts().DefaultNumFmt());
}

TEST(ReaderFormats, XFFieldsOfTheRecord) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  r.Read(BIFFID_XF, TBody()
                        .W(0)      // ifnt
                        .W(4)      // ifmt #,##0.00
                        .W(0x0003) // locked, hidden, cell XF
                        .B(0x3B)   // alc right (3), wrap, alcV center (3 << 4)
                        .B(45)     // trot
                        .B(0x13)   // indent 3, shrink to fit
                        .B(0)      // used attributes
                        .W(0x5231) // lines: left thin, right dashed, top medium, bottom thick
                        .W(0x8000 | (12 << 7) | 10)      // diagonal up, right blue, left red
                        .L((17u << 26) | (9u << 7) | 8u) // pattern gray 12.5%, bottom white, top black
                        .W((65u << 7) | 13u));           // back system (capped at 64), fore yellow
  const TXwXF& xf = *FileXF(r.Styles, 0);
  EXPECT_EQ(xf.E97XfData1(), 0x0003);
  EXPECT_EQ(xf.Protection(), (TXwCellProtections{TXwCellProtection::cpLocked, TXwCellProtection::cpHidden}));
  EXPECT_EQ(xf.NumFmt()->Index(), 4);
  EXPECT_EQ(xf.Font(), FileFont(r.Styles, 0));
  const TXwCellAlignment& a = xf.Alignment();
  EXPECT_EQ(a.HorizAlignment(), TXwHorizAlignment::chaRight);
  EXPECT_EQ(a.VertAlignment(), TXwVertAlignment::cvaJustify);
  EXPECT_EQ(a.Rotation(), 45);
  EXPECT_EQ(a.Indent(), 3);
  EXPECT_EQ(a.Options(),
            (TXwAlignmentOptions{TXwAlignmentOption::foWrapText, TXwAlignmentOption::foShrinkToFit}));
  const TXwFill& fill = *xf.Fill();
  EXPECT_EQ(fill.PatternType(), TXwFillPattern::efpGray125);
  EXPECT_EQ(fill.FgColor().Indexed, TXwIndexColor::xcYellow);
  EXPECT_EQ(fill.BgColor().Indexed, TXwIndexColor::xcAutomatic);
  TXwBorder& b = *xf.Border();
  EXPECT_EQ(b.Left().Style(), TXwCellBorderStyle::cbsThin);
  EXPECT_EQ(b.Left().Color().Indexed, TXwIndexColor::xcRed);
  EXPECT_EQ(b.Right().Style(), TXwCellBorderStyle::cbsDashed);
  EXPECT_EQ(b.Right().Color().Indexed, TXwIndexColor::xcBlue);
  EXPECT_EQ(b.Top().Style(), TXwCellBorderStyle::cbsMedium);
  EXPECT_EQ(b.Top().Color().Indexed, TXwIndexColor::xcBlack);
  EXPECT_EQ(b.Bottom().Style(), TXwCellBorderStyle::cbsThick);
  EXPECT_EQ(b.Bottom().Color().Indexed, TXwIndexColor::xcWhite);
  EXPECT_EQ(b.Options(), TXwCellBorderOptions{TXwCellBorderOption::ecboDiagonalUp});
  // The reader holds one use of every format it read, and so of its parts.
  EXPECT_EQ(xf.RefCount(), 1);
  EXPECT_EQ(xf.Fill()->RefCount(), 1);
  EXPECT_TRUE(xf.Locked()) << "the first formats of a file are locked";
}

// The diagonal (directions, line style and colour), the reading order and the
// justified last line, which a save writes back.
TEST(ReaderFormats, XFDiagonalReadingOrderAndJustifiedLastLine) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  const auto xf = [](uint8_t AAlign, uint8_t AIndent, uint16_t ALineColors, uint32_t AFillAndColors) {
    return TBody()
        .W(0)
        .W(0)
        .W(0x0001)
        .B(AAlign)  // alc, fWrap, alcV, fJustLast (bit 7)
        .B(0)       // trot
        .B(AIndent) // cIndent, fShrinkToFit, iReadOrder (bits 6-7)
        .B(0)
        .W(0)
        .W(ALineColors)    // icvLeft, icvRight, grbitDiag (bits 14-15)
        .L(AFillAndColors) // icvTop, icvBottom, icvDiag (bits 14-20), dgDiag (bits 21-24), fls
        .W(0x20C0);
  };
  r.Read(BIFFID_XF, xf(0x87, 0x80, 0xC000, (3u << 21) | (10u << 14)));  // both ways, dashed red
  r.Read(BIFFID_XF, xf(0x20, 0x40, 0x8000, (13u << 21) | (12u << 14))); // up, slanted dash-dot blue
  r.Read(BIFFID_XF, xf(0x20, 0xC0, 0x4000, 10u << 14));                 // down without a line
  using O = TXwCellBorderOption;

  const TXwXF& both = *FileXF(r.Styles, 0);
  EXPECT_EQ(both.Alignment().HorizAlignment(), TXwHorizAlignment::chaDistributed);
  EXPECT_EQ(both.Alignment().Options(), TXwAlignmentOptions{TXwAlignmentOption::foJustifyLastLine});
  EXPECT_EQ(both.Alignment().ReadingOrder(), TXwReadOrder::xroRightToLeft);
  EXPECT_EQ(both.Border()->Options(), (TXwCellBorderOptions{O::ecboDiagonalDown, O::ecboDiagonalUp}));
  EXPECT_EQ(both.Border()->Diagonal().Style(), TXwCellBorderStyle::cbsDashed);
  EXPECT_EQ(both.Border()->Diagonal().Color().Indexed, TXwIndexColor::xcRed);

  const TXwXF& up = *FileXF(r.Styles, 1);
  EXPECT_TRUE(up.Alignment().Options().empty());
  EXPECT_EQ(up.Alignment().ReadingOrder(), TXwReadOrder::xroLeftToRight);
  EXPECT_EQ(up.Border()->Options(), TXwCellBorderOptions{O::ecboDiagonalUp});
  EXPECT_EQ(up.Border()->Diagonal().Style(), TXwCellBorderStyle::cbsSlantedDashDot);
  EXPECT_EQ(up.Border()->Diagonal().Color().Indexed, TXwIndexColor::xcBlue);

  // Reading order 3 is undefined: context. A colour without a line is the
  // cell's all the same: a save keeps it.
  const TXwXF& bare = *FileXF(r.Styles, 2);
  EXPECT_EQ(bare.Alignment().ReadingOrder(), TXwReadOrder::xroContextDependent);
  EXPECT_EQ(bare.Border()->Options(), TXwCellBorderOptions{O::ecboDiagonalDown});
  EXPECT_EQ(bare.Border()->Diagonal().Style(), TXwCellBorderStyle::cbsNone);
  EXPECT_EQ(bare.Border()->Diagonal().Color().Indexed, TXwIndexColor::xcRed);
}

TEST(ReaderFormats, FieldValuesWithoutAModelValueBecomeTheDefault) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  r.Read(BIFFID_XF, TBody()
                        .W(0)
                        .W(0)
                        .W(1)
                        .B(0x70) // alcV 7
                        .B(0)
                        .B(0)
                        .B(0)
                        .W(0xFFEE) // line styles 14 and 15
                        .W(0)
                        .L(63u << 26) // pattern 63
                        .W(0));
  const TXwXF& xf = *FileXF(r.Styles, 0);
  EXPECT_EQ(xf.Alignment().VertAlignment(), TXwVertAlignment::cvaBottom);
  EXPECT_EQ(xf.Fill()->PatternType(), TXwFillPattern::efpNone);
  EXPECT_EQ(xf.Border()->Left().Style(), TXwCellBorderStyle::cbsNone);
  EXPECT_EQ(xf.Border()->Bottom().Style(), TXwCellBorderStyle::cbsNone);
}

// While the list (the default format included) holds fewer than 23 formats:
// the file's XFs 0 to 20, its style formats and built-in cell formats.
TEST(ReaderFormats, FirstTwentyOneFileFormatsAreLocked) {
  TFormatsReader r;
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  for (int i = 0; i < 25; ++i)
    r.Read(BIFFID_XF, XFRecord(0));
  EXPECT_TRUE(FileXF(r.Styles, 20)->Locked());
  EXPECT_FALSE(FileXF(r.Styles, 21)->Locked());
}

TEST(ReaderFormats, Biff5XFsGetTheDefaultParts) {
  TFormatsReader r(TExcelVersion::xvExcel50);
  r.Read(BIFFID_XF, XFRecord(3, 7));
  const TXwXF& xf = *FileXF(r.Styles, 0);
  EXPECT_EQ(xf.Font(), r.Styles.Fonts().DefaultFont());
  EXPECT_EQ(xf.NumFmt(), r.Styles.NumFmts().DefaultNumFmt());
}

TEST(ReaderFormats, StyleBodiesAreKeptInTheBiff8Form) {
  TFormatsReader r;
  r.Read(BIFFID_STYLE, TBody().W(0x8000).B(0).B(0xFF).B(0xAA)); // built-in Normal, one stray byte
  r.Read(BIFFID_STYLE, TBody().W(0x0010).W(2).B(1).Chars16(u"Ωx"));
  ASSERT_EQ(r.Ctx.Styles.size(), 2u);
  EXPECT_EQ(r.Ctx.Styles[0], (TBytes{0x00, 0x80, 0x00, 0xFF}));
  EXPECT_EQ(r.Ctx.Styles[1], TBody().W(0x0010).W(2).B(1).Chars16(u"Ωx").Bytes());

  TFormatsReader r5(TExcelVersion::xvExcel50);
  r5.Read(BIFFID_STYLE, TBody().W(0x0011).B(2).Chars8(u"ab"));
  EXPECT_EQ(r5.Ctx.Styles.at(0), TBody().W(0x0011).W(2).B(1).Chars16(u"ab").Bytes());
}

TEST(ReaderFormats, PaletteChangesIndexesFromEightOn) {
  TFormatsReader r;
  TBody palette;
  palette.W(60);
  for (uint32_t i = 0; i < 60; ++i)
    palette.L(0x00010203 * (i + 1));
  TBytes body = palette;
  ReadSettingsRecord(r.Ctx, BIFFID_PALETTE, body);
  EXPECT_EQ(body[0], 58) << "the count is capped in the record too";
  const TXwPalette& p = r.Styles.Palette();
  EXPECT_EQ(p.Color(7), KDefaultColorTable[7]);
  EXPECT_EQ(p.Color(8), 0x00010203u);
  EXPECT_EQ(p.Color(65), 0x00010203u * 58);
  EXPECT_EQ(r.Styles.InxColors()[8]->RGB(), 0x00010203u);
  EXPECT_EQ(r.Styles.InxColors()[65]->RGB(), 0x00010203u * 58);
  EXPECT_EQ(r.Styles.InxColors()[3]->RGB(), KDefaultColorTable[3]);

  // A font read after it takes its colour from the file's palette.
  r.Read(BIFFID_FONT, FontRecord(u"Arial", 200, 400, 0, 8));
  EXPECT_EQ(FileFont(r.Styles, 0)->Color().ARGB, 0x00010203u);
}

// Records too short for their fields, or whose counts and indexes reach past
// the record or the lists, end in Exception and leave nothing half added.

class ReaderFormatsMalformed : public testing::TestWithParam<TMalformedRecord> {};

TEST_P(ReaderFormatsMalformed, Raises) {
  const TMalformedRecord& c = GetParam();
  TFormatsReader r(c.Version);
  r.Read(BIFFID_FONT, FontRecord(u"Arial"));
  const int32_t fonts = r.Styles.Fonts().Count(), xfs = r.Styles.XFs().Count();
  EXPECT_THROW(r.Read(c.Id, c.Body), Exception);
  EXPECT_EQ(r.Styles.Fonts().Count(), fonts);
  EXPECT_EQ(r.Styles.XFs().Count(), xfs);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReaderFormatsMalformed,
    testing::Values(TMalformedRecord{"FontWithoutName", kBIFF8, BIFFID_FONT, TBody().Zeros(14)},
                    TMalformedRecord{"FontNameLongerThanRecord", kBIFF8, BIFFID_FONT,
                                     TBody().Zeros(14).B(5).B(0).Chars8(u"Aria")},
                    TMalformedRecord{"FontWideNameCutInHalf", kBIFF8, BIFFID_FONT,
                                     TBody().Zeros(14).B(2).B(1).W(u'A').B(0)},
                    TMalformedRecord{"Biff5FontNameLongerThanRecord", kBIFF5, BIFFID_FONT,
                                     TBody().Zeros(14).B(9).Chars8(u"Arial")},
                    TMalformedRecord{"FormatTextTwoBytesLongerThanRecord", kBIFF8, BIFFID_FORMAT,
                                     TBody().W(164).W(5).B(0).Chars8(u"0.0")},
                    TMalformedRecord{"FormatWithoutOptionByte", kBIFF8, BIFFID_FORMAT, TBody().W(164).W(1)},
                    TMalformedRecord{"Biff5FormatTextLongerThanRecord", kBIFF5, BIFFID_FORMAT,
                                     TBody().W(164).B(3).Chars8(u"0")},
                    TMalformedRecord{"XFOfNineteenBytes", kBIFF8, BIFFID_XF, TBody().Zeros(19)},
                    TMalformedRecord{"XFNamingAbsentFont", kBIFF8, BIFFID_XF, XFRecord(1)},
                    TMalformedRecord{"XFNamingFontFour", kBIFF8, BIFFID_XF, XFRecord(4)},
                    TMalformedRecord{"StyleNameLongerThanRecord", kBIFF8, BIFFID_STYLE,
                                     TBody().W(0x0010).W(3).B(0).Chars8(u"ab")},
                    TMalformedRecord{"StyleWideNameCutShort", kBIFF8, BIFFID_STYLE,
                                     TBody().W(0x0010).W(2).B(1).Chars16(u"a")},
                    TMalformedRecord{"BuiltInStyleOfThreeBytes", kBIFF8, BIFFID_STYLE,
                                     TBody().W(0x8000).B(0)},
                    TMalformedRecord{"Biff5StyleNameLongerThanRecord", kBIFF5, BIFFID_STYLE,
                                     TBody().W(0x0010).B(4).Chars8(u"ab")},
                    TMalformedRecord{"PaletteColoursPastRecord", kBIFF8, BIFFID_PALETTE, TBody().W(2).L(0)},
                    TMalformedRecord{"PaletteWithoutCount", kBIFF8, BIFFID_PALETTE, TBody().B(1)}),
    MalformedTestName);

// ---- The fixture workbooks against xlrd --------------------------------------

// Every cell record's position and XF index, sheet by sheet (the worksheet
// substreams in file order), blanks included as xlrd lists them.
struct TCellXF {
  int32_t Sheet, Row, Col, XF;
};
std::vector<TCellXF> CellXFs(const std::vector<TBiffRecord>& ARecords) {
  std::vector<TCellXF> out;
  int32_t sheet = -1;
  bool inSheet = false;
  for (const TBiffRecord& r : ARecords) {
    auto word = [&](size_t at) { return static_cast<int32_t>(r.Body.at(at) | (r.Body.at(at + 1) << 8)); };
    if (IsBOFId(r.Id)) {
      inSheet = word(2) == BOF_WORKSHEET;
      if (inSheet) ++sheet;
      continue;
    }
    if (!inSheet) continue;
    switch (r.Id) {
    case BIFFID_BLANK:
    case BIFFID_NUMBER:
    case BIFFID_LABEL:
    case BIFFID_BOOLERR:
    case BIFFID_RK:
    case BIFFID_LABELSST:
    case BIFFID_FORMULA:
    case 0x00D6: // RSTRING
      out.push_back({sheet, word(0), word(2), word(4)});
      break;
    case BIFFID_MULRK:
    case BIFFID_MULBLANK: {
      const size_t step = r.Id == BIFFID_MULRK ? 6 : 2;
      for (size_t at = 4, col = static_cast<size_t>(word(2)); at + 2 < r.Body.size(); at += step, ++col)
        out.push_back({sheet, word(0), static_cast<int32_t>(col), word(at)});
      break;
    }
    default:
      break;
    }
  }
  return out;
}

class ReaderFixtureFonts : public testing::TestWithParam<std::string> {};

// Every font of xlrd's list (FontIndex K, the filler at 4) is the model font
// FileFont(K) gives, and every cell's XF leads to the font xlrd names for it.
TEST_P(ReaderFixtureFonts, FontListAndCellFontsMatchXlrd) {
  const std::string name = GetParam();
  const auto records = ReadBiffRecords(BiffFixture(name + ".xls"));
  ASSERT_EQ(records.at(0).Body.at(1), 0x06) << "BIFF8 fixtures only";
  TFormatsReader r;
  ReadGlobals(records, r);
  const auto dump = BiffFixture(name + ".extra.xlrd.txt");

  const auto fontLines = DumpLines(dump, "font");
  ASSERT_FALSE(fontLines.empty());
  for (const TDumpLine& line : fontLines) {
    const int32_t k = std::stoi(line.at(1));
    SCOPED_TRACE("font " + line.at(1));
    const TXwFont& font = *FileFont(r.Styles, k);
    if (line.at(2) == "filler") {
      EXPECT_EQ(font.Index(), XLS_FONT_FILLER_POS);
      EXPECT_TRUE(font.Locked());
      continue;
    }
    ASSERT_EQ(line.size(), 10u);
    EXPECT_EQ(font.Name(), DumpText(line[2]));
    EXPECT_EQ(font.Size() * 20, std::stod(line[3]));
    EXPECT_EQ(font.Style().contains(TXwFontStyle::xfsBold), std::stoi(line[4]) >= 700);
    EXPECT_EQ(font.Style().contains(TXwFontStyle::xfsItalic), line[5] == "1");
    EXPECT_EQ(static_cast<int>(font.Underline()), std::stoi(line[6])); // 0, 1, 2 in the fixtures
    EXPECT_EQ(font.Style().contains(TXwFontStyle::xfsStrikeOut), line[7] == "1");
    EXPECT_EQ(static_cast<int>(font.SubSuperscript()), std::stoi(line[8]));
    const int icv = std::stoi(line[9]);
    EXPECT_EQ(static_cast<int>(font.Color().Indexed), icv >= 256 ? 0 : std::min(icv, 64));
  }

  const auto cellFonts = DumpLines(dump, "cellfont");
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> expected;
  for (const TDumpLine& line : cellFonts)
    expected[{std::stoi(line.at(1)), std::stoi(line.at(2)), std::stoi(line.at(3))}] = std::stoi(line.at(4));
  size_t checked = 0;
  for (const TCellXF& cell : CellXFs(records)) {
    const auto it = expected.find({cell.Sheet, cell.Row, cell.Col});
    if (it == expected.end()) continue; // a cell xlrd does not list (none expected)
    const TXwFont* font = FileXF(r.Styles, cell.XF)->Font();
    EXPECT_EQ(ModelFontToFile(font->Index()), it->second)
        << "sheet " << cell.Sheet << " row " << cell.Row << " col " << cell.Col;
    EXPECT_EQ(font, FileFont(r.Styles, it->second));
    ++checked;
  }
  EXPECT_EQ(checked, expected.size()) << "every cell xlrd lists was found";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderFixtureFonts, testing::ValuesIn(BiffFixtureNames()),
                         BiffFixtureTestName);

// The fixture made for the gap: gnumeric numbers its fonts in order of use and
// skips 4, so cells use FontIndex 3 (the fourth record) and 5 (the fifth).
TEST(ReaderFixtureFontGap, GnumericCellsUseIndexesThreeAndFive) {
  const auto records = ReadBiffRecords(BiffFixture("gnumeric-fonts.xls"));
  TFormatsReader r;
  ReadGlobals(records, r);
  std::set<int32_t> used;
  for (const TCellXF& cell : CellXFs(records))
    used.insert(ModelFontToFile(FileXF(r.Styles, cell.XF)->Font()->Index()));
  EXPECT_TRUE(used.count(3) && used.count(5));
  EXPECT_FALSE(used.count(4));
  // Index 3 is the fourth FONT record, 5 the fifth (italic), as xlrd lists them.
  EXPECT_EQ(FileFont(r.Styles, 3)->Name(), u"'Liberation Sans'");
  EXPECT_EQ(FileFont(r.Styles, 5)->Style(), (TXwFontStyles{TXwFontStyle::xfsItalic}));
}

} // namespace
