/*
 * Sorts a hyperlink's text into a file, web, UNC or workbook-location kind and builds the address
 * to store for it. ClassifyHyperlinkAddress tests prefixes in a fixed order, and the first match
 * wins. Web, UNC, drive and relative-path texts go through EncodeURLText with either the web set
 * or the file set of characters to encode. The caller's AIsLocation decides what counts as a place
 * in the workbook.
 */
#include "component/HyperlinkAddress.h"

#include "workbook/TextCase.h"

namespace tallyra {

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool StartsWithText(std::u16string_view AText, std::u16string_view APrefix) {
  // The prefix is compared through SameText, and a text shorter than the prefix never matches.
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

// Characters that cannot stand in a URL (RFC 3986 allows none of them).
bool IllegalInURL(char16_t c) {
  switch (c) {
  case u' ':
  case u'"':
  case u'<':
  case u'>':
  case u'^':
  case u'`':
  case u'{':
  case u'}':
  case 0x7F:
    return true;
  default:
    return c < 0x20;
  }
}

// What a file path has encoded: blanks, ^ ` { } DEL, and the URL delimiters
// that are ordinary characters in a file name.
bool EncodedInFilePath(char16_t c) {
  switch (c) {
  case u' ':
  case u'^':
  case u'`':
  case u'{':
  case u'}':
  case 0x7F:
  case u'#':
  case u'$':
  case u'&':
  case u'+':
  case u',':
  case u';':
  case u'=':
  case u'@':
  case u'[':
  case u']':
  case u'~':
    return true;
  default:
    return false;
  }
}

void AppendEncoded(std::u16string& AOut, char16_t c) {
  static constexpr char16_t hex[] = u"0123456789ABCDEF";
  AOut.push_back(u'%');
  // Only the low byte of c becomes two hex digits, so a blank (0x20) becomes "%20".
  AOut.push_back(hex[(c >> 4) & 0xF]);
  AOut.push_back(hex[c & 0xF]);
}

// Letters, then "://".
bool HasScheme(std::u16string_view AText) {
  size_t i = 0;
  while (i < AText.size() && IsLetter(AText[i]))
    ++i;
  return i > 0 && AText.substr(i, 3) == u"://";
}

} // namespace

std::u16string EncodeURLText(std::u16string_view AText, TXLSURLEncoding AEncoding) {
  std::u16string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    bool encode = false;
    if (c == u'%')
      encode = !(i + 2 < AText.size() && IsHexDigit(AText[i + 1]) && IsHexDigit(AText[i + 2]));
    else if (AEncoding == TXLSURLEncoding::xueWeb)
      encode = IllegalInURL(c);
    else
      encode = EncodedInFilePath(c);
    if (encode)
      AppendEncoded(out, c);
    else
      out.push_back(c);
  }
  return out;
}

TXLSHyperlinkType ClassifyHyperlinkAddress(std::u16string_view AText,
                                           const std::function<bool(std::u16string_view)>& AIsLocation,
                                           std::u16string& AAddress) {
  static constexpr std::u16string_view fileURL = u"file:///";
  // "file:///" has the form of a scheme, but names a file.
  if (StartsWithText(AText, fileURL)) {
    AAddress = std::u16string(AText);
    return TXLSHyperlinkType::xhltFile;
  }
  if (HasScheme(AText) || StartsWithText(AText, u"www.")) {
    AAddress = EncodeURLText(AText, TXLSURLEncoding::xueWeb);
    return TXLSHyperlinkType::xhltURL;
  }
  if (AText.substr(0, 2) == u"\\\\") {
    AAddress = std::u16string(fileURL) + EncodeURLText(AText, TXLSURLEncoding::xueFile);
    return TXLSHyperlinkType::xhltUNC;
  }
  if (AText.size() >= 2 && IsLetter(AText[0]) && AText[1] == u':') {
    AAddress = std::u16string(fileURL) + EncodeURLText(AText, TXLSURLEncoding::xueFile);
    return TXLSHyperlinkType::xhltFile;
  }
  // A "mailto:" text has no "://", so HasScheme misses it, and it is kept unencoded.
  if (StartsWithText(AText, u"mailto:")) {
    AAddress = std::u16string(AText);
    return TXLSHyperlinkType::xhltURL;
  }
  // If AIsLocation is empty, this test is skipped and every remaining text becomes a relative file
  // path.
  if (AIsLocation && AIsLocation(AText)) {
    AAddress = std::u16string(AText);
    return TXLSHyperlinkType::xhltWorkbook;
  }
  AAddress = EncodeURLText(AText, TXLSURLEncoding::xueFile);
  return TXLSHyperlinkType::xhltFile;
}

} // namespace tallyra
