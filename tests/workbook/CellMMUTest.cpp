#include "workbook/CellMMU.h"
#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>

using namespace tallyra;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t I8 = 2;     // 1-byte item
constexpr int32_t I16 = 3;    // 2-byte item
constexpr int32_t NoSize = 1; // a code without a fixed size
constexpr int32_t Fmla = 20;  // stored as an extended item

// A whole vector: Count, EqOffs, the default row header, then the runs.
Bytes Vec(uint16_t count, uint32_t eqOffs, std::initializer_list<Bytes> runs) {
  Bytes v = {uint8_t(count),
             uint8_t(count >> 8),
             uint8_t(eqOffs),
             uint8_t(eqOffs >> 8),
             uint8_t(eqOffs >> 16),
             uint8_t(eqOffs >> 24),
             0x80, // no height of its own
             0x00,
             0x00,
             0x00,
             0x00,
             0x80};
  // Byte by byte: gcc 12 at -O3 warns falsely (-Warray-bounds) on inserting
  // a range at the end of this vector.
  for (const Bytes& r : runs)
    for (uint8_t b : r)
      v.push_back(b);
  return v;
}

Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }

class CellMMU : public ::testing::Test {
protected:
  CellMMU() { M.SetBlock(&Blocks[0]); }

  // Stores a 1-byte item whose value is its column (low byte).
  void Put(int32_t row, int32_t col) { *M.AllocMem(row, col, I8) = uint8_t(col); }
  Bytes Row(int32_t row) { return M.CopyVector(row); }
  void Walk() {
    for (auto& b : Blocks) {
      TXLSMMUBlockManager w;
      w.SetBlock(&b);
      ASSERT_NO_THROW(w.WalkVectors(nullptr, 0));
    }
  }

  TXLSMMUBlock Blocks[2];
  TXLSMMUBlockManager M;
};

// --- Encodings ------------------------------------------------------------------------------

struct GapCase {
  int32_t gap;
  Bytes gapBytes;
};

class CellMMUGap : public CellMMU, public ::testing::WithParamInterface<GapCase> {};

TEST_P(CellMMUGap, CodesGapBeforeFirstItemAfterAnItemAndWhenReencoded) {
  const auto& [g, gb] = GetParam();
  const uint32_t n = uint32_t(gb.size());

  // An item after g empty slots in an empty row.
  Put(0, g);
  EXPECT_EQ(Row(0), Vec(uint16_t(g + 1), 12 + n, {gb, {0x01, I8, uint8_t(g)}}));

  // The same gap after an item, appended.
  Put(1, 0);
  Put(1, 1 + g);
  EXPECT_EQ(Row(1), Vec(uint16_t(g + 2), 15 + n, {{0x01, I8, 0x00}, gb, {0x01, I8, uint8_t(1 + g)}}));

  // Re-encoded: an item stored at column 1 before a gap of g that follows it.
  Put(2, 0);
  Put(2, 2 + g);
  Put(2, 1);
  EXPECT_EQ(Row(2), Vec(uint16_t(g + 3), 16 + n, {{0x02, I8, 0x00, 0x01}, gb, {0x01, I8, uint8_t(2 + g)}}));

  // An extended item there instead.
  Put(3, 0);
  Put(3, 2 + g);
  uint8_t* ex = nullptr;
  ASSERT_NO_THROW(ex = M.AllocMemEx(3, 1, Fmla, 2));
  EXPECT_EQ(MMUGetU16(ex), 2);
  ex[2] = 0xAA;
  ex[3] = 0xBB;
  EXPECT_EQ(
      Row(3),
      Vec(uint16_t(g + 3), 21 + n,
          {{0x01, I8, 0x00}, {0x01, 0x80 | Fmla, 0x02, 0x00, 0xAA, 0xBB}, gb, {0x01, I8, uint8_t(2 + g)}}));
  Walk();
}

INSTANTIATE_TEST_SUITE_P(Gaps, CellMMUGap,
                         ::testing::Values(GapCase{1, {0x81}}, GapCase{126, {0xFE}}, GapCase{127, {0xFF}},
                                           GapCase{128, {0xFF, 0x81}}, GapCase{254, {0xFF, 0xFF}},
                                           GapCase{300, {0xFF, 0xFF, 0xAE}}),
                         [](const auto& info) { return "Gap" + std::to_string(info.param.gap); });

TEST_F(CellMMU, SameCodeItemsShareRunsOfAtMost127) {
  for (int c = 0; c < 3; ++c)
    Put(0, c);
  *M.AllocMem(0, 3, I16) = 0x33;
  EXPECT_EQ(Row(0), Vec(4, 17, {{0x03, I8, 0, 1, 2}, {0x01, I16, 0x33, 0x00}}));

  for (int c = 0; c < 128; ++c)
    Put(1, c);
  Bytes run127 = {127, I8};
  for (int c = 0; c < 127; ++c)
    run127.push_back(uint8_t(c));
  EXPECT_EQ(Row(1), Vec(128, 12 + 129, {run127, {0x01, I8, 127}}));

  // Re-encoding (a replaced item) keeps the same split.
  *M.AllocMem(1, 5, I8) = 0xEE;
  run127[2 + 5] = 0xEE;
  EXPECT_EQ(Row(1), Vec(128, 12 + 129, {run127, {0x01, I8, 127}}));

  // Another code replacing the middle item splits the run in three.
  *M.AllocMem(0, 1, I16) = 0x44;
  EXPECT_EQ(Row(0),
            Vec(4, 22, {{0x01, I8, 0}, {0x01, I16, 0x44, 0x00}, {0x01, I8, 2}, {0x01, I16, 0x33, 0x00}}));
  Walk();
}

TEST_F(CellMMU, LastColumnBoundary) {
  Put(0, 10);
  Put(0, XLSMMUMaxItem);
  // 16383 - 11 = 16372 = 128 * 127 + 116
  Bytes gap = Repeat(0xFF, 128);
  gap.push_back(0x80 | 116);
  const Bytes before = Row(0);
  EXPECT_EQ(before, Vec(16384, 12 + 1 + 3 + 129, {{0x8A, 0x01, I8, 10}, gap, {0x01, I8, 0xFF}}));

  EXPECT_THROW(M.AllocMem(0, 16384, I8), Exception);
  EXPECT_THROW(M.AllocMemEx(0, 16384, Fmla, 1), Exception);
  EXPECT_EQ(Row(0), before);

  // One empty slot inserted before the last item pushes it to 16384.
  Blocks[1] = Blocks[0];
  M.InsertEmpty(0, 5, 1);
  EXPECT_EQ(Row(0), Vec(16385, 12 + 1 + 3 + 129, {{0x8B, 0x01, I8, 10}, gap, {0x01, I8, 0xFF}}));
  int32_t xl = 0;
  ASSERT_NE(M.GetMem(0, 16384, xl), nullptr);
  EXPECT_EQ(xl, I8);

  // Two drop it; the vector then ends at its last remaining item.
  M.SetBlock(&Blocks[1]);
  M.InsertEmpty(0, 5, 2);
  EXPECT_EQ(Row(0), Vec(13, 13, {{0x8C, 0x01, I8, 10}}));
  // Nothing is left when every item is pushed out.
  M.InsertEmpty(0, 0, INT32_MAX);
  EXPECT_EQ(M.GetVector(0), nullptr);
  Walk();
}

TEST_F(CellMMU, RowsOnEitherSideOfABlockBoundary) {
  Put(255, 1); // row 255: block 0, its last row
  M.SetBlock(&Blocks[1]);
  Put(0, 2); // row 256: block 1, its first row
  EXPECT_THROW(Put(256, 0), Exception);
  EXPECT_THROW(Put(-1, 0), Exception);

  EXPECT_EQ(Blocks[0].VectorsOffs[255], 0);
  EXPECT_EQ(Blocks[1].VectorsOffs[0], 0);
  for (int r = 0; r < 256; ++r) {
    if (r != 255) {
      EXPECT_EQ(Blocks[0].VectorsOffs[size_t(r)], -1) << r;
    }
    if (r != 0) {
      EXPECT_EQ(Blocks[1].VectorsOffs[size_t(r)], -1) << r;
    }
  }
  EXPECT_EQ(Blocks[0].Memory, Vec(2, 13, {{0x81, 0x01, I8, 1}}));
  EXPECT_EQ(Blocks[1].Memory, Vec(3, 13, {{0x82, 0x01, I8, 2}}));

  // A row carried across the boundary through a copy.
  M.SetBlock(&Blocks[0]);
  const Bytes copy = M.CopyVector(255);
  M.FreeVector(255);
  M.SetBlock(&Blocks[1]);
  M.InsertVector(1, copy);
  EXPECT_EQ(Row(1), Vec(2, 13, {{0x81, 0x01, I8, 1}}));
  EXPECT_TRUE(Blocks[0].Memory.empty());
  Walk();
}

// --- Selection and look-ups --------------------------------------------------------------------

TEST_F(CellMMU, RowsWithoutVectorReserveNothing) {
  int32_t xl = 99;
  EXPECT_EQ(M.GetVector(7), nullptr);
  EXPECT_EQ(M.GetMem(7, 0, xl), nullptr);
  EXPECT_EQ(xl, 0);
  EXPECT_TRUE(Blocks[0].Memory.empty());

  Put(3, 4);
  const TXLSMMUBlock before = Blocks[0];
  EXPECT_EQ(M.GetVector(7), nullptr);
  EXPECT_EQ(M.GetItemsHeader(7), nullptr);
  EXPECT_EQ(M.GetMem(7, 0, xl), nullptr);
  M.FreeMem(7, 0);
  M.InsertEmpty(7, 0, 3);
  M.MoveMem(7, 3, 1);
  M.FreeVector(7);
  int32_t item = 0;
  EXPECT_EQ(M.GetNextItem(item, xl), nullptr);
  // Columns that hold nothing and columns past Count answer none too.
  EXPECT_EQ(M.GetMem(3, 0, xl), nullptr);
  EXPECT_EQ(M.GetMem(3, 5, xl), nullptr);
  EXPECT_EQ(M.GetMem(3, -1, xl), nullptr);
  EXPECT_EQ(Blocks[0].Memory, before.Memory);
  EXPECT_EQ(Blocks[0].VectorsOffs, before.VectorsOffs);
  Walk();
}

TEST_F(CellMMU, FindInsideAnEmptyRunAnswersItsLastSlot) {
  Put(0, 0);
  Put(0, 300);
  M.GetVector(0);
  TXLSMMUVectorIterator it(XLSCellStoreLayout);
  it.Clear(M.VectManager().Vector());
  for (auto [probe, last] : {std::pair{100, 127}, {200, 254}, {260, 299}, {1, 127}}) {
    int32_t item = probe;
    EXPECT_FALSE(it.Find(item));
    EXPECT_EQ(item, last) << probe;
  }
  int32_t item = 0;
  ASSERT_TRUE(it.Find(item));
  EXPECT_EQ(*it.ResItem(), 0);
  item = 1;
  ASSERT_TRUE(it.FindNext(item));
  EXPECT_EQ(item, 300);
  EXPECT_EQ(it.ItemXL(), I8);
  EXPECT_EQ(*it.ResItem(), uint8_t(300));
  item = 301;
  EXPECT_FALSE(it.FindNext(item));
}

TEST_F(CellMMU, ExtendedItemsAreFoundByTheirSizeWord) {
  Put(0, 0);
  uint8_t* ex = M.AllocMemEx(0, 1, 64 + Fmla, 3);
  ex[2] = 7;
  int32_t xl = 0;
  EXPECT_EQ(M.GetMem(0, 1, xl), ex);
  EXPECT_EQ(xl, 0x80 | 64 | Fmla);
  EXPECT_EQ(MMUGetU16(ex), 3);
  Put(0, 2);
  uint8_t* third = M.GetMem(0, 2, xl);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(*third, 2);
  EXPECT_EQ(xl, I8);
  // Extended items are never merged with a neighbour.
  EXPECT_EQ(
      Row(0),
      Vec(3, 22, {{0x01, I8, 0}, {0x01, 0x80 | 64 | Fmla, 0x03, 0x00, 0x07, 0x00, 0x00}, {0x01, I8, 2}}));
}

TEST_F(CellMMU, CalcDimensionsOverRowsAndItems) {
  int32_t minV, maxV, minI, maxI;
  M.CalcDimensions(minV, maxV, minI, maxI);
  EXPECT_EQ(minV, 2147483647);
  EXPECT_EQ(minI, 2147483647);
  EXPECT_EQ(maxV, -2147483646);
  EXPECT_EQ(maxI, -2147483646);
  for (int c = 5; c <= 9; ++c)
    Put(3, c);
  Put(7, 2);
  Put(7, 4);
  M.NewVector(9); // a row header only counts for the rows
  M.CalcDimensions(minV, maxV, minI, maxI);
  EXPECT_EQ(minV, 3);
  EXPECT_EQ(maxV, 9);
  EXPECT_EQ(minI, 2);
  EXPECT_EQ(maxI, 9);
}

// --- Removing and moving ------------------------------------------------------------------------

TEST_F(CellMMU, FreeingTheLastItemRemovesTheVectorAndReleasesMemory) {
  Put(4, 2);
  Put(4, 6);
  Put(5, 1);
  M.FreeMem(4, 2);
  EXPECT_EQ(Row(4), Vec(7, 13, {{0x86, 0x01, I8, 6}}));
  M.FreeMem(4, 3); // nothing there
  EXPECT_EQ(Row(4), Vec(7, 13, {{0x86, 0x01, I8, 6}}));
  M.FreeMem(4, 6);
  EXPECT_EQ(M.GetVector(4), nullptr);
  EXPECT_EQ(M.GetItemsHeader(4), nullptr);
  Walk();
  M.FreeMem(5, 1);
  EXPECT_EQ(Blocks[0].Memory.capacity(), 0u);

  // A header-only vector stays until freed as a whole.
  M.NewVector(8);
  M.FreeMem(8, 0);
  EXPECT_NE(M.GetVector(8), nullptr);
  M.FreeVectors(0, 255);
  EXPECT_EQ(Blocks[0].Memory.capacity(), 0u);
}

TEST_F(CellMMU, MoveMemClosesAGap) {
  Put(0, 0);
  Put(0, 5);
  M.MoveMem(0, 3, 1);
  EXPECT_EQ(Row(0), Vec(4, 16, {{0x01, I8, 0}, {0x82, 0x01, I8, 5}}));

  // Moving over every row; the slots between are overwritten.
  Put(1, 1);
  Put(1, 2);
  Put(1, 9);
  M.MoveMemAll(3, 1);
  EXPECT_EQ(Row(0), Vec(2, 12, {{0x02, I8, 0, 5}}));
  EXPECT_EQ(Row(1), Vec(8, 13, {{0x87, 0x01, I8, 9}}));
  Walk();
}

TEST_F(CellMMU, FreeMemAllAndInsertEmptyAllTouchEveryRow) {
  for (int r : {0, 3, 200}) {
    Put(r, 1);
    Put(r, 2);
    Put(r, 4);
  }
  M.NewVector(9);
  M.FreeMemAll(2, 3);
  for (int r : {0, 3, 200})
    EXPECT_EQ(Row(r), Vec(5, 17, {{0x81, 0x01, I8, 1, 0x82, 0x01, I8, 4}}));
  M.InsertEmptyAll(0, 2);
  for (int r : {0, 3, 200})
    EXPECT_EQ(Row(r), Vec(7, 17, {{0x83, 0x01, I8, 1, 0x82, 0x01, I8, 4}}));
  EXPECT_EQ(Row(9), Vec(0, 12, {}));
  M.FreeMemAll(0, 16383);
  for (int r : {0, 3, 200})
    EXPECT_EQ(M.GetVector(r), nullptr);
  EXPECT_NE(M.GetVector(9), nullptr);
  Walk();
}

TEST_F(CellMMU, MoveAndInsertWholeVectors) {
  Put(1, 1);
  Put(2, 2);
  Put(3, 3);
  const Bytes row3 = Row(3);
  M.MoveVector(3, 3); // onto itself: kept
  EXPECT_EQ(Row(3), row3);
  M.MoveVector(3, 1); // the destination's vector is freed first
  EXPECT_EQ(M.GetVector(3), nullptr);
  EXPECT_EQ(Row(1), row3);
  M.MoveVector(5, 2); // a source without vector empties the destination
  EXPECT_EQ(M.GetVector(2), nullptr);
  Walk();

  M.InsertVector(7, Row(1));
  EXPECT_EQ(Row(7), row3);
  M.InsertVector(7, {});
  EXPECT_EQ(M.GetVector(7), nullptr);
  Walk();
}

TEST_F(CellMMU, ItemsHeaderIsKeptThroughChanges) {
  uint8_t* hdr = M.NewVector(6);
  hdr[0] = 0x11;
  hdr[5] = 0x22;
  Put(6, 3);
  Put(6, 1);
  M.FreeMem(6, 1);
  hdr = M.GetItemsHeader(6);
  ASSERT_NE(hdr, nullptr);
  EXPECT_EQ(hdr[0], 0x11);
  EXPECT_EQ(hdr[5], 0x22);
}

// --- Refusals -----------------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  const char* text;
  std::function<void(TXLSMMUBlockManager&)> call;
};

class CellMMURefusal : public CellMMU, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CellMMURefusal, RaisesAndLeavesTheBlockAsItWas) {
  Put(0, 2);
  Put(0, 9);
  M.AllocMemEx(1, 0, Fmla, 4);
  const TXLSMMUBlock before = Blocks[0];
  try {
    GetParam().call(M);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), GetParam().text);
  }
  EXPECT_EQ(Blocks[0].Memory, before.Memory);
  EXPECT_EQ(Blocks[0].VectorsOffs, before.VectorsOffs);
  Walk();
}

Bytes Truncated() {
  Bytes v = Vec(2, 13, {{0x81, 0x01, I8, 1}});
  v.pop_back();
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CellMMURefusal,
    ::testing::Values(
        RefusalCase{"RowPastBlock", "Row index out of range", [](auto& m) { m.AllocMem(256, 0, I8); }},
        RefusalCase{"NegativeRow", "Row index out of range", [](auto& m) { m.GetVector(-1); }},
        RefusalCase{"NegativeRowFree", "Row index out of range", [](auto& m) { m.FreeVector(-1); }},
        RefusalCase{"NegativeColumn", "Column index out of range", [](auto& m) { m.AllocMem(0, -1, I8); }},
        RefusalCase{"ColumnPast16383", "Column index out of range",
                    [](auto& m) { m.AllocMem(0, 16384, I8); }},
        RefusalCase{"ExtendedPast16383", "Column index out of range",
                    [](auto& m) { m.AllocMemEx(0, 20000, Fmla, 1); }},
        RefusalCase{"NegativeFree", "Column index out of range", [](auto& m) { m.FreeMemAll(-1, 4); }},
        RefusalCase{"CodeWithoutSize", "Invalid XLate byte", [](auto& m) { m.AllocMem(0, 3, NoSize); }},
        RefusalCase{"CodeWithExtendedBit", "Invalid XLate byte", [](auto& m) { m.AllocMem(0, 3, 0x82); }},
        RefusalCase{"ExtendedTooLarge", "Extended item size out of range",
                    [](auto& m) { m.AllocMemEx(0, 3, Fmla, 65536); }},
        RefusalCase{"ExtendedNegative", "Extended item size out of range",
                    [](auto& m) { m.AllocMemEx(0, 3, Fmla, -1); }},
        RefusalCase{"NegativeInsertCount", "Item count out of range",
                    [](auto& m) { m.InsertEmpty(0, 0, -1); }},
        RefusalCase{"MoveRight", "Items can only move to a lower column",
                    [](auto& m) { m.MoveMem(0, 1, 3); }},
        RefusalCase{"MoveRightAll", "Items can only move to a lower column",
                    [](auto& m) { m.MoveMemAll(1, 3); }},
        RefusalCase{"MalformedCopy", "Memory size error", [](auto& m) { m.InsertVector(0, Truncated()); }},
        RefusalCase{"NoBlock", "No block selected",
                    [](auto& m) {
                      m.SetBlock(nullptr);
                      m.GetVector(0);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Integrity walk ------------------------------------------------------------------------------

TEST_F(CellMMU, WalkListsEveryRun) {
  Put(0, 10);
  Put(0, 11);
  uint8_t* ex = M.AllocMemEx(0, 15, Fmla, 2);
  ex[2] = 0x0C;
  ex[3] = 0x0D;
  M.NewVector(3);
  TXLSMMUWalkList list;
  ASSERT_TRUE(M.WalkVectors(&list, 256));
  const TXLSMMUWalkList expected = {
      u"Vector #256 =========================",
      u"Vect hdr: Cont=16, EqOffs=0012",
      u"[000C] Item #0..9: Empty",
      u"[000D] Item #10..11: XLate=2, Size=1",
      u"02020A0B",
      u"[0011] Item #12..14: Empty",
      u"[0012] Item #15: [Extended] Size=2",
      u"019402000C0D",
      u"Vector #259 =========================",
      u"Vect hdr: Cont=0, EqOffs=000C",
  };
  EXPECT_EQ(list, expected);

  TXLSMMUBlockManager none;
  EXPECT_FALSE(none.WalkVectors(&list, 0));
}

struct CorruptCase {
  const char* name;
  const char* text;
  bool raisedWithList;
  std::function<void(Bytes&)> damage;
};

class CellMMUCorrupt : public CellMMU, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CellMMUCorrupt, WalkFindsTheFault) {
  Put(0, 1);
  Put(0, 2);
  Put(0, 5);
  Bytes memory(Blocks[0].Memory.begin(), Blocks[0].Memory.end());
  GetParam().damage(memory);
  Blocks[0].Memory.assign(memory);
  TXLSMMUWalkList list;
  if (GetParam().raisedWithList) {
    EXPECT_THROW(M.WalkVectors(&list, 0), Exception);
  } else {
    ASSERT_TRUE(M.WalkVectors(&list, 0));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), Utf8ToUtf16(GetParam().text));
  }
  try {
    M.WalkVectors(nullptr, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CellMMUCorrupt,
    ::testing::Values(
        CorruptCase{"CountAbove16385", "Invalid item count in vector", false,
                    [](Bytes& m) { MMUSetU16(m.data(), 16386); }},
        CorruptCase{"CodeWithoutSize", "Invalid XLate byte", false, [](Bytes& m) { m[14] = NoSize; }},
        CorruptCase{"CountBeyondRuns", "Item count error", true, [](Bytes& m) { MMUSetU16(m.data(), 7); }},
        CorruptCase{"RunsBeyondCount", "Item count error", false, [](Bytes& m) { MMUSetU16(m.data(), 4); }},
        CorruptCase{"EqOffsPastMemory", "Memory size error", false,
                    [](Bytes& m) { MMUSetU32(m.data() + 2, 4000); }},
        CorruptCase{"TrailingBytes", "Memory size error", false, [](Bytes& m) { m.push_back(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Expanded form ---------------------------------------------------------------------------------

TEST(CellMMURebuild, SlotEditsAndRequiredMemory) {
  TXLSMMURebuildVector rb(XLSCellStoreLayout);
  EXPECT_EQ(rb.RequiredMem(), 12);
  rb.InsertXLateItem(0, I8);
  rb.InsertXLateItem(300, I16);
  rb.InsertExItem(301, Fmla, 5);
  EXPECT_EQ(rb.ItemCount(), 302);
  EXPECT_EQ(rb.RequiredMem(), 12 + 3 + 3 + 4 + 9);
  ASSERT_NE(rb.Entry(301), nullptr);
  EXPECT_EQ(rb.Entry(301)[0], 0x80 | Fmla);
  EXPECT_EQ(MMUGetU16(rb.Entry(301) + 1), 5);
  EXPECT_FALSE(rb.DeleteItem(5));
  EXPECT_TRUE(rb.DeleteItem(301));
  EXPECT_TRUE(rb.DeleteItem(300));
  EXPECT_EQ(rb.ItemCount(), 1); // trailing empty slots go
  EXPECT_THROW(rb.InsertXLateItem(XLSMMURebuildSlots, I8), Exception);

  Bytes v(size_t(rb.RequiredMem()), 0);
  EXPECT_EQ(rb.WriteVector(v.data(), TXLSMMURebuildVector::NoItem), nullptr);
  EXPECT_EQ(rb.WrittenMem(), 15);
  EXPECT_EQ(XLSMMUVectorCount(v.data()), 1);
  EXPECT_EQ(XLSMMUVectorEqOffs(v.data()), 12);
}

} // namespace
