#pragma once
// The one case-insensitive comparison of the code base. Every name that Excel
// compares without regard to case (sheet names, defined names, external names
// and sheet references, built-in "_xlnm." prefixes) goes through these, so
// the whole program agrees on which two names are "the same".
//
// Upper-casing is the simple, one-to-one Unicode mapping of the Latin, Greek,
// Cyrillic and Armenian letters and of the full-width ASCII forms: every
// UTF-16 unit maps to exactly one unit, so lengths and positions do not
// change. Letters without a one-unit upper case (the German sharp s, the
// ligatures) stay as they are. No locale is consulted.

#include <string>
#include <string_view>

namespace tallyra {

char16_t UpperCaseChar(char16_t AChar);
std::u16string UpperCaseText(std::u16string_view AText);
// True when the two texts are equal after upper-casing.
bool SameText(std::u16string_view A, std::u16string_view B);
// <0, 0, >0 as A sorts before, with or after B, comparing the upper-cased
// UTF-16 units; a prefix sorts first.
int CompareText(std::u16string_view A, std::u16string_view B);

} // namespace tallyra
