// Prints what the independent readers and writers are compared against:
// "palette <index> <RRGGBB>" for colour indexes 8..63 of the default table,
// and "password <text> <verifier>" for each argument.
#include "workbook/Palette.h"
#include "workbook/Utils.h"

#include <cstdio>

int main(int argc, char** argv) {
  using namespace tallyra;
  for (int i = XLS_PALETTE_FIRST; i <= XLS_PALETTE_LAST; ++i) {
    const uint32_t win = KDefaultColorTable[static_cast<size_t>(i)];
    std::printf("palette %d %02X%02X%02X\n", i, win & 0xFF, (win >> 8) & 0xFF, (win >> 16) & 0xFF);
  }
  for (int i = 1; i < argc; ++i)
    std::printf("password %s %04X\n", argv[i], HashPassword(argv[i]));
  return 0;
}
