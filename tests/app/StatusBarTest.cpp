/*
 * Tests the status bar's panels and the selection statistics behind five of them: panel widths and
 * count texts, the elapsed-time text read from an injected clock, StatisticsOfValues on raw
 * numbers, and the grid's InfoOnSelection, which parses the selected cell texts in the grid's
 * locale and writes the Lines, Count, Sum, Avg and RSD% panels. Each test builds its own bar and
 * grid and fixes the locale to C or German, so the expected texts compare exactly.
 */
#include "AppTestSupport.h"

#include "app/MyStatusBar.h"
#include "app/SelectionStatistics.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>

using namespace tallyra;
using namespace tallyra::app;
using namespace tallyra::app::test;

namespace {

TEST(MyStatusBar, PanelsAndCounts) {
  TMyStatusBar bar(nullptr);
  // The loop reads widths[i] for every panel, so PanelCount may not exceed these 11 entries; a new
  // bar starts with empty text in each panel.
  const int widths[] = {120, 70, 70, 100, 70, 150, 70, 70, 70, 70, 70};
  for (int i = 0; i < TMyStatusBar::PanelCount; ++i) {
    EXPECT_EQ(bar.Panel(i)->minimumWidth(), widths[i]) << i;
    EXPECT_EQ(bar.PanelText(i), QString()) << i;
  }
  bar.SetFileCount(12);
  bar.SetSignalCount(3);
  bar.SetCompoundCount(40);
  // A zero count is still written out as "Peaks 0", not left blank.
  bar.SetPeakCount(0);
  bar.SetChemStation(QStringLiteral("Instrument 1 online"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("Files 12"));
  EXPECT_EQ(bar.PanelText(2), QStringLiteral("Signals 3"));
  EXPECT_EQ(bar.PanelText(3), QStringLiteral("Compounds 40"));
  EXPECT_EQ(bar.PanelText(4), QStringLiteral("Peaks 0"));
  EXPECT_EQ(bar.PanelText(5), QStringLiteral("Instrument 1 online"));
  // An index past the last panel gives null instead of failing.
  EXPECT_EQ(bar.Panel(11), nullptr);

  // Shown, every panel has its width, and a long number is not cut off.
  bar.SetSum(123456789.5);
  // Widths are only laid out once the bar is shown and its events run; each panel must then reach
  // both its minimum and its sizeHint, which is the room its whole text needs, so the nine-digit
  // sum is not cut off.
  bar.resize(1400, 30);
  bar.show();
  QApplication::processEvents();
  for (int i = 0; i < TMyStatusBar::PanelCount; ++i) {
    EXPECT_GE(bar.Panel(i)->width(), widths[i]) << i;
    EXPECT_GE(bar.Panel(i)->width(), bar.Panel(i)->sizeHint().width()) << i;
  }
}

TEST(MyStatusBar, PerformanceTimeLeavesOutWholeHours) {
  struct TCase {
    double seconds;
    const char* shown;
  };
  // The text is minutes, seconds and milliseconds of the elapsed time with whole hours left out:
  // 3600 + 62.345 s is 1 h 1 min 2.345 s, shown "01:02:345"; -3595 s comes out as five seconds
  // into the hour.
  const TCase cases[] = {
      {62.345, "Time 01:02:345"},
      {0.0, "Time 00:00:000"},
      {3600 + 62.345, "Time 01:02:345"},
      {59 * 60 + 59.9996, "Time 00:00:000"}, // rounds to the next whole hour
      {-3600 + 5.0, "Time 00:05:000"},       // the clock went back an hour meanwhile
  };
  for (const auto& c : cases) {
    // TDateTime counts days, so the case's seconds are added as a fraction of 86400 below.
    TDateTime now = 45000.25;
    TMyStatusBar bar(nullptr);
    bar.SetLocale(QLocale::c());
    // The lambda reads now by reference, so StartPerformance stores the first value in Tt0 and
    // EndPerformance the advanced one in Tt1.
    bar.SetClock([&] { return now; });
    bar.StartPerformance(QStringLiteral("Finding Files"));
    EXPECT_EQ(bar.PanelText(0), QStringLiteral("Finding Files"));
    EXPECT_EQ(bar.Tt0, 45000.25);
    now += c.seconds / 86400.0;
    bar.EndPerformance();
    EXPECT_EQ(bar.Tt1, now);
    EXPECT_EQ(bar.PanelText(0), QString::fromLatin1(c.shown)) << c.seconds;
  }
}

// RSD% is the sample standard deviation (n - 1) over the mean, in percent: for 10 and 20 the mean
// is 15 and the deviation sqrt(50) = 7.071, giving 47.14.
TEST(SelectionStatistics, Values) {
  const auto nan = [](double v) { return std::isnan(v); };
  const TSelectionStatistics one = StatisticsOfValues({12.5}, 1);
  EXPECT_TRUE(one.Valid);
  EXPECT_EQ(one.Count, 1);
  // With one value there is no spread, so RSD% is NaN while the result is still valid.
  EXPECT_TRUE(nan(one.RsdPerc));
  EXPECT_NEAR(StatisticsOfValues({10, 20}, 2).RsdPerc, 47.1404520791, 1e-9);
  EXPECT_EQ(StatisticsOfValues({7.25, 7.25, 7.25}, 3).RsdPerc, 0.0);
  // A negative or zero mean also gives NaN rather than a signed or infinite percentage.
  EXPECT_TRUE(nan(StatisticsOfValues({-1, -3}, 2).RsdPerc));
  EXPECT_TRUE(nan(StatisticsOfValues({-2, 2}, 2).RsdPerc)); // mean 0
  // Values close together keep their small spread.
  EXPECT_NEAR(StatisticsOfValues({1e9 + 1, 1e9 + 2, 1e9 + 3}, 3).RsdPerc, 1e-7, 1e-12);
  EXPECT_EQ(StatisticsOfValues({1e308, 1e308}, 2).RsdPerc, 0.0); // overflow gives 0
  // No values make the result invalid even though four lines are passed.
  EXPECT_FALSE(StatisticsOfValues({}, 4).Valid);
}

// One table case: texts go down column 2 from row 1; panels are the five expected texts of Lines,
// Count, Sum, Avg and RSD%.
struct TStatsCase {
  const char* name;
  bool german;
  std::vector<const char*> texts; // down one column from row 1
  std::vector<const char*> panels;
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const TStatsCase& c, std::ostream* os) { *os << c.name; }

class SelectionStatisticsTable : public ::testing::TestWithParam<TStatsCase> {};

TEST_P(SelectionStatisticsTable, PanelsShowTheSelectedNumbers) {
  const TStatsCase& c = GetParam();
  TGridHost host(4, 12);
  TTestGrid& grid = *host.grid;
  TMyStatusBar bar(nullptr);
  const QLocale locale = c.german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
  grid.SetLocale(locale);
  bar.SetLocale(locale);
  grid.SetStatusBar(&bar);
  // Something shown before, so clearing is seen.
  bar.SetLines(9);
  bar.SetCount(9);
  bar.SetSum(9);
  bar.SetMean(9);
  bar.SetRsdPerc(9);
  for (size_t i = 0; i < c.texts.size(); ++i)
    grid.SetText(2, int32_t(i) + 1, QString::fromUtf8(c.texts[i]));
  // Selects column 2 from row 1 down to the last text written.
  grid.SetSelection({2, 1, 2, int32_t(c.texts.size())});
  grid.InfoOnSelection();
  QStringList expected;
  for (const char* p : c.panels)
    expected << QString::fromUtf8(p);
  EXPECT_EQ(StatsPanels(bar), expected);
}

// Lines counts every selected row and Count only the numeric cells, so 1, empty, 2, empty, 3 gives
// 5 and 3; a non-numeric text or a thousands separator in either locale blanks all five panels;
// German 1234,5 and 10 give mean 622,25 and deviation 865,86, so RSD% 139,149.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionStatisticsTable,
    ::testing::Values(TStatsCase{"OneValue",
                                 false,
                                 {"12.5"},
                                 {"Lines: 1", "Count: 1", "Sum: 12.50", "Avg: 12.50", "RSD%: \u2013"}},
                      TStatsCase{"TenAndTwenty",
                                 false,
                                 {"10", "20"},
                                 {"Lines: 2", "Count: 2", "Sum: 30.00", "Avg: 15.00", "RSD%: 47.140"}},
                      TStatsCase{"EmptyCellsAmongThem",
                                 false,
                                 {"1", "", "2", "", "3"},
                                 {"Lines: 5", "Count: 3", "Sum: 6.00", "Avg: 2.00", "RSD%: 50.000"}},
                      TStatsCase{"EqualValues",
                                 false,
                                 {"4.20", "4.20", "4.20"},
                                 {"Lines: 3", "Count: 3", "Sum: 12.60", "Avg: 4.20", "RSD%: 0.000"}},
                      TStatsCase{"NegativeMean",
                                 false,
                                 {"-1", "-3"},
                                 {"Lines: 2", "Count: 2", "Sum: -4.00", "Avg: -2.00", "RSD%: \u2013"}},
                      TStatsCase{"MeanZero",
                                 false,
                                 {"-2", "2"},
                                 {"Lines: 2", "Count: 2", "Sum: 0.00", "Avg: 0.00", "RSD%: \u2013"}},
                      TStatsCase{"NonNumericText", false, {"1", "Y", "3"}, {"", "", "", "", ""}},
                      TStatsCase{"OnlyEmptyCells", false, {"", ""}, {"", "", "", "", ""}},
                      TStatsCase{"ThousandsSeparatorIsNotANumber", false, {"1,234.5"}, {"", "", "", "", ""}},
                      TStatsCase{"GermanDecimalComma",
                                 true,
                                 {"1234,5", "10"},
                                 {"Lines: 2", "Count: 2", "Sum: 1244,50", "Avg: 622,25", "RSD%: 139,149"}},
                      TStatsCase{
                          "GermanThousandsSeparatorIsNotANumber", true, {"1.234,5"}, {"", "", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Panel 7 holds the count; clicking the row number widens the selection to columns 1 to 3 of row
// 3, taking in the path, which is not a number, so every panel is cleared.
TEST(SelectionStatistics, WholeRowWithAPathClearsThePanels) {
  TGridHost host(4, 6);
  TTestGrid& grid = *host.grid;
  TMyStatusBar bar(nullptr);
  grid.SetStatusBar(&bar);
  grid.SetText(1, 3, QStringLiteral("C:\\DATA\\RUN1.D"));
  grid.SetText(2, 3, QStringLiteral("5"));
  grid.SetText(3, 3, QStringLiteral("7"));
  grid.SetSelection({2, 3, 3, 3});
  grid.InfoOnSelection();
  EXPECT_EQ(bar.PanelText(7), QStringLiteral("Count: 2"));
  Click(grid, CellCenter(grid, 0, 3)); // the row number
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 3, 3, 3}));
  grid.InfoOnSelection();
  EXPECT_EQ(StatsPanels(bar), QStringList({"", "", "", "", ""}));
}

// Column 0 is inside the selection but its cells add nothing: Count 1 and Sum 8 come from the one
// text, while Lines is 4 for rows 1 to 4.
TEST(SelectionStatistics, RowZeroAndColumnZeroAreNeverCounted) {
  TGridHost host(3, 5);
  TTestGrid& grid = *host.grid;
  grid.SetText(1, 2, QStringLiteral("8"));
  grid.SetFixedCols(0); // column 0 (the row numbers) can now be selected
  grid.SetSelection({0, 1, 1, 4});
  const TSelectionStatistics s = ComputeSelectionStatistics(grid);
  EXPECT_EQ(s.Count, 1);
  EXPECT_EQ(s.Sum, 8);
  EXPECT_EQ(s.Lines, 4);
}

} // namespace
