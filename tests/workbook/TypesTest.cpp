#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <gtest/gtest.h>

using namespace tallyra;

TEST(Utf, RoundTripsAllPlanesAndKeepsLoneSurrogates) {
  const std::u16string s = u"Ab\u00e9\u03a9\u4e2d\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9"), "\xc3\xa9");
  const std::u16string lone(1, char16_t(0xD800));
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone)), lone);
}

TEST(Utf, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\uFFFD");        // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD");    // overlong form
}

TEST(ExceptionText, CarriesBothEncodings) {
  Exception e(u"Bad record in file \u00e9");
  EXPECT_EQ(std::string(e.what()), "Bad record in file \xc3\xa9");
  EXPECT_EQ(e.Text(), u"Bad record in file \u00e9");
}

enum class TColor { Red, Green, Blue };
TEST(EnumSetTest, SetOperations) {
  EnumSet<TColor> s{TColor::Red};
  s.include(TColor::Blue);
  EXPECT_TRUE(s.contains(TColor::Blue));
  EXPECT_FALSE(s.contains(TColor::Green));
  EXPECT_EQ((s - EnumSet<TColor>{TColor::Red}), EnumSet<TColor>{TColor::Blue});
}
