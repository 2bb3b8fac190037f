#include "app/Datafiles.h"
#include "app/platform/DosTime.h"
#include "tests/app/TestApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyra::app {
namespace {

// Sets a folder's last-write time to a whole local time (minute m of a fixed day).
void SetFolderTime(const QString& path, int minute) {
  const QDateTime when(QDate(2024, 3, 1), QTime(10, minute, 0), Qt::LocalTime);
  ASSERT_TRUE(test::SetFileTime(path, when)) << path.toStdString();
}

class DatafilesTest : public ::testing::Test {
protected:
  // root/
  //   A.D/            data folder
  //     inner.D/      a data folder inside one: never found
  //   b.d/            lower case counts
  //   notes/          not a data folder
  //     run1/
  //       C.D/
  //   X.D             a file, not a folder
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Root = FDir.path();
    for (const char* f : {"A.D/inner.D", "b.d", "notes/run1/C.D"})
      ASSERT_TRUE(QDir().mkpath(Root + "/" + f));
    test::WriteFile(Root + "/X.D", "file");
    for (const char* f : {"A.D", "b.d", "notes/run1/C.D"})
      SetFolderTime(Root + "/" + f, 1);
  }
  QStringList Names(const TDatafiles& list) const {
    QStringList out;
    for (int32_t i = 0; i < list.Count(); ++i)
      out << list.GetFile(i)->FileName;
    return out;
  }
  QTemporaryDir FDir;
  QString Root;
};

TEST_F(DatafilesTest, SearchesWithAndWithoutSubFolders) {
  TDatafiles list;
  list.FindFiles(Root, false, false);
  EXPECT_EQ(Names(list), (QStringList{"A.D", "b.d"}));
  EXPECT_EQ(list.Found, 2);
  EXPECT_EQ(list.Searched, 1); // "notes"

  list.FindFiles(Root, false, true);
  EXPECT_EQ(Names(list), (QStringList{"A.D", "b.d", "C.D"}));
  EXPECT_EQ(list.Searched, 2); // "notes", "run1"

  const TDatafile* c = list.GetFile(2);
  EXPECT_EQ(c->FullPath, Root + "/notes/run1/C.D");
  EXPECT_EQ(c->FilePath, Root + "/notes/run1");
  EXPECT_EQ(c->FileTime, DateTimeToDosTime(QDateTime(QDate(2024, 3, 1), QTime(10, 1), Qt::LocalTime)));
  EXPECT_FALSE(c->ReadDone);
  EXPECT_EQ(c->Multiplier, 1.0);

  // With or without a trailing delimiter: the same data files.
  TDatafiles slash;
  slash.FindFiles(Root + "/", false, false);
  EXPECT_EQ(slash.GetFile(0)->FullPath, Root + "/A.D");
  EXPECT_EQ(slash.GetFile(0)->FilePath, Root + "/");
  EXPECT_EQ(slash.GetFile(0)->FileName, "A.D");

  TDatafiles none;
  none.FindFiles(Root + "/missing", false, true);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(DatafilesTest, ALinkLoopIsSearchedOnce) {
  ASSERT_TRUE(QFile::link(Root, Root + "/notes/run1/loop"));
  TDatafiles list;
  list.FindFiles(Root, false, true);
  EXPECT_EQ(Names(list), (QStringList{"A.D", "b.d", "C.D"}));
}

// Cancels at the n-th question.
class TCancelAfter : public TFindFilesProgress {
public:
  explicit TCancelAfter(int n) : FLeft(n) {}
  void ShowCounts(int32_t searched, int32_t found) override { Shown.push_back({searched, found}); }
  bool isCancelled() override { return --FLeft <= 0; }
  std::vector<std::pair<int32_t, int32_t>> Shown;

private:
  int FLeft;
};

TEST_F(DatafilesTest, CancelKeepsWhatWasFoundAndTheMergeRunsOnIt) {
  TDatafiles list;
  list.FindFiles(Root, false, true);
  ASSERT_EQ(list.Count(), 3);
  TCancelAfter cancel(1); // after the first folder, "A.D"
  list.FindFiles(Root, false, true, &cancel);
  EXPECT_EQ(Names(list), (QStringList{"A.D"})); // the others were not reached, and "add" is off
  EXPECT_EQ(cancel.Shown, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));

  TCancelAfter all(100);
  list.FindFiles(Root, true, true, &all);
  // A folder is counted before it is searched: after C.D both notes and run1 are counted.
  EXPECT_EQ(all.Shown, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {2, 3}, {2, 3}, {2, 3}}))
      << "counts after A.D, b.d, C.D, run1, notes";
}

TEST_F(DatafilesTest, MergeKeepsUnchangedReplacesChangedAppendsNew) {
  TDatafiles list;
  list.FindFiles(Root, false, false);
  ASSERT_EQ(Names(list), (QStringList{"A.D", "b.d"}));
  TDatafile* a = list.GetFile(0);
  TDatafile* b = list.GetFile(1);
  a->ReadDone = b->ReadDone = true;
  a->SampleName = "kept";

  SetFolderTime(Root + "/b.d", 5); // changed
  QDir().mkpath(Root + "/0new.D"); // new, would sort first
  list.FindFiles(Root, false, false);
  ASSERT_EQ(Names(list), (QStringList{"A.D", "b.d", "0new.D"})); // new ones after the kept ones
  EXPECT_EQ(list.GetFile(0), a);                                 // same object, results and all
  EXPECT_EQ(a->SampleName, "kept");
  EXPECT_TRUE(a->ReadDone);
  EXPECT_FALSE(list.GetFile(1)->ReadDone); // replaced in place by an unread one
  for (int32_t i = 0; i < list.Count(); ++i)
    EXPECT_FALSE(list.GetFile(i)->CheckExists);
  EXPECT_EQ(list.NewList, nullptr);
}

TEST_F(DatafilesTest, AddOffDropsOthersAddOnRechecksThem) {
  TDatafiles list;
  list.FindFiles(Root, false, true);
  ASSERT_EQ(list.Count(), 3);
  for (int32_t i = 0; i < list.Count(); ++i)
    list.GetFile(i)->ReadDone = true;

  // "add" on, search only notes/run1: A.D and b.d are outside it and re-checked one by one.
  QDir(Root + "/b.d").removeRecursively(); // gone: dropped
  TDatafile* a = list.GetFile(0);          // same time: kept as it is
  list.FindFiles(Root + "/notes/run1", true, false);
  EXPECT_EQ(Names(list), (QStringList{"A.D", "C.D"}));
  EXPECT_EQ(list.GetFile(0), a);
  EXPECT_TRUE(list.GetFile(1)->ReadDone); // C.D found again with the same time

  SetFolderTime(Root + "/A.D", 7); // changed: replaced by an unread data file at its place
  list.FindFiles(Root + "/notes/run1", true, false);
  EXPECT_EQ(Names(list), (QStringList{"A.D", "C.D"}));
  EXPECT_NE(list.GetFile(0), a);
  EXPECT_FALSE(list.GetFile(0)->ReadDone);
  EXPECT_EQ(list.GetFile(0)->FilePath, Root);

  // "add" off: whatever the search did not find goes.
  list.FindFiles(Root + "/notes/run1", false, false);
  EXPECT_EQ(Names(list), (QStringList{"C.D"}));
}

TEST_F(DatafilesTest, MatchesIgnoreCaseAndFindEveryEntryWhateverTheOrder) {
  for (const char* f : {"E.D", "F.D", "G.D"})
    QDir().mkpath(Root + "/" + f);
  TDatafiles list;
  list.FindFiles(Root, false, false);
  ASSERT_EQ(Names(list), (QStringList{"A.D", "b.d", "E.D", "F.D", "G.D"}));
  // Reverse the list and change the case of the listed paths: every one still matches.
  std::vector<TDatafile*> before;
  for (int32_t i = list.Count() - 1; i >= 0; --i)
    before.push_back(list.GetFile(i));
  TDatafiles reversed;
  for (TDatafile* d : before) {
    d->FullPath = d->FullPath.left(d->FullPath.size() - d->FileName.size()) + d->FileName.toLower();
    reversed.Add(list.Extract(d));
  }
  reversed.FindFiles(Root, false, false);
  ASSERT_EQ(reversed.Count(), 5);
  for (int32_t i = 0; i < reversed.Count(); ++i)
    EXPECT_EQ(reversed.GetFile(i), before[i]);
}

TEST_F(DatafilesTest, RefreshRemoveAndSort) {
  TDatafiles list;
  list.FindFiles(Root, false, true);
  EXPECT_EQ(list.Refresh(Root + "/B.D"), 1); // the folder is b.d
  EXPECT_TRUE(list.GetFile(1)->ReadDone);
  EXPECT_EQ(list.Refresh(Root + "/nothere.D"), -1);
  EXPECT_FALSE(list.GetFile(0)->ReadDone);
  EXPECT_FALSE(list.GetFile(2)->ReadDone);

  TDatafile* c = list.GetFile(2);
  TDatafiles other;
  other.FindFiles(Root, false, false);
  list.RemoveFiles({list.GetFile(0), other.GetFile(0)}); // a data file not in the list is ignored
  EXPECT_EQ(Names(list), (QStringList{"b.d", "C.D"}));
  EXPECT_EQ(list.GetFile(1), c);
}

TEST(DatafileSort, AcquisitionTimeThenNameIgnoringCase) {
  TDatafiles list;
  constexpr double ms = 1.0 / 86400000.0;
  const struct {
    const char* Name;
    double Time;
  } items[] = {{"B1.D", 100.0},           {"a1.D", 100.0}, {"late.D", 101.0},
               {"c.D", 100.0 + 0.4 * ms}, // rounds to the same millisecond as 100.0
               {"d.D", 100.0 + 0.6 * ms}, // the next millisecond
               {"early.D", 99.0},         {"A1.D", 100.0}};
  for (const auto& it : items) {
    TSearchRec sr;
    sr.Name = it.Name;
    auto d = std::make_unique<TDatafile>("/x", sr);
    d->AcqTime = it.Time;
    list.Add(std::move(d));
  }
  list.SortAcquisitionDateTime();
  QStringList names;
  for (int32_t i = 0; i < list.Count(); ++i)
    names << list.GetFile(i)->FileName;
  // a1.D and A1.D tie completely and keep their order (stable).
  EXPECT_EQ(names, (QStringList{"early.D", "a1.D", "A1.D", "B1.D", "c.D", "d.D", "late.D"}));

  // A strict weak ordering over the awkward values, including NaN.
  std::vector<std::unique_ptr<TDatafile>> v;
  for (double t :
       {100.0, 100.0 + 0.4 * ms, 100.0 + 0.8 * ms, 100.0 + 1.2 * ms, std::nan(""), 1e300, -1e300}) {
    TSearchRec sr;
    sr.Name = "x";
    v.push_back(std::make_unique<TDatafile>("/x", sr));
    v.back()->AcqTime = t;
  }
  for (const auto& x : v) {
    EXPECT_EQ(CompareAcquisitionDateTime(*x, *x), 0);
    for (const auto& y : v) {
      EXPECT_EQ(CompareAcquisitionDateTime(*x, *y) < 0, CompareAcquisitionDateTime(*y, *x) > 0);
      for (const auto& z : v) {
        if (CompareAcquisitionDateTime(*x, *y) <= 0 && CompareAcquisitionDateTime(*y, *z) <= 0) {
          EXPECT_LE(CompareAcquisitionDateTime(*x, *z), 0);
        }
      }
    }
  }
}

} // namespace
} // namespace tallyra::app
