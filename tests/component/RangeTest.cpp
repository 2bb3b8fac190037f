/*
 * Tests of the worksheet's one range object: how it orders, clamps or refuses corners, takes
 * reference texts, and spreads font, number format and border settings over its cells. Range()
 * returns the same object on every call, and Items or GetItemsRef re-aims it, so each setter acts
 * on the rectangle set last. Several checks rely on a refused call leaving the previous rectangle
 * in place. Results are read from each cell's format, and XF indexes and reference counts show
 * which cells share one format.
 */
#include "component/XLSRange.h"

#include "ComponentTestUtil.h"
#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/Exception.h"

namespace tallyra {
namespace {

class RangeTest : public ::testing::Test {
protected:
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  TXLSRange& Range() { return Sheet().Range(); }
  const TXLSFormattedCell& Fmt(int32_t ACol, int32_t ARow) { return *Sheet().GetCellFormat(ACol, ARow); }
  int32_t XFIndex(int32_t ACol, int32_t ARow) { return Fmt(ACol, ARow).XF()->Index(); }

  test::TCapturingDocument Doc;
};

TEST_F(RangeTest, SelectionOrdersAndClampsCorners) {
  struct TCase {
    int32_t C1, R1, C2, R2;
    int32_t Col1, Row1, Col2, Row2;
    TXLSRangeType Kind;
  };
  // Corners are put in order and clamped to columns 0..16383 and rows 0..1048575, e.g. 20000
  // becomes 16383 and 2000000 becomes 1048575; one cell reads as xrtCell, one row of several
  // columns as xrtRow, the clamped single column as xrtColumn.
  const TCase cases[] = {
      {3, 5, 1, 2, 1, 2, 3, 5, TXLSRangeType::xrtArea},
      {-5, -5, 2, 2, 0, 0, 2, 2, TXLSRangeType::xrtArea},
      {0, 0, 20000, 5, 0, 0, 16383, 5, TXLSRangeType::xrtArea},
      {0, 0, 0, 2000000, 0, 0, 0, 1048575, TXLSRangeType::xrtColumn},
      {4, 4, 4, 4, 4, 4, 4, 4, TXLSRangeType::xrtCell},
      {0, 7, 3, 7, 0, 7, 3, 7, TXLSRangeType::xrtRow},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.C1 << "," << c.R1 << "," << c.C2 << "," << c.R2);
    TXLSRange& r = Range().Items(c.C1, c.R1, c.C2, c.R2);
    // Items returns the range itself, so a setter can be chained onto it.
    EXPECT_EQ(&r, &Range());
    EXPECT_EQ(r.Col1(), c.Col1);
    EXPECT_EQ(r.Row1(), c.Row1);
    EXPECT_EQ(r.Col2(), c.Col2);
    EXPECT_EQ(r.Row2(), c.Row2);
    EXPECT_EQ(r.RangeType(), c.Kind);
  }
  // Wholly outside: refused, the previous rectangle stays.
  Range().Items(1, 1, 2, 2);
  // Each rectangle lies wholly past one edge, where clamping would leave no cell, so the call
  // throws instead.
  for (const auto& bad : {std::array{16384, 0, 16390, 0}, std::array{0, 1048576, 0, 1048577},
                          std::array{-3, 0, -1, 0}, std::array{0, -9, 0, -1}}) {
    try {
      Range().Items(bad[0], bad[1], bad[2], bad[3]);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Range is outside sheet limits");
    }
  }
  EXPECT_EQ(Range().Col2(), 2);
  // Reference texts, taken as they stand.
  Range().GetItemsRef(u"Sheet1!B2:D4");
  // B2:D4 reads as zero-based columns 1 to 3 and rows 1 to 3; the sheet prefix is accepted.
  EXPECT_EQ(Range().Col1(), 1);
  EXPECT_EQ(Range().Row2(), 3);
  Range().GetItemsRef(u"C:D");
  EXPECT_EQ(Range().Row2(), 1048575);
  EXPECT_THROW(Range().GetItemsRef(u"not a ref"), Exception);
  // Col1 still 2, from C:D, shows the failed parse changed nothing.
  EXPECT_EQ(Range().Col1(), 2);
}

TEST_F(RangeTest, AttributeReachesEveryCellAndBlanksAreMade) {
  Sheet().SetAsString(1, 0, u"text");
  Sheet().GetCell(1, 0)->SetFontSize(14);
  // Only column 1 has a cell; the setter makes blank cells at 0, 2 and 3 to hold the bold style.
  Range().Items(0, 0, 3, 0).SetFontStyle({TXwFontStyle::xfsBold});
  for (int32_t c = 0; c <= 3; ++c) {
    ASSERT_NE(Sheet().GetCell(c, 0), nullptr) << c;
    EXPECT_EQ(Fmt(c, 0).FontStyle(), TXwFontStyles{TXwFontStyle::xfsBold}) << c;
  }
  EXPECT_EQ(Sheet().GetAsString(1, 0), u"text");
  EXPECT_DOUBLE_EQ(Fmt(1, 0).FontSize(), 14);
  EXPECT_TRUE(Sheet().GetAsBlank(3, 0));
  // The three new blanks share one format; the text cell has its own.
  EXPECT_EQ(XFIndex(0, 0), XFIndex(3, 0));
  EXPECT_NE(XFIndex(0, 0), XFIndex(1, 0));
  // Three uses of one format: the blanks at 0, 2 and 3.
  EXPECT_EQ(Fmt(0, 0).XF()->RefCount(), 3);
  EXPECT_EQ(Sheet().GetCell(0, 1), nullptr);
}

TEST_F(RangeTest, NumberFormatKeepsEachCellsFont) {
  for (int32_t r = 0; r < 3; ++r)
    Sheet().SetAsFloat(0, r, 1.5);
  Sheet().GetCell(0, 1)->SetFontName(u"Courier New");
  Sheet().GetCell(0, 2)->SetFontSize(20);
  Range().Items(0, 0, 0, 2).SetNumberFormat(u"0.00");
  EXPECT_EQ(Sheet().GetAsFmtString(0, 0), u"1.50");
  for (int32_t r = 0; r < 3; ++r)
    EXPECT_EQ(Fmt(0, r).NumberFormat(), u"0.00") << r;
  EXPECT_EQ(Fmt(0, 1).FontName(), u"Courier New");
  EXPECT_DOUBLE_EQ(Fmt(0, 2).FontSize(), 20);
  // The two cells' fonts still differ, so one number format lands in two distinct formats.
  EXPECT_NE(XFIndex(0, 1), XFIndex(0, 2));
}

TEST_F(RangeTest, BordersFollowTheSides) {
  Range().Items(0, 0, 2, 2).SetBorderOutlineStyle(TXwCellBorderStyle::cbsThin);
  using S = TXwCellBorderStyle;
  EXPECT_EQ(XFIndex(1, 1), 0); // the centre has no border
  EXPECT_EQ(Fmt(0, 0).BorderLeftStyle(), S::cbsThin);
  EXPECT_EQ(Fmt(0, 0).BorderTopStyle(), S::cbsThin);
  // The outline gives each cell only its outer sides: the corner at 0,0 has left and top but no
  // right.
  EXPECT_EQ(Fmt(0, 0).BorderRightStyle(), S::cbsNone);
  EXPECT_EQ(Fmt(2, 2).BorderRightStyle(), S::cbsThin);
  EXPECT_EQ(Fmt(2, 2).BorderBottomStyle(), S::cbsThin);
  EXPECT_EQ(Fmt(1, 2).BorderLeftStyle(), S::cbsNone);

  Range().Items(4, 0, 6, 2).SetBorderInsideHorizStyle(S::cbsDouble);
  Range().SetBorderInsideVertStyle(S::cbsDotted);
  for (int32_t r = 0; r <= 2; ++r)
    for (int32_t c = 4; c <= 6; ++c) {
      SCOPED_TRACE(testing::Message() << c << "," << r);
      // Inside lines are the bottom edge of every row but the last and the right edge of every
      // column but the last.
      EXPECT_EQ(Fmt(c, r).BorderBottomStyle(), r < 2 ? S::cbsDouble : S::cbsNone);
      EXPECT_EQ(Fmt(c, r).BorderRightStyle(), c < 6 ? S::cbsDotted : S::cbsNone);
    }
  Range().Items(0, 4, 1, 4).SetBorderOutlineColor(0x0000FF);
  // Read back, the 0x0000FF set is 0xFF0000, and only on outer sides: cell 1,4 has a top colour
  // but no left one.
  EXPECT_EQ(Sheet().GetCell(0, 4)->BorderLeftColorRGB(), 0xFF0000u);
  EXPECT_EQ(Sheet().GetCell(1, 4)->BorderTopColorRGB(), 0xFF0000u);
  EXPECT_EQ(Sheet().GetCell(1, 4)->BorderLeftColorRGB(), 0u);
}

TEST_F(RangeTest, SizesAndUnchangedFormats) {
  Range().Items(0, 0, 1, 1).SetFontSize20(240);
  EXPECT_DOUBLE_EQ(Fmt(1, 1).FontSize(), 12);
  const int32_t xf = XFIndex(0, 0);
  Range().SetFontSize(12);
  EXPECT_EQ(XFIndex(0, 0), xf);
  // The size it already had made no new format; the four cells of the 2x2 range still share one.
  EXPECT_EQ(Fmt(0, 0).XF()->RefCount(), 4);
  // Corners in reverse order from a reference text touch no cell.
  Range().GetItemsRef(u"D9:C8");
  Range().SetFontSize(30);
  EXPECT_EQ(Sheet().GetCell(2, 7), nullptr);
  EXPECT_EQ(Sheet().GetCell(3, 8), nullptr);
}

} // namespace
} // namespace tallyra
