// Rows that leave the list without the user choosing them (a data folder gone
// by the time of a read or a refresh, the method filter): the selection
// never lands on files the user did not select.

#include "tests/app/MainWindowFixtures.h"

#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

using test::MainWindowCommandTest;

class RowsLeavingTheList;

// The list is C.D (no results, no method), A.D and B.D (TERP.M), rows 1 to 3.
struct TRowsLeaveCase {
  const char* Name;
  int32_t Current, Anchor; // the selection made, in the file column
  std::function<void(RowsLeavingTheList&)> Run;
  const char* Stays;   // the data file of the current cell afterwards; none: back to the first data cell
  int32_t Top, Bottom; // the rows selected afterwards
};

void PrintTo(const TRowsLeaveCase& c, std::ostream* os) { *os << c.Name; }

class RowsLeavingTheList : public MainWindowCommandTest,
                           public ::testing::WithParamInterface<TRowsLeaveCase> {
public:
  void RemoveFolder(const QString& name) { ASSERT_TRUE(QDir(File(name).FullPath).removeRecursively()); }
  void Read() { Main().ActionRead->trigger(); }
  void Filter(const QString& text) { emit Main().cbMethodFilter->textActivated(text); }
  // ChemStation reports B.D and A.D finished; A.D's folder goes while B.D is read.
  void RefreshWhileAFolderGoes() {
    File("B.D").FileTime = 0; // B.D is read again
    const QString gone = File("A.D").FullPath;
    Reader->OnRead = [gone](const QString& name) {
      if (name == "B.D") QDir(gone).removeRecursively();
    };
    test::WriteFile(
        Trigger + "/REFRESH.INI",
        ("[Refresh]\r\nDataFile1=" + File("B.D").FullPath + "\r\nDataFile2=" + gone + "\r\n").toUtf8());
    Main().RefreshDataFile();
    Reader->OnRead = nullptr;
  }
};

TEST_P(RowsLeavingTheList, LeaveTheSelectionOnTheCurrentFile) {
  const TRowsLeaveCase& c = GetParam();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D"}));
  const int32_t file = Grid().Columns().IndexOfID(dcFile);
  test::Click(Grid(), Center(file, c.Current));
  test::Click(Grid(), Center(file, c.Anchor), Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(Grid().Row(), c.Current);
  c.Run(*this);
  ASSERT_EQ(Main().Datafiles().Count(), 2) << "one row has left the list";
  const int32_t col = c.Stays ? file : Grid().FixedCols();
  EXPECT_EQ(Grid().Selection(), (TGridRect{col, c.Top, col, c.Bottom}))
      << ListOrder().join(' ').toStdString();
  EXPECT_EQ(Grid().Row(), c.Stays ? RowOf(c.Stays) : Grid().FixedRows());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RowsLeavingTheList,
    ::testing::Values(
        // A.D goes; B.D moves up and the selection with it, closed to B.D.
        TRowsLeaveCase{"ReadDropsARowAbove", 3, 1,
                       [](RowsLeavingTheList& t) {
                         t.RemoveFolder("A.D");
                         t.Read();
                       },
                       "B.D", 2, 2},
        // The current file itself goes: as after Find Files.
        TRowsLeaveCase{"ReadDropsTheCurrentFile", 2, 3,
                       [](RowsLeavingTheList& t) {
                         t.RemoveFolder("A.D");
                         t.Read();
                       },
                       nullptr, 1, 1},
        // Nothing moves under the selection: it stays as the user made it.
        TRowsLeaveCase{"ReadDropsARowBelow", 1, 2,
                       [](RowsLeavingTheList& t) {
                         t.RemoveFolder("B.D");
                         t.Read();
                       },
                       "C.D", 1, 2},
        // C.D, without a method, goes.
        TRowsLeaveCase{"MethodFilterDropsARowAbove", 3, 1, [](RowsLeavingTheList& t) { t.Filter("TERP.M"); },
                       "B.D", 2, 2},
        TRowsLeaveCase{"MethodFilterDropsTheCurrentFile", 1, 2,
                       [](RowsLeavingTheList& t) { t.Filter("TERP.M"); }, nullptr, 1, 1},
        TRowsLeaveCase{"RefreshDropsARowAbove", 3, 1,
                       [](RowsLeavingTheList& t) { t.RefreshWhileAFolderGoes(); }, "B.D", 2, 2}),
    [](const ::testing::TestParamInfo<TRowsLeaveCase>& info) { return std::string(info.param.Name); });

// The user selects B.D; A.D's folder goes before a Read. Delete Selected
// Results then deletes B.D's results, and D.D, now on B.D's old row, keeps its own.
TEST_F(MainWindowCommandTest, ACommandAfterARowLeftActsOnTheFileSelected) {
  test::WriteFile(FDir.filePath("data/D.D/REPORT01.XLS"), "x");
  test::WriteFile(FDir.filePath("data/D.D/DA01.XLS"), "x");
  Reader->Books["D.D"] = {test::ExampleReportBook(), test::ExampleDaBook()};
  Main().btFindFiles->click();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "A.D", "B.D", "D.D"}));
  Grid().setFocus();
  SelectRows(3, 3);
  ASSERT_TRUE(QDir(File("A.D").FullPath).removeRecursively());
  Main().ActionRead->trigger();
  ASSERT_EQ(ListOrder(), (QStringList{"C.D", "B.D", "D.D"}));
  Main().ActionDeleteResults->trigger();
  EXPECT_FALSE(Exists("B.D", "REPORT01.XLS"));
  EXPECT_TRUE(Exists("D.D", "REPORT01.XLS"));
  EXPECT_TRUE(Exists("D.D", "DA01.XLS"));
}

} // namespace
} // namespace tallyra::app
