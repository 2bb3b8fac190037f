// How the shared-string table keeps its items: in blocks that never move and
// with their characters in a store of its own, compacted when freed items'
// bytes pile up. Items handed out must stay where they are, and their texts
// whole, through growth, frees, slot reuse and compaction.

#include "workbook/SST.h"
#include "workbook/StyleAudit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallyra;

namespace {

class SSTStorageTest : public ::testing::Test {
protected:
  SSTStorageTest() : FSST(FSheet) { FSST.SetIsExcel97(true); }

  // A text of ALen characters that tells AIndex apart; 16-bit when AWide.
  static std::u16string TextOf(int32_t AIndex, size_t ALen, bool AWide = false) {
    std::u16string t = u"#";
    for (char c : std::to_string(AIndex))
      t += static_cast<char16_t>(c);
    t += AWide ? u'\u20AC' : u'.';
    while (t.size() < ALen)
      t += static_cast<char16_t>(u'a' + (AIndex + t.size()) % 26);
    return t;
  }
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

  TXwDataStyleSheet FSheet;
  TXwDataSST FSST;
  TXwUseCensus FCensus;
};

TEST_F(SSTStorageTest, ItemsStayWhereTheyAreWhileTheTableGrows) {
  std::vector<PXLSString> items;
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 3000; ++i) {
    texts.push_back(TextOf(i, static_cast<size_t>(i % 40), i % 3 == 0));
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

TEST_F(SSTStorageTest, AFreedSlotAmongFreedNeighboursIsTheLowestReused) {
  for (int32_t i = 0; i < 200; ++i)
    Use(FSST.AddString(TextOf(i, 10)));
  // Every item of the second block (16..47) and a few around it go.
  for (int32_t i = 60; i >= 12; --i)
    Release(i);
  EXPECT_EQ(FSST.FreeCount(), 49);
  for (int32_t i = 12; i <= 60; ++i)
    EXPECT_EQ(FSST.GetItems(i), nullptr) << i;
  // New texts fill the lowest free slots first, across block ends.
  for (int32_t want = 12; want <= 20; ++want)
    EXPECT_EQ(Use(FSST.AddString(TextOf(1000 + want, 3))), want);
  EXPECT_EQ(FSST.GetItemText(16), TextOf(1016, 3));
  EXPECT_EQ(FSST.GetItemText(11), TextOf(11, 10));
  EXPECT_EQ(FSST.GetItemText(61), TextOf(61, 10));
  // The last item's release shortens the table; the free slots stay.
  Release(199);
  EXPECT_EQ(FSST.TotalCount(), 199);
  EXPECT_EQ(FSST.AddString(TextOf(2000, 4)), 21);
  ExpectAudit();
}

TEST_F(SSTStorageTest, CompactingTheCharactersKeepsEveryLiveText) {
  TXwFont* font = FSheet.Fonts().Add();
  font->SetName(u"Run");
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < 400; ++i) {
    texts.push_back(TextOf(i, 60, i % 8 == 4));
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
    Use(FSST.AddString(TextOf(5000 + i, 80, i % 2 == 0)));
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
    EXPECT_EQ(FSST.FindString(TextOf(5000 + i, 80, i % 2 == 0)),
              FSST.AddString(TextOf(5000 + i, 80, i % 2 == 0)));
  ExpectAudit();
}

} // namespace
