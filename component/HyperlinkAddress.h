#pragma once
// Hyperlink address texts: sorting an address into a web address, a UNC
// path, a file or a location in the workbook, and percent-encoding it for the
// stored form.

#include "workbook/XLSTypes.h"

#include <functional>
#include <string>
#include <string_view>

namespace tallyra {

enum class TXLSURLEncoding : uint8_t {
  // A web address: only characters that may not stand in a URL at all are
  // encoded (blanks, quotes, angle brackets, ^ ` { }, control characters,
  // DEL); the delimiters of a URL (# & = ? / : @ and the rest) keep their
  // meaning and stay.
  xueWeb,
  // A file path: blanks, ^ ` { } and DEL, and the delimiters of a URL that
  // are ordinary characters in a file name (# $ & + , ; = @ [ ] ~).
  xueFile
};

// Percent-encoding. A "%" followed by two hexadecimal digits is an encoded
// character already and stays; any other "%" becomes "%25". Letters, digits,
// "/", ":", "?", "\", "!", "-", ".", "_" and characters above 127 are copied.
std::u16string EncodeURLText(std::u16string_view AText, TXLSURLEncoding AEncoding);

// The kind of an address and the text to store for it:
//  - "file:///" (any case): a file, unchanged;
//  - another scheme (letters and "://") or "www." (any case): a web address,
//    encoded;
//  - two backslashes: a UNC path, stored as "file:///" and the encoded path;
//  - a drive ("C:"): a file, stored as "file:///" and the encoded path;
//  - "mailto:" (any case): a web address, unchanged;
//  - a text AIsLocation accepts (a reference into the workbook): a location,
//    unchanged;
//  - anything else: a relative file path, encoded.
TXLSHyperlinkType ClassifyHyperlinkAddress(std::u16string_view AText,
                                           const std::function<bool(std::u16string_view)>& AIsLocation,
                                           std::u16string& AAddress);

} // namespace tallyra
