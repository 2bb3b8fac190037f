// The shared-string table and STRING records across CONTINUE records, on
// hand-written pieces: each piece is the body of one record, the first the
// SST's own. The cases xlrd cannot confirm (fields cut by a boundary, runs
// cut in the middle, phonetic data over several boundaries) are here.

#include "xls/ReaderSST.h"

#include "workbook/Exception.h"
#include "workbook/StyleSheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tallyra;
using testing::HasSubstr;

namespace {

// cstTotal and cstUnique.
TBytes Counts(uint32_t AUnique) {
  return {uint8_t(AUnique), 0, 0, 0, uint8_t(AUnique), uint8_t(AUnique >> 8), 0, 0};
}

TBytes Cat(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

class SSTPieces : public testing::Test {
protected:
  SSTPieces() : FSST(FStyles) {
    for (int i = 0; i < 8; ++i)
      FStyles.Fonts().Add();
  }

  void Read(std::vector<TBytes> APieces) {
    FPieces = std::move(APieces);
    size_t next = 1;
    TContinuedReader reader(FPieces[0], [&, this]() -> std::span<const uint8_t> {
      if (next >= FPieces.size()) throw Exception("CONTINUE record is missing in SST");
      return FPieces[next++];
    });
    ReadSST(reader, FSST, FStyles.Fonts());
    FUnread = FPieces.size() - next;
  }
  PXLSString Item(int32_t AIndex) const { return FSST.GetItems(AIndex); }

  TXwDataStyleSheet FStyles;
  TXwDataSST FSST;
  std::vector<TBytes> FPieces;
  size_t FUnread = 0;
};

TEST_F(SSTPieces, CharactersContinueInEitherWidth) {
  Read({Cat(Counts(2), {4, 0, /* 8-bit */ 0, 'a', 'b'}),
        {/* option: 16-bit */ 1, 0xA9, 0x03, 'c', 0,
         // the next string, 16-bit, continued 8-bit
         3, 0, 1, 0xB5, 0x00},
        {/* option: 8-bit */ 0, 'x', 'y'}});
  EXPECT_EQ(FSST.TotalCount(), 2);
  EXPECT_EQ(Item(0)->Text(), u"ab\u03A9c");
  EXPECT_TRUE(Item(0)->Is16Bit());
  EXPECT_EQ(Item(1)->Text(), u"\u00B5xy");
  EXPECT_EQ(FUnread, 0u);
}

TEST_F(SSTPieces, HeaderAloneBeforeTheBoundaryAndSplitBetweenStrings) {
  // The first string's header ends its record: its characters, all in the
  // next, come behind their own option byte, here 16-bit against an 8-bit
  // header. The second string starts the last record: no option byte there.
  Read({Cat(Counts(3), {2, 0, 0}),
        {1, 'h', 0, 'i', 0, /* a plain 8-bit string */ 1, 0, 0, 'z'},
        {2, 0, 0, 'o', 'k'}});
  EXPECT_EQ(Item(0)->Text(), u"hi");
  EXPECT_TRUE(Item(0)->Is16Bit());
  EXPECT_EQ(Item(1)->Text(), u"z");
  EXPECT_FALSE(Item(1)->Is16Bit());
  EXPECT_EQ(Item(2)->Text(), u"ok");
}

TEST_F(SSTPieces, FieldsCutByABoundaryContinue) {
  // cch split after its low byte, cRun after its low byte, a run cut in the
  // middle, and phonetic data over two boundaries: none of these carry an
  // option byte.
  Read({Cat(Counts(2), {3}),
        {0, /* rich and phonetic, 8-bit */ 0x0C, 2},
        {0, /* cbExtRst */ 6, 0, 0, 0, 'a', 'b', 'c', /* run 1 */ 0, 0, 3, 0, /* run 2, cut */ 2, 0},
        {1, 0, /* phonetic bytes */ 1, 0},
        {2, 2},
        {0, 0, /* last string */ 1, 0, 0, 'q'}});
  ASSERT_EQ(FSST.TotalCount(), 2);
  EXPECT_EQ(Item(0)->Text(), u"abc");
  EXPECT_TRUE(Item(0)->IsFormatted());
  // Run font n is the model's font n + 1: its own default font stands first.
  ASSERT_EQ(Item(0)->Runs().size(), 2u);
  EXPECT_EQ(Item(0)->Runs()[0].Index, 0);
  EXPECT_EQ(Item(0)->Runs()[0].Font, FStyles.Fonts().Items(4));
  EXPECT_EQ(Item(0)->Runs()[1].Index, 2);
  EXPECT_EQ(Item(0)->Runs()[1].Font, FStyles.Fonts().Items(2));
  EXPECT_EQ(Item(1)->Text(), u"q");
}

TEST_F(SSTPieces, HalfACharacterAtARecordEndAndEmptyRecordsArePassedOver) {
  Read({Cat(Counts(1), {2, 0, 1, 'a', 0, /* half a character */ 'x'}), {}, {0, 'b'}});
  EXPECT_EQ(Item(0)->Text(), u"ab");
}

TEST_F(SSTPieces, PlainStringsKeepTheirWidthAndAreNotLookedUp) {
  Read({Cat(Counts(3), {1, 0, 0, 'a', 1, 0, 1, 'a', 0, 1, 0, 0, 'a'})});
  EXPECT_EQ(FSST.TotalCount(), 3);
  EXPECT_FALSE(Item(0)->Is16Bit());
  EXPECT_TRUE(Item(1)->Is16Bit());
  EXPECT_EQ(Item(2)->Text(), u"a");
}

TEST_F(SSTPieces, BrokenTables) {
  struct TCase {
    std::vector<TBytes> Pieces;
    const char* Message;
  } cases[] = {
      {{Cat(Counts(1), {1, 0, 2, 'a'})}, "STT: Unhandled string type in Read (02)"},
      {{Cat(Counts(2), {1, 0, 0, 'a'})}, "CONTINUE record is missing in SST"},
      {{Cat(Counts(1), {5, 0, 0, 'a', 'b'})}, "CONTINUE record is missing in SST"},
      {{Cat(Counts(1), {1, 0, 8, 1, 0, 'a', 0, 0, 40, 0})},
       "Font index 40 of a formatted shared string out of range"},
      // A forged count ends with the data, not in a long loop.
      {{Cat(Counts(0xFFFF), {1, 0, 0, 'a'})}, "CONTINUE record is missing in SST"},
  };
  for (const auto& c : cases) {
    TXwDataSST sst(FStyles);
    auto pieces = c.Pieces;
    size_t next = 1;
    TContinuedReader reader(pieces[0], [&]() -> std::span<const uint8_t> {
      if (next >= pieces.size()) throw Exception("CONTINUE record is missing in SST");
      return pieces[next++];
    });
    try {
      ReadSST(reader, sst, FStyles.Fonts());
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.Message));
    }
  }
}

TEST(ReaderSTRING, TextContinuesWithItsOwnOptionByte) {
  std::vector<TBytes> pieces = {{3, 0, 0, 'a'}, {1, 0xA9, 0x03, 'b', 0}};
  size_t next = 1;
  TContinuedReader reader(pieces[0], [&]() -> std::span<const uint8_t> {
    if (next >= pieces.size()) throw Exception("missing");
    return pieces[next++];
  });
  EXPECT_EQ(ReadSTRING(reader, true, 1252), u"a\u03A9b");

  // Excel 5: a byte string in the file's code page.
  const TBytes biff5 = {2, 0, 0x80, 'x'};
  TContinuedReader old(biff5, []() -> std::span<const uint8_t> { throw Exception("missing"); });
  EXPECT_EQ(ReadSTRING(old, false, 1252), u"\u20ACx");
}

} // namespace
