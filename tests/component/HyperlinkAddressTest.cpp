/*
 * Checks the two hyperlink-address helpers against tables of cases: EncodeURLText with a web or
 * file encoding, and ClassifyHyperlinkAddress with a stub location check. Each table row is one
 * parameterized test. The generator lambda after each value list turns the row's Name into the
 * test's name, so Names must be unique and valid identifiers. Expected strings are compared
 * exactly, so every escaped character and every kept delimiter counts.
 */
#include "component/HyperlinkAddress.h"

#include "ComponentTestUtil.h"

namespace tallyra {
namespace {

// One encoding case: Text is encoded with Encoding and must give exactly Encoded.
struct TEncodeCase {
  const char* Name;
  const char16_t* Text;
  TXLSURLEncoding Encoding;
  const char16_t* Encoded;
};

// An empty fixture; gtest hands each TEncodeCase to the test through GetParam.
class EncodeURLTextTest : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeURLTextTest, EncodesWhatTheAddressKindCannotHold) {
  EXPECT_EQ(EncodeURLText(GetParam().Text, GetParam().Encoding), GetParam().Encoded);
}

// Web encoding keeps the URL delimiters and escapes blanks, braces, quotes, angle brackets,
// controls and DEL. File encoding escapes the delimiters that are legal in file names. A percent
// sign followed by two hex digits stays as it is, and any other percent becomes %25, so "a%2"
// gives "a%252". Characters past ASCII are copied unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeURLTextTest,
    ::testing::Values(
        // a web address keeps its delimiters
        TEncodeCase{"WebQueryKeepsDelimiters", u"http://x.org/a?b=1&c=2#top", TXLSURLEncoding::xueWeb,
                    u"http://x.org/a?b=1&c=2#top"},
        TEncodeCase{"WebBlankAndBraces", u"http://x.org/a b{c}^`", TXLSURLEncoding::xueWeb,
                    u"http://x.org/a%20b%7Bc%7D%5E%60"},
        TEncodeCase{"WebQuotesAndAngles", u"http://x.org/\"<a>\"", TXLSURLEncoding::xueWeb,
                    u"http://x.org/%22%3Ca%3E%22"},
        TEncodeCase{"WebControlAndDel", u"a\tb\x7f", TXLSURLEncoding::xueWeb, u"a%09b%7F"},
        TEncodeCase{"WebKeepsTildeAtAndPlus", u"http://x.org/~u+v@w", TXLSURLEncoding::xueWeb,
                    u"http://x.org/~u+v@w"},
        // a file path encodes the URL delimiters that are plain file-name characters
        TEncodeCase{"FileDelimiters", u"C:\\a#b$c&d+e,f;g=h@i[j]k~l", TXLSURLEncoding::xueFile,
                    u"C:\\a%23b%24c%26d%2Be%2Cf%3Bg%3Dh%40i%5Bj%5Dk%7El"},
        TEncodeCase{"FileBlank", u"C:\\My Files\\a.xls", TXLSURLEncoding::xueFile, u"C:\\My%20Files\\a.xls"},
        TEncodeCase{"FileKeepsPunctuation", u"a/b:c?d\\e!f-g.h_i", TXLSURLEncoding::xueFile,
                    u"a/b:c?d\\e!f-g.h_i"},
        // a percent sign that starts an encoded character stays
        TEncodeCase{"EncodedPercentStays", u"100%25", TXLSURLEncoding::xueWeb, u"100%25"},
        TEncodeCase{"LonePercent", u"100%", TXLSURLEncoding::xueFile, u"100%25"},
        TEncodeCase{"PercentWithOneHexDigit", u"a%2", TXLSURLEncoding::xueWeb, u"a%252"},
        TEncodeCase{"PercentNotHex", u"%zz", TXLSURLEncoding::xueWeb, u"%25zz"},
        TEncodeCase{"NonAsciiCopied", u"\u00e4\u03a9\U0001F600", TXLSURLEncoding::xueWeb,
                    u"\u00e4\u03a9\U0001F600"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// One classification case: the kind the call returns, and the address it writes through its out
// parameter.
struct TClassifyCase {
  const char* Name;
  const char16_t* Text;
  TXLSHyperlinkType Type;
  const char16_t* Address;
};

class ClassifyHyperlinkTest : public ::testing::TestWithParam<TClassifyCase> {};

TEST_P(ClassifyHyperlinkTest, SortsAndStoresTheAddress) {
  // Only "Sheet2!A1" counts as a place in the workbook here.
  const auto isLocation = [](std::u16string_view AText) { return AText == u"Sheet2!A1"; };
  std::u16string address;
  // Both results are checked, so each row fixes the returned kind and the stored text together.
  EXPECT_EQ(ClassifyHyperlinkAddress(GetParam().Text, isLocation, address), GetParam().Type);
  EXPECT_EQ(address, GetParam().Address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyHyperlinkTest,
    ::testing::Values(
        TClassifyCase{"SchemeWithBlank", u"ftp://host/my file", TXLSHyperlinkType::xhltURL,
                      u"ftp://host/my%20file"},
        TClassifyCase{"WwwInCapitals", u"WWW.example.com/a#b", TXLSHyperlinkType::xhltURL,
                      u"WWW.example.com/a#b"},
        TClassifyCase{"UNC", u"\\\\server\\share\\a b.xls", TXLSHyperlinkType::xhltUNC,
                      u"file:///\\\\server\\share\\a%20b.xls"},
        TClassifyCase{"DrivePath", u"C:\\Data\\a b.xls", TXLSHyperlinkType::xhltFile,
                      u"file:///C:\\Data\\a%20b.xls"},
        TClassifyCase{"FileURLUnchanged", u"FILE:///c:/a b", TXLSHyperlinkType::xhltFile, u"FILE:///c:/a b"},
        TClassifyCase{"Mailto", u"mailto:a.b@c.org?subject=x y", TXLSHyperlinkType::xhltURL,
                      u"mailto:a.b@c.org?subject=x y"},
        TClassifyCase{"Location", u"Sheet2!A1", TXLSHyperlinkType::xhltWorkbook, u"Sheet2!A1"},
        TClassifyCase{"RelativeFile", u"docs/a b.xls", TXLSHyperlinkType::xhltFile, u"docs/a%20b.xls"},
        TClassifyCase{"SchemeNeedsLetters", u"1ab://x", TXLSHyperlinkType::xhltFile, u"1ab://x"},
        TClassifyCase{"Empty", u"", TXLSHyperlinkType::xhltFile, u""}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace tallyra
