/*
 * Tests the UTF-8/UTF-16 converters and the Exception type, which carries its text in both
 * encodings. It also tests RaiseAsException, a boundary that turns any caught exception into an
 * Exception, and EnumSet's set operations.
 */
#include "workbook/Types.h"
#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace tallyra;

TEST(Utf, RoundTripsAllPlanesAndKeepsLoneSurrogates) {
  const std::u16string s = u"Ab\u00e9\u03a9\u4e2d\U0001F600";
  // The sample spans ASCII, Latin-1, Greek, a CJK character and a character outside the BMP, so
  // the round trip covers the one- to four-byte UTF-8 forms.
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9"), "\xc3\xa9");
  const std::u16string lone(1, char16_t(0xD800));
  // A lone surrogate is not valid UTF-16, yet it must survive the round trip rather than be
  // replaced.
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone)), lone);
}

TEST(Utf, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("a\xff"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\uFFFD");     // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD"); // overlong form
}

TEST(ExceptionText, CarriesBothEncodings) {
  Exception e(u"Bad record in file \u00e9");
  EXPECT_EQ(std::string(e.what()), "Bad record in file \xc3\xa9");
  EXPECT_EQ(e.Text(), u"Bad record in file \u00e9");
}

enum class TColor { Red, Green, Blue };
// A boundary that lets only our Exception out: ours passes unchanged (or
// with the context in front), anything else becomes ours with the original
// nested inside, where ForeignCause finds it.
TEST(ExceptionText, RaiseAsExceptionKeepsWhatWasCaught) {
  const auto raised = [](auto AThrow, const std::string& AContext) -> std::string {
    try {
      try {
        AThrow();
      } catch (...) {
        tallyra::RaiseAsException(AContext);
      }
    } catch (const tallyra::Exception& e) {
      return std::string(e.what()) + " | " + tallyra::ForeignCause(e);
    }
    return "(nothing)";
  };
  EXPECT_EQ(raised([] { throw tallyra::Exception("ours"); }, ""), "ours | ");
  EXPECT_EQ(raised([] { throw tallyra::Exception("ours"); }, "where: "), "where: ours | ");
  // Reserving that many ints exceeds max_size, so the standard library throws length_error. The
  // context goes first and the exception's type name shows in the text.
  const std::string length = raised([] { std::vector<int>().reserve(std::size_t(-1) / 2); }, "at: ");
  EXPECT_TRUE(length.starts_with("at: ")) << length;
  EXPECT_NE(length.find("length_error"), std::string::npos) << length;
  const std::string range = raised([] { (void)std::vector<int>().at(3); }, "");
  EXPECT_NE(range.find("out_of_range"), std::string::npos) << range;
  // A thrown int has no standard type, so the message is the generic one and ForeignCause says so.
  EXPECT_EQ(raised([] { throw 7; }, ""), "Unknown error | an exception of no standard type");
  // Two levels: ours around ours around a standard one.
  try {
    try {
      try {
        throw std::length_error("deep");
      } catch (...) {
        tallyra::RaiseAsException("inner: ");
      }
    } catch (...) {
      tallyra::RaiseAsException("outer: ");
    }
  } catch (const tallyra::Exception& e) {
    // Contexts pile up with the outer one first, and the deepest standard cause stays reachable
    // through both wrappers.
    EXPECT_STREQ(e.what(), "outer: inner: deep");
    EXPECT_NE(tallyra::ForeignCause(e).find("deep"), std::string::npos);
  }
}

TEST(EnumSetTest, SetOperations) {
  EnumSet<TColor> s{TColor::Red};
  s.include(TColor::Blue);
  EXPECT_TRUE(s.contains(TColor::Blue));
  EXPECT_FALSE(s.contains(TColor::Green));
  EXPECT_EQ((s - EnumSet<TColor>{TColor::Red}), EnumSet<TColor>{TColor::Blue});
}
