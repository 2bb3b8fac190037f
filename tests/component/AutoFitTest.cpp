/*
 * Tests the worksheet's auto-fit of column widths and row heights against figures taken from the
 * same text measurer the worksheet uses. The fixture builds formats with the style sheet's XF
 * editor and computes expected sizes itself. For widths this is the formatted text's extent plus
 * the font's average character width plus 5 pixels. For heights it is the font height plus one,
 * converted to twips. WidthFor turns a pixel count into a stored column width by round-tripping it
 * through a scratch column. Some tests swap in their own measurers, and the fixture's destructor
 * puts back the built-in one.
 */
#include "component/XLSAutoFit.h"

#include "ComponentTestUtil.h"
#include "component/XLSWorksheet.h"
#include "workbook/CellArea.h"
#include "workbook/XFEditor.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace tallyra {
namespace {

// How a cell is formatted.
struct TLook {
  double Size = 0; // points; 0 keeps the default font's size
  bool Bold = false;
  const char16_t* Font = nullptr;
  TXwHorizAlignment Align = TXwHorizAlignment::chaGeneral;
  int32_t Rotation = 0;
  const char16_t* NumFmt = nullptr;
};

// The table measurer, counting how often a font's metrics are read.
class TCountingMeasurer : public TXLSTableTextMeasurer {
public:
  // Only reads made outside TextExtent are counted, so MetricReads holds the lookups the fit
  // itself makes.
  TXLSTextMetric TextMetrics(const TXLSLogFont& AFont) const override {
    if (!FInExtent) ++MetricReads;
    return TXLSTableTextMeasurer::TextMetrics(AFont);
  }
  // The table measurer reads the metrics for an extent's height itself.
  TXLSTextSize TextExtent(const TXLSLogFont& AFont, std::u16string_view AText) const override {
    // The base extent reads metrics through the virtual TextMetrics, which lands in this override;
    // without the flag each extent would add a read and the counts below would be off.
    FInExtent = true;
    const TXLSTextSize size = TXLSTableTextMeasurer::TextExtent(AFont, AText);
    FInExtent = false;
    return size;
  }
  // Mutable because the measurer's methods are const; the tests reset it to 0 right before the fit
  // they count.
  mutable int32_t MetricReads = 0;

private:
  mutable bool FInExtent = false;
};

class AutoFitTest : public ::testing::Test {
protected:
  // Clears the measurer pointer so the style sheet keeps none to a measurer a test body made on
  // its stack.
  ~AutoFitTest() override { Styles().SetTextMeasurer(nullptr); }

  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  TXwDataStyleSheet& Styles() { return Doc->Manager().StyleSheet(); }

  // Size, Bold, Font and NumFmt are applied only when set, while alignment and rotation are always
  // written, so a default TLook gives general alignment with no rotation.
  int32_t MakeXF(const TLook& ALook) {
    TXwXFEditor& editor = Styles().XFEditor();
    editor.BeginEdit(nullptr);
    if (ALook.Size > 0) editor.SetFontSize(ALook.Size);
    if (ALook.Bold) editor.SetFontStyle(TXwFontStyles{TXwFontStyle::xfsBold});
    if (ALook.Font) editor.SetFontName(ALook.Font);
    editor.SetAlignHoriz(ALook.Align);
    editor.SetAlignRotation(ALook.Rotation);
    if (ALook.NumFmt) editor.SetNumberFormat(ALook.NumFmt);
    return editor.EndEdit()->Index();
  }
  void Format(int32_t ACol, int32_t ARow, const TLook& ALook) {
    Sheet().MMUCells().SetStyle(ACol, ARow, MakeXF(ALook));
  }

  // The measurer's own figures for the cell's text in the cell's font.
  const TXLSLogFont& FontOf(int32_t ACol, int32_t ARow) {
    TXwXF* xf = Sheet().GetCellFormat(ACol, ARow)->XF();
    int32_t x = 0, y = 0;
    Styles().PixelsPerInchXY(x, y);
    return xf->Font()->GetHandle(y);
  }
  TXLSTextMetric Metrics(int32_t ACol, int32_t ARow) {
    return Styles().TextMeasurer().TextMetrics(FontOf(ACol, ARow));
  }
  TXLSTextSize Extent(int32_t ACol, int32_t ARow) {
    return Styles().TextMeasurer().TextExtent(FontOf(ACol, ARow), Sheet().GetAsFmtString(ACol, ARow));
  }
  // The pixels a horizontal text of general alignment needs.
  int32_t Needed(int32_t ACol, int32_t ARow) {
    // Example: a text 60 pixels wide in a font whose average character is 7 pixels needs 60 + 7 +
    // 5 = 72.
    return Extent(ACol, ARow).cx + Metrics(ACol, ARow).AveCharWidth + 5;
  }
  // The width a column gets for APixels.
  int32_t WidthFor(int32_t APixels) {
    // Column 16000 serves as scratch: its pixel width is set, the stored width is read back, and
    // the column is cleared so no column record is left behind.
    Sheet().Columns().Items(16000)->SetPixelWidth(APixels);
    const int32_t width = Sheet().Columns().GetColWidth(16000);
    Sheet().Columns().ClearColumns(16000, 16000);
    return width;
  }

  test::TCapturingDocument Doc;
};

// --- Column widths ---------------------------------------------------------------------------

struct TCellSpec {
  std::variant<double, std::u16string> Value;
  TLook Look;
};

struct TWidthCase {
  const char* Name;
  std::vector<TCellSpec> Cells; // rows 0, 2, 4, ... of column 1
};

TEST_F(AutoFitTest, ColumnTakesItsWidestFormattedText) {
  // Each case fills column 1 at rows 0, 2, 4 and so on, and expects the largest Needed of its
  // cells.
  const TWidthCase cases[] = {
      {"number through its format", {{1.5, {.NumFmt = u"0.000"}}}},
      {"date", {{45000.0, {.NumFmt = u"yyyy-mm-dd"}}, {45000.5, {.NumFmt = u"d-mmm-yy h:mm"}}}},
      {"longer text wins", {{u"ab", {}}, {u"a longer text", {}}, {u"abc", {}}}},
      {"larger font wins", {{u"WWW", {.Size = 28, .Bold = true}}, {u"WWWWWW", {}}}},
      {"serif and mono faces",
       {{u"iiiiiiii", {.Font = u"Courier New"}}, {u"iiiiiiii", {.Font = u"Times New Roman"}}}},
      {"numbers in general format", {{1234567.891, {}}, {0.1, {}}}},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing cells and columns keeps the previous case's texts and width out of this case.
    Sheet().MMUCells().Clear();
    Sheet().Columns().Clear();
    int32_t expected = 0;
    for (size_t i = 0; i < c.Cells.size(); ++i) {
      // Even rows leave rows 1 and 3 free for the texts of columns 0 and 2 below, so those rows
      // hold nothing in column 1.
      const auto row = static_cast<int32_t>(2 * i);
      if (const double* d = std::get_if<double>(&c.Cells[i].Value))
        Sheet().SetAsFloat(1, row, *d);
      else
        Sheet().SetAsString(1, row, std::get<std::u16string>(c.Cells[i].Value));
      Format(1, row, c.Cells[i].Look);
      expected = std::max(expected, Needed(1, row));
    }
    // Cells of other columns, and rows without a cell in this one, count for nothing.
    Sheet().SetAsString(0, 1, u"a text far wider than any of the cells measured here");
    Sheet().SetAsString(2, 3, u"another text far wider than any of the cells measured");
    // AutoWidthCol returns the pixels measured, and the stored width must be the sheet's own
    // conversion of them.
    EXPECT_EQ(Sheet().AutoWidthCol(1), expected);
    EXPECT_EQ(Sheet().Columns().GetColWidth(1), WidthFor(expected));
  }
}

// The width comes from the displayed text, "1.500", not from the raw value 1.5.
TEST_F(AutoFitTest, FormattedTextIsWhatIsMeasured) {
  Sheet().SetAsFloat(0, 0, 1.5);
  Format(0, 0, {.NumFmt = u"0.000"});
  ASSERT_EQ(Sheet().GetAsFmtString(0, 0), u"1.500");
  const TXLSLogFont& font = FontOf(0, 0);
  const int32_t ave = Metrics(0, 0).AveCharWidth;
  EXPECT_EQ(Sheet().AutoWidthCol(0), Styles().TextMeasurer().TextExtent(font, u"1.500").cx + ave + 5);

  Sheet().SetAsDateTime(1, 0, 45000.25);
  const std::u16string date = Sheet().GetAsFmtString(1, 0);
  ASSERT_FALSE(date.empty());
  EXPECT_NE(date, u"45000.25");
  // The average width taken from cell (0,0) is reused here, so the date cell must share that
  // default font.
  EXPECT_EQ(Sheet().AutoWidthCol(1), Styles().TextMeasurer().TextExtent(FontOf(1, 0), date).cx + ave + 5);
}

TEST_F(AutoFitTest, AlignmentAndRotation) {
  const std::u16string text = u"A heading of some length";
  for (int32_t col = 0; col < 4; ++col)
    Sheet().SetAsString(col, 0, text);
  Format(1, 0, {.Align = TXwHorizAlignment::chaLeft});
  Format(2, 0, {.Align = TXwHorizAlignment::chaRight});
  Format(3, 0, {.Rotation = 90});
  // Left alignment fits like general alignment. Right alignment needs one more average character.
  const int32_t general = Sheet().AutoWidthCol(0);
  const TXLSTextMetric m = Metrics(0, 0);
  EXPECT_EQ(general, Needed(0, 0));
  EXPECT_EQ(Sheet().AutoWidthCol(1), general);
  EXPECT_EQ(Sheet().AutoWidthCol(2), general + m.AveCharWidth);
  // Text on end is as wide as the font is high.
  const int32_t vertical = Sheet().AutoWidthCol(3);
  // Text turned by 90 degrees is as wide as its extent is high (cy), plus the same padding.
  EXPECT_EQ(vertical, Extent(3, 0).cy + m.AveCharWidth + 5);
  EXPECT_LT(vertical, general);
  // In the BIFF rotation field, 180 is a downward angle and 255 is stacked text; both fit like 90
  // here, while 45 fits like horizontal text.
  for (int32_t rotation : {180, 255}) {
    Format(3, 0, {.Rotation = rotation});
    EXPECT_EQ(Sheet().AutoWidthCol(3), vertical) << rotation;
  }
  Format(3, 0, {.Rotation = 45});
  EXPECT_EQ(Sheet().AutoWidthCol(3), general);
}

TEST_F(AutoFitTest, ColumnsWithNothingToMeasure) {
  // An empty text still gives the column a width.
  Sheet().SetAsString(0, 0, u"");
  ASSERT_EQ(Sheet().GetCellType(0, 0), TXLSCellType::xctString);
  const int32_t empty = Sheet().AutoWidthCol(0);
  // An empty string is still a string cell, so the column gets the padding alone: average width
  // plus 5.
  EXPECT_EQ(empty, Metrics(0, 0).AveCharWidth + 5);
  EXPECT_EQ(Sheet().Columns().GetColWidth(0), WidthFor(empty));

  // No cells, or only merged ones: the column keeps its width.
  Sheet().Columns().SetColWidth(1, 1, 4000);
  // A return of 0 means nothing was measured, and the 4000 set just before stays.
  EXPECT_EQ(Sheet().AutoWidthCol(1), 0);
  Sheet().SetAsString(1, 5, u"merged over two columns");
  // The merge spans two columns, and its cell is then left out of the width fit.
  Sheet().XwSheet().MergedCells().Add(MakeCellArea(1, 5, 2, 6));
  EXPECT_EQ(Sheet().AutoWidthCol(1), 0);
  EXPECT_EQ(Sheet().Columns().GetColWidth(1), 4000);
  EXPECT_EQ(Sheet().AutoWidthCol(7), 0);
  // A null Col() means the fit made no column record for the empty column.
  EXPECT_EQ(Sheet().Columns().Items(7)->Col(), nullptr);
  // Indices outside the sheet's columns also return 0.
  EXPECT_EQ(Sheet().AutoWidthCol(-1), 0);
  EXPECT_EQ(Sheet().AutoWidthCol(16384), 0);

  // A backwards range does nothing; a forward one fits every column of it.
  Sheet().SetAsString(4, 0, u"four");
  Sheet().SetAsString(5, 0, u"five five");
  // With the first index above the last, neither column gets a record.
  Sheet().AutoWidthCols(5, 4);
  EXPECT_EQ(Sheet().Columns().Items(4)->Col(), nullptr);
  EXPECT_EQ(Sheet().Columns().Items(5)->Col(), nullptr);
  Sheet().AutoWidthCols(4, 5);
  EXPECT_EQ(Sheet().Columns().GetColWidth(4), WidthFor(Needed(4, 0)));
  EXPECT_EQ(Sheet().Columns().GetColWidth(5), WidthFor(Needed(5, 0)));
}

TEST_F(AutoFitTest, MetricsAreReadWhenTheFontChanges) {
  TCountingMeasurer measurer;
  Styles().SetTextMeasurer(&measurer);
  for (int32_t row = 0; row < 50; ++row)
    Sheet().SetAsFloat(0, row, row * 1.25);
  // The count is reset so only reads made during the fit are counted.
  measurer.MetricReads = 0;
  Sheet().AutoWidthCol(0);
  EXPECT_EQ(measurer.MetricReads, 1);

  const int32_t big = MakeXF({.Size = 20});
  // Rows alternate between the big font (even rows) and the default (odd rows), so the font
  // changes at each of the 50 rows after the default's first read: 1 + 50 = 51.
  for (int32_t row = 0; row < 50; row += 2)
    Sheet().MMUCells().SetStyle(0, row, big);
  measurer.MetricReads = 0;
  Sheet().AutoWidthCol(0);
  EXPECT_EQ(measurer.MetricReads, 51); // the default font, then one per change
}

// --- Row heights -----------------------------------------------------------------------------------

TEST_F(AutoFitTest, RowTakesItsTallestFont) {
  // At 96 pixels per inch a 16-pixel font needs 17 pixels: 255 twips.
  static const TXLSFixedTextMeasurer fixed(7, 16, 3, 6, 96);
  Styles().SetTextMeasurer(&fixed);
  Sheet().SetAsString(0, 2, u"x");
  Sheet().SetAsFloat(3, 2, 1);
  // The row made for the cells has the sheet's default, 255 already: it is
  // left without a height of its own.
  EXPECT_FALSE(Sheet().AutoHeightRow(2));
  // Raising the sheet's default to 400 moves the row with it, so the fit now has to bring it back
  // to 255.
  Sheet().SetDefaultRowHeight(400);
  EXPECT_EQ(Sheet().Rows().Items(2)->Height(), 400) << "the row follows the sheet's default";
  EXPECT_TRUE(Sheet().AutoHeightRow(2));
  EXPECT_EQ(Sheet().Rows().Items(2)->Height(), 255);
  EXPECT_FALSE(Sheet().Rows().Items(2)->CustomHeight()) << "a fitted height is not one the caller set";
  EXPECT_FALSE(Sheet().AutoHeightRow(2));
  // The default height and the built-in measurer are restored for the rest of the test.
  Sheet().SetDefaultRowHeight(255);
  Styles().SetTextMeasurer(nullptr);

  // With the table measurer, the larger font sets the height.
  Sheet().SetAsString(0, 4, u"small");
  Sheet().SetAsString(1, 4, u"large");
  Format(1, 4, {.Size = 24});
  // Twips are pixels * 72 / 96 * 20, that is pixels * 15; for example 32 pixels give 480.
  const int32_t pixels = Metrics(1, 4).Height + 1;
  ASSERT_GT(pixels, Metrics(0, 4).Height + 1);
  // True because row 4 grew. The repeat returns false because nothing changes, and the reversed
  // range does nothing.
  EXPECT_TRUE(Sheet().AutoHeightRows(3, 5));
  EXPECT_EQ(Sheet().Rows().Items(4)->Height(), RoundToInt32(pixels * 72.0 / 96.0 * 20.0));
  EXPECT_FALSE(Sheet().AutoHeightRows(3, 5));
  EXPECT_FALSE(Sheet().AutoHeightRows(5, 3));
  EXPECT_FALSE(Sheet().AutoHeightRow(7)); // no cells
  // The fit of an empty row creates no row in the cell store.
  EXPECT_FALSE(Sheet().MMUCells().FindRow(7));
  EXPECT_FALSE(Sheet().AutoHeightRow(-1));

  // Text on end needs its own width, and the row is fitted to that.
  Sheet().SetAsString(0, 6, u"standing on end");
  Format(0, 6, {.Rotation = 90});
  EXPECT_TRUE(Sheet().AutoHeightRow(6));
  // A vertical text's row needs the text's width plus twice the font's internal leading.
  EXPECT_EQ(Sheet().Rows().Items(6)->Height(),
            RoundToInt32((Extent(0, 6).cx + 2 * Metrics(0, 6).InternalLeading) * 72.0 / 96.0 * 20.0));
  // Merged cells count for rows.
  Sheet().XwSheet().MergedCells().Add(MakeCellArea(1, 4, 1, 5));
  // The height is first set to 300 so the fit has to restore the merged cell's larger font height.
  Sheet().Rows().Items(4)->SetHeight(300);
  EXPECT_TRUE(Sheet().AutoHeightRow(4));
  EXPECT_EQ(Sheet().Rows().Items(4)->Height(), RoundToInt32(pixels * 72.0 / 96.0 * 20.0));
}

// --- One cell ----------------------------------------------------------------------------------------

TEST_F(AutoFitTest, AutoSizeCell) {
  // A blank cell and a missing cell give nothing to measure. No column record is made, no row is
  // created, and row 0 keeps the default height.
  Sheet().SetAsBlank(0, 0, true);
  Sheet().AutoSizeCell(0, 0, true, true);
  Sheet().AutoSizeCell(3, 3, true, true);
  EXPECT_EQ(Sheet().Columns().Items(0)->Col(), nullptr);
  EXPECT_FALSE(Sheet().MMUCells().FindRow(3));
  EXPECT_EQ(Sheet().Rows().Items(0)->Height(), Sheet().DefaultRowHeight());

  struct TCase {
    const char* Name;
    TLook Look;
  };
  const TCase cases[] = {
      {"general", {}},
      {"right", {.Align = TXwHorizAlignment::chaRight}},
      {"large", {.Size = 18}},
      {"on end", {.Rotation = 90}},
  };
  int32_t col = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().SetAsString(col, 1, u"Some text");
    Format(col, 1, c.Look);
    const TXLSTextMetric m = Metrics(col, 1);
    const TXLSTextSize size = Extent(col, 1);
    const bool vertical = c.Look.Rotation == 90;
    // Example: an extent of 60 with an internal leading of 5 gives 70 (75 when right-aligned), and
    // with a "0" 7 pixels wide the stored width is 70 * 256 / 7 = 2560.
    int32_t measure = (vertical ? size.cy : size.cx) + 2 * m.InternalLeading;
    if (c.Look.Align == TXwHorizAlignment::chaRight) measure += m.InternalLeading;
    const int32_t zero = Styles().TextMeasurer().TextExtent(FontOf(col, 1), u"0").cx;
    const int32_t height = vertical ? size.cx + 2 * m.InternalLeading : m.Height + 1;

    Sheet().AutoSizeCell(col, 1, true, false);
    EXPECT_EQ(Sheet().Columns().GetColWidth(col), RoundToInt32(measure * 256.0 / zero));
    // Width and height are fitted in separate calls, and the row is set to 100 first so the height
    // fit has to change it.
    Sheet().Rows().Items(1)->SetHeight(100);
    Sheet().AutoSizeCell(col, 1, false, true);
    EXPECT_EQ(Sheet().Rows().Items(1)->Height(), RoundToInt32(height * 72.0 / 96.0 * 20.0));
    ++col;
  }
}

// --- Past the sheet's limits ----------------------------------------------------------------------------

// A text wider than the widest column, or a font taller than the tallest
// row, fits to that column or row rather than being refused.
TEST_F(AutoFitTest, FitStopsAtTheWidestColumnAndTheTallestRow) {
  // Excel 97 sets the column and row limits checked below.
  Doc->SetVersion(TExcelVersion::xvExcel97);
  const std::u16string wide(3000, u'W');
  Sheet().SetAsString(0, 0, wide);
  Sheet().SetAsString(1, 1, wide);
  Format(1, 1, {.Size = 409.55});
  Sheet().SetAsString(2, 2, u"tall");
  Format(2, 2, {.Size = 409.55});
  ASSERT_GT(Metrics(2, 2).Height + 1, 546) << "more pixels than the tallest row has";

  // The returned pixels are the text's unclamped width, but the stored width stops at
  // XLS_MAX_COL_WIDTH.
  EXPECT_GT(Sheet().AutoWidthCol(0), Sheet().Columns().Items(0)->MaxPixelWidth()) << "the text's own width";
  EXPECT_EQ(Sheet().Columns().GetColWidth(0), XLS_MAX_COL_WIDTH);
  EXPECT_TRUE(Sheet().AutoHeightRow(2));
  EXPECT_EQ(Sheet().Rows().Items(2)->Height(), XLS_MAX_ROW_HEIGHT);
  // Already at the maximum, a second fit reports no change.
  EXPECT_FALSE(Sheet().AutoHeightRow(2)) << "the row has that height already";
  Sheet().AutoSizeCell(1, 1, true, true);
  EXPECT_EQ(Sheet().Columns().GetColWidth(1), XLS_MAX_COL_WIDTH);
  EXPECT_EQ(Sheet().Rows().Items(1)->Height(), XLS_MAX_ROW_HEIGHT);

  // The clamped width and height survive a save and a reload.
  test::TCapturingDocument back;
  test::SaveAndLoad(*Doc, *back);
  EXPECT_EQ(back->Items(0)->Columns().GetColWidth(0), XLS_MAX_COL_WIDTH);
  EXPECT_EQ(back->Items(0)->Rows().Items(2)->Height(), XLS_MAX_ROW_HEIGHT);
}

} // namespace
} // namespace tallyra
