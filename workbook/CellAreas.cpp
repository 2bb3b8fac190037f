#include "workbook/CellAreas.h"

#include "workbook/References.h"
#include "workbook/Utils.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <queue>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tallyra {

const char16_t* const KMergedCellChangeText = u"Can not change part of a merged cell";

namespace {

TXLSCellArea Rect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return MakeCellArea(ACol1, ARow1, ACol2, ARow2);
}

bool Meets(const TXLSCellArea& A, const TXLSCellArea& B) {
  return std::max(A.Col1, B.Col1) <= std::min(A.Col2, B.Col2) &&
         std::max(A.Row1, B.Row1) <= std::min(A.Row2, B.Row2);
}

TXLSCellArea Intersection(const TXLSCellArea& A, const TXLSCellArea& B) {
  return Rect(std::max(A.Col1, B.Col1), std::max(A.Row1, B.Row1), std::min(A.Col2, B.Col2),
              std::min(A.Row2, B.Row2));
}

TXLSCellArea Union(const TXLSCellArea& A, const TXLSCellArea& B) {
  return Rect(std::min(A.Col1, B.Col1), std::min(A.Row1, B.Row1), std::max(A.Col2, B.Col2),
              std::max(A.Row2, B.Row2));
}

bool Contains(const TXLSCellArea& AOuter, const TXLSCellArea& AInner) {
  return AInner.Col1 >= AOuter.Col1 && AInner.Col2 <= AOuter.Col2 && AInner.Row1 >= AOuter.Row1 &&
         AInner.Row2 <= AOuter.Row2;
}

// The pieces of A outside R, in the order top band, bottom band, left and
// right part of the middle band. A and R must meet.
std::vector<TXLSCellArea> PiecesOutside(const TXLSCellArea& A, const TXLSCellArea& R) {
  std::vector<TXLSCellArea> pieces;
  int32_t midRow1 = A.Row1, midRow2 = A.Row2;
  if (A.Row1 < R.Row1) {
    pieces.push_back(Rect(A.Col1, A.Row1, A.Col2, R.Row1 - 1));
    midRow1 = R.Row1;
  }
  if (A.Row2 > R.Row2) {
    pieces.push_back(Rect(A.Col1, R.Row2 + 1, A.Col2, A.Row2));
    midRow2 = R.Row2;
  }
  if (A.Col1 < R.Col1) pieces.push_back(Rect(A.Col1, midRow1, R.Col1 - 1, midRow2));
  if (A.Col2 > R.Col2) pieces.push_back(Rect(R.Col2 + 1, midRow1, A.Col2, midRow2));
  return pieces;
}

// A moved by the deltas and clipped to the sheet; false when nothing of it is
// left on the sheet. Computed in 64 bits so no delta can wrap a corner.
bool MoveAndClip(TXLSCellArea& A, int64_t ADeltaCol, int64_t ADeltaRow) {
  const int64_t c1 = A.Col1 + ADeltaCol, c2 = A.Col2 + ADeltaCol;
  const int64_t r1 = A.Row1 + ADeltaRow, r2 = A.Row2 + ADeltaRow;
  if (c1 > XLS_MAXCOL || r1 > XLS_MAXROW || c2 < 0 || r2 < 0) return false;
  A = Rect(static_cast<int32_t>(std::max<int64_t>(c1, 0)), static_cast<int32_t>(std::max<int64_t>(r1, 0)),
           static_cast<int32_t>(std::min<int64_t>(c2, XLS_MAXCOL)),
           static_cast<int32_t>(std::min<int64_t>(r2, XLS_MAXROW)));
  return true;
}

// The rectangles that reach the current row of a sweep down the rows. While
// none of them meet, their column ranges are disjoint, so they are kept in a
// map by first column and whether a new rectangle meets one of them is one
// look-up: the one with the greatest first column not past its last column.
class TRowSweep {
public:
  static constexpr int32_t KNone = INT32_MIN;

  // Drops the rectangles that end above ARow.
  void Advance(int32_t ARow) {
    while (!FExpiry.empty() && std::get<0>(FExpiry.top()) < ARow) {
      const auto [row2, col1, id] = FExpiry.top();
      FExpiry.pop();
      const auto it = FActive.find(col1);
      if (it != FActive.end() && it->second.second == id) FActive.erase(it);
    }
  }
  // The id of a kept rectangle that meets columns ACol1..ACol2, KNone when none.
  int32_t Meeting(int32_t ACol1, int32_t ACol2) const {
    auto it = FActive.upper_bound(ACol2);
    if (it == FActive.begin()) return KNone;
    --it;
    return it->second.first >= ACol1 ? it->second.second : KNone;
  }
  void Insert(const TXLSCellArea& ARect, int32_t AId) {
    FActive[ARect.Col1] = {ARect.Col2, AId};
    FExpiry.emplace(ARect.Row2, ARect.Col1, AId);
  }
  // Drops the kept rectangle that starts at column ACol1.
  void Remove(int32_t ACol1) { FActive.erase(ACol1); }

private:
  std::map<int32_t, std::pair<int32_t, int32_t>> FActive; // first column -> last column, id
  using TExpiry = std::tuple<int32_t, int32_t, int32_t>;  // last row, first column, id
  std::priority_queue<TExpiry, std::vector<TExpiry>, std::greater<>> FExpiry;
};

// Whether any two of the (ordered) rectangles meet, in O(n log n).
bool AnyMeet(std::vector<TXLSCellArea> ARects) {
  std::sort(ARects.begin(), ARects.end(),
            [](const TXLSCellArea& a, const TXLSCellArea& b) { return a.Row1 < b.Row1; });
  TRowSweep sweep;
  for (const TXLSCellArea& r : ARects) {
    sweep.Advance(r.Row1);
    if (sweep.Meeting(r.Col1, r.Col2) != TRowSweep::KNone) return true;
    sweep.Insert(r, 0);
  }
  return false;
}

// A rectangle of a sweep that picks the new areas meeting anything: Id is the
// index of a new area, or negative for an area already in the list.
struct TSweepEntry {
  TXLSCellArea Rect;
  int32_t Id;
};

// Which of the new areas AAdded (also in AEntries, with their index as Id)
// meet another area of AEntries, in one sweep down the rows. On one row the
// list's areas come first: they always stay.
std::vector<bool> NewAreasThatMeet(std::vector<TSweepEntry>& AEntries,
                                   const std::vector<TXLSCellArea>& AAdded) {
  std::sort(AEntries.begin(), AEntries.end(), [](const TSweepEntry& a, const TSweepEntry& b) {
    return a.Rect.Row1 != b.Rect.Row1 ? a.Rect.Row1 < b.Rect.Row1 : a.Id < b.Id;
  });
  TRowSweep sweep;
  std::vector<bool> meet(AAdded.size(), false);
  for (const TSweepEntry& e : AEntries) {
    sweep.Advance(e.Rect.Row1);
    bool insert = true;
    for (int32_t other; (other = sweep.Meeting(e.Rect.Col1, e.Rect.Col2)) != TRowSweep::KNone;) {
      if (e.Id < 0 && other >= 0) {
        // A new area that started above meets one of the list's.
        meet[static_cast<size_t>(other)] = true;
        sweep.Remove(AAdded[static_cast<size_t>(other)].Col1);
        continue;
      }
      if (e.Id >= 0) meet[static_cast<size_t>(e.Id)] = true;
      insert = false;
      break;
    }
    if (insert) sweep.Insert(e.Rect, e.Id);
  }
  return meet;
}

struct TAreaHash {
  size_t operator()(const TXLSCellArea& A) const {
    uint64_t h = static_cast<uint32_t>(A.Row1);
    for (const int32_t v : {A.Col1, A.Row2, A.Col2})
      h = (h ^ static_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

bool Ordered(const TXLSCellArea& A) { return A.Col1 <= A.Col2 && A.Row1 <= A.Row2; }

// The areas of a list that meet a rectangle, for the merges of AddAreaRuns:
// each area is kept under the bands of 32 rows it spans, an area that spans
// many bands (or has its corners backwards) in a list of its own.
class TAreaIndex {
public:
  void Insert(int32_t ASlot, const TXLSCellArea& ARect) {
    if (Tall(ARect)) {
      FTall.push_back(ASlot);
      return;
    }
    for (int32_t b = ARect.Row1 >> KShift; b <= ARect.Row2 >> KShift; ++b)
      FBands[b].push_back(ASlot);
  }
  // Calls AFound once for each slot whose area meets ARect and that AAlive
  // says is still there.
  template <class TAlive, class TFound>
  void Meeting(const TXLSCellArea& ARect, const std::vector<TXLSCellArea>& ARects, TAlive AAlive,
               TFound AFound) {
    ++FStamp;
    const auto visit = [&](int32_t ASlot) {
      const auto slot = static_cast<size_t>(ASlot);
      if (FSeen.size() <= slot) FSeen.resize(slot + 1, 0);
      if (FSeen[slot] == FStamp || !AAlive(ASlot) || !Meets(ARects[slot], ARect)) return;
      FSeen[slot] = FStamp;
      AFound(ASlot);
    };
    // Slots of areas that left the list are dropped from the lists walked.
    std::erase_if(FTall, [&](int32_t ASlot) { return !AAlive(ASlot); });
    for (size_t i = 0; i < FTall.size(); ++i)
      visit(FTall[i]);
    if (!Ordered(ARect)) return;
    if (Tall(ARect)) {
      for (auto& [band, slots] : FBands)
        for (size_t i = 0; i < slots.size(); ++i)
          visit(slots[i]);
      return;
    }
    for (int32_t b = ARect.Row1 >> KShift; b <= ARect.Row2 >> KShift; ++b) {
      const auto it = FBands.find(b);
      if (it == FBands.end()) continue;
      std::erase_if(it->second, [&](int32_t ASlot) { return !AAlive(ASlot); });
      for (size_t i = 0; i < it->second.size(); ++i)
        visit(it->second[i]);
    }
  }

private:
  static constexpr int32_t KShift = 5;
  static constexpr int64_t KMaxBands = 64;
  static bool Tall(const TXLSCellArea& A) {
    return !Ordered(A) || (int64_t{A.Row2 >> KShift} - (A.Row1 >> KShift)) >= KMaxBands;
  }
  std::unordered_map<int32_t, std::vector<int32_t>> FBands;
  std::vector<int32_t> FTall;
  std::vector<uint32_t> FSeen;
  uint32_t FStamp = 0;
};

[[noreturn]] void InvalidReference(std::u16string_view AText) {
  throw Exception(u"Invalid cell reference \"" + std::u16string(AText) + u"\"");
}

} // namespace

// --- TCellArea ---------------------------------------------------------------

TXLSCellArea TCellArea::AsRecArea() const { return Rect(Col1(), Row1(), Col2(), Row2()); }

void TCellArea::SetAsRecArea(const TXLSCellArea& AArea) {
  SetSize(AArea.Col1, AArea.Row1, AArea.Col2, AArea.Row2);
}

std::u16string TCellArea::AsString() const {
  if (Col1() == Col2() && Row1() == Row2()) return CellRefText(Col1(), Row1());
  return AreaRefText(Col1(), Row1(), Col2(), Row2());
}

void TCellArea::SetSize(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  SetCol1(ACol1);
  SetRow1(ARow1);
  SetCol2(ACol2);
  SetRow2(ARow2);
}

void TCellArea::Assign(const TCellArea& ASource) {
  SetAsRecArea(ASource.AsRecArea());
  FObject = ASource.FObject;
}

void TCellArea::Normalize() {
  TXLSCellArea a = AsRecArea();
  NormalizeCellArea(a.Col1, a.Row1, a.Col2, a.Row2);
  SetAsRecArea(a);
}

bool TCellArea::CellInArea(int32_t ACol, int32_t ARow) const {
  return ACol >= Col1() && ACol <= Col2() && ARow >= Row1() && ARow <= Row2();
}

bool TCellArea::InArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  return Contains(Rect(ACol1, ARow1, ACol2, ARow2), AsRecArea());
}

bool TCellArea::CornerInArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  auto in = [&](int32_t c, int32_t r) { return c >= ACol1 && c <= ACol2 && r >= ARow1 && r <= ARow2; };
  return in(Col1(), Row1()) || in(Col2(), Row1()) || in(Col1(), Row2()) || in(Col2(), Row2());
}

bool TCellArea::CornerInArea(const TCellArea& AArea) const {
  return CornerInArea(AArea.Col1(), AArea.Row1(), AArea.Col2(), AArea.Row2());
}

bool TCellArea::Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  return Meets(AsRecArea(), Rect(ACol1, ARow1, ACol2, ARow2));
}

bool TCellArea::Equal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  return Col1() == ACol1 && Row1() == ARow1 && Col2() == ACol2 && Row2() == ARow2;
}

TCellEdges TCellArea::GetEdges(int32_t ACol, int32_t ARow) const {
  TCellEdges e;
  if (!CellInArea(ACol, ARow)) return e;
  if (ACol == Col1()) e.include(TCellEdge::ceLeft);
  if (ARow == Row1()) e.include(TCellEdge::ceTop);
  if (ACol == Col2()) e.include(TCellEdge::ceRight);
  if (ARow == Row2()) e.include(TCellEdge::ceBottom);
  return e;
}

// --- TBaseCellAreas ------------------------------------------------------------

std::unique_ptr<TCellArea> TBaseCellAreas::CreateArea() { return std::make_unique<TCellAreaImpl>(); }

std::unique_ptr<TCellArea> TBaseCellAreas::MakePiece(const TCellArea* ASource, const TXLSCellArea& ARect) {
  std::unique_ptr<TCellArea> a = CreateArea();
  if (!a) throw Exception("The cell-area list made no area");
  if (ASource) a->Assign(*ASource);
  a->SetAsRecArea(ARect);
  return a;
}

TCellArea* TBaseCellAreas::Add() {
  std::unique_ptr<TCellArea> a = CreateArea();
  if (!a) throw Exception("The cell-area list made no area");
  return Append(std::move(a));
}

TCellArea* TBaseCellAreas::Add(std::u16string_view ARef) {
  // One parser for both forms: without ":" it reads one cell.
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ParseAreaRefText(ARef, c1, r1, c2, r2)) InvalidReference(ARef);
  return Add(c1, r1, c2, r2);
}

void TBaseCellAreas::Add(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                         const TBaseCellAreas& AAreas) {
  // Counted first: AAreas may be this list.
  int32_t n = 0;
  for (const auto& a : AAreas.FItems)
    if (a->InArea(ACol1, ARow1, ACol2, ARow2)) ++n;
  for (int32_t i = 0; i < n; ++i)
    Add(ACol1, ARow1, ACol2, ARow2);
}

void TBaseCellAreas::Assign(const TBaseCellAreas& AAreas) {
  if (&AAreas == this) return;
  std::vector<std::unique_ptr<TCellArea>> made;
  made.reserve(AAreas.FItems.size());
  for (const auto& a : AAreas.FItems)
    made.push_back(MakeRect(a->AsRecArea(), a.get()));
  Replace(std::move(made));
}

void TBaseCellAreas::Replace(std::vector<std::unique_ptr<TCellArea>> AMade) {
  Clear();
  for (std::unique_ptr<TCellArea>& a : AMade)
    AddMade(std::move(a));
}

void TBaseCellAreas::NormalizeAll() {
  for (const auto& a : FItems)
    a->Normalize();
}

TXLSCellArea TBaseCellAreas::TotExtent() const {
  TXLSCellArea e = Rect(INT32_MAX, INT32_MAX, 0, 0);
  for (const auto& a : FItems)
    e = Rect(std::min(e.Col1, a->Col1()), std::min(e.Row1, a->Row1()), std::max(e.Col2, a->Col2()),
             std::max(e.Row2, a->Row2()));
  return e;
}

int32_t TBaseCellAreas::MaxWidth() const {
  int32_t m = 0;
  for (const auto& a : FItems)
    m = std::max(m, a->Width());
  return m;
}

int32_t TBaseCellAreas::MaxHeight() const {
  int32_t m = 0;
  for (const auto& a : FItems)
    m = std::max(m, a->Height());
  return m;
}

int64_t TBaseCellAreas::CellCount() const {
  int64_t n = 0;
  for (const auto& a : FItems)
    n += a->CellCount();
  return n;
}

int32_t TBaseCellAreas::FindArea(int32_t ACol, int32_t ARow) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->CellInArea(ACol, ARow)) return i;
  return -1;
}

int32_t TBaseCellAreas::FindArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->Equal(ACol1, ARow1, ACol2, ARow2)) return i;
  return -1;
}

bool TBaseCellAreas::AreaInAreas(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) const {
  for (const auto& a : FItems)
    if (a->Intersect(ACol1, ARow1, ACol2, ARow2)) return true;
  return false;
}

bool TBaseCellAreas::AreaInAreas(const TCellArea& AArea) const {
  return AreaInAreas(AArea.Col1(), AArea.Row1(), AArea.Col2(), AArea.Row2());
}

bool TBaseCellAreas::FillHitList(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                 TBaseCellAreas& AList) const {
  // Collected first: AList may be this list.
  std::vector<const TCellArea*> hits;
  for (const auto& a : FItems)
    if (a->InArea(ACol1, ARow1, ACol2, ARow2)) hits.push_back(a.get());
  for (const TCellArea* a : hits)
    AList.AddRect(a->AsRecArea(), a);
  return AList.Count() > 0;
}

bool TBaseCellAreas::FillAndClipHitList(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                        TBaseCellAreas& AList, TXLSObject* AObject) const {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  std::vector<std::pair<int32_t, TXLSCellArea>> hits;
  for (int32_t i = 0; i < Count(); ++i) {
    const TXLSCellArea a = FItems[static_cast<size_t>(i)]->AsRecArea();
    if (Meets(a, r)) hits.emplace_back(i, Intersection(a, r));
  }
  for (const auto& [index, rect] : hits) {
    TCellArea* added = AList.AddRect(rect, nullptr);
    if (AObject) {
      added->SetObj(AObject);
      added->SetTag(index);
    }
  }
  return AList.Count() > 0;
}

std::u16string TBaseCellAreas::DelimitedText() const {
  std::u16string s;
  for (const auto& a : FItems) {
    if (!s.empty()) s += FDelimiter;
    s += a->AsString();
  }
  return s;
}

void TBaseCellAreas::SetDelimitedText(std::u16string_view AText) {
  // Parsed whole before the list changes, so a bad piece leaves it as it was.
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find(FDelimiter, start);
    if (end == std::u16string_view::npos) end = AText.size();
    if (end > start) pieces.push_back(AText.substr(start, end - start));
    start = end + 1;
  }
  TCellAreas parsed;
  for (std::u16string_view p : pieces)
    parsed.Add(p);
  std::vector<std::unique_ptr<TCellArea>> made;
  made.reserve(static_cast<size_t>(parsed.Count()));
  for (const auto& a : parsed)
    made.push_back(MakeRect(a->AsRecArea(), nullptr));
  Replace(std::move(made));
}

void TBaseCellAreas::Copy(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

// --- TCellAreas ----------------------------------------------------------------

TCellArea* TCellAreas::Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  std::erase_if(FItems, [&](const std::unique_ptr<TCellArea>& a) { return !Meets(a->AsRecArea(), r); });
  for (const auto& a : FItems)
    a->SetAsRecArea(Intersection(a->AsRecArea(), r));
  return Last();
}

std::vector<std::unique_ptr<TCellArea>> TCellAreas::CutOut(const TXLSCellArea& ARect) {
  std::vector<std::unique_ptr<TCellArea>> keep, hit;
  for (auto& a : FItems)
    (Meets(a->AsRecArea(), ARect) ? hit : keep).push_back(std::move(a));
  FItems = std::move(keep);
  for (const auto& a : hit)
    for (const TXLSCellArea& p : PiecesOutside(a->AsRecArea(), ARect))
      AddRect(p, a.get());
  return hit;
}

void TCellAreas::Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  CutOut(Rect(ACol1, ARow1, ACol2, ARow2));
}

void TCellAreas::AddMovedPiece(const TCellArea& ASource, TXLSCellArea APiece, int32_t ADeltaCol,
                               int32_t ADeltaRow) {
  if (!MoveAndClip(APiece, ADeltaCol, ADeltaRow)) return;
  for (const auto& item : FItems) {
    const TXLSCellArea a = item->AsRecArea();
    if (Contains(a, APiece)) return;
    if (a.Col1 == APiece.Col1 && a.Col2 == APiece.Col2) {
      if (a.Row1 - 1 <= APiece.Row2 && APiece.Row2 <= a.Row2) {
        item->SetRow1(APiece.Row1);
        return;
      }
      if (a.Row2 + 1 >= APiece.Row1 && a.Row1 <= APiece.Row1) {
        item->SetRow2(APiece.Row2);
        return;
      }
    }
    if (a.Row1 == APiece.Row1 && a.Row2 == APiece.Row2) {
      if (a.Col1 - 1 <= APiece.Col2 && APiece.Col2 <= a.Col2) {
        item->SetCol1(APiece.Col1);
        return;
      }
      if (a.Col2 + 1 >= APiece.Col1 && a.Col1 <= APiece.Col1) {
        item->SetCol2(APiece.Col2);
        return;
      }
    }
  }
  Delete(APiece.Col1, APiece.Row1, APiece.Col2, APiece.Row2);
  AddRect(APiece, &ASource);
}

void TCellAreas::Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                      int32_t ADeltaRow) {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  // Standalone copies of the parts: adding one may cut or free the areas.
  std::vector<std::unique_ptr<TCellArea>> parts;
  for (const auto& a : FItems)
    if (Meets(a->AsRecArea(), r)) parts.push_back(MakePiece(a.get(), Intersection(a->AsRecArea(), r)));
  for (const auto& p : parts)
    AddMovedPiece(*p, p->AsRecArea(), ADeltaCol, ADeltaRow);
}

void TCellAreas::Move(int32_t ADeltaCol, int32_t ADeltaRow) {
  std::erase_if(FItems, [&](const std::unique_ptr<TCellArea>& a) {
    TXLSCellArea r = a->AsRecArea();
    if (!MoveAndClip(r, ADeltaCol, ADeltaRow)) return true;
    a->SetAsRecArea(r);
    return false;
  });
}

void TCellAreas::Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                      int32_t ADeltaRow) {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  for (const auto& a : CutOut(r))
    AddMovedPiece(*a, Intersection(a->AsRecArea(), r), ADeltaCol, ADeltaRow);
}

// --- TSolidCellAreas -----------------------------------------------------------

std::unique_ptr<TCellArea> TSolidCellAreas::MakeRect(const TXLSCellArea& ARect, const TCellArea* ASource) {
  return ASource ? MakePiece(ASource, ARect) : NewArea(ARect);
}

TCellArea* TSolidCellAreas::AddArea(std::unique_ptr<TCellArea> AArea) {
  TXLSCellArea r = AArea->AsRecArea();
  NormalizeCellArea(r.Col1, r.Row1, r.Col2, r.Row2);
  // Each area swallowed can widen the rectangle onto areas it missed before,
  // so the walk repeats until a pass swallows nothing.
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < FItems.size();) {
      const TXLSCellArea a = FItems[i]->AsRecArea();
      if (Meets(a, r)) {
        r = Union(a, r);
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
        grew = true;
      } else {
        ++i;
      }
    }
  }
  AArea->SetAsRecArea(r);
  return Append(std::move(AArea));
}

void TSolidCellAreas::AddAreas(const std::vector<TXLSCellArea>& AAreas) {
  // One sweep down the rows finds the new areas that meet anything; those
  // go the slow way afterwards and are merged there.
  std::vector<TXLSCellArea> added(AAreas);
  for (TXLSCellArea& r : added)
    NormalizeCellArea(r.Col1, r.Row1, r.Col2, r.Row2);
  std::vector<TSweepEntry> entries; // area i of the list has the id -1 - i
  entries.reserve(FItems.size() + added.size());
  for (size_t i = 0; i < FItems.size(); ++i)
    entries.push_back({FItems[i]->AsRecArea(), -1 - static_cast<int32_t>(i)});
  for (size_t i = 0; i < added.size(); ++i)
    entries.push_back({added[i], static_cast<int32_t>(i)});
  const std::vector<bool> deferred = NewAreasThatMeet(entries, added);

  std::vector<std::unique_ptr<TCellArea>> made;
  made.reserve(added.size());
  for (size_t i = 0; i < added.size(); ++i)
    if (!deferred[i]) made.push_back(NewArea(added[i]));
  for (auto& m : made)
    Append(std::move(m));
  for (size_t i = 0; i < added.size(); ++i)
    if (deferred[i]) AddArea(NewArea(added[i]));
}

void TSolidCellAreas::AddAreaRuns(const std::vector<TXLSCellArea>& AAreas,
                                  const std::vector<size_t>& ARunEnds) {
  // When no two of the areas that stay meet, nothing merges: the runs add
  // each area the first time it comes, in file order.
  {
    std::unordered_set<TXLSCellArea, TAreaHash> keys;
    keys.reserve(FItems.size() + AAreas.size());
    std::vector<TXLSCellArea> rects;
    rects.reserve(FItems.size() + AAreas.size());
    for (const auto& item : FItems) {
      rects.push_back(item->AsRecArea());
      keys.insert(rects.back());
    }
    std::vector<TXLSCellArea> kept;
    bool ordered = std::all_of(rects.begin(), rects.end(), Ordered);
    size_t count = 0; // the areas in some run
    for (const size_t end : ARunEnds)
      count = std::max(count, std::min(end, AAreas.size()));
    for (const TXLSCellArea& a : std::span(AAreas).first(count)) {
      if (!keys.insert(a).second) continue;
      kept.push_back(a);
      rects.push_back(a);
      ordered = ordered && Ordered(a);
    }
    if (ordered && !AnyMeet(std::move(rects))) {
      for (const TXLSCellArea& a : kept)
        Append(NewArea(a));
      return;
    }
  }
  // A list area with its corners backwards (set on the area itself) takes
  // part in AddAreas's sweep as no area of the index below would: such a
  // list takes the runs one by one.
  if (!std::all_of(FItems.begin(), FItems.end(), [](const auto& a) { return Ordered(a->AsRecArea()); })) {
    size_t begin = 0;
    for (const size_t end : ARunEnds) {
      std::unordered_set<TXLSCellArea, TAreaHash> present;
      for (const auto& item : FItems)
        present.insert(item->AsRecArea());
      std::vector<TXLSCellArea> added;
      for (size_t i = begin; i < std::min(end, AAreas.size()); ++i)
        if (present.insert(AAreas[i]).second) added.push_back(AAreas[i]);
      begin = std::max(begin, end);
      AddAreas(added);
    }
    return;
  }

  // Otherwise the runs are replayed one by one as AddAreas takes them, but
  // each run meets only the list's areas that meet one of its own (found in
  // an index, not by a sweep of the whole list), and the areas a merge takes
  // leave a slot empty rather than close up the list.
  std::vector<std::unique_ptr<TCellArea>> slots;
  std::vector<TXLSCellArea> rects;
  std::unordered_map<TXLSCellArea, int32_t, TAreaHash> keys; // the areas in the list, counted
  TAreaIndex index;
  const auto alive = [&](int32_t ASlot) { return slots[static_cast<size_t>(ASlot)] != nullptr; };
  const auto addSlot = [&](std::unique_ptr<TCellArea> AArea) {
    const auto slot = static_cast<int32_t>(slots.size());
    rects.push_back(AArea->AsRecArea());
    slots.push_back(std::move(AArea));
    ++keys[rects.back()];
    index.Insert(slot, rects.back());
  };
  const auto removeSlot = [&](int32_t ASlot) {
    const auto slot = static_cast<size_t>(ASlot);
    if (const auto it = keys.find(rects[slot]); it != keys.end() && --it->second == 0) keys.erase(it);
    slots[slot].reset();
  };
  for (auto& item : FItems)
    addSlot(std::move(item));
  FItems.clear();

  size_t begin = 0;
  for (const size_t end : ARunEnds) {
    // The run's areas less those in the list or earlier in the run.
    std::vector<TXLSCellArea> added;
    std::unordered_set<TXLSCellArea, TAreaHash> seen;
    for (size_t i = begin; i < std::min(end, AAreas.size()); ++i) {
      const TXLSCellArea& a = AAreas[i];
      if (!keys.contains(a) && seen.insert(a).second) added.push_back(a);
    }
    begin = std::max(begin, end);
    for (TXLSCellArea& r : added)
      NormalizeCellArea(r.Col1, r.Row1, r.Col2, r.Row2);

    // The sweep of AddAreas on the list's areas that meet one of the run's:
    // the others meet none of them and change nothing there.
    std::vector<TSweepEntry> entries; // the list area in slot k has the id -1 - k
    for (const TXLSCellArea& r : added)
      index.Meeting(r, rects, alive, [&](int32_t ASlot) {
        entries.push_back({rects[static_cast<size_t>(ASlot)], -1 - ASlot});
      });
    std::sort(entries.begin(), entries.end(),
              [](const TSweepEntry& a, const TSweepEntry& b) { return a.Id < b.Id; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const TSweepEntry& a, const TSweepEntry& b) { return a.Id == b.Id; }),
                  entries.end());
    for (size_t i = 0; i < added.size(); ++i)
      entries.push_back({added[i], static_cast<int32_t>(i)});
    const std::vector<bool> deferred = NewAreasThatMeet(entries, added);

    for (size_t i = 0; i < added.size(); ++i)
      if (!deferred[i]) addSlot(NewArea(added[i]));
    // AddArea of each deferred area: it takes every area it meets, as often
    // as its growing rectangle meets more.
    for (size_t i = 0; i < added.size(); ++i) {
      if (!deferred[i]) continue;
      std::unique_ptr<TCellArea> area = NewArea(added[i]);
      TXLSCellArea r = area->AsRecArea();
      NormalizeCellArea(r.Col1, r.Row1, r.Col2, r.Row2);
      for (std::vector<int32_t> met;; met.clear()) {
        index.Meeting(r, rects, alive, [&](int32_t ASlot) { met.push_back(ASlot); });
        if (met.empty()) break;
        for (const int32_t slot : met) {
          r = Union(rects[static_cast<size_t>(slot)], r);
          removeSlot(slot);
        }
      }
      area->SetAsRecArea(r);
      addSlot(std::move(area));
    }
  }
  for (auto& slot : slots)
    if (slot) Append(std::move(slot));
}

TCellArea* TSolidCellAreas::Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  return AddRect(Rect(ACol1, ARow1, ACol2, ARow2), nullptr);
}

void TSolidCellAreas::Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  // Decided for every area before any changes, so a refused delete leaves
  // the list whole.
  std::vector<std::vector<TXLSCellArea>> pieces(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TXLSCellArea a = FItems[i]->AsRecArea();
    if (!Meets(a, r)) continue;
    pieces[i] = PiecesOutside(a, r);
    if (pieces[i].size() > 1) throw Exception(KMergedCellChangeText);
  }
  std::vector<std::unique_ptr<TCellArea>> keep;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const bool hit = Meets(FItems[i]->AsRecArea(), r);
    if (hit && pieces[i].empty()) continue;
    if (hit) FItems[i]->SetAsRecArea(pieces[i].front());
    keep.push_back(std::move(FItems[i]));
  }
  FItems = std::move(keep);
}

void TSolidCellAreas::Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                           int32_t ADeltaRow) {
  if (ADeltaCol == 0 && ADeltaRow == 0) return;
  FCopyFailed = false;
  std::vector<std::pair<const TCellArea*, TXLSCellArea>> copies;
  for (const auto& a : FItems) {
    if (!a->InArea(ACol1, ARow1, ACol2, ARow2)) continue;
    const TXLSCellArea m = a->AsRecArea();
    const int64_t c1 = int64_t{m.Col1} + ADeltaCol, c2 = int64_t{m.Col2} + ADeltaCol;
    const int64_t r1 = int64_t{m.Row1} + ADeltaRow, r2 = int64_t{m.Row2} + ADeltaRow;
    if (c1 < 0 || r1 < 0 || c2 > XLS_MAXCOL || r2 > XLS_MAXROW) continue;
    copies.emplace_back(a.get(), Rect(static_cast<int32_t>(c1), static_cast<int32_t>(r1),
                                      static_cast<int32_t>(c2), static_cast<int32_t>(r2)));
  }
  for (const auto& [src, rect] : copies)
    for (const auto& a : FItems)
      if (Meets(a->AsRecArea(), rect)) {
        FCopyFailed = true;
        return;
      }
  std::vector<std::unique_ptr<TCellArea>> made;
  for (const auto& [src, rect] : copies)
    made.push_back(MakePiece(src, rect));
  for (auto& m : made)
    Append(std::move(m));
}

void TSolidCellAreas::Move(int32_t, int32_t) { throw Exception("TSolidCellAreas.Move not implemented"); }

void TSolidCellAreas::Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
                           int32_t ADeltaRow) {
  const TXLSCellArea r = Rect(ACol1, ARow1, ACol2, ARow2);
  const int32_t cornersC[2] = {ACol1, ACol2}, cornersR[2] = {ARow1, ARow2};
  for (const auto& item : FItems) {
    const TXLSCellArea a = item->AsRecArea();
    for (int32_t c : cornersC)
      for (int32_t rr : cornersR)
        if (c > a.Col1 && c < a.Col2 && rr > a.Row1 && rr < a.Row2) throw Exception(KMergedCellChangeText);
  }

  // A corner moves when it lies in the moved band; the far corner also moves
  // when it sits just where the band's first line lands.
  auto moved = [](int64_t v, int32_t lo, int32_t hi, int32_t d) { return (lo <= v && v <= hi) ? v + d : v; };
  auto moved2 = [](int64_t v, int32_t lo, int32_t hi, int32_t d) {
    return ((lo <= v && v <= hi) || (v == int64_t{lo} + d && v <= hi)) ? v + d : v;
  };
  struct TNew {
    TXLSCellArea Area;
    bool Keep;
    bool Whole; // moved as a whole: it lay inside the rectangle
  };
  std::vector<TNew> next;
  next.reserve(FItems.size());
  for (const auto& item : FItems) {
    const TXLSCellArea a = item->AsRecArea();
    const int64_t c1 = moved(a.Col1, ACol1, ACol2, ADeltaCol), r1 = moved(a.Row1, ARow1, ARow2, ADeltaRow);
    const int64_t c2 = moved2(a.Col2, ACol1, ACol2, ADeltaCol), r2 = moved2(a.Row2, ARow1, ARow2, ADeltaRow);
    TNew n{a, c2 >= c1 && r2 >= r1, Contains(r, a)};
    // What is pushed past the last column or row leaves the sheet with the
    // cells.
    if (n.Keep) {
      n.Keep = !(c1 > XLS_MAXCOL || r1 > XLS_MAXROW || c2 < 0 || r2 < 0);
      if (n.Keep)
        n.Area = Rect(static_cast<int32_t>(std::max<int64_t>(c1, 0)),
                      static_cast<int32_t>(std::max<int64_t>(r1, 0)),
                      static_cast<int32_t>(std::min<int64_t>(c2, XLS_MAXCOL)),
                      static_cast<int32_t>(std::min<int64_t>(r2, XLS_MAXROW)));
    }
    next.push_back(n);
  }
  // An area the moved cells land on is overwritten by them; any other
  // overlap would leave two merged areas on one cell, which is refused. The
  // pairwise search runs only when a sweep found areas that meet.
  std::vector<TXLSCellArea> kept;
  for (const TNew& n : next)
    if (n.Keep) kept.push_back(n.Area);
  const bool meet = AnyMeet(std::move(kept));
  for (size_t i = 0; meet && i < next.size(); ++i)
    for (size_t j = i + 1; j < next.size(); ++j) {
      if (!next[i].Keep || !next[j].Keep || !Meets(next[i].Area, next[j].Area)) continue;
      if (next[i].Whole && !next[j].Whole)
        next[j].Keep = false;
      else if (next[j].Whole && !next[i].Whole)
        next[i].Keep = false;
    }
  for (size_t i = 0; meet && i < next.size(); ++i)
    for (size_t j = i + 1; j < next.size(); ++j)
      if (next[i].Keep && next[j].Keep && Meets(next[i].Area, next[j].Area))
        throw Exception(KMergedCellChangeText);

  std::vector<std::unique_ptr<TCellArea>> keep;
  for (size_t i = 0; i < next.size(); ++i) {
    if (!next[i].Keep) continue;
    FItems[i]->SetAsRecArea(next[i].Area);
    keep.push_back(std::move(FItems[i]));
  }
  FItems = std::move(keep);
}

// --- TCellRef, TCellRefs ---------------------------------------------------------

std::u16string TCellRef::AsString() const { return CellRefText(FCol, FRow); }

void TCellRef::SetAsString(std::u16string_view AText) {
  int32_t c = 0, r = 0;
  if (!TryParseCellRefText(AText, c, r)) InvalidReference(AText);
  FCol = c;
  FRow = r;
}

TCellRef* TCellRefs::Add(std::u16string_view ARef) {
  auto ref = std::make_unique<TCellRef>();
  ref->SetAsString(ARef);
  FItems.push_back(std::move(ref));
  return FItems.back().get();
}

// --- TXLSMoveCopyList ------------------------------------------------------------

void TXLSMoveCopyList::CopyList(std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1,
                                int32_t ACol2, int32_t ARow2) const {
  for (const auto& item : FItems)
    if (item->Intersect(ACol1, ARow1, ACol2, ARow2)) AList.push_back(item.get());
}

void TXLSMoveCopyList::CopyLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADestCol,
                                 int32_t ADestRow) {
  for (const auto& item : FItems)
    item->Copy(ACol1, ARow1, ACol2, ARow2, ADestCol - ACol1, ADestRow - ARow1);
}

void TXLSMoveCopyList::MoveLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2,
                                 int32_t ADeltaCol, int32_t ADeltaRow) {
  for (const auto& item : FItems)
    item->Move(ACol1, ARow1, ACol2, ARow2, ADeltaCol, ADeltaRow);
}

void TXLSMoveCopyList::DeleteLocal(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) {
  for (const auto& item : FItems)
    item->Delete(ACol1, ARow1, ACol2, ARow2);
}

void TXLSMoveCopyList::DeleteList(const std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1,
                                  int32_t ACol2, int32_t ARow2) {
  for (TXLSMoveCopyItem* item : AList)
    if (std::any_of(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == item; }))
      item->Delete(ACol1, ARow1, ACol2, ARow2);
}

void TXLSMoveCopyList::InsertList(const std::vector<TXLSMoveCopyItem*>& AList, int32_t ACol1, int32_t ARow1,
                                  int32_t ACol2, int32_t ARow2, int32_t ADestCol, int32_t ADestRow) {
  // AList may point into this list: Add can move what it points to only by
  // appending, which unique_ptr slots survive.
  for (TXLSMoveCopyItem* src : AList) {
    TXLSMoveCopyItem* item = Add();
    item->Assign(*src);
    item->Include(ACol1, ARow1, ACol2, ARow2);
    item->Move(ADestCol - ACol1, ADestRow - ARow1);
  }
}

} // namespace tallyra
