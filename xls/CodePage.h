#pragma once
// Byte strings of older BIFF files in the code page their CODEPAGE record
// ([MS-XLS] 2.4.52) declares. Only byte strings go through here: the 8-bit
// ("compressed") form of a BIFF8 string is the low byte of each UTF-16 unit
// whatever the code page.

#include <cstdint>
#include <span>
#include <string>

namespace tallyra {

// The code page taken when a file declares none: Windows-1252.
constexpr uint16_t SYSTEM_CODEPAGE = 1252;
// What BIFF8 files declare: their strings are UTF-16.
constexpr uint16_t CODEPAGE_UTF16 = 1200;

// Decodes ABytes from ACodePage. Known: 1252 (and 32769, its BIFF2-3 code),
// 1250, 1251, 10000 and 32768 (Mac Roman), 28591 (Latin-1), 20127 and 367
// (ASCII), 65001 (UTF-8) and 1200, under which a byte string holds the low
// bytes of UTF-16 units as BIFF8's compressed strings do. Any other code page
// is read as Windows-1252. Every byte gives one UTF-16 unit (UTF-8 excepted);
// bytes a code page leaves undefined keep their value as the unit.
std::u16string CodePageToUtf16(std::span<const uint8_t> ABytes, uint16_t ACodePage = SYSTEM_CODEPAGE);

// True when CodePageToUtf16 has a table of its own for ACodePage.
bool IsKnownCodePage(uint16_t ACodePage);

} // namespace tallyra
