// Random differential test of the block and vector managers against a plain
// std::map model. After every operation the integrity walk runs over both
// blocks and the touched rows are compared byte for byte with an independent
// encoding of the model; every row is compared at intervals and at the end.

#include "workbook/CellMMU.h"
#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>

using namespace tallyra;

namespace {

using Bytes = std::vector<uint8_t>;

// One cell as the model holds it: the code byte and exactly the bytes the manager is expected to
// hold for that cell.
struct MItem {
  uint8_t xl;       // code byte as stored (0x80 set for an extended item)
  std::string data; // the item's bytes (for an extended item the S data bytes); short ones stay inline
};

// One row's vector in the model: its header bytes and its items keyed by column.
struct MRow {
  Bytes header;
  std::map<int32_t, MItem> items;
  // The row's item count is one past its last used column, not the number of items. For example,
  // items at 3 and 9 give 10, and a row with no items gives 0.
  int32_t Count() const { return items.empty() ? 0 : items.rbegin()->first + 1; }
};

using Model = std::map<int32_t, MRow>; // rows 0..511 over two blocks

// The layout that DefaultHeader and the item sizes in Step are read from.
const TXLSMMULayout& L = XLSCellStoreLayout;

// The canonical encoding, written from the format alone.
void Encode(const MRow& row, Bytes& v, Bytes& runs) {
  // The run bytes are built first, because the fixed part before them needs the offset of the last
  // run.
  runs.clear();
  int32_t next = 0;
  size_t lastRun = 0;
  // A gap of g empty columns is written as one 0xFF for each full 127, then 0x80|rest if anything
  // is left. For example, 130 gives FF 83 and 127 gives FF alone.
  auto gap = [&](int32_t g) {
    for (; g >= 127; g -= 127)
      runs.push_back(0xFF);
    if (g > 0) runs.push_back(uint8_t(0x80 | g));
  };
  for (auto it = row.items.begin(); it != row.items.end();) {
    gap(it->first - next);
    lastRun = runs.size();
    // Each extended item is a run of its own: 01, the code, a 16-bit little-endian size, then the
    // data bytes.
    if (it->second.xl & 0x80) {
      const size_t s = it->second.data.size();
      runs.insert(runs.end(), {0x01, it->second.xl, uint8_t(s), uint8_t(s >> 8)});
      runs.insert(runs.end(), it->second.data.begin(), it->second.data.end());
      next = it->first + 1;
      ++it;
      continue;
    }
    // A plain run starts with a count byte, filled in at 851, and the code. It takes consecutive
    // columns of that same non-extended code, at most 127 of them. For example, 130 adjacent cells
    // of one code become a run of 127 and a run of 3, with no gap bytes between them.
    runs.insert(runs.end(), {0x00, it->second.xl});
    int n = 0;
    for (int32_t col = it->first; it != row.items.end() && it->first == col && !(it->second.xl & 0x80) &&
                                  it->second.xl == runs[lastRun + 1] && n < 127;
         ++it, ++col, ++n)
      runs.insert(runs.end(), it->second.data.begin(), it->second.data.end());
    runs[lastRun] = uint8_t(n);
    // Gaps are counted from the column after the last item this run took.
    next = std::prev(it)->first + 1;
  }
  const uint16_t count = uint16_t(row.Count());
  // The offset of the last run from the start of the vector: the 6 fixed bytes, then the header,
  // then lastRun. A row with no items gets 6 plus the header size.
  const uint32_t eq = uint32_t(6 + row.header.size() + (count ? lastRun : 0));
  v.assign({uint8_t(count), uint8_t(count >> 8), uint8_t(eq), uint8_t(eq >> 8), uint8_t(eq >> 16),
            uint8_t(eq >> 24)});
  v.insert(v.end(), row.header.begin(), row.header.end());
  v.insert(v.end(), runs.begin(), runs.end());
}

// The header that a row is given when the model first writes to it.
Bytes DefaultHeader() {
  return Bytes(L.DefaultItemsHeader.begin(), L.DefaultItemsHeader.begin() + L.ItemsHeaderSize);
}

// Drives random operations on one manager over two 256-row blocks, mirrors each one in M, and
// checks the bytes afterwards. A row r lives in block r/256 at vector r%256.
class Differential {
public:
  explicit Differential(uint32_t seed) : Rng(seed) {}

  // The touched flags are cleared before each step, so CheckAfterStep compares only rows the step
  // may have changed. A full sweep runs every 1000 operations and again at the end.
  void Run(int ops) {
    for (Op = 0; Op < ops; ++Op) {
      for (int32_t row : Touched)
        IsTouched[size_t(row)] = false;
      Touched.clear();
      Step();
      ASSERT_NO_FATAL_FAILURE(CheckAfterStep());
      if (Op % 1000 == 999) {
        ASSERT_NO_FATAL_FAILURE(CheckAll());
      }
    }
    ASSERT_NO_FATAL_FAILURE(CheckAll());
  }

  // How often each operation ran. The test requires every one of them to have run more than 100
  // times.
  std::map<std::string, int> Counts;

private:
  uint32_t Rand(uint32_t n) { return uint32_t(Rng() % n); }
  bool Chance(uint32_t percent) { return Rand(100) < percent; }

  int32_t PickRow() {
    // These rows sit at both ends of each block and at the boundary between the blocks.
    static const int32_t rows[] = {0, 1, 7, 128, 255, 256, 257, 384, 510, 511};
    return rows[Rand(std::size(rows))];
  }

  uint8_t PickCode() {
    // Code 2 is listed twice, so it comes up about twice as often as the others.
    static const uint8_t codes[] = {2, 2, 3, 8, 65, 72, 11};
    return codes[Rand(std::size(codes))];
  }

  // Picks a column for the row. Most picks land on or just past existing items, which exercises
  // overwrites and appends. The rest land near the start of the row, and a few land at or near
  // XLSMMUMaxItem.
  int32_t PickCol(int32_t row) {
    auto it = M.find(row);
    if (it != M.end() && !it->second.items.empty() && Chance(10)) return it->second.items.rbegin()->first;
    if (it != M.end() && !it->second.items.empty() && Chance(40)) {
      auto item = it->second.items.begin();
      std::advance(item, Rand(uint32_t(it->second.items.size())));
      return item->first + (Chance(20) ? 1 : 0);
    }
    // Mostly near the start of a row; rarely far out, since every change to a
    // wide row re-encodes all of its slots.
    const uint32_t r = Rand(1000);
    if (r < 700) return int32_t(Rand(40));
    if (r < 990) return int32_t(Rand(400));
    if (r < 994) return XLSMMUMaxItem - int32_t(Rand(3));
    return int32_t(Rand(XLSMMUMaxItem + 1));
  }

  // Records a row for the after-step check, once per step.
  void Touch(int32_t row) {
    if (!IsTouched[size_t(row)]) Touched.push_back(row);
    IsTouched[size_t(row)] = true;
  }

  // Points the manager at the row's block. Every manager call that follows works on that block.
  void Select(int32_t row) {
    Mgr.SetBlock(&Blocks[row / 256]);
    Touch(row);
  }

  // Fills n bytes of the manager's memory with random values and stores the same values in the
  // model's copy.
  template <typename C> void RandomBytes(uint8_t* p, size_t n, C& copy) {
    copy.resize(n);
    for (size_t i = 0; i < n; ++i)
      copy[i] = typename C::value_type(p[i] = uint8_t(Rng()));
  }

  // A row first written in the model starts with the default header.
  MRow& ModelRow(int32_t row) {
    auto [it, added] = M.try_emplace(row);
    if (added) it->second.header = DefaultHeader();
    return it->second;
  }

  // The operation is chosen by r out of 100. Alloc takes 30, AllocEx 8, Fill 2, FreeMem 10,
  // FreeMemAll 4, the inserts 6, the moves 6, FreeVector 2, Header 4, CopyVector plus InsertVector
  // 5, and MoveVector 3. The last 20 are lookups.
  void Step() {
    const uint32_t r = Rand(100);
    const int32_t row = PickRow();
    if (r < 30) {
      const uint8_t code = PickCode();
      // The modulo wraps columns past XLSMMUMaxItem back into range. PickCol can return one past
      // an item that an insert has pushed that far.
      const int32_t col = PickCol(row) % (XLSMMUMaxItem + 1);
      Select(row);
      Counts["Alloc"]++;
      // The manager returns room for L.XLate[code] bytes. It must then find the same pointer and
      // code again through GetMem.
      uint8_t* p = Mgr.AllocMem(row % 256, col, code);
      MItem item{code, {}};
      RandomBytes(p, size_t(L.XLate[code]), item.data);
      ModelRow(row).items[col] = item;
      int32_t xl = 0;
      ASSERT_EQ(Mgr.GetMem(row % 256, col, xl), p);
      ASSERT_EQ(xl, code);
    } else if (r < 38) {
      const uint8_t code = Chance(50) ? 20 : 84;
      const int32_t size = Chance(95) ? int32_t(Rand(24)) : int32_t(Rand(600));
      const int32_t col = PickCol(row) % (XLSMMUMaxItem + 1);
      Select(row);
      Counts["AllocEx"]++;
      // The first two bytes of an extended item's room hold its size, and the data follows them.
      uint8_t* p = Mgr.AllocMemEx(row % 256, col, code, size);
      ASSERT_EQ(MMUGetU16(p), size);
      MItem item{uint8_t(code | 0x80), {}};
      RandomBytes(p + 2, size_t(size), item.data);
      ModelRow(row).items[col] = item;
    } else if (r < 40) {
      // Appending in column order, the way files are read: long runs of one code.
      const uint8_t code = PickCode();
      // The fill starts at the row's current Count, or up to 300 columns beyond it. It is capped
      // so no column passes XLSMMUMaxItem.
      const int32_t count = M.count(row) ? M[row].Count() : 0;
      const int32_t from = count + (Chance(70) ? 0 : int32_t(Rand(300)));
      const int32_t to = std::min(from + 1 + int32_t(Rand(160)), XLSMMUMaxItem + 1);
      Select(row);
      Counts["Fill"]++;
      for (int32_t col = from; col < to; ++col) {
        MItem item{code, {}};
        RandomBytes(Mgr.AllocMem(row % 256, col, code), size_t(L.XLate[code]), item.data);
        ModelRow(row).items[col] = item;
      }
    } else if (r < 50) {
      const int32_t col = PickCol(row);
      Select(row);
      Counts["FreeMem"]++;
      Mgr.FreeMem(row % 256, col);
      FreeModel(row, col, col);
    } else if (r < 54) {
      // FreeMemAll clears the column range in every row of the selected block, so the model
      // applies it to each of that block's rows.
      const int32_t c1 = PickCol(row), c2 = c1 + int32_t(Rand(Chance(95) ? 5 : 20000));
      Select(row);
      Counts["FreeMemAll"]++;
      Mgr.FreeMemAll(c1, c2);
      ForBlock(row, [&](int32_t rr) { FreeModel(rr, c1, c2); });
    } else if (r < 60) {
      const bool all = r >= 58;
      const int32_t at = PickCol(row);
      // n is usually 1 to 5. Rarely it is 0, or large enough to push items past the last slot.
      const int32_t n = Chance(97) ? 1 + int32_t(Rand(5)) : int32_t(Rand(20000));
      Select(row);
      if (all) {
        Counts["InsertEmptyAll"]++;
        Mgr.InsertEmptyAll(at, n);
        ForBlock(row, [&](int32_t rr) { InsertEmptyModel(rr, at, n); });
      } else {
        Counts["InsertEmpty"]++;
        Mgr.InsertEmpty(row % 256, at, n);
        InsertEmptyModel(row, at, n);
      }
    } else if (r < 66) {
      const bool all = r >= 64;
      const int32_t dest = int32_t(Rand(60));
      // src is never below dest, so every move shifts columns toward the start of the row.
      const int32_t src = dest + (Chance(97) ? int32_t(Rand(12)) : int32_t(Rand(20000)));
      Select(row);
      if (all) {
        Counts["MoveMemAll"]++;
        Mgr.MoveMemAll(src, dest);
        ForBlock(row, [&](int32_t rr) { MoveModel(rr, src, dest); });
      } else {
        Counts["MoveMem"]++;
        Mgr.MoveMem(row % 256, src, dest);
        MoveModel(row, src, dest);
      }
    } else if (r < 68) {
      Select(row);
      Counts["FreeVector"]++;
      if (Chance(80)) {
        Mgr.FreeVector(row % 256);
        M.erase(row);
      } else {
        // The range is clamped to the last row of the block.
        const int32_t last = std::min(row + int32_t(Rand(4)), (row / 256) * 256 + 255);
        Mgr.FreeVectors(row % 256, last % 256);
        for (int32_t rr = row; rr <= last; ++rr)
          M.erase(rr), Touch(rr);
      }
    } else if (r < 72) {
      Select(row);
      Counts["Header"]++;
      uint8_t* h = Chance(50) ? Mgr.NewVector(row % 256) : Mgr.GetItemsHeader(row % 256);
      // A null header is accepted only for a row the model does not hold.
      if (h)
        RandomBytes(h, size_t(L.ItemsHeaderSize), ModelRow(row).header);
      else
        ASSERT_EQ(M.count(row), 0u);
    } else if (r < 77) {
      const int32_t dest = PickRow();
      Select(row);
      Counts["CopyInsertVector"]++;
      // A copy of an absent row must make the destination row absent too, which the model mirrors
      // by erasing dest.
      const Bytes copy = Mgr.CopyVector(row % 256);
      Select(dest);
      Mgr.InsertVector(dest % 256, copy);
      auto it = M.find(row);
      if (it != M.end()) {
        const MRow src = it->second;
        M[dest] = src;
      } else {
        M.erase(dest);
      }
    } else if (r < 80) {
      // The destination is kept in the same block as the source.
      const int32_t dest = (row / 256) * 256 + PickRow() % 256;
      Select(row);
      Touch(dest);
      Counts["MoveVector"]++;
      Mgr.MoveVector(row % 256, dest % 256);
      if (row != dest) {
        auto it = M.find(row);
        if (it != M.end()) {
          M[dest] = it->second;
          M.erase(row);
        } else {
          M.erase(dest);
        }
      }
    } else {
      Select(row);
      Counts["Lookup"]++;
      ASSERT_NO_FATAL_FAILURE(CheckLookups(row));
    }
  }

  // Applies f to every model row in row's block and marks each of them touched.
  template <typename F> void ForBlock(int32_t row, F f) {
    const int32_t first = (row / 256) * 256;
    for (int32_t rr = first; rr < first + 256; ++rr)
      if (M.count(rr)) Touch(rr), f(rr);
  }

  void FreeModel(int32_t row, int32_t c1, int32_t c2) {
    auto it = M.find(row);
    if (it == M.end()) return;
    auto& items = it->second.items;
    const auto first = items.lower_bound(c1), last = items.upper_bound(c2);
    // The check on c1 > c2 comes first. For that case lower_bound can lie past upper_bound, and
    // erase would then be given a reversed range.
    if (c1 > c2 || first == last) return;
    items.erase(first, last);
    DropIfBare(it);
  }

  // Moves every item of a row to NewCol(col), dropping those it maps below 0;
  // the map's nodes are re-keyed in place.
  template <typename F> void RekeyModel(std::map<int32_t, MRow>::iterator it, F NewCol) {
    // Re-keyed nodes go into a separate map. A new key could equal an old key that has not been
    // moved yet. Nodes mapped below 0 are simply destroyed.
    std::map<int32_t, MItem> moved;
    auto& items = it->second.items;
    while (!items.empty()) {
      auto node = items.extract(items.begin());
      const int32_t col = NewCol(node.key());
      if (col < 0) continue;
      node.key() = col;
      moved.insert(std::move(node));
    }
    items.swap(moved);
    DropIfBare(it);
  }

  // A row left without items goes, unless its header holds anything but the
  // default one.
  void DropIfBare(std::map<int32_t, MRow>::iterator it) {
    if (it->second.items.empty() && it->second.header == DefaultHeader()) M.erase(it);
  }

  void InsertEmptyModel(int32_t row, int32_t at, int32_t n) {
    auto it = M.find(row);
    // Nothing shifts when n is 0 or when at lies at or past the row's count.
    if (it == M.end() || n == 0 || at >= it->second.Count()) return;
    RekeyModel(it, [&](int32_t col) {
      if (col < at) return col;
      // The check is done in 64 bits so that col + n cannot overflow. Items pushed past
      // XLSMMUMaxSlotItem are dropped.
      return int64_t(col) + n <= XLSMMUMaxSlotItem ? col + n : -1;
    });
  }

  void MoveModel(int32_t row, int32_t src, int32_t dest) {
    auto it = M.find(row);
    const int32_t count = it == M.end() ? 0 : it->second.Count();
    if (it == M.end() || src == dest || (src >= count && dest >= count)) return;
    // Columns below dest stay where they are. Columns from src on shift down by src - dest, and
    // columns in dest..src-1 are dropped. For example, with src 10 and dest 4, column 3 stays, 5
    // goes and 12 becomes 6.
    RekeyModel(it, [&](int32_t col) { return col < dest ? col : col >= src ? col - (src - dest) : -1; });
  }

  void CheckLookups(int32_t row) {
    const int32_t v = row % 256;
    auto it = M.find(row);
    // A forward scan with GetNextItem meets exactly the model's items.
    if (Mgr.GetVector(v)) {
      ASSERT_NE(it, M.end());
      int32_t col = 0, xl = 0;
      auto mi = it->second.items.begin();
      // GetNextItem sets col to the column of the item it finds. The ++col then resumes the scan
      // past that item.
      for (uint8_t* p; (p = Mgr.GetNextItem(col, xl)); ++col, ++mi) {
        ASSERT_NE(mi, it->second.items.end());
        ASSERT_EQ(col, mi->first);
        ASSERT_EQ(xl, mi->second.xl);
        // An extended item's data starts after its two size bytes.
        const uint8_t* data = (xl & 0x80) ? p + 2 : p;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(data), mi->second.data.size()), mi->second.data);
      }
      ASSERT_EQ(mi, it->second.items.end());
    } else {
      ASSERT_EQ(it, M.end());
    }
    // Random columns, some repeated so the iterator goes backwards too.
    for (int i = 0; i < 4; ++i) {
      // Subtracting up to 1 can give -1, which must find nothing.
      const int32_t col = PickCol(row) - int32_t(Rand(2));
      int32_t xl = -1;
      uint8_t* p = Mgr.GetMem(v, col, xl);
      const bool present = it != M.end() && it->second.items.count(col);
      ASSERT_EQ(p != nullptr, present) << "row " << row << " col " << col;
      if (present) {
        ASSERT_EQ(xl, it->second.items.at(col).xl);
      }
    }
    // Vector bounds cover every row the model holds, including rows that have no items. Item
    // bounds come only from rows that have items. With an empty block, the expected values stay at
    // their starting sentinels.
    int32_t minV, maxV, minI, maxI;
    Mgr.CalcDimensions(minV, maxV, minI, maxI);
    int32_t eMinV = 2147483647, eMaxV = -2147483646, eMinI = 2147483647, eMaxI = -2147483646;
    const int32_t first = (row / 256) * 256;
    for (auto m = M.lower_bound(first); m != M.end() && m->first < first + 256; ++m) {
      eMinV = std::min(eMinV, m->first - first);
      eMaxV = std::max(eMaxV, m->first - first);
      if (m->second.items.empty()) continue;
      eMinI = std::min(eMinI, m->second.items.begin()->first);
      eMaxI = std::max(eMaxI, m->second.items.rbegin()->first);
    }
    ASSERT_EQ(minV, eMinV);
    ASSERT_EQ(maxV, eMaxV);
    ASSERT_EQ(minI, eMinI);
    ASSERT_EQ(maxI, eMaxI);
  }

  void CheckRow(int32_t row) {
    TXLSMMUBlock& b = Blocks[row / 256];
    const int32_t offs = b.VectorsOffs[size_t(row % 256)];
    auto it = M.find(row);
    if (it == M.end()) {
      ASSERT_EQ(offs, -1) << "row " << row << " op " << Op;
      return;
    }
    ASSERT_GE(offs, 0) << "row " << row << " op " << Op;
    Encode(it->second, Expected, Runs);
    // The bounds check comes first, so std::equal cannot read past the block's memory. The
    // ASSERT_EQ on copies runs only on a mismatch, to print both byte strings.
    ASSERT_LE(size_t(offs) + Expected.size(), b.Memory.size()) << "row " << row << " op " << Op;
    if (!std::equal(Expected.begin(), Expected.end(), b.Memory.begin() + offs)) {
      ASSERT_EQ(Bytes(b.Memory.begin() + offs, b.Memory.begin() + offs + int32_t(Expected.size())), Expected)
          << "row " << row << " op " << Op;
    }
  }

  void CheckAfterStep() {
    // The integrity walk runs over both blocks after every step. A block with no bytes must also
    // hold no capacity.
    for (int k = 0; k < 2; ++k) {
      Walker.SetBlock(&Blocks[k]);
      ASSERT_NO_THROW(Walker.WalkVectors(nullptr, k * 256)) << "op " << Op;
      if (Blocks[k].Memory.empty()) {
        ASSERT_EQ(Blocks[k].Memory.capacity(), 0u);
      }
    }
    for (int32_t row : Touched)
      ASSERT_NO_FATAL_FAILURE(CheckRow(row));
  }

  void CheckAll() {
    SCOPED_TRACE("operation " + std::to_string(Op));
    for (int32_t row = 0; row < 512; ++row)
      ASSERT_NO_FATAL_FAILURE(CheckRow(row));
  }

  std::mt19937 Rng;
  // Rows 0 to 255 live in block 0 and rows 256 to 511 in block 1.
  TXLSMMUBlock Blocks[2];
  TXLSMMUBlockManager Mgr;
  TXLSMMUBlockManager Walker; // a second manager, so the walk leaves Mgr's selection alone
  Model M;
  std::vector<int32_t> Touched;
  std::array<bool, 512> IsTouched{};
  // Buffers that are reused for each row's expected encoding.
  Bytes Expected, Runs;
  int Op = 0;
};

TEST(CellMMUDifferential, AgreesWithAMapModel) {
  // Two seeds give two independent runs of 50000 operations each.
  for (uint32_t seed : {20240501u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Differential d(seed);
    ASSERT_NO_FATAL_FAILURE(d.Run(50000));
    for (const auto& [name, n] : d.Counts)
      EXPECT_GT(n, 100) << name;
  }
}

} // namespace
