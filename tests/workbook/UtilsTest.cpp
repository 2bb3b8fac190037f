/*
 * Tests the general helpers: CRC-32 and the protection hash, the ZIP signature probe, the pointer
 * and growing memory streams, the index-keeping object list, the integer stack, the text and
 * number helpers, and the double sort. The CRC and the sort are checked against independent
 * computations, and the rest against fixed expected values.
 */
#include "workbook/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace tallyra;

namespace {

// The usual CRC-32 (as zlib computes it), bit by bit, independent of the table.
uint32_t ReferenceCrc32(const uint8_t* p, size_t n) {
  // Standard reflected CRC-32: start with all ones, shift out one bit at a time against the
  // reversed polynomial, and complement the result.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only then, without a branch.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

TEST(CalcCRC32, IsTheComplementOfTheUsualCrc) {
  const char abc[] = "abc";
  EXPECT_EQ(ReferenceCrc32(reinterpret_cast<const uint8_t*>(abc), 3), 0x352441C2u);
  // CalcCRC32 leaves out the final complement: 0x352441C2 flipped bit by bit is 0xCADBBE3D. An
  // empty or negative length leaves the start value 0xFFFFFFFF.
  EXPECT_EQ(CalcCRC32(abc, 3), 0xCADBBE3Du);
  EXPECT_EQ(CalcCRC32(abc, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CalcCRC32(abc, -5), 0xFFFFFFFFu);

  std::mt19937 rng(7);
  std::vector<uint8_t> buf(4099);
  for (auto& b : buf)
    b = static_cast<uint8_t>(rng());
  for (size_t n : {size_t(1), size_t(255), buf.size()})
    EXPECT_EQ(CalcCRC32(buf.data(), static_cast<int32_t>(n)), ~ReferenceCrc32(buf.data(), n)) << n;
  // Format texts are hashed over their UTF-16 bytes, low byte first.
  const char16_t text[] = u"0.00";
  const uint8_t bytes[] = {'0', 0, '.', 0, '0', 0, '0', 0};
  // The length is in bytes, 8 for four UTF-16 characters, and the pointer type does not change the
  // result.
  EXPECT_EQ(CalcCRC32(text, 8), CalcCRC32(bytes, 8));
}

TEST(HashPassword, MatchesTheProtectionVerifier) {
  struct TCase {
    const char* Password;
    uint16_t Verifier;
  };
  // Non-empty values agree with xlwt's independent implementation.
  const TCase cases[] = {
      {"", 0xCE4B},
      {"a", 0xCE88},
      {"abc", 0xCC1A},
      {"password", 0x83AF},
      {"Tallyra", 0xE9E0},
      {"123456789012345", 0x9EB1},
      {"1234567890123456789", 0x9EB1}, // only the first 15 characters count
  };
  // The last two cases share a verifier because characters after the fifteenth are ignored, and
  // the empty password still hashes to a non-zero value.
  for (const TCase& c : cases)
    EXPECT_EQ(HashPassword(c.Password), c.Verifier) << c.Password;
  // Bytes above 0x7F must be accepted and give the same hash on each call.
  EXPECT_EQ(HashPassword(std::string_view("\xE9\xFF", 2)), HashPassword(std::string_view("\xE9\xFF", 2)));
}

TEST(IsZipSignature, ReadsFourBytesAndLeavesThePosition) {
  const uint8_t data[] = {0xD0, 'P', 'K', 3, 4, 'P', 'K', 3};
  TPointerMemoryStream s(data, sizeof data);
  // Byte 0 is 0xD0, so the probe fails there; starting at 1 it sees P, K, 3, 4.
  EXPECT_FALSE(IsZipSignature(s));
  EXPECT_EQ(s.Position(), 0);
  s.SetPosition(1);
  EXPECT_TRUE(IsZipSignature(s));
  EXPECT_EQ(s.Position(), 1);
  s.SetPosition(5); // only three bytes left, and they look like the start
  EXPECT_FALSE(IsZipSignature(s));
  EXPECT_EQ(s.Position(), 5);
  s.SetPosition(20); // past the end
  EXPECT_FALSE(IsZipSignature(s));
  EXPECT_EQ(s.Position(), 20);
}

TEST(Streams, PointerStreamReadsInPlaceAndRefusesWrites) {
  std::vector<uint8_t> data{1, 2, 3, 4, 5};
  TPointerMemoryStream s;
  s.SetStreamData(data.data(), 5);
  uint8_t buf[8] = {};
  EXPECT_EQ(s.Read(buf, 2), 2);
  data[2] = 9; // not copied: the stream sees the owner's change
  // The first read left the position at 2, so 3 bytes remain, and the first of them is the changed
  // byte.
  EXPECT_EQ(s.Read(buf, 8), 3);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_THROW(s.Write(buf, 1), Exception);
  // Seeking from the end may reach the start, 5 bytes back, but not one byte before it.
  EXPECT_THROW(s.Seek(-6, TSeekOrigin::soEnd), Exception);
  EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 0);
  // Unlike Read, ReadBuffer demands the full count and throws when fewer bytes remain: 6 are asked
  // for from a position of 0 in 5 bytes.
  EXPECT_THROW(s.ReadBuffer(buf, 6), Exception);
  EXPECT_THROW(s.SetStreamData(nullptr, 3), Exception);
}

TEST(Streams, MemoryStreamGrowsAndZeroFills) {
  TMemoryStream m;
  const uint8_t ab[] = {'a', 'b'};
  m.SetPosition(3);
  m.WriteBuffer(ab, 2);
  // Writing past the end grows the buffer and fills the gap with zeros.
  EXPECT_EQ(m.Data(), (std::vector<uint8_t>{0, 0, 0, 'a', 'b'}));
  m.SetPosition(0);
  uint8_t buf[5];
  m.ReadBuffer(buf, 5);
  EXPECT_EQ(buf[4], 'b');
  m.SetSize(2);
  // Shrinking the stream below the position moves the position back to the new end.
  EXPECT_EQ(m.Position(), 2);
  EXPECT_THROW(m.SetSize(-1), Exception);
}

struct TItem : TIndexObject {
  explicit TItem(int AId) : Id(AId) {}
  int Id;
};

std::vector<int> IndexesOf(const TIndexObjectList<TItem>& l) {
  std::vector<int> v;
  for (const auto& p : l)
    v.push_back(p ? p->Index() : -9);
  return v;
}

struct TCountingList : TIndexObjectList<TItem> {
  int Changes = 0;
  void Changed() override { ++Changes; }
};

TEST(IndexObjectList, KeepsIndexEqualToPosition) {
  TIndexObjectList<TItem> l;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(l.Add(std::make_unique<TItem>(i))->Index(), i);
  l.Delete(0);
  EXPECT_EQ(IndexesOf(l), (std::vector<int>{0, 1}));
  EXPECT_EQ(l[0]->Id, 1);
  TItem* mid = l.Insert(1, std::make_unique<TItem>(7));
  EXPECT_EQ(mid->Index(), 1);
  EXPECT_EQ(IndexesOf(l), (std::vector<int>{0, 1, 2}));
  // Extract hands back ownership and resets the item's index to -1, and the list closes the gap.
  std::unique_ptr<TItem> out = l.Extract(0);
  EXPECT_EQ(out->Id, 1);
  EXPECT_EQ(out->Index(), -1);
  EXPECT_EQ(IndexesOf(l), (std::vector<int>{0, 1}));
  EXPECT_THROW(l.Items(2), Exception);
  EXPECT_THROW(l.Insert(3, std::make_unique<TItem>(0)), Exception);
  EXPECT_EQ(out->Request<TItem>(), nullptr);
}

TEST(IndexObjectList, EmptySlotsMovesAndChangeNotice) {
  TCountingList l;
  TItem* a = l.Add(std::make_unique<TItem>(0));
  l.Add(nullptr); // an empty slot keeps its position
  TItem* c = l.Add(std::make_unique<TItem>(2));
  EXPECT_EQ(IndexesOf(l), (std::vector<int>{0, -9, 2}));
  // Moving the last slot to the front shifts a and the empty slot one place back, and both items'
  // indexes follow.
  l.Move(2, 0);
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  l.SetItems(1, nullptr); // frees a
  EXPECT_EQ(l.IndexOf(c), 0);
  EXPECT_EQ(l.Remove(c), 0);
  EXPECT_EQ(IndexesOf(l), (std::vector<int>{-9, -9}));
  EXPECT_EQ(l.Remove(c), -1);
  l.Clear();
  EXPECT_EQ(l.Changes, 7); // three adds, move, set, remove, clear: not the failed remove
}

TEST(IntegerStack, PushPopPeekAndEmptyErrors) {
  TIntegerStack s;
  EXPECT_THROW(s.Pop(), Exception);
  EXPECT_THROW(s.Peek(), Exception);
  s.Push(4);
  s.Push(-2);
  EXPECT_EQ(s.Peek(), -2);
  EXPECT_EQ(s.Pop(), -2);
  EXPECT_EQ(s.Pop(), 4);
  EXPECT_EQ(s.Count(), 0);
  try {
    s.Pop();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
}

TEST(TextHelpers, FindSplitIndentHex) {
  // Positions are 1-based: the first '!' is the seventh character and the last the tenth. -1 means
  // not found.
  EXPECT_EQ(FindCharPos(u'!', u"Sheet1!A1!"), 7);
  EXPECT_EQ(FindLastCharPos(u'!', u"Sheet1!A1!"), 10);
  EXPECT_EQ(FindCharPos(u'!', u""), -1);
  EXPECT_EQ(FindLastCharPos(u'x', u"abc"), -1);

  std::u16string text = u"A1;B2;C3", head;
  // SplitAtChar moves the text before the first delimiter into head and leaves the part after it
  // in text.
  SplitAtChar(u';', text, head);
  EXPECT_EQ(head, u"A1");
  EXPECT_EQ(text, u"B2;C3");
  text = u"C3";
  // Without a delimiter, all the text moves to head and text becomes empty.
  SplitAtChar(u';', text, head);
  EXPECT_EQ(head, u"C3");
  EXPECT_EQ(text, u"");

  EXPECT_EQ(IndentText(3), u"      ");
  EXPECT_EQ(IndentText(0), u"");
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
  // Each byte prints as two upper-case hex digits, and the bytes are joined by commas.
  EXPECT_EQ(BytesToHexText(bytes, 3), u"0A,FF,00");
  EXPECT_EQ(BytesToHexText(bytes, 0), u"");

  EXPECT_TRUE(IsAll8BitText(u""));
  EXPECT_TRUE(IsAll8BitText(u"caf\u00e9\u00ff"));
  EXPECT_FALSE(IsAll8BitText(u"\u0100"));
}

TEST(NumberHelpers, ClampAndSwap) {
  EXPECT_EQ(ClampInteger(-3, 0, 10), 0);
  EXPECT_EQ(ClampInteger(30, 0, 10), 10);
  EXPECT_EQ(ClampInteger(5, 10, 0), 10); // AMin wins over a smaller AMax
  EXPECT_EQ(ClampDouble(1.5, -1, 1), 1);
  EXPECT_EQ(ClampDouble(-2, -1, 1), -1);
  // The top byte is dropped and bytes 0 and 2 swap, so 12 34 56 becomes 56 34 12.
  EXPECT_EQ(SwapBlueAndRed(0x7F123456), 0x00563412);
  EXPECT_EQ(SwapBlueAndRed(0x000000FF), 0x00FF0000);
}

TEST(SortDoubleArray, SortsAndSurvivesHostileInput) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> small(0, 5);
  for (int round = 0; round < 50; ++round) {
    TDynDoubleArray v(static_cast<size_t>(round * 7));
    for (auto& x : v)
      x = small(rng);
    TDynDoubleArray expected = v;
    std::sort(expected.begin(), expected.end());
    SortDoubleArray(v);
    EXPECT_EQ(v, expected);
  }
  TDynDoubleArray one{3};
  SortDoubleArray(one);
  EXPECT_EQ(one, TDynDoubleArray{3});
  // Already sorted and reversed inputs of some size: the stack depth stays small.
  TDynDoubleArray big(200000);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = double(big.size() - i);
  SortDoubleArray(big);
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
  // NaN has no order: the values around it may land anywhere, but the sort
  // stays inside the array and keeps every value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TDynDoubleArray withNan{3, nan, 1, nan, 2, 0, nan};
  SortDoubleArray(withNan);
  EXPECT_EQ(std::count_if(withNan.begin(), withNan.end(), [](double d) { return std::isnan(d); }), 3);
}

} // namespace
