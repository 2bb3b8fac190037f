#include "workbook/CellAreas.h"
#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace tallyra;

namespace {

using Cells = std::set<std::pair<int32_t, int32_t>>;

TXLSCellArea A(int32_t c1, int32_t r1, int32_t c2, int32_t r2) { return MakeCellArea(c1, r1, c2, r2); }

std::vector<TXLSCellArea> Areas(const TBaseCellAreas& l) {
  std::vector<TXLSCellArea> v;
  for (const auto& a : l)
    v.push_back(a->AsRecArea());
  return v;
}

Cells Covered(const TBaseCellAreas& l) {
  Cells s;
  for (const auto& a : l)
    for (int32_t c = a->Col1(); c <= a->Col2(); ++c)
      for (int32_t r = a->Row1(); r <= a->Row2(); ++r)
        s.emplace(c, r);
  return s;
}

bool Disjoint(const TBaseCellAreas& l) {
  for (int32_t i = 0; i < l.Count(); ++i)
    for (int32_t j = i + 1; j < l.Count(); ++j) {
      const TCellArea* b = l.Items(j);
      if (l.Items(i)->Intersect(b->Col1(), b->Row1(), b->Col2(), b->Row2())) return false;
    }
  return true;
}

TEST(CellArea, GeometryQueries) {
  TCellAreaImpl a(1, 2, 3, 6); // B3:D7
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(a.Height(), 5);
  EXPECT_EQ(a.CellCount(), 15);
  EXPECT_EQ(a.AsString(), u"B3:D7");
  a.SetSize(1, 2);
  EXPECT_EQ(a.AsString(), u"B3");
  TCellAreaImpl whole(0, 0, XLS_MAXCOL, XLS_MAXROW);
  EXPECT_EQ(whole.CellCount(), int64_t{16384} * 1048576); // does not wrap
  EXPECT_TRUE(whole.IsColumn());
  EXPECT_TRUE(whole.IsRow());

  TCellAreaImpl b(5, 5, 2, 1);
  b.Normalize();
  EXPECT_EQ(b.AsRecArea(), A(2, 1, 5, 5));
  EXPECT_TRUE(b.InArea(2, 1, 5, 5));
  EXPECT_FALSE(b.InArea(3, 1, 5, 5));
  EXPECT_TRUE(b.CornerInArea(5, 5, 9, 9));
  EXPECT_FALSE(b.CornerInArea(3, 0, 4, 9)); // crosses, but holds no corner
  EXPECT_EQ(b.GetEdges(2, 1), (TCellEdges{TCellEdge::ceLeft, TCellEdge::ceTop}));
  EXPECT_EQ(b.GetEdges(5, 3), TCellEdges{TCellEdge::ceRight});
  EXPECT_TRUE(b.GetEdges(6, 3).empty());

  TXLSObject owner;
  TCellAreaImpl src(1, 1, 2, 2);
  src.SetObj(&owner);
  src.SetTag(7);
  TCellAreaImpl dst;
  dst.Assign(src);
  EXPECT_EQ(dst.AsRecArea(), src.AsRecArea());
  EXPECT_EQ(dst.Obj(), &owner);
  EXPECT_EQ(dst.Tag(), 0); // Tag is not copied
}

TEST(CellAreas, Queries) {
  TCellAreas l;
  EXPECT_EQ(l.TotExtent(), A(2147483647, 2147483647, 0, 0));
  EXPECT_EQ(l.MaxWidth(), 0);
  l.Add(u"B2:D4");
  l.Add(u"C3");
  EXPECT_EQ(l.CellInAreas(2, 2), 0); // C3 lies in both; the first wins
  EXPECT_EQ(l.FindArea(2, 2, 2, 2), 1);
  EXPECT_EQ(l.FindArea(9, 9), -1);
  EXPECT_EQ(l.TotExtent(), A(1, 1, 3, 3));
  EXPECT_EQ(l.MaxWidth(), 3);
  EXPECT_EQ(l.CellCount(), 10);
  EXPECT_TRUE(l.AreaInAreas(3, 3, 8, 8));
  EXPECT_FALSE(l.AreaInAreas(4, 0, 8, 8));

  TCellAreas hits;
  EXPECT_TRUE(l.FillHitList(2, 2, 5, 5, hits));
  EXPECT_EQ(Areas(hits), (std::vector{A(2, 2, 2, 2)}));
  TCellAreas clipped;
  TXLSObject marker;
  EXPECT_TRUE(l.FillAndClipHitList(3, 0, 9, 9, clipped, &marker));
  ASSERT_EQ(clipped.Count(), 1);
  EXPECT_EQ(clipped.Items(0)->AsRecArea(), A(3, 1, 3, 3));
  EXPECT_EQ(clipped.Items(0)->Obj(), &marker);
  EXPECT_EQ(clipped.Items(0)->Tag(), 0);
  TCellAreas none;
  EXPECT_FALSE(l.FillAndClipHitList(7, 7, 9, 9, none, nullptr));
}

TEST(CellAreas, DelimitedTextRoundTrip) {
  TCellAreas l;
  l.Add(0, 0);
  l.Add(1, 1, 2, 2);
  EXPECT_EQ(l.DelimitedText(), u"A1 B2:C3");
  TCellAreas m;
  m.SetDelimitedText(u"  A1  B2:C3 D:D 3:4 ");
  EXPECT_EQ(Areas(m),
            (std::vector{A(0, 0, 0, 0), A(1, 1, 2, 2), A(3, 0, 3, XLS_MAXROW), A(0, 2, XLS_MAXCOL, 3)}));
}

// Text that is no reference never leaves an area with corners nobody set.
TEST(CellAreas, UnparsedTextAddsNothing) {
  TCellAreas l;
  l.Add(u"B2");
  for (std::u16string_view bad : {u"", u"Sheet", u"A0", u"B2:", u":B2", u"XFE1", u"A1:B2:C3"}) {
    EXPECT_THROW(l.Add(bad), Exception) << std::string(bad.begin(), bad.end());
    EXPECT_THROW(l.SetDelimitedText(std::u16string(u"C3 ") + std::u16string(bad) + u"x"), Exception);
    EXPECT_EQ(Areas(l), (std::vector{A(1, 1, 1, 1)}));
  }
  try {
    l.Add(u"Q");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Text(), u"Invalid cell reference \"Q\"");
  }
  TCellRef ref(4, 5);
  EXPECT_THROW(ref.SetAsString(u"nope"), Exception);
  EXPECT_EQ(ref.AsString(), u"E6");
  TCellRefs refs;
  refs.Add(u"C7");
  EXPECT_THROW(refs.Add(u"C"), Exception);
  ASSERT_EQ(refs.Count(), 1);
  EXPECT_EQ(refs.Items(0)->Col(), 2);
  EXPECT_EQ(refs.Items(0)->Row(), 6);
}

TEST(CellAreas, DeleteLeavesThePiecesInOrder) {
  struct TCase {
    TXLSCellArea Area;
    std::vector<TXLSCellArea> Pieces;
  };
  const TCase cases[] = {
      {A(0, 0, 4, 4), {A(0, 0, 4, 1), A(0, 3, 4, 4), A(0, 2, 1, 2), A(3, 2, 4, 2)}},
      {A(0, 0, 4, 69999), {A(0, 0, 4, 1), A(0, 3, 4, 69999), A(0, 2, 1, 2), A(3, 2, 4, 2)}},
  };
  for (const TCase& c : cases) {
    TCellAreas l;
    l.Add(9, 9); // untouched: stays first
    l.Add(c.Area);
    l.Delete(2, 2, 2, 2);
    std::vector<TXLSCellArea> want{A(9, 9, 9, 9)};
    want.insert(want.end(), c.Pieces.begin(), c.Pieces.end());
    EXPECT_EQ(Areas(l), want);
  }
}

TEST(CellAreas, IncludeAndMove) {
  TCellAreas l;
  l.Add(0, 0, 4, 4);
  l.Add(8, 8);
  l.Add(3, 3, 9, 9);
  TCellArea* last = l.Include(2, 2, 5, 5);
  EXPECT_EQ(Areas(l), (std::vector{A(2, 2, 4, 4), A(3, 3, 5, 5)}));
  EXPECT_EQ(last, l.Items(1));
  EXPECT_EQ(l.Include(20, 20, 21, 21), nullptr);

  TCellAreas one;
  one.Add(2, 3, 4, 5);
  one.Move(0, 0, XLS_MAXCOL, XLS_MAXROW, 0, 5);
  EXPECT_EQ(Areas(one), (std::vector{A(2, 8, 4, 10)}));
  one.Move(XLS_MAXCOL - 2, 0); // clipped to the last column
  EXPECT_EQ(Areas(one), (std::vector{A(XLS_MAXCOL, 8, XLS_MAXCOL, 10)}));
  one.Move(1, 0); // off the sheet
  EXPECT_EQ(one.Count(), 0);
}

// Random areas and rectangles on a small grid: Delete leaves the pieces
// outside the rectangle and Include the part inside; together they cover the
// area exactly, each piece once. Copy and Move change the covered cells as a
// copy or move of the cells would.
TEST(CellAreas, RandomPiecesAndMovesMatchCellSets) {
  std::mt19937 rng(7);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto rect = [&] {
    int c1 = rnd(0, 9), c2 = rnd(0, 9), r1 = rnd(0, 9), r2 = rnd(0, 9);
    return A(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
  };
  for (int iter = 0; iter < 3000; ++iter) {
    const TXLSCellArea a = rect(), r = rect();
    TCellAreas outside, inside;
    outside.Add(a);
    inside.Add(a);
    outside.Delete(r.Col1, r.Row1, r.Col2, r.Row2);
    inside.Include(r.Col1, r.Row1, r.Col2, r.Row2);
    EXPECT_TRUE(Disjoint(outside));
    EXPECT_FALSE(outside.AreaInAreas(r.Col1, r.Row1, r.Col2, r.Row2));
    int64_t total = outside.CellCount() + inside.CellCount();
    EXPECT_EQ(total, TCellAreaImpl(a.Col1, a.Row1, a.Col2, a.Row2).CellCount());
    Cells all = Covered(outside), in = Covered(inside);
    all.insert(in.begin(), in.end());
    TCellAreas whole;
    whole.Add(a);
    EXPECT_EQ(all, Covered(whole));

    // Several overlapping areas, one copy or move of a rectangle's cells.
    TCellAreas l;
    for (int n = rnd(1, 4); n > 0; --n)
      l.Add(rect());
    const Cells before = Covered(l);
    const int dc = rnd(-4, 4), dr = rnd(-4, 4);
    Cells moved, kept;
    for (const auto& [c, rw] : before) {
      const bool in = c >= r.Col1 && c <= r.Col2 && rw >= r.Row1 && rw <= r.Row2;
      if (in && c + dc >= 0 && rw + dr >= 0) moved.emplace(c + dc, rw + dr);
      if (!in) kept.emplace(c, rw);
    }
    const bool copy = rnd(0, 1) == 0;
    if (copy) {
      l.Copy(r.Col1, r.Row1, r.Col2, r.Row2, dc, dr);
      Cells want = before;
      want.insert(moved.begin(), moved.end());
      EXPECT_EQ(Covered(l), want);
    } else {
      l.Move(r.Col1, r.Row1, r.Col2, r.Row2, dc, dr);
      Cells want = kept;
      want.insert(moved.begin(), moved.end());
      EXPECT_EQ(Covered(l), want);
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "iteration " << iter;
      break;
    }
  }
}

TEST(SolidCellAreas, IncludeMerges) {
  TSolidCellAreas l;
  l.Add(u"A1:B2");
  l.Include(1, 1, 2, 2);
  EXPECT_EQ(Areas(l), (std::vector{A(0, 0, 2, 2)}));

  // The merged rectangle reaches A3, which B1:C3 alone did not meet.
  TSolidCellAreas m;
  m.Add(u"A1:B1");
  m.Add(u"A3");
  TCellArea* added = m.Include(1, 0, 2, 2);
  EXPECT_EQ(Areas(m), (std::vector{A(0, 0, 2, 2)}));
  EXPECT_EQ(added, m.Items(0));

  // Overlapping texts read from a file merge as they are added.
  TSolidCellAreas r;
  r.SetDelimitedText(u"A1:B2 E5 B2:C3 C3:E5");
  EXPECT_EQ(Areas(r), (std::vector{A(0, 0, 4, 4)}));
  TCellAreas overlapping;
  overlapping.Add(0, 0, 2, 2);
  overlapping.Add(2, 2, 3, 3);
  overlapping.Add(7, 7);
  r.Assign(overlapping);
  EXPECT_EQ(Areas(r), (std::vector{A(0, 0, 3, 3), A(7, 7, 7, 7)}));
}

TEST(SolidCellAreas, DeleteShrinksOrRefusesWholly) {
  TSolidCellAreas l;
  l.Add(u"E5:F6");
  l.Add(u"A1:C3");
  l.Add(u"H1");
  l.Delete(0, 0, 5, 1); // A1:F2 leaves one piece of A1:C3
  EXPECT_EQ(Areas(l), (std::vector{A(4, 4, 5, 5), A(0, 2, 2, 2), A(7, 0, 7, 0)}));

  TSolidCellAreas m;
  m.Add(u"E5:F6");
  m.Add(u"A1:C3");
  try {
    m.Delete(1, 1, 4, 4); // B2:E5: E5:F6 could shrink, A1:C3 would be torn
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Text(), u"Can not change part of a merged cell");
  }
  EXPECT_EQ(Areas(m), (std::vector{A(4, 4, 5, 5), A(0, 0, 2, 2)}));
  m.Delete(0, 0, 2, 0); // A1:C1
  EXPECT_EQ(Areas(m), (std::vector{A(4, 4, 5, 5), A(0, 1, 2, 2)}));
  m.Delete(0, 0, 9, 9);
  EXPECT_EQ(m.Count(), 0);
}

TEST(SolidCellAreas, Copy) {
  TSolidCellAreas l;
  l.Add(u"A1:B2");
  l.Add(u"D1");
  l.Copy(0, 0, 3, 3, 1, 0); // A1:B2 onto B1:C2 overlaps itself
  EXPECT_TRUE(l.CopyFailed());
  EXPECT_EQ(l.Count(), 2);
  l.Copy(0, 0, 3, 3, 0, 4);
  EXPECT_FALSE(l.CopyFailed());
  EXPECT_EQ(Areas(l), (std::vector{A(0, 0, 1, 1), A(3, 0, 3, 0), A(0, 4, 1, 5), A(3, 4, 3, 4)}));
  l.Copy(0, 0, 3, 3, XLS_MAXCOL, 0); // copies off the sheet are left out
  EXPECT_FALSE(l.CopyFailed());
  EXPECT_EQ(l.Count(), 4);
  EXPECT_TRUE(Disjoint(l));
}

TEST(SolidCellAreas, MoveFollowsInsertedAndDeletedLines) {
  TSolidCellAreas l;
  l.Add(u"B2:D4");
  l.Add(u"F1");
  // Two rows inserted before row 3 (index 2): B2:D4 stretches, F1 stays.
  l.Move(0, 2, XLS_MAXCOL, XLS_MAXROW, 0, 2);
  EXPECT_EQ(Areas(l), (std::vector{A(1, 1, 3, 5), A(5, 0, 5, 0)}));
  // A corner of the moved band strictly inside a merged area.
  EXPECT_THROW(l.Move(2, 3, XLS_MAXCOL, XLS_MAXROW, 1, 0), Exception);
  EXPECT_EQ(Areas(l), (std::vector{A(1, 1, 3, 5), A(5, 0, 5, 0)}));
  // On its border it is no cut: a column inserted before D moves the right
  // edge and F1.
  l.Move(3, 0, XLS_MAXCOL, XLS_MAXROW, 1, 0);
  EXPECT_EQ(Areas(l), (std::vector{A(1, 1, 4, 5), A(6, 0, 6, 0)}));
  EXPECT_THROW(l.Move(1, 0), Exception);

  // Cells pushed past the last column leave the sheet, merged areas with them.
  TSolidCellAreas edge;
  edge.Add(XLS_MAXCOL - 2, 0, XLS_MAXCOL - 1, 1);
  edge.Add(XLS_MAXCOL - 5, 3, XLS_MAXCOL - 4, 3);
  edge.Move(XLS_MAXCOL - 3, 0, XLS_MAXCOL, XLS_MAXROW, 3, 0);
  EXPECT_EQ(Areas(edge), (std::vector{A(XLS_MAXCOL - 5, 3, XLS_MAXCOL - 4, 3)}));
  edge.Move(0, 0, XLS_MAXCOL, XLS_MAXROW, 5, 0);
  EXPECT_EQ(Areas(edge), (std::vector{A(XLS_MAXCOL, 3, XLS_MAXCOL, 3)}));

  // Columns deleted without deleting their merged areas first: the moved
  // area lands on D1:E1, which the move overwrites.
  TSolidCellAreas del;
  del.Add(u"D1:E1");
  del.Add(u"F1:G1");
  del.Move(5, 0, XLS_MAXCOL, XLS_MAXROW, -2, 0);
  EXPECT_EQ(Areas(del), (std::vector{A(3, 0, 4, 0)}));
}

// Random edits of a merged-cell list on a small grid: after every step no two
// areas overlap, and Include covers at least what it was given and had.
TEST(SolidCellAreas, RandomEditsNeverOverlap) {
  std::mt19937 rng(11);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TSolidCellAreas l;
  for (int step = 0; step < 20000; ++step) {
    int c1 = rnd(0, 12), c2 = rnd(0, 12), r1 = rnd(0, 12), r2 = rnd(0, 12);
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    const int dc = rnd(-3, 3), dr = rnd(-3, 3);
    const auto before = Areas(l);
    try {
      switch (rnd(0, 5)) {
      case 0:
      case 1: {
        Cells want = Covered(l);
        TSolidCellAreas r;
        r.Add(c1, r1, c2, r2);
        const Cells add = Covered(r);
        want.insert(add.begin(), add.end());
        l.Include(c1, r1, c2, r2);
        const Cells got = Covered(l);
        for (const auto& cell : want)
          ASSERT_TRUE(got.count(cell));
        break;
      }
      case 2:
        l.Delete(c1, r1, c2, r2);
        break;
      case 3:
        l.Copy(c1, r1, c2, r2, dc, dr);
        break;
      case 4:
        l.Move(c1, r1, XLS_MAXCOL, XLS_MAXROW, dc, 0);
        break;
      default:
        l.Move(c1, r1, c2, r2, dc, dr);
        break;
      }
    } catch (const Exception& e) {
      ASSERT_EQ(e.Text(), u"Can not change part of a merged cell");
      ASSERT_EQ(Areas(l), before) << "a refused edit changed the list";
    }
    ASSERT_TRUE(Disjoint(l)) << "step " << step;
    if (l.Count() > 12) l.Clear();
  }
}

// Adding many areas at once gives what adding them one by one gives, also
// when some meet each other or the areas already in the list.
TEST(SolidCellAreas, AddAreasMatchesAddingOneByOne) {
  std::mt19937 rng(3);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto sorted = [](std::vector<TXLSCellArea> v) {
    std::sort(v.begin(), v.end(), [](const TXLSCellArea& a, const TXLSCellArea& b) {
      return std::tie(a.Row1, a.Col1, a.Row2, a.Col2) < std::tie(b.Row1, b.Col1, b.Row2, b.Col2);
    });
    return v;
  };
  for (int iter = 0; iter < 2000; ++iter) {
    TSolidCellAreas bulk, single;
    for (int n = rnd(0, 3); n > 0; --n) {
      const int c = rnd(0, 30), r = rnd(0, 30);
      bulk.Add(c, r, c + rnd(0, 2), r + rnd(0, 2));
      single.Add(c, r, c + rnd(0, 2), r + rnd(0, 2));
    }
    single.Assign(bulk);
    std::vector<TXLSCellArea> add;
    for (int n = rnd(1, 12); n > 0; --n) {
      const int c = rnd(0, 30), r = rnd(0, 30);
      add.push_back(rnd(0, 3) ? A(c, r, c + rnd(0, 2), r + rnd(0, 2)) : A(c + 2, r, c, r + 1));
    }
    bulk.AddAreas(add);
    for (const TXLSCellArea& a : add)
      single.Add(a);
    ASSERT_TRUE(Disjoint(bulk));
    ASSERT_EQ(sorted(Areas(bulk)), sorted(Areas(single))) << "iteration " << iter;
  }
  TSolidCellAreas empty;
  empty.AddAreas({});
  EXPECT_EQ(empty.Count(), 0);
}

// The reader's path for a sheet's merged areas before AddAreaRuns: each
// record's areas, less those equal to an area of the list or to an earlier
// one of the record, added with AddAreas, record after record.
void AddRunsOneByOne(TSolidCellAreas& AList, const std::vector<std::vector<TXLSCellArea>>& ARuns) {
  auto key = [](const TXLSCellArea& a) { return std::make_tuple(a.Row1, a.Col1, a.Row2, a.Col2); };
  for (const auto& run : ARuns) {
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> present;
    for (const auto& a : AList)
      present.insert(key(a->AsRecArea()));
    std::vector<TXLSCellArea> add;
    for (const TXLSCellArea& a : run)
      if (present.insert(key(a)).second) add.push_back(a);
    AList.AddAreas(add);
  }
}

void AddRunsAtOnce(TSolidCellAreas& AList, const std::vector<std::vector<TXLSCellArea>>& ARuns) {
  std::vector<TXLSCellArea> areas;
  std::vector<size_t> ends;
  for (const auto& run : ARuns) {
    areas.insert(areas.end(), run.begin(), run.end());
    ends.push_back(areas.size());
  }
  AList.AddAreaRuns(areas, ends);
}

struct TRunsCase {
  const char* Name;
  std::vector<TXLSCellArea> Before; // the list's areas first
  std::vector<std::vector<TXLSCellArea>> Runs;
};

// Adding a sheet's runs of areas at once gives the very list, in the very
// order, that adding them run by run gave: duplicates, areas that meet and
// merges that grow onto other areas included.
TEST(SolidCellAreas, AddAreaRunsMatchesRunByRun) {
  const std::vector<TRunsCase> cases = {
      {"none", {}, {}},
      {"empty runs", {}, {{}, {}}},
      {"disjoint, one per run", {}, {{A(0, 0, 1, 0)}, {A(0, 1, 1, 1)}, {A(3, 0, 3, 5)}}},
      {"disjoint, several per run", {}, {{A(0, 0, 1, 0), A(5, 5, 6, 6)}, {A(0, 1, 1, 1), A(2, 0, 2, 0)}}},
      {"duplicate in a run", {}, {{A(0, 0, 2, 0), A(1, 3, 1, 4), A(0, 0, 2, 0)}}},
      {"duplicate across runs", {}, {{A(0, 0, 2, 0)}, {A(1, 3, 1, 4)}, {A(0, 0, 2, 0)}}},
      {"duplicate of the list", {A(4, 4, 5, 5)}, {{A(4, 4, 5, 5)}, {A(0, 0, 0, 0)}}},
      {"later run meets an area", {}, {{A(0, 0, 1, 1), A(5, 0, 5, 0)}, {A(1, 1, 2, 2)}}},
      {"later run meets the list", {A(2, 2, 3, 3), A(9, 9, 9, 9)}, {{A(0, 0, 0, 0)}, {A(3, 3, 4, 4)}}},
      {"one area joins two", {}, {{A(0, 0, 1, 0), A(3, 0, 4, 0)}, {A(1, 0, 3, 0)}}},
      {"a merge grows onto an area it did not meet", {}, {{A(0, 0, 0, 2), A(3, 0, 3, 0)}, {A(0, 2, 3, 2)}}},
      {"areas of one run meet", {}, {{A(0, 0, 2, 2), A(1, 1, 3, 3), A(7, 7, 7, 7), A(2, 2, 5, 5)}}},
      {"run meets in both ways", {A(0, 5, 3, 5)}, {{A(2, 0, 2, 9), A(5, 0, 6, 1), A(6, 1, 8, 1)}}},
      {"an area swallowed, then given again", {}, {{A(0, 0, 0, 0)}, {A(0, 0, 1, 1)}, {A(0, 0, 0, 0)}}},
      {"corners given backwards", {A(1, 1, 2, 2)}, {{A(2, 2, 1, 1)}, {A(5, 5, 4, 4), A(4, 4, 5, 5)}}},
      {"the same area many times", {}, {{A(0, 0, 1, 1)}, {A(0, 0, 1, 1)}, {A(0, 0, 1, 1), A(0, 0, 1, 1)}}},
      // Areas taller than 2,048 rows, which the index of the list's areas
      // keeps apart from the others, among smaller ones far from them.
      {"a tall area over a small one", {}, {{A(0, 10, 0, 10)}, {A(0, 0, 0, 5000)}}},
      {"a tall area among small ones",
       {A(4, 9000, 4, 9000)},
       {{A(0, 10, 0, 10), A(5, 3000, 5, 3000), A(2, 6000, 3, 6000)},
        {A(0, 0, 0, 5000), A(5, 2999, 6, 2999)}}},
      {"a small area in a tall one", {}, {{A(0, 0, 0, 5000), A(3, 7000, 3, 7000)}, {A(0, 4000, 1, 4000)}}},
      {"a small area in a tall one of the list",
       {A(1, 0, 1, 5000)},
       {{A(3, 0, 3, 0)}, {A(0, 2500, 2, 2500)}}},
      {"a tall area over a tall one", {A(0, 100, 0, 3000)}, {{A(9, 9, 9, 9)}, {A(0, 2000, 0, 9000)}}},
  };
  for (const TRunsCase& c : cases) {
    TSolidCellAreas byRun, atOnce;
    for (const TXLSCellArea& a : c.Before) {
      byRun.Add(a);
      atOnce.Add(a);
    }
    AddRunsOneByOne(byRun, c.Runs);
    AddRunsAtOnce(atOnce, c.Runs);
    EXPECT_EQ(Areas(atOnce), Areas(byRun)) << c.Name;
  }

  // Random runs on a small grid, where areas meet often; the numbers come
  // from a generator of our own, the same on every machine.
  uint64_t state = 29;
  auto rnd = [&](int lo, int hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + static_cast<int>((state >> 33) % static_cast<uint64_t>(hi - lo + 1));
  };
  for (int iter = 0; iter < 3000; ++iter) {
    const int size = rnd(0, 2) ? 12 : 40;
    TSolidCellAreas byRun, atOnce;
    for (int n = rnd(0, 3); n > 0; --n) {
      const int c = rnd(0, size), r = rnd(0, size);
      byRun.Add(c, r, c + rnd(0, 2), r + rnd(0, 2));
    }
    atOnce.Assign(byRun);
    std::vector<std::vector<TXLSCellArea>> runs(static_cast<size_t>(rnd(0, 12)));
    for (auto& run : runs)
      for (int n = rnd(0, 3); n > 0; --n) {
        const int c = rnd(0, size), r = rnd(0, size);
        run.push_back(rnd(0, 9) ? A(c, r, c + rnd(0, 2), r + rnd(0, 1)) : A(c + 1, r + 1, c, r));
      }
    AddRunsOneByOne(byRun, runs);
    AddRunsAtOnce(atOnce, runs);
    ASSERT_TRUE(Disjoint(atOnce));
    ASSERT_EQ(Areas(atOnce), Areas(byRun)) << "iteration " << iter;
  }
}

// Many runs of one area each, as some files hold their merged areas, also
// when a few of them meet, are added in about linear time (the run-by-run
// path took seconds here).
TEST(SolidCellAreas, AddAreaRunsOfManyRecords) {
  for (const bool someMeet : {false, true}) {
    std::vector<TXLSCellArea> areas;
    std::vector<size_t> ends;
    for (int32_t i = 0; i < 64000; ++i) {
      areas.push_back(A(2 * (i / 60000), i % 60000, 2 * (i / 60000) + 1, i % 60000));
      if (someMeet && i % 5000 == 0) areas.push_back(A(0, i % 60000, 0, i % 60000 + 1));
      ends.push_back(areas.size());
    }
    TSolidCellAreas list;
    list.AddAreaRuns(areas, ends);
    if (someMeet) {
      // Each extra area merges the two areas it spans (12 of them, once
      // with the first), and the rest stay as they are.
      EXPECT_LT(list.Count(), 64000);
      EXPECT_GT(list.Count(), 63950);
    } else {
      EXPECT_EQ(list.Count(), 64000);
    }
  }
}

// A move-copy item that records the calls it gets.
class TRecItem : public TXLSMoveCopyItem {
public:
  std::vector<std::string> Log;
  TXLSCellArea R = A(0, 0, 0, 0);
  bool Intersect(int32_t c1, int32_t r1, int32_t c2, int32_t r2) override {
    return TCellAreaImpl(R.Col1, R.Row1, R.Col2, R.Row2).Intersect(c1, r1, c2, r2);
  }
  void Copy(int32_t, int32_t, int32_t, int32_t, int32_t dc, int32_t dr) override {
    Log.push_back("copy " + std::to_string(dc) + "," + std::to_string(dr));
  }
  void Delete(int32_t, int32_t, int32_t, int32_t) override { Log.push_back("delete"); }
  void Include(int32_t c1, int32_t r1, int32_t, int32_t) override {
    Log.push_back("include " + std::to_string(c1) + "," + std::to_string(r1));
  }
  void Move(int32_t dc, int32_t dr) override {
    Log.push_back("move " + std::to_string(dc) + "," + std::to_string(dr));
  }
  void Move(int32_t, int32_t, int32_t, int32_t, int32_t dc, int32_t dr) override {
    Log.push_back("moverect " + std::to_string(dc) + "," + std::to_string(dr));
  }
  void Assign(const TXLSMoveCopyItem& s) override {
    R = static_cast<const TRecItem&>(s).R;
    Log.push_back("assign");
  }
};

class TRecList : public TXLSMoveCopyList {
public:
  TXLSMoveCopyItem* Add() override { return Append(std::make_unique<TRecItem>()); }
  TRecItem* Rec(int32_t i) const { return static_cast<TRecItem*>(Items(i)); }
};

TEST(MoveCopyList, HandsTheOperationsToItsItems) {
  TRecList l, other;
  l.Add();
  l.Rec(0)->R = A(5, 5, 6, 6);
  l.Add();
  other.Add();
  std::vector<TXLSMoveCopyItem*> hits;
  l.CopyList(hits, 0, 0, 5, 5);
  ASSERT_EQ(hits, (std::vector<TXLSMoveCopyItem*>{l.Items(0), l.Items(1)}));
  l.CopyList(hits = {}, 6, 6, 9, 9);
  EXPECT_EQ(hits, (std::vector<TXLSMoveCopyItem*>{l.Items(0)}));
  l.CopyLocal(2, 3, 4, 5, 10, 20);
  EXPECT_EQ(l.Rec(1)->Log.back(), "copy 8,17");
  l.MoveLocal(0, 0, 1, 1, -1, 2);
  EXPECT_EQ(l.Rec(0)->Log.back(), "moverect -1,2");
  l.DeleteList({l.Items(1), other.Items(0)}, 0, 0, 1, 1);
  EXPECT_EQ(l.Rec(1)->Log.back(), "delete");
  EXPECT_TRUE(other.Rec(0)->Log.empty()); // not an item of l
  l.InsertList({l.Items(0)}, 5, 5, 6, 6, 7, 9);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Rec(2)->R, A(5, 5, 6, 6));
  EXPECT_EQ(l.Rec(2)->Log, (std::vector<std::string>{"assign", "include 5,5", "move 2,4"}));
}

} // namespace
