#include "workbook/SST.h"
#include "workbook/StyleAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// How the table keeps its items: in blocks that never move, with their
// characters in a store of its own that is compacted when freed items' bytes
// pile up. Items handed out must stay where they are, and their texts whole,
// through growth, frees, slot reuse and compaction.

// A text of ALen characters that tells AIndex apart; 16-bit when AWide.
std::u16string StorageText(int32_t AIndex, size_t ALen, bool AWide = false) {
  std::u16string t = u"#";
  for (char c : std::to_string(AIndex))
    t += static_cast<char16_t>(c);
  t += AWide ? u'\u20AC' : u'.';
  while (t.size() < ALen)
    t += static_cast<char16_t>(u'a' + (AIndex + t.size()) % 26);
  return t;
}

TEST_F(SSTTest, ItemsStayWhereTheyAreWhileTheTableGrows) {
  std::vector<PXLSString> items;
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 3000; ++i) {
    texts.push_back(StorageText(i, static_cast<size_t>(i % 40), i % 3 == 0));
    const int32_t index = i % 5 == 0 ? FSST.FileAddString(texts.back()) : FSST.AddString(texts.back());
    ASSERT_EQ(index, i);
    items.push_back(FSST.GetItems(index));
  }
  FSST.AfterRead(); // the file's items join the hash
  for (int32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(FSST.GetItems(i), items[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(items[static_cast<size_t>(i)]->Text(), texts[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(FSST.FindString(texts[static_cast<size_t>(i)]), i);
  }
}

TEST_F(SSTTest, AFreedSlotAmongFreedNeighboursIsTheLowestReused) {
  for (int32_t i = 0; i < 200; ++i)
    Use(FSST.AddString(StorageText(i, 10)));
  // Every item of the second block (16..47) and a few around it go.
  for (int32_t i = 60; i >= 12; --i)
    Release(i);
  EXPECT_EQ(FSST.FreeCount(), 49);
  for (int32_t i = 12; i <= 60; ++i)
    EXPECT_EQ(FSST.GetItems(i), nullptr) << i;
  // New texts fill the lowest free slots first, across block ends.
  for (int32_t want = 12; want <= 20; ++want)
    EXPECT_EQ(Use(FSST.AddString(StorageText(1000 + want, 3))), want);
  EXPECT_EQ(FSST.GetItemText(16), StorageText(1016, 3));
  EXPECT_EQ(FSST.GetItemText(11), StorageText(11, 10));
  EXPECT_EQ(FSST.GetItemText(61), StorageText(61, 10));
  // The last item's release shortens the table; the free slots stay.
  Release(199);
  EXPECT_EQ(FSST.TotalCount(), 199);
  EXPECT_EQ(FSST.AddString(StorageText(2000, 4)), 21);
  ExpectAudit();
}

TEST_F(SSTTest, CompactingTheCharactersKeepsEveryLiveText) {
  TXwFont* font = NewFont(u"Run");
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 400; ++i) {
    texts.push_back(StorageText(i, 60, i % 8 == 4));
    const int32_t index = i % 7 == 3 ? FSST.AddFormattedString(texts.back(), {{0, font}, {2, nullptr}})
                                     : FSST.AddString(texts.back());
    ASSERT_EQ(Use(index), i);
  }
  std::vector<PXLSString> items;
  for (int32_t i = 0; i < 400; ++i)
    items.push_back(FSST.GetItems(i));
  const char* before = items[0]->RawChars().data();
  // Three quarters of the bytes are freed, then new texts need room.
  for (int32_t i = 0; i < 400; ++i)
    if (i % 4 != 0) Release(i);
  for (int32_t i = 0; i < 300; ++i)
    Use(FSST.AddString(StorageText(5000 + i, 80, i % 2 == 0)));
  ASSERT_NE(items[0]->RawChars().data(), before) << "the characters were not compacted";
  for (int32_t i = 0; i < 400; i += 4) {
    ASSERT_EQ(FSST.GetItems(i), items[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(FSST.GetItemText(i), texts[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(FSST.GetItems(i)->RawChars().size(),
              texts[static_cast<size_t>(i)].size() * (i % 8 == 4 ? 2 : 1));
    if (i % 7 == 3)
      EXPECT_EQ(TXwDataSST::GetFontRunsCount(FSST.GetItems(i)), 2);
    else
      EXPECT_EQ(FSST.FindString(texts[static_cast<size_t>(i)]), i);
  }
  for (int32_t i = 0; i < 300; ++i)
    EXPECT_EQ(FSST.FindString(StorageText(5000 + i, 80, i % 2 == 0)),
              FSST.AddString(StorageText(5000 + i, 80, i % 2 == 0)));
  ExpectAudit();
}

} // namespace
