// A block's memory: grown in steps that keep its bytes, copied and moved
// whole, trimmed and given back.

#include "workbook/CellMMU.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tallyra;

namespace {

TEST(CellMMUMemory, GrowsInStepsKeepingItsBytes) {
  TXLSMMUMemory m;
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.capacity(), 0u);
  size_t reallocations = 0;
  size_t capacity = 0;
  for (size_t n = 1; n <= 100000; ++n) {
    m.resize(n);
    m[n - 1] = static_cast<uint8_t>(n);
    if (m.capacity() != capacity) {
      ++reallocations;
      EXPECT_GE(m.capacity(), 2 * capacity) << "growth is geometric";
      capacity = m.capacity();
    }
  }
  EXPECT_LE(reallocations, 20u);
  for (size_t n = 1; n <= 100000; n += 997)
    ASSERT_EQ(m[n - 1], static_cast<uint8_t>(n));

  m.resize(10);
  m.shrink_to_fit();
  EXPECT_EQ(m.capacity(), 10u);
  EXPECT_EQ(m[9], 10);
  m.resize(0);
  m.shrink_to_fit();
  EXPECT_EQ(m.data(), nullptr) << "an empty area holds nothing";
}

TEST(CellMMUMemory, CopiesAndMovesWhole) {
  std::vector<uint8_t> bytes(300);
  std::iota(bytes.begin(), bytes.end(), 0);
  TXLSMMUMemory a;
  a.assign(bytes);
  EXPECT_TRUE(a == bytes);
  TXLSMMUMemory b = a;
  EXPECT_TRUE(b == a);
  EXPECT_NE(b.data(), a.data());
  b[0] = 99;
  EXPECT_FALSE(b == a);
  const uint8_t* where = b.data();
  TXLSMMUMemory c = std::move(b);
  EXPECT_EQ(c.data(), where) << "a move takes the bytes";
  EXPECT_TRUE(b.empty());
  a = c;
  EXPECT_EQ(a[0], 99);
  a.assign(std::span<const uint8_t>(a.data(), a.size())); // itself: nothing changes
  EXPECT_EQ(a.size(), 300u);
}

} // namespace

namespace {

// Room from an arena is used in place until it is outgrown; the area then
// moves to the heap with its bytes. Nothing ever frees the arena's room but
// the arena (the sanitizer build would report it).
TEST(CellMMUMemory, ArenaRoomUsedUntilOutgrown) {
  TXLSMMUArena arena;
  EXPECT_EQ(arena.Take(TXLSMMUArena::AreaSize), nullptr) << "too large to cut from an area";
  uint8_t* const room = arena.Take(1000);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % 16, 0u);
  uint8_t* const next = arena.Take(100);
  EXPECT_GE(next, room + 1000);

  TXLSMMUMemory m;
  m.Borrow(room, 1000);
  m.resize(1000);
  std::iota(m.begin(), m.end(), uint8_t{0});
  EXPECT_EQ(m.data(), room);
  m.shrink_to_fit(); // stays where it is
  EXPECT_EQ(m.data(), room);

  TXLSMMUMemory moved = std::move(m);
  moved.resize(1001);
  EXPECT_NE(moved.data(), room) << "outgrown: on the heap";
  moved[1000] = 7;
  for (size_t i = 0; i < 1000; ++i)
    ASSERT_EQ(moved[i], static_cast<uint8_t>(i));

  TXLSMMUMemory cleared;
  cleared.Borrow(next, 100);
  cleared.resize(10);
  cleared.clear();
  EXPECT_EQ(cleared.data(), nullptr);
  TXLSMMUMemory dropped;
  dropped.Borrow(next, 100);
  arena.Release(); // after every user of its room is gone or moved out
}

} // namespace
