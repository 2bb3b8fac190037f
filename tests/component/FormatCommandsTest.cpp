/*
 * Tests the format command, which collects number, font, alignment, border, fill and protection
 * choices and writes them to cells, rows, columns or a whole sheet once BeginEdit has given it a
 * worksheet. Each setter marks its part as assigned, and Clear resets them all. In merge mode
 * Apply changes only the assigned parts of each cell's format; in replace mode it starts from the
 * default. Results are formats (XFs) in the document's style sheet, shared by every cell that ends
 * up with the same one and counted by reference. The checks read back the cell's format, its
 * style-sheet index and count, and the format text the command builds.
 */
#include "component/XLSFormatCommands.h"

#include "ComponentTestUtil.h"
#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/Exception.h"
#include "workbook/SST.h"

#include <limits>

namespace tallyra {
namespace {

class FormatCommandsTest : public ::testing::Test {
protected:
  // Apply raises without a worksheet (see ApplyNeedsASheet), so the fixture binds the command to
  // the first sheet of the built-in workbook before any test runs.
  FormatCommandsTest() : Cmd(Doc->Manager()) { Cmd.BeginEdit(&Sheet()); }
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  // GetCellFormat is dereferenced as it comes: the tests call this only on cells that are stored
  // or that an Apply over them has made.
  const TXLSFormattedCell& Fmt(int32_t ACol, int32_t ARow) { return *Sheet().GetCellFormat(ACol, ARow); }
  // Two cells with the same index share one style-sheet format, which is how the tests see that
  // results are shared.
  int32_t XFIndex(int32_t ACol, int32_t ARow) { return Fmt(ACol, ARow).XF()->Index(); }

  // Doc is declared before Cmd on purpose: members are built in declaration order, and Cmd's
  // initializer reads Doc->Manager().
  test::TCapturingDocument Doc;
  TXLSCmdFormat Cmd;
};

// Each case starts from Clear, sets a few options and compares the format text the command builds;
// the number part counts as assigned only after a setter has run.
TEST_F(FormatCommandsTest, NumberFormatTexts) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSCmdFormatNumber&)> Set;
    std::u16string Text;
  };
  const TCase cases[] = {
      {"thousands",
       [](auto& n) {
         n.SetDecimals(2);
         n.SetThousands(true);
       },
       u"#,##0.00"},
      {"red",
       [](auto& n) {
         n.SetDecimals(2);
         n.SetThousands(true);
         // With this colour the negative section of the expected text carries [Red].
         n.SetNegativeColor(0x0000FF);
       },
       u"#,##0.00;[Red]#,##0.00"},
      {"red with sign",
       [](auto& n) {
         n.SetDecimals(2);
         n.SetThousands(true);
         n.SetNegativeColor(0x0000FF);
         // With the sign shown, the negative section gets an escaped minus and a trailing escaped
         // space, and the positive section reserves a space's width with "_ " so both line up.
         n.SetNegativeColorShowSign(true);
       },
       u"#,##0.00_ ;[Red]\\-#,##0.00\\ "},
      {"percent",
       [](auto& n) {
         n.SetDecimals(0);
         n.SetPercentage(true);
       },
       u"0%"},
      {"scientific",
       [](auto& n) {
         n.SetScientific(true);
         n.SetDecimals(3);
       },
       u"0.000E+00"},
      {"quarters", [](auto& n) { n.SetFractions(TXLSNumFmtFractions::xnffAsQuarters); }, u"#\" \"?/4"},
      {"two digits", [](auto& n) { n.SetFractions(TXLSNumFmtFractions::xnffTwoDigits); }, u"#\" \"?\?/??"},
      {"currency after",
       [](auto& n) {
         n.SetCurrencyLocale(u"EUR", 3);
         n.SetCurrencySymbolLCID(0);
       },
       u"0\\ EUR"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clear takes back every assignment, so no option set by the previous case leaks into this
    // one.
    Cmd.Clear();
    EXPECT_FALSE(Cmd.Assigned(TXLSCmdFormat::cpNumber));
    c.Set(Cmd.Number());
    EXPECT_EQ(Cmd.Number().Format(), c.Text);
    EXPECT_TRUE(Cmd.Assigned(TXLSCmdFormat::cpNumber));
  }
  // A colour other than the one that gives [Red] is refused with the exception below, and the
  // colour set here stays.
  Cmd.Number().SetNegativeColor(0x0000FF);
  try {
    Cmd.Number().SetNegativeColor(0x123456);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid negative color");
  }
  EXPECT_EQ(Cmd.Number().NegativeColor(), 0x0000FFu);
}

// As many decimals as a format the command writes holds: 0 to 30. Another
// count is refused, and the command keeps its format and count.
TEST_F(FormatCommandsTest, DecimalsFromNoneToThirty) {
  Cmd.Number().SetDecimals(0);
  EXPECT_EQ(Cmd.Number().Format(), u"0");
  Cmd.Number().SetDecimals(30);
  const std::u16string thirty = u"0." + std::u16string(30, u'0');
  EXPECT_EQ(Cmd.Number().Format(), thirty);
  // Counts just past each end and far beyond it, down to the smallest int32_t, are each refused
  // without changing the decimals or the text.
  for (const int32_t count : {31, -1, 1000, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(test::Raised([&] { Cmd.Number().SetDecimals(count); }), "Decimals must be from 0 to 30");
    EXPECT_EQ(Cmd.Number().Decimals(), 30);
    EXPECT_EQ(Cmd.Number().Format(), thirty);
  }
  // The kept 30-decimal format is what Apply writes; Apply over an unstored cell makes it, so Fmt
  // can read it.
  Cmd.Apply(0, 0);
  EXPECT_EQ(Fmt(0, 0).NumberFormat(), thirty);
}

// A tint is held in -1..1; NaN and the infinities are refused and the
// colour stays as it was.
TEST_F(FormatCommandsTest, ThemeTintsOfNoNumberAreRefused) {
  TXLSCmdFormatColor& color = Cmd.Font().Color();
  // A tint of 2 is held as 1, the top of its range.
  color.SetTheme(TXwClrSchemeColor::cscAccent2, 2);
  EXPECT_EQ(color.Color().Tint, 1);
  color.SetTheme(TXwClrSchemeColor::cscAccent1, 0.4);
  for (const double tint : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(tint);
    EXPECT_EQ(test::Raised([&] { color.SetTheme(TXwClrSchemeColor::cscAccent2, tint); }),
              "Tint must be a finite number");
    EXPECT_EQ(color.Color().Theme, TXwClrSchemeColor::cscAccent1);
    EXPECT_EQ(color.Color().Tint, 0.4);
  }
}

// Only the assigned parts change. A1 keeps its size 14 and red font while turning bold; B1 keeps
// its 0.0 format and its text; A1 keeps its value 5.
TEST_F(FormatCommandsTest, MergeKeepsWhatWasNotSet) {
  Sheet().SetAsFloat(0, 0, 5);
  Sheet().GetCell(0, 0)->SetFontColor(0xFF0000);
  Sheet().GetCell(0, 0)->SetFontSize(14);
  Sheet().SetAsString(1, 0, u"x");
  Sheet().GetCell(1, 0)->SetWrapText(true);
  Sheet().GetCell(1, 0)->SetNumberFormat(u"0.0");
  Cmd.Font().SetBold(true);
  // Setting WrapText to false is still an assignment, so it overrides the true that B1 had.
  Cmd.Alignment().SetWrapText(false);
  // Hidden is added to the Locked that cells have by default, giving both flags.
  Cmd.Protection().SetHidden(true);
  Cmd.Apply(0, 0, 1, 0);
  EXPECT_EQ(Fmt(0, 0).FontStyle(), TXwFontStyles{TXwFontStyle::xfsBold});
  EXPECT_DOUBLE_EQ(Fmt(0, 0).FontSize(), 14);
  EXPECT_TRUE(SameXwColorRGB(Fmt(0, 0).FontColor(), 0xFF0000));
  EXPECT_FALSE(Fmt(1, 0).WrapText());
  EXPECT_EQ(Fmt(1, 0).NumberFormat(), u"0.0");
  EXPECT_EQ(Fmt(1, 0).Protection(),
            (TXwCellProtections{TXwCellProtection::cpLocked, TXwCellProtection::cpHidden}));
  EXPECT_EQ(Sheet().GetAsString(1, 0), u"x");
  EXPECT_EQ(Sheet().GetAsFloat(0, 0), 5);
}

TEST_F(FormatCommandsTest, BordersByPosition) {
  using S = TXwCellBorderStyle;
  Cmd.Border().SetStyle(S::cbsThin);
  Cmd.Border().SetPreset(TCmdBorderSidePreset::cbspOutlineAndInside);
  // Apply orders the corners itself, so this covers A1:B2.
  Cmd.Apply(1, 1, 0, 0); // corners swapped
  const TXLSFormattedCell& tl = Fmt(0, 0);
  EXPECT_EQ(tl.BorderTopStyle(), S::cbsThin);
  EXPECT_EQ(tl.BorderLeftStyle(), S::cbsThin);
  EXPECT_EQ(tl.BorderBottomStyle(), S::cbsThin);
  EXPECT_EQ(tl.BorderRightStyle(), S::cbsThin);
  const TXLSFormattedCell& br = Fmt(1, 1);
  // An inside edge is held once, by the top or left cell: A1 carries the bottom and right lines,
  // so B2's top and left stay none while its outline sides are thin.
  EXPECT_EQ(br.BorderTopStyle(), S::cbsNone);
  EXPECT_EQ(br.BorderLeftStyle(), S::cbsNone);
  EXPECT_EQ(br.BorderRightStyle(), S::cbsThin);
  EXPECT_EQ(br.BorderBottomStyle(), S::cbsThin);
  EXPECT_EQ(Fmt(1, 0).BorderLeftStyle(), S::cbsNone);
  EXPECT_EQ(Fmt(1, 0).BorderTopStyle(), S::cbsThin);
  // Four positions, four formats; a second apply finds them all again.
  const int32_t count = Doc->Manager().StyleSheet().XFs().Count();
  Cmd.Apply(0, 0, 1, 1);
  EXPECT_EQ(Doc->Manager().StyleSheet().XFs().Count(), count);
  EXPECT_EQ(Fmt(0, 0).XF()->RefCount(), 1);
}

TEST_F(FormatCommandsTest, ResultsAreShared) {
  // Giving only a background colour makes the fill solid, as the next check shows.
  Cmd.Fill().BackgroundColor().SetIndexColor(TXwIndexColor::xcYellow);
  EXPECT_EQ(Cmd.Fill().PatternStyle(), TXwFillPattern::efpSolid);
  Cmd.Apply(0, 0, 9, 9);
  const int32_t xf = XFIndex(0, 0);
  EXPECT_NE(xf, 0);
  EXPECT_EQ(XFIndex(9, 9), xf);
  // The 10 by 10 range is 100 cells, all on one format.
  EXPECT_EQ(Fmt(0, 0).XF()->RefCount(), 100);
  EXPECT_EQ(Fmt(5, 5).FillPatternPattern(), TXwFillPattern::efpSolid);
  EXPECT_EQ(Fmt(5, 5).FillPatternForeColor().Indexed, TXwIndexColor::xcYellow);
}

// Replace mode drops A1's size 20 for the default font's size; B1, made by the Apply, gets the
// very same format.
TEST_F(FormatCommandsTest, ReplaceModeStartsFromTheDefault) {
  Sheet().SetAsFloat(0, 0, 1);
  Sheet().GetCell(0, 0)->SetFontSize(20);
  Cmd.SetMode(TXLSCmdFormatMode::xcfmReplace);
  Cmd.Alignment().SetHorizontal(TXwHorizAlignment::chaRight);
  Cmd.Apply(0, 0, 1, 0);
  EXPECT_EQ(Fmt(0, 0).HorizAlignment(), TXwHorizAlignment::chaRight);
  EXPECT_DOUBLE_EQ(Fmt(0, 0).FontSize(), Doc->Manager().StyleSheet().Fonts().DefaultFont()->Size());
  EXPECT_EQ(XFIndex(1, 0), XFIndex(0, 0));
}

TEST_F(FormatCommandsTest, RowsAndColumnsTouchOnlyStoredCells) {
  // Stored cells at C4, F4 and C70001; ApplyCols(2, 3) covers columns C and D but only C holds
  // cells.
  Sheet().SetAsFloat(2, 3, 1);
  Sheet().SetAsFloat(5, 3, 1);
  Sheet().SetAsFloat(2, 70000, 1);
  Cmd.Font().SetItalic(true);
  Cmd.ApplyCols(2, 3);
  EXPECT_TRUE(Fmt(2, 3).FontStyle().contains(TXwFontStyle::xfsItalic));
  EXPECT_TRUE(Fmt(2, 70000).FontStyle().contains(TXwFontStyle::xfsItalic));
  EXPECT_FALSE(Fmt(5, 3).FontStyle().contains(TXwFontStyle::xfsItalic));
  // No cell is made in column D, where nothing was stored.
  EXPECT_EQ(Sheet().GetCell(3, 3), nullptr);

  Cmd.Clear();
  Cmd.Number().SetFormat(u"0.000");
  // Row 4 (index 3) holds C4 and F4; row 5 (index 4) holds no cell, yet gets a row format carrying
  // the number format, while no cell is made at A4.
  Cmd.ApplyRows(3, 4);
  EXPECT_EQ(Fmt(5, 3).NumberFormat(), u"0.000");
  EXPECT_TRUE(Fmt(2, 3).FontStyle().contains(TXwFontStyle::xfsItalic)); // merged
  EXPECT_EQ(Sheet().GetCell(0, 3), nullptr);
  TXLSCellMMU& cells = Sheet().MMUCells();
  ASSERT_TRUE(cells.FindRow(4));
  EXPECT_EQ(Doc->Manager().StyleSheet().XFs().Items(cells.FindRow(4).Style())->NumFmt()->Value(), u"0.000");

  Cmd.Clear();
  Cmd.Font().SetUnderline(TXwUnderline::xulSingle);
  // ApplySheet reaches every stored cell, F4 among them.
  Cmd.ApplySheet();
  EXPECT_EQ(Fmt(5, 3).FontUnderline(), TXwUnderline::xulSingle);
}

// A rich text's runs follow a font applied to the cell: the run in red becomes bold and red, and
// the red font loses the reference that run held.
TEST_F(FormatCommandsTest, FontRunsOfFormattedTextsFollowTheFont) {
  TXwDataStyleSheet& styles = Doc->Manager().StyleSheet();
  TXwFont red;
  red.Assign(*styles.Fonts().DefaultFont());
  red.SetColor(MakeRGBColor(0xFF0000));
  TXwFont* runFont = styles.Fonts().FindOrAdd(red);
  TXLSCellMMU& cells = Sheet().MMUCells();
  // Two runs: from character 0 with no font, which means the cell's own font, and from character 2
  // with the red font.
  const int32_t index = cells.SST().AddFormattedString(u"rich", {{0, nullptr}, {2, runFont}});
  cells.StoreString(0, 0, 0, index);
  // Taken after the string holds its run, so the count includes that reference.
  const int32_t before = runFont->RefCount();
  Cmd.Font().SetBold(true);
  Cmd.Apply(0, 0);
  TXwDynFontRunArray runs;
  EXPECT_EQ(cells.GetString(cells.FindCell(0, 0), runs), u"rich");
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_NE(runs[1].Font, nullptr);
  EXPECT_TRUE(runs[1].Font->Style().contains(TXwFontStyle::xfsBold));
  EXPECT_TRUE(SameXwColorRGB(runs[1].Font->Color(), 0xFF0000));
  // The run now points to a new bold red font, so the old one has one reference less.
  EXPECT_EQ(runFont->RefCount(), before - 1);
}

TEST_F(FormatCommandsTest, ColoursAndDefaults) {
  // The swatch at (4, 9) resolves to Accent1 with tint -0.5, as the checks state; a theme colour
  // leaves the index colour automatic.
  Cmd.Font().Color().ExcelSwatch(4, 9);
  EXPECT_EQ(Cmd.Font().Color().Color().ColorType, TXwColorType::exctTheme);
  EXPECT_EQ(Cmd.Font().Color().Color().Theme, TXwClrSchemeColor::cscAccent1);
  EXPECT_DOUBLE_EQ(Cmd.Font().Color().Color().Tint, -0.5);
  EXPECT_TRUE(Cmd.Font().Assigned(TXLSCmdFormatFont::faColor));
  EXPECT_EQ(Cmd.Font().Color().IndexColor(), TXwIndexColor::xcAutomatic);
  // A name of blanks only counts as not given.
  Cmd.Font().SetName(u"   ");
  EXPECT_FALSE(Cmd.Font().Assigned(TXLSCmdFormatFont::faName));

  Cmd.Clear();
  Cmd.Font().SetSize(16);
  // AddAsDefault keeps the command's current result under a name, and Find matches names without
  // regard to case.
  TXLSDefaultFormat* item = Cmd.AddAsDefault(u"Big");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Cmd.Defaults().Find(u"big"), item);
  EXPECT_EQ(Cmd.Defaults().Find(u"small"), nullptr);
  // While kept as a default, the format and its font are locked; clearing the defaults unlocks the
  // format, but the style sheet's default font stays locked.
  EXPECT_TRUE(item->XF()->Locked());
  EXPECT_TRUE(item->XF()->Font()->Locked());
  TXwXF* xf = item->XF();
  Cmd.Defaults().Clear();
  EXPECT_EQ(Cmd.Defaults().Count(), 0);
  EXPECT_FALSE(xf->Locked());
  EXPECT_TRUE(Doc->Manager().StyleSheet().Fonts().DefaultFont()->Locked());
}

// A command on which BeginEdit was never called refuses Apply with this message.
TEST(FormatCommandsNoSheetTest, ApplyNeedsASheet) {
  test::TCapturingDocument doc;
  TXLSCmdFormat cmd(doc->Manager());
  try {
    cmd.Apply(0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No worksheet defined fo Apply");
  }
}

} // namespace
} // namespace tallyra
