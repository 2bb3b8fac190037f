#include "app/Results.h"
#include "app/Datafiles.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tallyra::app {
namespace {

std::unique_ptr<TDatafile> MakeDatafile(const QString& name, TReadContext* context = nullptr) {
  TSearchRec sr;
  sr.Name = name;
  return std::make_unique<TDatafile>(QStringLiteral("/data"), sr, context);
}

// Rows of one data file: one signal per signal name, one compound per
// compound name with a peak each, one peak sum per peak-sum name.
TResultRows Rows(TDatafile* d, const QStringList& signalNames, const QStringList& compounds,
                 const QStringList& peaksums = {}) {
  TResultRows rows;
  for (const QString& n : signalNames) {
    rows.Signals.push_back(std::make_unique<TSignal>(d));
    rows.Signals.back()->Name = n;
  }
  for (const QString& n : compounds) {
    rows.Compounds.push_back(std::make_unique<TCompound>(d));
    rows.Compounds.back()->Name = n;
    rows.Peaks.push_back(std::make_unique<TPeak>(d));
    rows.Peaks.back()->Compound = rows.Compounds.back().get();
  }
  for (const QString& n : peaksums) {
    rows.Peaksums.push_back(std::make_unique<TPeaksum>(d));
    rows.Peaksums.back()->Name = n;
  }
  return rows;
}

// "file:name" for every compound of the list, in list order.
QStringList CompoundList(const TResults& r) {
  QStringList out;
  for (int32_t i = 0; i < r.Compounds.Count(); ++i)
    out << r.Compounds.GetCompound(i)->Datafile->FileName + ":" + r.Compounds.GetCompound(i)->Name;
  return out;
}

TEST(ResultLists, DeletingLastFirstMiddleKeepsTheOthersInOrder) {
  TResults results;
  auto a = MakeDatafile("A.D"), b = MakeDatafile("B.D"), c = MakeDatafile("C.D"), d = MakeDatafile("D.D");
  for (TDatafile* f : {a.get(), b.get(), c.get(), d.get()})
    results.Commit(*f, Rows(f, {"S1", "S2"}, {"x", "y"}, {"p"}));
  ASSERT_EQ(results.Signals.Count(), 8);
  ASSERT_EQ(a->Signals.size(), 2u);
  EXPECT_EQ(a->Signals[1], results.Signals.GetSignal(1));

  results.DeleteByDatafile(*d); // last
  results.DeleteByDatafile(*a); // first: the search wraps
  EXPECT_EQ(CompoundList(results), (QStringList{"B.D:x", "B.D:y", "C.D:x", "C.D:y"}));
  EXPECT_TRUE(a->Signals.empty());
  results.DeleteByDatafile(*a); // nothing left of it: nothing changes
  EXPECT_EQ(results.Peaks.Count(), 4);
  results.Commit(*a, Rows(a.get(), {"S"}, {"z"}));
  results.DeleteByDatafile(*c); // middle
  EXPECT_EQ(CompoundList(results), (QStringList{"B.D:x", "B.D:y", "A.D:z"}));
  for (int32_t i = 0; i < results.Peaks.Count(); ++i)
    EXPECT_NE(results.Peaks.GetPeak(i)->Datafile, c.get());
  EXPECT_EQ(results.Signals.Count(), 3);
  EXPECT_EQ(results.Peaksums.Count(), 1);

  // Reading a data file again replaces its rows; the new ones go to the end.
  results.Commit(*b, Rows(b.get(), {"S"}, {"w"}));
  EXPECT_EQ(CompoundList(results), (QStringList{"A.D:z", "B.D:w"}));
  EXPECT_EQ(b->Signals.size(), 1u);
}

TEST(ResultLists, DeletingInEveryOrderTakesWholeRunsAndKeepsTheRest) {
  std::vector<int> order{0, 1, 2, 3, 4};
  do {
    TResults results;
    std::vector<std::unique_ptr<TDatafile>> files;
    for (int i = 0; i < 5; ++i) {
      files.push_back(MakeDatafile(QStringLiteral("F%1.D").arg(i)));
      // Runs of different lengths, so that a run cut short would show.
      QStringList names;
      for (int k = 0; k <= i % 3; ++k)
        names << QStringLiteral("c%1").arg(k);
      results.Commit(*files.back(), Rows(files.back().get(), names, names, names));
    }
    std::vector<bool> gone(5, false);
    for (int f : order) {
      results.DeleteByDatafile(*files[size_t(f)]);
      gone[size_t(f)] = true;
      QStringList want;
      for (int i = 0; i < 5; ++i)
        for (int k = 0; k <= i % 3 && !gone[size_t(i)]; ++k)
          want << QStringLiteral("F%1.D:c%2").arg(i).arg(k);
      ASSERT_EQ(CompoundList(results), want);
      ASSERT_EQ(results.Signals.Count(), want.size());
      ASSERT_EQ(results.Peaks.Count(), want.size());
      ASSERT_EQ(results.Peaksums.Count(), want.size());
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ResultLists, AFreedDataFileTakesItsRowsWithIt) {
  TResults results;
  TReadContext context;
  context.Results = &results;
  TDatafiles list(&context);
  for (const char* n : {"A.D", "B.D", "C.D"}) {
    list.Add(MakeDatafile(n, &context));
    TDatafile* f = list.GetFile(list.Count() - 1);
    results.Commit(*f, Rows(f, {"S"}, {"x"}));
  }
  list.Delete(1);
  EXPECT_EQ(CompoundList(results), (QStringList{"A.D:x", "C.D:x"}));
  list.PutFile(0, MakeDatafile("A.D", &context)); // replaced by an unread one: its rows go
  EXPECT_EQ(CompoundList(results), (QStringList{"C.D:x"}));
  list.Clear();
  EXPECT_EQ(results.Signals.Count() + results.Compounds.Count() + results.Peaks.Count(), 0);
}

// Data files that go together (a selection removed, the whole list freed)
// take exactly their own rows, whatever order the list has come into since
// the read.
TEST(ResultLists, DataFilesGoingTogetherTakeTheirRowsAndNoOthers) {
  TResults results;
  TReadContext context;
  context.Results = &results;
  auto list = std::make_unique<TDatafiles>(&context);
  TDatafiles other(&context); // another list on the same rows, as a fresh search is
  const double acquired[] = {3, 1, 4, 0, 2};
  for (const char* n : {"A.D", "B.D", "C.D", "D.D", "E.D"}) {
    list->Add(MakeDatafile(n, &context));
    list->GetFile(list->Count() - 1)->AcqTime = acquired[list->Count() - 1];
  }
  other.Add(MakeDatafile("X.D", &context));
  for (int32_t i = list->Count() - 1; i >= 0; --i) { // the last first, as a read commits
    TDatafile* f = list->GetFile(i);
    results.Commit(*f, Rows(f, {"S"}, {"x"}, {"p"}));
  }
  results.Commit(*other.GetFile(0), Rows(other.GetFile(0), {"S"}, {"x"}, {"p"}));
  list->SortAcquisitionDateTime(); // D B E A C
  auto file = [&](int32_t i) { return list->GetFile(i); };

  list->RemoveFiles({file(1), file(2), file(1), other.GetFile(0)}); // B and E; X is not in the list
  QStringList names;
  for (int32_t i = 0; i < list->Count(); ++i)
    names << file(i)->FileName;
  EXPECT_EQ(names, (QStringList{"D.D", "A.D", "C.D"}));
  EXPECT_EQ(CompoundList(results), (QStringList{"D.D:x", "C.D:x", "A.D:x", "X.D:x"}));
  EXPECT_EQ(results.Signals.Count(), 4);
  EXPECT_EQ(results.Peaks.Count(), 4);
  EXPECT_EQ(results.Peaksums.Count(), 4);
  // One whose neighbours went reads again as before.
  results.Commit(*file(0), Rows(file(0), {"S"}, {"y"}));
  EXPECT_EQ(CompoundList(results), (QStringList{"C.D:x", "A.D:x", "X.D:x", "D.D:y"}));

  // The look-up index is built now; the rows that go must not stay in it.
  results.RedoNameLists();
  const int32_t x = int32_t(results.Compounds.Names.indexOf("x"));
  ASSERT_NE(results.Compounds.FindCompound(file(0), int32_t(results.Compounds.Names.indexOf("y"))), nullptr);
  list.reset();
  EXPECT_EQ(CompoundList(results), QStringList{"X.D:x"});
  const TCompound* left = results.Compounds.FindCompound(other.GetFile(0), x);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Datafile, other.GetFile(0));
  EXPECT_EQ(results.Signals.Count(), 1);
  EXPECT_EQ(results.Peaks.Count(), 1);
  EXPECT_EQ(results.Peaksums.Count(), 1);
  EXPECT_EQ(other.GetFile(0)->Signals.size(), 1u);
  EXPECT_EQ(other.GetFile(0)->Signals[0], results.Signals.GetSignal(0));
}

TEST(ResultLists, NamesIgnoreCaseKeepTheFirstSpellingAndSkipEmptyOnes) {
  TResults results;
  auto a = MakeDatafile("A.D"), b = MakeDatafile("B.D");
  results.Commit(*a, Rows(a.get(), {"FID1 A"}, {"Benzene", "", "Toluene", "benzene"}, {"Terpenes", ""}));
  results.Commit(*b, Rows(b.get(), {"fid1 a", "FID1 B"}, {"TOLUENE", "Xylene"}, {"terpenes"}));
  results.RedoNameLists();
  EXPECT_EQ(results.Compounds.Names, (QStringList{"Benzene", "Toluene", "Xylene"}));
  EXPECT_EQ(results.Peaksums.Names, (QStringList{"Terpenes"}));
  EXPECT_EQ(results.Signals.Names, (QStringList{"FID1 A", "FID1 B"}));
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < results.Compounds.Count(); ++i)
    indexes.push_back(results.Compounds.GetCompound(i)->NameIndex);
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, -1, 1, 0, 1, 2}));
  EXPECT_EQ(results.Peaksums.GetPeaksum(1)->NameIndex, -1);
  EXPECT_EQ(results.Signals.GetSignal(1)->NameIndex, 0);
}

TEST(ResultLists, FindByNameIndexFromAnyStartingPoint) {
  TResults results;
  std::vector<std::unique_ptr<TDatafile>> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(MakeDatafile(QStringLiteral("F%1.D").arg(i)));
    TDatafile* f = files.back().get();
    // File i lacks compound name i, and has a peak sum only when i is even.
    QStringList names{"a", "b", "c", "d"};
    names.removeAt(i);
    results.Commit(*f, Rows(f, {"S"}, names, i % 2 ? QStringList() : QStringList{"p", "q"}));
  }
  results.RedoNameLists();
  ASSERT_EQ(results.Compounds.Names, (QStringList{"b", "c", "d", "a"}));
  // Cells in column order, then row order, then backwards: every answer is right.
  for (int pass = 0; pass < 3; ++pass)
    for (int k = 0; k < 16; ++k) {
      const int file = pass == 0 ? k % 4 : pass == 1 ? k / 4 : 3 - k / 4;
      const int name = pass == 0 ? k / 4 : pass == 1 ? k % 4 : 3 - k % 4;
      TCompound* c = results.Compounds.FindCompound(files[file].get(), name);
      const QString wanted = results.Compounds.Names.at(name);
      if (wanted == QChar('a' + file)) {
        EXPECT_EQ(c, nullptr);
      } else {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Datafile, files[file].get());
        EXPECT_EQ(c->Name, wanted);
      }
      TPeaksum* p = results.Peaksums.FindPeaksum(files[file].get(), name % 2);
      EXPECT_EQ(p != nullptr, file % 2 == 0);
    }
  EXPECT_EQ(results.Compounds.FindCompound(files[0].get(), -1), nullptr);
  TCompounds empty;
  EXPECT_EQ(empty.FindCompound(files[0].get(), 0), nullptr);
}

// The look-up by data file and name index across reads, re-reads, removals
// and rebuilt name lists. Each case is a script; every "find" names the row it
// must give ("file:name@n", n counting the data file's compound or peak-sum
// rows from 1, empty for none). After every step each data file's cells are
// also looked up, in column and in row order, and must give what a walk from
// the last hit round the list gives: the rows as they are at that moment,
// whatever was looked up before the change.
struct TLookupStep {
  enum TKind { Commit, Delete, Redo, Find, FindSum } Kind;
  QString File;
  QStringList Names; // Commit: the compounds; Find/FindSum: the name, or "#n" for name index n
  QStringList Sums;  // Commit: the peak sums
  QString Want;      // Find/FindSum
};

struct TLookupCase {
  const char* Name;
  std::vector<TLookupStep> Steps;
};

TLookupStep Commit(const QString& file, const QStringList& compounds, const QStringList& sums = {}) {
  return {TLookupStep::Commit, file, compounds, sums, {}};
}
TLookupStep Delete(const QString& file) { return {TLookupStep::Delete, file, {}, {}, {}}; }
TLookupStep Redo() { return {TLookupStep::Redo, {}, {}, {}, {}}; }
TLookupStep Find(const QString& file, const QString& name, const QString& want) {
  return {TLookupStep::Find, file, {name}, {}, want};
}
TLookupStep FindSum(const QString& file, const QString& name, const QString& want) {
  return {TLookupStep::FindSum, file, {name}, {}, want};
}

// The row a walk from the hint round the list finds, moving the hint to it.
template <typename TRow>
TRow* WalkFromHint(const TNamedResultList<TRow>& list, int32_t& hint, const TDatafile* d, int32_t nameIndex) {
  const int32_t n = list.Count();
  if (n == 0) return nullptr;
  hint = std::clamp(hint, 0, n - 1);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pos = (hint + k) % n;
    if (list.Get(pos)->NameIndex == nameIndex && list.Get(pos)->Datafile == d) {
      hint = pos;
      return list.Get(pos);
    }
  }
  return nullptr;
}

// One run of a script on lists of its own.
class TLookupRun {
public:
  // With Sweep, every step is followed by the look-up of every cell; the
  // finds then check only that the list and the walk agree, since the sweep
  // has moved the last hit.
  void Run(const std::vector<TLookupStep>& Steps, bool Sweep) {
    int step = 0;
    for (const TLookupStep& s : Steps) {
      const std::string at = "step " + std::to_string(++step) + (Sweep ? " (sweeping)" : "");
      switch (s.Kind) {
      case TLookupStep::Commit: {
        TDatafile* d = File(s.File);
        TResultRows rows = Rows(d, {"S"}, s.Names, s.Sums);
        for (size_t i = 0; i < rows.Compounds.size(); ++i)
          Serial[rows.Compounds[i].get()] = int(i) + 1;
        for (size_t i = 0; i < rows.Peaksums.size(); ++i)
          Serial[rows.Peaksums[i].get()] = int(i) + 1;
        Results.Commit(*d, std::move(rows));
        break;
      }
      case TLookupStep::Delete:
        Results.DeleteByDatafile(*File(s.File));
        break;
      case TLookupStep::Redo:
        Results.RedoNameLists();
        break;
      case TLookupStep::Find:
      case TLookupStep::FindSum: {
        const bool sums = s.Kind == TLookupStep::FindSum;
        TDatafile* d = File(s.File);
        const int32_t name = IndexOf(sums ? Results.Peaksums.Names : Results.Compounds.Names, s.Names[0]);
        const QString found = sums ? Label(Results.Peaksums.FindPeaksum(d, name))
                                   : Label(Results.Compounds.FindCompound(d, name));
        const QString walked = sums ? Label(WalkFromHint(Results.Peaksums, PeaksumHint, d, name))
                                    : Label(WalkFromHint(Results.Compounds, CompoundHint, d, name));
        EXPECT_EQ(found, walked) << at;
        if (!Sweep) {
          EXPECT_EQ(found, s.Want) << at;
        }
        break;
      }
      }
      if (Sweep) LookUpAll(at);
    }
  }

private:
  TDatafile* File(const QString& name) {
    for (const auto& f : Files)
      if (f->FileName == name) return f.get();
    Files.push_back(MakeDatafile(name));
    return Files.back().get();
  }
  template <typename TRow> QString Label(const TRow* row) const {
    return row ? row->Datafile->FileName + ":" + row->Name + "@" + QString::number(Serial.at(row))
               : QString();
  }
  static int32_t IndexOf(const QStringList& names, const QString& name) {
    if (name.startsWith('#')) return name.mid(1).toInt();
    return int32_t(names.indexOf(name));
  }
  // Every cell of every data file, column by column and then row by row.
  void LookUpAll(const std::string& after) {
    const int32_t names = int32_t(std::max(Results.Compounds.Names.size(), Results.Peaksums.Names.size()));
    const int32_t files = int32_t(Files.size());
    for (int order = 0; order < 2; ++order)
      for (int32_t k = 0; k < files * (names + 2); ++k) {
        TDatafile* d = Files[size_t(order == 0 ? k % files : k / (names + 2))].get();
        const int32_t name = (order == 0 ? k / files : k % (names + 2)) - 1; // -1: the unnamed rows
        EXPECT_EQ(Label(Results.Compounds.FindByName(d, name)),
                  Label(WalkFromHint(Results.Compounds, CompoundHint, d, name)))
            << "compound " << name << " of " << d->FileName.toStdString() << " after " << after;
        EXPECT_EQ(Label(Results.Peaksums.FindByName(d, name)),
                  Label(WalkFromHint(Results.Peaksums, PeaksumHint, d, name)))
            << "peak sum " << name << " of " << d->FileName.toStdString() << " after " << after;
      }
  }

  std::vector<std::unique_ptr<TDatafile>> Files;
  TResults Results; // freed before the data files its rows point to
  std::map<const void*, int> Serial;
  int32_t CompoundHint = 0, PeaksumHint = 0;
};

class ResultLookup : public ::testing::TestWithParam<TLookupCase> {};

TEST_P(ResultLookup, GivesTheRowsTheWalkFromTheLastHitGave) {
  TLookupRun().Run(GetParam().Steps, false);
  TLookupRun().Run(GetParam().Steps, true);
}

const TLookupCase LookupCases[] = {
    {"ADuplicateNameGivesTheFirstRowUnlessTheLastHitLiesBetween",
     {Commit("A.D", {"Benzene", "Toluene", "benzene", ""}), Commit("B.D", {"Toluene", "Benzene"}), Redo(),
      Find("A.D", "Benzene", "A.D:Benzene@1"), Find("A.D", "Toluene", "A.D:Toluene@2"),
      // The walk runs on from the Toluene row and meets the second spelling first.
      Find("A.D", "Benzene", "A.D:benzene@3"), Find("A.D", "Benzene", "A.D:benzene@3"),
      Find("B.D", "Benzene", "B.D:Benzene@2"), Find("A.D", "Benzene", "A.D:Benzene@1"),
      Find("A.D", "#-1", "A.D:@4")}},
    {"AHintPastTheEndAfterARemovalStandsAtTheLastRow",
     {Commit("A.D", {"x", "y", "x"}), Commit("B.D", {"z"}), Redo(), Find("B.D", "z", "B.D:z@1"),
      Delete("B.D"), Find("A.D", "x", "A.D:x@3"), Find("A.D", "y", "A.D:y@2"), Find("A.D", "x", "A.D:x@3"),
      Find("B.D", "z", "")}},
    {"ARemovedDataFileHasNoRowsAndTheOthersMoveUp",
     {Commit("C.D", {"a", "b"}, {"p"}), Commit("B.D", {"b", "c"}, {"p", "q"}),
      Commit("A.D", {"a", "c"}, {"q"}), Redo(), Find("A.D", "c", "A.D:c@2"), Find("C.D", "b", "C.D:b@2"),
      Delete("C.D"), Find("C.D", "b", ""), Find("A.D", "a", "A.D:a@1"), FindSum("B.D", "q", "B.D:q@2"),
      FindSum("C.D", "p", ""), Delete("A.D"), Find("A.D", "a", ""), Find("B.D", "c", "B.D:c@2")}},
    {"ADataFileReadAgainGivesItsNewRows",
     {Commit("A.D", {"a", "b"}), Commit("B.D", {"a", "b"}), Redo(), Find("A.D", "b", "A.D:b@2"),
      Commit("A.D", {"b", "", "a"}), Redo(), Find("A.D", "b", "A.D:b@1"), Find("A.D", "a", "A.D:a@3"),
      Commit("B.D", {"c"}), Redo(), Find("B.D", "a", ""), Find("B.D", "c", "B.D:c@1")}},
    {"RowsAddedBeforeTheNamesAreRebuiltCarryNameIndexZero",
     {Commit("A.D", {"a", "b"}), Redo(), Find("A.D", "b", "A.D:b@2"), Commit("B.D", {"b", "a"}),
      Find("B.D", "#0", "B.D:b@1"), Find("B.D", "#1", ""), Find("A.D", "#0", "A.D:a@1"), Redo(),
      Find("B.D", "b", "B.D:b@1"), Find("B.D", "a", "B.D:a@2")}},
    {"PeakSumsWithDuplicateAndEmptyNames",
     {Commit("A.D", {}, {"Terpenes", "", "terpenes"}), Commit("B.D", {}, {"", "Terpenes"}), Redo(),
      FindSum("A.D", "Terpenes", "A.D:Terpenes@1"), FindSum("A.D", "#-1", "A.D:@2"),
      FindSum("A.D", "Terpenes", "A.D:terpenes@3"), FindSum("B.D", "#-1", "B.D:@1"),
      FindSum("A.D", "Terpenes", "A.D:Terpenes@1"), Delete("A.D"), FindSum("A.D", "Terpenes", ""),
      FindSum("B.D", "Terpenes", "B.D:Terpenes@2")}},
    {"AnEmptiedListFindsNothing",
     {Commit("A.D", {"a"}, {"p"}), Redo(), Find("A.D", "a", "A.D:a@1"), Delete("A.D"), Find("A.D", "#0", ""),
      Redo(), Commit("A.D", {"a"}, {"p"}), Find("A.D", "#0", "A.D:a@1"), FindSum("A.D", "#0", "A.D:p@1")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResultLookup, ::testing::ValuesIn(LookupCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tallyra::app
