// The workbook settings records of the globals and the file side of the sheet
// records (sheet list, encryption, file sharing, notes, tab colours), and the
// formatting records of flat BIFF3/4 files.

#include "xls/ReaderSettings.h"

#include "workbook/ErrorManager.h"

#include "BiffFixtureUtil.h"

#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// Feeds single record bodies built with TBody to a TFormatsReader and checks what lands in its
// context (Ctx) or its style sheet. BOUNDSHEET entries collect in Ctx.Boundsheets in read order.
// NOTE and SHEETEXT act on the entry chosen by Ctx.BoundsheetIndex, so each such test reads a
// BOUNDSHEET and sets that index first. In the flat BIFF4 test, BeginFlatBIFF4 runs before the
// FORMAT, FONT and XF records, and their indexes resolve against the built-in Excel 4 formats it
// sets up. The parameterised suite checks that cut-short or overlong bodies throw.
TEST(ReaderBoundsheets, EntriesInFileOrder) {
  TFormatsReader r;
  r.Read(BIFFID_BOUNDSHEET, TBody()
                                .L(0x1234) // lbPlyPos
                                .B(0)      // visible
                                .B(0)      // worksheet
                                .B(8)
                                .B(0)
                                .Chars8(u"It's \"x\""));
  // The option byte 1 marks the name as 16-bit characters, and hidden state 2 is kept as it stands
  // in Hidden.
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(2).B(0).B(2).B(1).Chars16(u"Ωμ"));   // very hidden
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(1).B(2).B(5).B(0).Chars8(u"Chart")); // hidden chart
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(6).B(3).B(0).Chars8(u"Mod"));   // VBA module
  const auto& b = r.Ctx.Boundsheets;
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].Name, u"It's \"x\"");
  EXPECT_EQ(b[0].BOFPos, 0x1234u);
  EXPECT_TRUE(b[0].IsWorksheet());
  EXPECT_EQ(b[1].Name, u"Ωμ");
  EXPECT_EQ(b[1].Hidden, 2);
  EXPECT_EQ(b[2].Hidden, 1);
  EXPECT_FALSE(b[2].IsWorksheet());
  EXPECT_FALSE(b[3].IsWorksheet());

  TFormatsReader r5(TExcelVersion::xvExcel50);
  // The BIFF5 layout has no option byte: cch 3 takes "S", 0x80 and the extra 0x80, and each 0x80
  // byte maps through the code page to one euro sign.
  r5.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(3).Chars8(u"S\x80").B(0x80));
  EXPECT_EQ(r5.Ctx.Boundsheets.at(0).Name, u"S€€") << "BIFF5 names are byte strings in the code page";
}

TEST(ReaderEncryption, EncryptedWorkbooksAreRefused) {
  // An RC4 header is refused outright with a plain Exception; it does not go through the error
  // manager.
  const TBytes rc4 = TBody().W(1).W(1).W(1).Zeros(48);
  TFormatsReader r;
  try {
    r.Read(BIFFID_FILEPASS, rc4);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Encrypted workbooks are not supported");
  }
  // An unknown scheme (XOR obfuscation) goes through the error manager first.
  TXLSErrorManager errors;
  r.Ctx.Errors = &errors;
  try {
    r.Read(BIFFID_FILEPASS, TBody().W(0).W(0x1234).W(0x5678));
    FAIL();
  } catch (const NumberedException& e) {
    EXPECT_EQ(e.ErrorNo(), XLSERR_FILE_UNKNOWN_ENCRYPTION);
  }
  // A handler that takes the report does not let the read go on either.
  errors.SetOnError([](TXLSErrorManager&, TXLSErrorLevel, const std::u16string&) {});
  // Even when the handler swallows the report, the read still throws, and LastError keeps the
  // number.
  EXPECT_THROW(r.Read(BIFFID_FILEPASS, TBody().W(0).W(0).W(0)), Exception);
  EXPECT_EQ(errors.LastError(), XLSERR_FILE_UNKNOWN_ENCRYPTION);
  // A one-byte body is also refused.
  EXPECT_THROW(r.Read(BIFFID_FILEPASS, TBody().B(1)), Exception);
}

TEST(ReaderSheetFileSide, NotesAndTabColours) {
  TFormatsReader r;
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(1).B(0).Chars8(u"A"));
  // FILESHARING is stored as its raw body bytes, so the test compares it with the same TBody.
  r.Read(BIFFID_FILESHARING, TBody().W(1).W(0xABCD).W(0));
  EXPECT_EQ(r.Ctx.FileSharing, TBody().W(1).W(0xABCD).W(0).Bytes());

  r.Ctx.BoundsheetIndex = 0;
  // Body fields: row 7, column 3, options 2, object id 42, then author cch 3, option byte 0, "Ann"
  // and a padding byte.
  r.Read(BIFFID_NOTE, TBody().W(7).W(3).W(0x0002).W(42).W(3).B(0).Chars8(u"Ann").B(0));
  ASSERT_EQ(r.Ctx.Notes.size(), 1u);
  const TNoteEntry& n = r.Ctx.Notes[0];
  EXPECT_EQ(n.Row, 7);
  EXPECT_EQ(n.Col, 3);
  EXPECT_EQ(n.Options, 0x0002);
  EXPECT_EQ(n.ObjectId, 42);
  EXPECT_EQ(n.Author, u"Ann");

  // An entry with no SHEETEXT yet reads 0x7F as its tab colour.
  EXPECT_EQ(r.Ctx.Boundsheets[0].TabColor, 0x7F);
  // The colour field is 0xFFFFFF8A, and only the value 10 survives into TabColor, so the high bits
  // are ignored.
  r.Read(BIFFID_SHEETEXT, TBody().W(0x0862).Zeros(10).L(40).L(0xFFFFFF80u | 10).L(0));
  EXPECT_EQ(r.Ctx.Boundsheets[0].TabColor, 10);
}

TEST(ReaderFlatBiff4, FormatsFontsAndXFs) {
  TFormatsReader r(TExcelVersion::xvExcel50);
  // After this call the 34 built-in Excel 4 formats are in place, with the first one at index
  // MaxFormat.
  BeginFlatBIFF4(r.Ctx);
  ASSERT_EQ(r.Ctx.Ex40NumFmts.size(), 34u);
  EXPECT_EQ(r.Ctx.Ex40NumFmts[17], u"#\" \"?\?/??");
  const int32_t first = r.Ctx.MaxFormat;
  EXPECT_EQ(first, r.Styles.NumFmts().Count());

  // FORMAT records replace the built-in Excel 4 formats in file order.
  r.Read(BIFFID_FORMAT, TBody().W(0).B(4).Chars8(u"0.0\x80"));
  // Five fonts give a count of 7: the default, four fonts, a filler for the unused index 4, then
  // the fifth. So file index 3 is the loop's i == 3 font.
  for (int i = 0; i < 5; ++i)
    r.Read(BIFFID_FONT_2, TBody()
                              .W(240)         // 12 points
                              .B(0x05 | 0x20) // bold, underline, shadow
                              .B(0)
                              .W(10) // red
                              .B(2)
                              .Chars8(i == 3 ? u"F3" : u"Fx"));
  EXPECT_EQ(r.Styles.Fonts().Count(), 7) << "default, four fonts, filler, the fifth";
  const TXwFont& f3 = *FileFont(r.Styles, 3);
  EXPECT_EQ(f3.Name(), u"F3");
  EXPECT_EQ(f3.Size(), 12.0);
  EXPECT_EQ(f3.Style(), (TXwFontStyles{TXwFontStyle::xfsBold, TXwFontStyle::xfsShadow}));
  EXPECT_EQ(f3.Underline(), TXwUnderline::xulSingle);
  EXPECT_EQ(f3.Color().Indexed, TXwIndexColor::xcRed);

  r.Read(BIFFID_XF_4, TBody()
                          .B(3)    // font
                          .B(1)    // format: the second Excel 4 format
                          .W(0)    // protection and type
                          .B(0xBA) // alignment: centre, wrap, vertical 3, rotation code 2
                          .B(0)    // used attributes
                          .W((1u << 11) | (10u << 6) | 1u) // background 1, foreground 10, solid
                          .B(0x51)                         // top: thin, colour 10
                          .B(0)                            // left: none
                          .B(0x0A)                         // bottom: medium, colour 1
                          .B(0));                          // right: none
  r.Read(BIFFID_XF_4, TBody().B(200).B(200).W(0).B(0).B(0).W(0xFFFF).Zeros(4));
  const TXwNumberFormats& formats = r.Styles.NumFmts();
  // The FORMAT body replaced the first built-in format, and its 0x80 byte came out as a euro sign;
  // the 34th built-in stays at first + 33.
  EXPECT_EQ(formats[first]->Value(), u"0.0€");
  EXPECT_EQ(formats[first + 33]->Value(),
            u"_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"?\?\\ _$_-;_-@_-");
  // Fill word: pattern bits 0-5 = 1 (solid), foreground bits 6-10 = 10, background bits 11-15 = 1.
  // Border byte 0x51 is style 1 (thin) in the low three bits and colour 10 above them; 0x0A is
  // style 2 (medium) with colour 1.
  const TXwXF& xf = *FileXF(r.Styles, 0);
  EXPECT_EQ(xf.Font(), FileFont(r.Styles, 3));
  EXPECT_EQ(xf.NumFmt()->Index(), first + 1);
  EXPECT_EQ(xf.NumFmt()->Value(), u"0");
  EXPECT_EQ(xf.Fill()->PatternType(), TXwFillPattern::efpSolid);
  EXPECT_EQ(xf.Fill()->FgColor().Indexed, TXwIndexColor::xcRed);
  EXPECT_EQ(xf.Fill()->BgColor().Indexed, TXwIndexColor::xc1);
  EXPECT_EQ(xf.Border()->Top().Style(), TXwCellBorderStyle::cbsThin);
  EXPECT_EQ(xf.Border()->Top().Color().Indexed, TXwIndexColor::xcRed);
  EXPECT_EQ(xf.Border()->Bottom().Style(), TXwCellBorderStyle::cbsMedium);
  EXPECT_EQ(xf.Border()->Left().Style(), TXwCellBorderStyle::cbsNone);
  EXPECT_EQ(xf.Alignment().HorizAlignment(), TXwHorizAlignment::chaCenter);
  // Alignment 0xBA = 1011 1010: the low three bits give 2 (centre), bit 3 gives wrap, bits 4-5
  // give 3 (justify), and bits 6-7 give rotation code 2, read as 90 degrees.
  EXPECT_EQ(xf.Alignment().VertAlignment(), TXwVertAlignment::cvaJustify);
  EXPECT_EQ(xf.Alignment().Rotation(), 90);
  EXPECT_TRUE(xf.Alignment().Options().contains(TXwAlignmentOption::foWrapText));
  // Indexes past the lists fall back to the defaults in these old files.
  const TXwXF& fallback = *FileXF(r.Styles, 1);
  EXPECT_EQ(fallback.Font(), r.Styles.Fonts().DefaultFont());
  EXPECT_EQ(fallback.NumFmt(), formats.DefaultNumFmt());
  EXPECT_EQ(fallback.Fill(), r.Styles.Fills().DefaultFill());
  EXPECT_EQ(fallback.Border(), r.Styles.Borders().DefaultBorder());
}

class ReaderWorkbookMalformed : public testing::TestWithParam<TMalformedRecord> {};

TEST_P(ReaderWorkbookMalformed, Raises) {
  const TMalformedRecord& c = GetParam();
  TFormatsReader r(c.Version);
  // This entry exists so that NOTE and SHEETEXT bodies reach their length checks instead of
  // lacking a target sheet.
  r.Read(BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0).B(1).B(0).Chars8(u"A"));
  r.Ctx.BoundsheetIndex = 0;
  EXPECT_THROW(r.Read(c.Id, c.Body), Exception);
}

// Each case is a body whose counts claim more bytes than it holds, or a fixed part that is too
// short; SheetExtWithoutColour is two bytes short of the 20-byte body read in NotesAndTabColours.
INSTANTIATE_TEST_SUITE_P(
    Records, ReaderWorkbookMalformed,
    testing::Values(
        TMalformedRecord{"BoundsheetWithoutName", kBIFF8, BIFFID_BOUNDSHEET, TBody().L(0).B(0).B(0)},
        TMalformedRecord{"BoundsheetNameLongerThanRecord", kBIFF8, BIFFID_BOUNDSHEET,
                         TBody().L(0).B(0).B(0).B(4).B(0).Chars8(u"abc")},
        TMalformedRecord{"BoundsheetWideNameCutShort", kBIFF8, BIFFID_BOUNDSHEET,
                         TBody().L(0).B(0).B(0).B(2).B(1).Chars16(u"a").B(0)},
        TMalformedRecord{"Biff5BoundsheetNameLongerThanRecord", kBIFF5, BIFFID_BOUNDSHEET,
                         TBody().L(0).B(0).B(0).B(9).Chars8(u"abc")},
        TMalformedRecord{"NoteAuthorLongerThanRecord", kBIFF8, BIFFID_NOTE,
                         TBody().W(0).W(0).W(0).W(1).W(5).B(0).Chars8(u"ab")},
        TMalformedRecord{"NoteOfSevenBytes", kBIFF8, BIFFID_NOTE, TBody().Zeros(7)},
        TMalformedRecord{"SheetExtWithoutColour", kBIFF8, BIFFID_SHEETEXT, TBody().W(0x0862).Zeros(14)}),
    MalformedTestName);

} // namespace
