/*
 * Range-checked reading and writing of one workbook's palette entries, and the test whether the
 * palette still matches the default table.
 */
#include "workbook/Palette.h"

#include "workbook/Exception.h"

#include <algorithm>
#include <string>

namespace tallyra {

namespace {

void CheckPaletteIndex(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= XLS_PALETTE_COUNT)
    throw Exception("Palette index out of range (" + std::to_string(AIndex) + ")");
}

} // namespace

uint32_t TXwPalette::Color(int32_t AIndex) const {
  CheckPaletteIndex(AIndex);
  return FColors[static_cast<size_t>(AIndex)];
}

void TXwPalette::SetColor(int32_t AIndex, uint32_t AValue) {
  CheckPaletteIndex(AIndex);
  FColors[static_cast<size_t>(AIndex)] = AValue;
}

// Entries 0..7 are left out, so a changed fixed colour alone still counts as default.
bool TXwPalette::IsDefault() const {
  return std::equal(FColors.begin() + XLS_PALETTE_FIRST, FColors.end(),
                    KDefaultColorTable.begin() + XLS_PALETTE_FIRST);
}

} // namespace tallyra
