/*
 * Checks the case helpers: UpperCaseText maps each UTF-16 unit to one capital or leaves it as it
 * is, and SameText and CompareText compare names without regard to case, with a prefix ordered
 * before the longer text.
 */
#include "workbook/TextCase.h"

#include <gtest/gtest.h>

using namespace tallyra;

TEST(TextCaseTest, UpperCasesLettersOfTheCommonScripts) {
  // Each pair is an input and its expected capitals. Letters that have no single-unit capital,
  // such as sharp s and dotless i, are expected back unchanged.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Print_Area sheet1", u"PRINT_AREA SHEET1"},
      {u"\u00E4\u00F6\u00FC\u00E9\u00FE\u00FF",
       u"\u00C4\u00D6\u00DC\u00C9\u00DE\u0178"},      // Latin-1, y diaeresis
      {u"\u00F7\u00DF\u00B5", u"\u00F7\u00DF\u00B5"}, // division sign, sharp s, micro sign stay
      {u"\u0161\u017E\u0153\u0142\u0107", u"\u0160\u017D\u0152\u0141\u0106"}, // Latin Extended-A
      {u"\u0131", u"\u0131"},             // dotless i has no capital of its own
      {u"\u0219\u021B", u"\u0218\u021A"}, // Romanian comma letters
      {u"\u03B1\u03C9\u03C2\u03AC\u03CE", u"\u0391\u03A9\u03A3\u0386\u038F"}, // Greek, final sigma
      {u"\u0436\u0451\u0491\u04CF", u"\u0416\u0401\u0490\u04C0"},             // Cyrillic
      {u"\u0561\u1EA1\uFF41", u"\u0531\u1EA0\uFF21"}, // Armenian, Vietnamese, full-width
      {u"123_.\\", u"123_.\\"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(UpperCaseText(in), out);
    EXPECT_EQ(UpperCaseText(out), out) << "upper-casing is idempotent";
    // Upper-casing keeps the length, so sharp s is never expanded to two letters.
    EXPECT_EQ(UpperCaseText(in).size(), in.size());
  }
}

TEST(TextCaseTest, ComparesWithoutRegardToCase) {
  EXPECT_TRUE(SameText(u"_xlnm.Print_Area", u"_XLNM.PRINT_AREA"));
  EXPECT_TRUE(SameText(u"\u00C5sa", u"\u00E5SA"));
  EXPECT_TRUE(SameText(u"\u0394\u03B5\u03BB\u03C4\u03B1", u"\u03B4\u0395\u039B\u03A4\u0391"));
  EXPECT_FALSE(SameText(u"Sheet1", u"Sheet1 "));
  EXPECT_FALSE(SameText(u"\u03B1", u"\u03B2")) << "letters outside Windows-1252 stay distinct";
  EXPECT_TRUE(SameText(u"", u""));

  // CompareText promises only a sign: zero for equal text and negative when the first sorts before
  // the second, so case never decides the order.
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareText(u"b", u"A"), 0);
  EXPECT_LT(CompareText(u"ab", u"ABC"), 0) << "a prefix sorts first";
  EXPECT_GT(CompareText(u"ABC", u"ab"), 0);
}
