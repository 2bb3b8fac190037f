#include "workbook/SST.h"
#include "workbook/StyleAudit.h"

#include <gtest/gtest.h>

using namespace tallyra;

namespace {

class SSTTest : public ::testing::Test {
protected:
  SSTTest() : FSST(FSheet) { FSST.SetIsExcel97(true); }

  int32_t Use(int32_t AIndex) {
    FSST.UsesString(AIndex);
    FCensus.AddString(AIndex);
    return AIndex;
  }
  void Release(int32_t AIndex) {
    FSST.ReleaseString(AIndex);
    if (--FCensus.Strings[AIndex] == 0) FCensus.Strings.erase(AIndex);
  }
  void ExpectAudit() {
    for (const auto& p : AuditStyleUses(FSheet, &FSST, FCensus))
      ADD_FAILURE() << p;
  }
  // A font at position 5 or later, so that freeing it may delete it.
  TXwFont* NewFont(const char16_t* AName) {
    while (FSheet.Fonts().Count() < 5)
      FSheet.Fonts().Add()->SetName(u"Filler");
    TXwFont* font = FSheet.Fonts().Add();
    font->SetName(AName);
    return font;
  }

  TXwDataStyleSheet FSheet;
  TXwDataSST FSST;
  TXwUseCensus FCensus;
};

TEST_F(SSTTest, SharesPlainTextsAndCountsNoUseOnAdd) {
  const int32_t abc = FSST.AddString(u"abc");
  EXPECT_EQ(FSST.AddString(u"abc"), abc);
  EXPECT_EQ(FSST.GetItems(abc)->RefCount(), 0);
  EXPECT_NE(FSST.AddString(u"ABC"), abc);
  const int32_t empty = FSST.AddString(u"");
  EXPECT_EQ(FSST.GetItems(empty)->Options(), 0);
  EXPECT_EQ(FSST.GetItems(empty)->Len(), 0);
  EXPECT_EQ(FSST.AddString(u""), empty);
  EXPECT_EQ(FSST.TotalCount(), 3);
  ExpectAudit();
}

TEST_F(SSTTest, StoresEightBitWhenEveryCharacterFits) {
  struct TCase {
    const char16_t* Text;
    uint8_t Options;
    size_t RawBytes;
  };
  const TCase cases[] = {{u"é", 0, 1}, {u"a€", 1, 4}, {u"\u00FF\u0100", 1, 4}, {u"\U0001F600", 1, 4}};
  for (const TCase& c : cases) {
    const int32_t i = FSST.AddString(c.Text);
    EXPECT_EQ(FSST.GetItems(i)->Options(), c.Options);
    EXPECT_EQ(FSST.GetItems(i)->RawChars().size(), c.RawBytes);
    EXPECT_EQ(FSST.GetItemText(i), c.Text);
  }
  // Raw additions keep the file's width, whatever the characters.
  const uint8_t bytes[] = {'h', 0xE9};
  const uint16_t words[] = {'h', 'i'};
  const int32_t narrow = FSST.AddRawString(2, bytes);
  const int32_t wide = FSST.AddRawString(2, words);
  EXPECT_EQ(FSST.GetItemText(narrow), u"h\u00E9");
  EXPECT_EQ(FSST.GetItems(wide)->Options(), 1);
  EXPECT_EQ(FSST.GetItemText(wide), u"hi");
  EXPECT_THROW(FSST.AddRawString(-1, bytes), Exception);
  EXPECT_THROW(FSST.AddRawString(70000, bytes), Exception);
  EXPECT_THROW(FSST.AddString(std::u16string(70000, u'x')), Exception);
  const int32_t longest = FSST.AddString(std::u16string(TXwDataSST::KMaxLen, u'x'));
  EXPECT_EQ(FSST.GetItems(longest)->Len(), TXwDataSST::KMaxLen);
}

TEST_F(SSTTest, ReleasedSlotsAreReusedByNewPlainTextsOnly) {
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"})
    Use(FSST.AddString(t));
  Release(3);
  EXPECT_EQ(FSST.GetItems(3), nullptr);
  EXPECT_EQ(FSST.FreeCount(), 1);
  EXPECT_EQ(FSST.TotalCount(), 5);
  EXPECT_EQ(FSST.AddString(u"f"), 3);
  EXPECT_EQ(FSST.TotalCount(), 5);
  Release(1);
  EXPECT_EQ(FSST.AddRawString(1, reinterpret_cast<const uint8_t*>("g")), 5);
  EXPECT_EQ(FSST.FileAddString(u"h"), 6);
  EXPECT_EQ(FSST.AddFormattedString(u"i", {}), 7);
  EXPECT_EQ(FSST.FreeCount(), 1);
  // The last item's release shortens the table and leaves the free count.
  Use(7);
  Release(7);
  EXPECT_EQ(FSST.TotalCount(), 7);
  EXPECT_EQ(FSST.FreeCount(), 1);
  // A released text is found no more; adding it again takes the free slot.
  EXPECT_EQ(FSST.FindString(u"b"), -1);
  EXPECT_EQ(FSST.AddString(u"b"), 1);
  ExpectAudit();
}

TEST_F(SSTTest, ReleaseOfAnUnusedItemFreesIt) {
  const int32_t i = FSST.AddString(u"x");
  FSST.AddString(u"y");
  FSST.ReleaseString(i);
  EXPECT_EQ(FSST.GetItems(i), nullptr);
  FSST.ReleaseString(i); // a free slot: nothing
  try {
    FSST.UsesString(i);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "SST String is Nil");
  }
  for (int32_t bad : {-1, FSST.TotalCount()}) {
    EXPECT_THROW(FSST.GetItems(bad), Exception);
    EXPECT_THROW(FSST.GetItemText(bad), Exception);
    EXPECT_THROW(FSST.GetIsFormatted(bad), Exception);
    EXPECT_THROW(FSST.UsesString(bad), Exception);
    EXPECT_THROW(FSST.ReleaseString(bad), Exception);
  }
  try {
    FSST.GetItems(FSST.TotalCount());
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Index out of range");
  }
  EXPECT_FALSE(FSST.GetIsFormatted(i));
  EXPECT_EQ(FSST.GetItemText(i), u"");
}

TEST_F(SSTTest, FileDuplicatesAreKeptAndTheHashFollowsEachCopy) {
  const int32_t first = FSST.FileAddString(u"a");
  const int32_t second = FSST.FileAddString(u"a");
  FSST.FileAddString(u"b");
  FSST.AfterRead();
  Use(first);
  Use(second);
  EXPECT_EQ(FSST.AddString(u"a"), first);
  // Releasing the first copy must not leave the hash leading to its slot,
  // nor drop the second copy's entry.
  Release(first);
  ExpectAudit();
  EXPECT_EQ(FSST.AddString(u"a"), second);
  const int32_t c = FSST.AddString(u"c");
  EXPECT_EQ(c, first); // the free slot
  Release(second);
  ExpectAudit();
  EXPECT_EQ(FSST.FindString(u"a"), -1);
  EXPECT_EQ(FSST.AddString(u"c"), c);
}

TEST_F(SSTTest, FormattedStringsAreNeverSharedAndHoldTheirFonts) {
  TXwFont* red = NewFont(u"Red");
  TXwFont* blue = NewFont(u"Blue");
  const int32_t plain = Use(FSST.AddString(u"abc"));
  const int32_t rich = Use(FSST.AddFormattedString(u"abc", {{0, red}, {1, blue}, {2, red}}));
  EXPECT_NE(rich, plain);
  EXPECT_EQ(FSST.GetItems(rich)->Options(), 8);
  EXPECT_EQ(FSST.AddString(u"abc"), plain);
  EXPECT_TRUE(FSST.GetIsFormatted(rich));
  EXPECT_EQ(TXwDataSST::GetFontRunsCount(FSST.GetItems(rich)), 3);
  EXPECT_EQ(TXwDataSST::GetFontRuns(FSST.GetItems(rich))[1].Font, blue);
  EXPECT_EQ(TXwDataSST::GetFontRuns(FSST.GetItems(plain)), nullptr);
  EXPECT_EQ(FSST.GetItems(FSST.AddFormattedString(u"\u20AC", {{0, red}}))->Options(), 9);
  // Each run holds a use of its font from the moment the string is added.
  EXPECT_EQ(red->RefCount(), 3);
  EXPECT_EQ(blue->RefCount(), 1);
  ExpectAudit();

  // A format uses blue too: releasing the string leaves blue in place.
  TXwXF* xf = FSheet.XFs().AddOrGetFree();
  xf->SetFont(blue);
  FSheet.XFEditor().UseStyle(xf);
  FCensus.AddXF(xf->Index());
  Release(rich);
  EXPECT_EQ(FSST.GetItems(rich), nullptr);
  EXPECT_EQ(blue->RefCount(), 1);
  EXPECT_EQ(xf->Font(), blue);
  EXPECT_GE(FSheet.Fonts().IndexOf(blue), 0);
  EXPECT_EQ(red->RefCount(), 1);
  ExpectAudit();

  // Clear gives back every formatted string's font uses, used or not.
  FSST.Clear();
  FCensus.Strings.clear();
  EXPECT_EQ(FSheet.Fonts().IndexOf(red), -1);
  EXPECT_EQ(FSST.TotalCount(), 0);
  EXPECT_EQ(FSST.AddString(u"x"), 0);
  ExpectAudit();

  TXwFont foreign;
  EXPECT_THROW(FSST.AddFormattedString(u"x", {{0, &foreign}}), Exception);
}

TEST_F(SSTTest, EscapesOnlyOutsideExcel97) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Stored;
  };
  const TCase cases[] = {
      {u"_x0041_", u"_x005F_x0041_"},
      {u"ab_x0041_cd", u"ab_x005F_x0041_cd"},
      {u"_x0041__x0042_", u"_x005F_x0041__x005F_x0042_"},
      {u"_x005F_", u"_x005F_x005F_"},
      {u"_x00", u"_x00"},
      {u"abc_x00", u"abc_x00"},
      {u"______x", u"______x"},
      {u"_xab_", u"_xab_"},
      {u"1234_x12", u"1234_x12"},
  };
  FSST.SetIsExcel97(false);
  for (const TCase& c : cases)
    EXPECT_EQ(FSST.GetItemText(FSST.AddString(c.Text)), c.Stored) << Utf16ToUtf8(c.Text);
  FSST.SetIsExcel97(true);
  EXPECT_EQ(FSST.GetItemText(FSST.AddString(u"_x0041_")), u"_x0041_");
}

TEST_F(SSTTest, ClearKeepsTheVersionAndEmptiesTheHash) {
  FSST.SetIsExcel97(false);
  FSST.AddString(u"a");
  FSST.Clear();
  EXPECT_FALSE(FSST.IsExcel97());
  EXPECT_FALSE(FSST.HashValid());
  EXPECT_EQ(FSST.TotalCount(), 0);
  EXPECT_EQ(FSST.FreeCount(), 0);
  EXPECT_EQ(FSST.AddString(u"b"), 0);
  EXPECT_TRUE(FSST.HashValid());
}

} // namespace
