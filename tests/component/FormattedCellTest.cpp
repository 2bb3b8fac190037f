/*
 * Tests that the formatting setters of a cell edit the format the sheet keeps for it. That format
 * is an XF built from a font, fill, border and number format. The fixture's Cell helper writes 1.0
 * wherever no cell exists yet, so every setter has a cell to work on. Results are read back
 * through the cell and through the sheet's GetCellFormat. Other tests check that equal results
 * share one XF by its reference count, that default values keep index 0, and that SetDefaultFormat
 * gives back one use of every part.
 */
#include "component/XLSCell.h"

#include "ComponentTestUtil.h"
#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/XFEditor.h"

namespace tallyra {
namespace {

class FormattedCellTest : public ::testing::Test {
protected:
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  TXwDataStyleSheet& Styles() { return Doc->Manager().StyleSheet(); }
  // Returns the existing cell or first stores the number 1 there; SettersReachTheCellsFormat
  // checks that this value survives every formatting edit.
  TXLSCell& Cell(int32_t ACol, int32_t ARow) {
    TXLSCell* cell = Sheet().GetCell(ACol, ARow);
    if (!cell) {
      Sheet().SetAsFloat(ACol, ARow, 1);
      cell = Sheet().GetCell(ACol, ARow);
    }
    return *cell;
  }
  // The result of GetCellFormat is used without a null check; MissingCells shows it yields the
  // default format, index 0, even where no cell exists.
  int32_t XFIndex(int32_t ACol, int32_t ARow) { return Sheet().GetCellFormat(ACol, ARow)->XF()->Index(); }

  test::TCapturingDocument Doc;
};

// Each setter changes its one attribute, read back through the accessor and
// through the model's format of the cell.
TEST_F(FormattedCellTest, SettersReachTheCellsFormat) {
  TXLSCell& cell = Cell(0, 0);
  cell.SetFontName(u"Courier New");
  // The size is in twentieths of a point: 230 / 20 gives the 11.5 that FontSize() reads back.
  cell.SetFontSize20(230);
  cell.SetFontStyle(TXwFontStyles{TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic});
  cell.SetFontUnderline(TXwUnderline::xulDouble);
  cell.SetFontSubSuperScript(TXwSubSuperscript::xssSuperscript);
  cell.SetFontFamily(3);
  cell.SetFontCharset(2);
  // The value 0x112233 goes in; the getter returns 0x332211, with the first and last bytes
  // swapped.
  cell.SetFontColor(0x112233);
  // A colour change makes the fill solid: the pattern comes after.
  cell.SetFillPatternBackColor(TXwIndexColor::xcRed);
  cell.SetFillPatternPattern(TXwFillPattern::efpDarkGrid);
  cell.SetHorizAlignment(TXwHorizAlignment::chaCenter);
  cell.SetVertAlignment(TXwVertAlignment::cvaTop);
  cell.SetIndent(2);
  cell.SetRotation(45);
  cell.SetNumberFormat(u"0.00");
  cell.SetBorderLeftStyle(TXwCellBorderStyle::cbsThick);
  cell.SetBorderLeftColor(TXwIndexColor::xcBlue);

  // Read once, after all the edits, so each expectation sees the final format of the cell.
  const TXLSFormattedCell& fmt = *Sheet().GetCellFormat(0, 0);
  const TXwXF& xf = *fmt.XF();
  EXPECT_EQ(xf.Font()->Name(), u"Courier New");
  EXPECT_DOUBLE_EQ(fmt.FontSize(), 11.5);
  EXPECT_EQ(Cell(0, 0).FontSize20(), 230);
  EXPECT_EQ(fmt.FontStyle(), (TXwFontStyles{TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic}));
  EXPECT_EQ(fmt.FontUnderline(), TXwUnderline::xulDouble);
  EXPECT_EQ(fmt.FontSubSuperScript(), TXwSubSuperscript::xssSuperscript);
  EXPECT_EQ(fmt.FontFamily(), 3);
  EXPECT_EQ(Cell(0, 0).FontCharset(), 2);
  EXPECT_EQ(Cell(0, 0).FontColor(), 0x332211u); // RGB form in, Windows form out
  EXPECT_EQ(fmt.FillPatternPattern(), TXwFillPattern::efpDarkGrid);
  // The back colour keeps the indexed kind because it was set from an index colour, not from RGB.
  EXPECT_EQ(fmt.FillPatternBackColor().ColorType, TXwColorType::exctIndexed);
  EXPECT_EQ(Cell(0, 0).FillPatternBackColor(), TXwIndexColor::xcRed);
  EXPECT_EQ(fmt.HorizAlignment(), TXwHorizAlignment::chaCenter);
  EXPECT_EQ(fmt.VertAlignment(), TXwVertAlignment::cvaTop);
  EXPECT_EQ(fmt.Indent(), 2);
  EXPECT_EQ(fmt.Rotation(), 45);
  EXPECT_EQ(fmt.NumberFormat(), u"0.00");
  EXPECT_EQ(fmt.BorderLeftStyle(), TXwCellBorderStyle::cbsThick);
  EXPECT_EQ(Cell(0, 0).BorderLeftColor(), TXwIndexColor::xcBlue);
  // Only the left border was edited, so the right side stays at none.
  EXPECT_EQ(fmt.BorderRightStyle(), TXwCellBorderStyle::cbsNone);
  // The value stays untouched.
  EXPECT_EQ(Sheet().GetAsFloat(0, 0), 1);
}

TEST_F(FormattedCellTest, ColourGettersByKind) {
  TXLSCell& cell = Cell(0, 0);
  cell.SetBorderTopColorRGB(0x0000FF);
  // An RGB colour has no palette index, so the indexed getter answers xc0; the RGB getter returns
  // 0x0000FF as 0xFF0000.
  EXPECT_EQ(cell.BorderTopColor(), TXwIndexColor::xc0); // not indexed
  EXPECT_EQ(cell.BorderTopColorRGB(), 0xFF0000u);
  cell.SetCellColorRGB(0x102030);
  // Cell colour and fill foreground colour are one attribute, reached through either name.
  EXPECT_EQ(cell.CellColorRGB(), cell.FillPatternForeColorRGB());
  EXPECT_EQ(cell.FillPatternForeColorRGB(), 0x302010u);
  cell.SetFillPatternForeColorRGB(0x405060);
  EXPECT_EQ(cell.CellColorRGB(), 0x605040u);
  EXPECT_EQ(cell.FillPatternForeColor(), TXwIndexColor::xc0);
  cell.SetFillPatternForeColor(TXwIndexColor::xcYellow);
  EXPECT_EQ(cell.FillPatternForeColor(), TXwIndexColor::xcYellow);
}

TEST_F(FormattedCellTest, OptionFlagsChangeOneByOne) {
  TXLSCell& cell = Cell(0, 0);
  cell.SetWrapText(true);
  cell.SetShrinkToFit(true);
  cell.SetWrapText(false);
  EXPECT_FALSE(Sheet().GetCellFormat(0, 0)->WrapText());
  EXPECT_TRUE(Sheet().GetCellFormat(0, 0)->ShrinkToFit());

  // Protection: both flags in one edit, from the locked default.
  TXLSCell& other = Cell(1, 0);
  // A new cell starts with the default format, which is locked.
  EXPECT_EQ(other.Protection(), TXwCellProtections{TXwCellProtection::cpLocked});
  // The empty set clears both flags in one call.
  other.SetProtection({});
  EXPECT_TRUE(Sheet().GetCellFormat(1, 0)->Protection().empty());
  Cell(1, 0).SetProtection({TXwCellProtection::cpLocked, TXwCellProtection::cpHidden});
  EXPECT_EQ(Sheet().GetCellFormat(1, 0)->Protection(),
            (TXwCellProtections{TXwCellProtection::cpLocked, TXwCellProtection::cpHidden}));
}

TEST_F(FormattedCellTest, EqualResultsShareOneFormat) {
  Cell(0, 0).SetFontStyle({TXwFontStyle::xfsBold});
  Cell(3, 7).SetFontStyle({TXwFontStyle::xfsBold});
  const int32_t bold = XFIndex(0, 0);
  // Bold needs an XF other than the default one at index 0.
  EXPECT_NE(bold, 0);
  EXPECT_EQ(XFIndex(3, 7), bold);
  const TXwXF* xf = Styles().XFs().Items(bold);
  // Two cells with equal formats share one XF, so its count is 2.
  EXPECT_EQ(xf->RefCount(), 2);
  // A value the format already has changes nothing.
  Cell(3, 7).SetFontStyle({TXwFontStyle::xfsBold});
  EXPECT_EQ(XFIndex(3, 7), bold);
  EXPECT_EQ(xf->RefCount(), 2);
  // Default values keep a cell unformatted.
  TXLSCell& plain = Cell(1, 1);
  // Setting the size the cell already has, and the general alignment, creates no XF.
  plain.SetFontSize(plain.FontSize());
  plain.SetHorizAlignment(TXwHorizAlignment::chaGeneral);
  EXPECT_FALSE(plain.IsFormatted());
  EXPECT_EQ(XFIndex(1, 1), 0);
}

TEST_F(FormattedCellTest, DefaultFormatGivesBackOneUseOfEveryPart) {
  Cell(0, 0).SetFontSize(14);
  Cell(0, 0).SetNumberFormat(u"0.0");
  Cell(0, 0).SetFillPatternPattern(TXwFillPattern::efpSolid);
  Cell(0, 0).SetBorderBottomStyle(TXwCellBorderStyle::cbsThin);
  // This cell gets an XF of its own but uses the same 14-point font, so the font counts more uses
  // than the XF. The counts below are taken before the reset, so each must drop by exactly one.
  Cell(1, 0).SetFontSize(14); // shares the font only
  const TXwXF* xf = Cell(0, 0).XF();
  const int32_t xfUses = xf->RefCount();
  const int32_t fontUses = xf->Font()->RefCount();
  const int32_t fillUses = xf->Fill()->RefCount();
  const int32_t borderUses = xf->Border()->RefCount();
  const int32_t numUses = xf->NumFmt()->RefCount();
  Cell(0, 0).SetDefaultFormat();
  EXPECT_EQ(XFIndex(0, 0), 0);
  EXPECT_EQ(xf->RefCount(), xfUses - 1);
  EXPECT_EQ(xf->Font()->RefCount(), fontUses - 1);
  EXPECT_EQ(xf->Fill()->RefCount(), fillUses - 1);
  EXPECT_EQ(xf->Border()->RefCount(), borderUses - 1);
  EXPECT_EQ(xf->NumFmt()->RefCount(), numUses - 1);
  EXPECT_FALSE(Cell(0, 0).IsFormatted());
}

TEST_F(FormattedCellTest, MissingCells) {
  // No cell exists at (4, 4), yet a format is returned: the default one, with the default font and
  // the locked flag.
  EXPECT_EQ(Sheet().GetCell(4, 4), nullptr);
  const TXLSFormattedCell& fmt = *Sheet().GetCellFormat(4, 4);
  EXPECT_EQ(fmt.XF()->Index(), 0);
  EXPECT_EQ(fmt.FontName(), Styles().Fonts().DefaultFont()->Name());
  EXPECT_EQ(fmt.Protection(), TXwCellProtections{TXwCellProtection::cpLocked});
}

// The colour record goes through the editor as every other setter: the cell
// gets a format with a font of its own, and the font it shared (here with
// another cell's format, or the default font of the default format) stays.
TEST_F(FormattedCellTest, FontColorXwGivesTheCellAFontOfItsOwn) {
  Cell(0, 0).SetFontName(u"Verdana");
  Cell(1, 0).SetFontName(u"Verdana");
  // The right alignment gives this cell its own XF, while it still shares the Verdana font with
  // cell (0, 0).
  Cell(1, 0).SetHorizAlignment(TXwHorizAlignment::chaRight);
  const int32_t xf = XFIndex(0, 0);
  const TXwFont* shared = Sheet().GetCellFormat(0, 0)->XF()->Font();
  // The shared font's colour is kept so the test can show it is unchanged after the edit.
  const TXwColor before = shared->Color();
  // The cell moves to a new XF whose font keeps the name Verdana but has the new colour. The
  // shared font and the other cell keep their colours.
  Cell(0, 0).SetFontColorXw(MakeRGBColor(0x00FF00));
  EXPECT_NE(XFIndex(0, 0), xf);
  EXPECT_TRUE(SameXwColorRGB(Sheet().GetCellFormat(0, 0)->FontColor(), 0x00FF00));
  EXPECT_EQ(Sheet().GetCellFormat(0, 0)->FontName(), u"Verdana");
  EXPECT_TRUE(SameXwColor(shared->Color(), before));
  EXPECT_FALSE(SameXwColorRGB(Sheet().GetCellFormat(1, 0)->FontColor(), 0x00FF00));

  const TXwColor defaultColor = Styles().Fonts().DefaultFont()->Color();
  // This cell has no format yet, so its new font is built from the default one, and the default
  // font keeps its colour.
  Cell(2, 0).SetFontColorXw(MakeRGBColor(0x0000FF));
  EXPECT_TRUE(SameXwColorRGB(Sheet().GetCellFormat(2, 0)->FontColor(), 0x0000FF));
  EXPECT_TRUE(SameXwColor(Styles().Fonts().DefaultFont()->Color(), defaultColor));
}

} // namespace
} // namespace tallyra
