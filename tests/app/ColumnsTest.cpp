/*
 * Checks a grid's column list: adding, deleting and moving columns, and the comma-separated Order
 * and Width strings it writes to a settings store when the grid is destroyed and reads back on
 * Restore. Order gives the grid position of each kind, in kind order. Width gives each kind's
 * width. Restore only rearranges and resizes columns already present, so it runs after AddKinds
 * has recreated the same kinds.
 */
#include "AppTestSupport.h"

#include "app/platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace tallyra::app;
using namespace tallyra::app::test;

namespace {

// The kinds in grid column order.
std::vector<int32_t> Kinds(const TGrid& grid) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < grid.Columns().Count(); ++i)
    out.push_back(grid.Columns().GetColumn(i)->ID);
  return out;
}

// The grid width of the first column of each kind, by kind.
std::vector<int32_t> WidthsByKind(const TGrid& grid) {
  // Sized by the column count and indexed by kind, so the kinds must be exactly 0..Count-1. A kind
  // with no column keeps -1.
  std::vector<int32_t> out(size_t(grid.Columns().Count()), -1);
  for (int32_t k = 0; k < grid.Columns().Count(); ++k) {
    const int32_t at = grid.Columns().IndexOfID(k);
    if (at >= 0) out[size_t(k)] = grid.ColWidths(at);
  }
  return out;
}

// Adds columns of the given kinds after the row-number column, kind k k*10+20 wide.
void AddKinds(TGrid& grid, const std::vector<int32_t>& kinds) {
  // Kind 1 gets 30, kind 2 gets 40 and kind 3 gets 50. Together with the row-number column's 30
  // for kind 0, these give the {30, 30, 40, 50} seen below.
  for (int32_t k : kinds)
    grid.Columns().AddColumn(k, QStringLiteral("K%1").arg(k), k * 10 + 20, {}, DT_LEFT);
}

TEST(Columns, AddColumnGrowsTheGridAndFixesTheFirstColumn) {
  TTestGrid grid(nullptr);
  EXPECT_EQ(grid.Columns().Count(), 1);
  // A new grid already has two grid columns for its one list column, so the first AddColumn fills
  // the second one.
  EXPECT_EQ(grid.ColCount(), 2);
  grid.SetFixedCols(0);
  TColumn* c = grid.Columns().AddColumn(7, 3, QStringLiteral("Mult"), 61, QStringLiteral("%.03f"), DT_RIGHT);
  EXPECT_EQ(c->ID, 7);
  EXPECT_EQ(c->Index, 3);
  EXPECT_EQ(grid.ColCount(), 2); // already had two
  EXPECT_EQ(grid.ColWidths(1), 61);
  EXPECT_EQ(grid.FixedCols(), 1); // set when the list reaches two items
  EXPECT_EQ(grid.Columns().AddColumn(8, QStringLiteral("Method"), 200, {}, DT_LEFT)->Index, -1);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.ColWidths(2), 200);

  // DelColumn takes a list position: removing position 1 drops kind 7 and moves kind 8 into its
  // place.
  grid.Columns().DelColumn(1);
  EXPECT_EQ(grid.Columns().Count(), 2);
  EXPECT_EQ(grid.ColCount(), 3); // the caller sets the grid's count
  EXPECT_EQ(grid.Columns().GetColumn(1)->ID, 8);
  grid.Columns().DelColumn(5); // outside the list: nothing
  grid.Columns().DelColumn(-1);
  EXPECT_EQ(grid.Columns().Count(), 2);
  EXPECT_EQ(grid.Columns().GetColumn(2), nullptr);
}

TEST(Columns, MoveColumnTakesTheWidthAlong) {
  TTestGrid grid(nullptr);
  AddKinds(grid, {1, 2, 3});
  // Moves kind 3 to position 1, so 0,1,2,3 becomes 0,3,1,2. Each column keeps its kind's width.
  grid.Columns().MoveColumn(3, 1);
  EXPECT_EQ(Kinds(grid), (std::vector<int32_t>{0, 3, 1, 2}));
  EXPECT_EQ(WidthsByKind(grid), (std::vector<int32_t>{30, 30, 40, 50}));
  grid.Columns().MoveColumn(9, 1); // no such kind
  grid.Columns().MoveColumn(1, 4); // no such position
  EXPECT_EQ(Kinds(grid), (std::vector<int32_t>{0, 3, 1, 2}));
  // Read by kind: kind 1 stands at position 2, kind 2 at 3 and kind 3 at 1. Each entry ends with a
  // comma.
  EXPECT_EQ(grid.Columns().Order(), QStringLiteral("0,2,3,1,"));
  EXPECT_EQ(grid.Columns().Widths(), QStringLiteral("30,30,40,50,"));
}

TEST(Columns, OrderAndWidthsComeBackAfterARestart) {
  TMemorySettingsStore settings;
  {
    TTestGrid grid(nullptr);
    grid.SetSettings(&settings);
    AddKinds(grid, {1, 2, 3, 4, 7, 5, 6, 8}); // added out of kind order, as the results grid does
    grid.Columns().MoveColumn(8, 1);
    // After the first move the order is 0,8,1,2,3,4,7,5,6. Moving kind 2 to position 7 gives
    // 0,8,1,3,4,7,5,2,6, which the stored "0,2,7,3,4,6,8,5,1," describes kind by kind.
    grid.Columns().MoveColumn(2, 7);
    grid.SetColWidths(grid.Columns().IndexOfID(5), 111);
    grid.SetColWidths(grid.Columns().IndexOfID(0), 44);
  } // stores on destruction
  EXPECT_EQ(settings.ReadString(QStringLiteral("TTestGrid"), QStringLiteral("TTestGrid.Order")),
            QStringLiteral("0,2,7,3,4,6,8,5,1,"));
  TTestGrid again(nullptr);
  again.SetSettings(&settings);
  AddKinds(again, {1, 2, 3, 4, 7, 5, 6, 8});
  // The same kinds are added first, so every stored position refers to a column that exists.
  again.Columns().Restore();
  EXPECT_EQ(Kinds(again), (std::vector<int32_t>{0, 8, 1, 3, 4, 7, 5, 2, 6}));
  EXPECT_EQ(WidthsByKind(again), (std::vector<int32_t>{44, 30, 40, 50, 60, 111, 80, 90, 100}));
  EXPECT_EQ(again.Columns().GetColumn(again.Columns().IndexOfID(5))->Width, 111);
}

TEST(Columns, EveryArrangementIsRestored) {
  // Seven data columns added as 1,2,3,4,7,5,6: every order the user can drag
  // them into, each kind with a width of its own.
  const std::vector<int32_t> added{1, 2, 3, 4, 7, 5, 6};
  std::vector<int32_t> arrangement = added;
  std::sort(arrangement.begin(), arrangement.end());
  int checked = 0;
  do {
    TMemorySettingsStore settings;
    std::vector<int32_t> widths;
    {
      TTestGrid grid(nullptr);
      grid.SetSettings(&settings);
      AddKinds(grid, added);
      // Each kind is moved in turn to position i+1, building the arrangement left to right; later
      // moves never disturb earlier positions.
      for (int32_t i = 0; i < int32_t(arrangement.size()); ++i)
        grid.Columns().MoveColumn(arrangement[size_t(i)], i + 1);
      // Widths 107, 114, and so on by position, so each kind ends up with a width other than the
      // one it was added with.
      for (int32_t i = 1; i < grid.ColCount(); ++i)
        grid.SetColWidths(i, 100 + i * 7);
      widths = WidthsByKind(grid);
    }
    TTestGrid again(nullptr);
    again.SetSettings(&settings);
    AddKinds(again, added);
    again.Columns().Restore();
    std::vector<int32_t> expected{0};
    expected.insert(expected.end(), arrangement.begin(), arrangement.end());
    ASSERT_EQ(Kinds(again), expected)
        << settings.ReadString(QStringLiteral("TTestGrid"), QStringLiteral("TTestGrid.Order")).toStdString();
    ASSERT_EQ(WidthsByKind(again), widths);
    ++checked;
  } while (std::next_permutation(arrangement.begin(), arrangement.end()));
  // 7! arrangements of seven kinds.
  EXPECT_EQ(checked, 5040);
}

TEST(Columns, BadSettingsEntriesAreSkippedOneByOne) {
  struct TCase {
    const char* name;
    const char* widths;
    const char* order;
    std::vector<int32_t> kinds;
    std::vector<int32_t> widthsByKind;
  };
  // Added: kinds 0..3 with widths 30, 30, 40, 50.
  const TCase cases[] = {
      {"missing", nullptr, nullptr, {0, 1, 2, 3}, {30, 30, 40, 50}},
      {"empty", "", "", {0, 1, 2, 3}, {30, 30, 40, 50}},
      {"blanks and garbage", " ,abc,,", "x,, ,", {0, 1, 2, 3}, {30, 30, 40, 50}},
      {"one bad width", "31,x,45,1.5", nullptr, {0, 1, 2, 3}, {31, 30, 45, 50}},
      {"negative and huge widths", "-5,99999999999,4097,60", nullptr, {0, 1, 2, 3}, {30, 30, 40, 60}},
      {"spaces around numbers", " 33 , 34 ,", " 0 , 3 , 1 , 2 ", {0, 2, 3, 1}, {33, 34, 40, 50}},
      {"position outside the list", nullptr, "0,9,-1,1", {0, 3, 1, 2}, {30, 30, 40, 50}},
      {"entries for kinds not present", "30,30,40,50,70,80", "0,1,2,3,0,1", {0, 1, 2, 3}, {30, 30, 40, 50}},
  };
  for (const auto& c : cases) {
    TMemorySettingsStore settings;
    if (c.widths)
      settings.WriteString(QStringLiteral("TTestGrid"), QStringLiteral("TTestGrid.Width"),
                           QString::fromLatin1(c.widths));
    if (c.order)
      settings.WriteString(QStringLiteral("TTestGrid"), QStringLiteral("TTestGrid.Order"),
                           QString::fromLatin1(c.order));
    TTestGrid grid(nullptr);
    grid.SetSettings(&settings);
    AddKinds(grid, {1, 2, 3});
    // Each bad entry is skipped on its own. In "one bad width", "x" and "1.5" leave kinds 1 and 3
    // at 30 and 50, while 31 and 45 apply. Widths -5, 99999999999 and 4097 are refused. Positions
    // 9 and -1 leave kinds 1 and 2 to follow kind 3.
    grid.Columns().Restore();
    EXPECT_EQ(Kinds(grid), c.kinds) << c.name;
    EXPECT_EQ(WidthsByKind(grid), c.widthsByKind) << c.name;
  }
}

TEST(Columns, KeysAreNamedAfterTheGrid) {
  TMemorySettingsStore settings;
  {
    // The settings section and both key prefixes take this name. A grid with only its row-number
    // column stores "0," and "30,".
    TTestGrid grid(nullptr, QStringLiteral("TDatafilesGrid"));
    grid.SetSettings(&settings);
  }
  EXPECT_EQ(settings.ReadString(QStringLiteral("TDatafilesGrid"), QStringLiteral("TDatafilesGrid.Order")),
            QStringLiteral("0,"));
  EXPECT_EQ(settings.ReadString(QStringLiteral("TDatafilesGrid"), QStringLiteral("TDatafilesGrid.Width")),
            QStringLiteral("30,"));
}

} // namespace
