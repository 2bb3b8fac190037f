#pragma once
// Indexed colours: the constant default colour table and the working palette
// of one workbook. Both hold colours in the Windows form 0x00BBGGRR, which is
// also the byte order of the colours of a BIFF8 PALETTE record.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tallyra {

// Entries 0..65: the eight fixed colours, the 56 colours of the BIFF8 default
// palette (colour indexes 8..63) and two system colour slots.
constexpr int32_t XLS_PALETTE_COUNT = 66;
// The first and last entry a PALETTE record holds.
constexpr int32_t XLS_PALETTE_FIRST = 8;
constexpr int32_t XLS_PALETTE_LAST = 63;

namespace detail {
// Entry from the RGB form used in the table below.
constexpr uint32_t Win(uint32_t ARGB) {
  return ((ARGB & 0xFF) << 16) | (ARGB & 0xFF00) | ((ARGB >> 16) & 0xFF);
}
} // namespace detail

// Written in the RGB form 0xRRGGBB for reading and turned into the Windows form.
// Colour indexes 8..63 are the default PALETTE of [MS-XLS] 2.5.161.
inline constexpr std::array<uint32_t, XLS_PALETTE_COUNT> KDefaultColorTable = [] {
  using detail::Win;
  return std::array<uint32_t, XLS_PALETTE_COUNT>{
      // 0..7: the fixed colours
      Win(0x000000), Win(0xFFFFFF), Win(0xFF0000), Win(0x00FF00), Win(0x0000FF), Win(0xFFFF00), Win(0xFF00FF),
      Win(0x00FFFF),
      // 8..23
      Win(0x000000), Win(0xFFFFFF), Win(0xFF0000), Win(0x00FF00), Win(0x0000FF), Win(0xFFFF00), Win(0xFF00FF),
      Win(0x00FFFF), Win(0x800000), Win(0x008000), Win(0x000080), Win(0x808000), Win(0x800080), Win(0x008080),
      Win(0xC0C0C0), Win(0x808080),
      // 24..39: the chart fill and line colours
      Win(0x9999FF), Win(0x993366), Win(0xFFFFCC), Win(0xCCFFFF), Win(0x660066), Win(0xFF8080), Win(0x0066CC),
      Win(0xCCCCFF), Win(0x000080), Win(0xFF00FF), Win(0xFFFF00), Win(0x00FFFF), Win(0x800080), Win(0x800000),
      Win(0x008080), Win(0x0000FF),
      // 40..63
      Win(0x00CCFF), Win(0xCCFFFF), Win(0xCCFFCC), Win(0xFFFF99), Win(0x99CCFF), Win(0xFF99CC), Win(0xCC99FF),
      Win(0xFFCC99), Win(0x3366FF), Win(0x33CCCC), Win(0x99CC00), Win(0xFFCC00), Win(0xFF9900), Win(0xFF6600),
      Win(0x666699), Win(0x969696), Win(0x003366), Win(0x339966), Win(0x003300), Win(0x333300), Win(0x993300),
      Win(0x993366), Win(0x333399), Win(0x333333),
      // 64, 65: system colour slots
      0x0F000000, 0x0F000000};
}();

// The working palette of one workbook. It starts as the default table; a
// PALETTE record read from a file and the palette properties change single
// entries. Each workbook has its own, so reading one file never recolours
// another workbook open at the same time.
class TXwPalette {
public:
  TXwPalette() : FColors(KDefaultColorTable) {}

  // Entry AIndex (0..65); any other index raises Exception.
  uint32_t Color(int32_t AIndex) const;
  void SetColor(int32_t AIndex, uint32_t AValue);
  // Entry AIndex, or AFallback for an index outside 0..65.
  uint32_t ColorOr(int32_t AIndex, uint32_t AFallback) const {
    return AIndex >= 0 && AIndex < XLS_PALETTE_COUNT ? FColors[static_cast<size_t>(AIndex)] : AFallback;
  }
  // Back to the default table.
  void Reset() { FColors = KDefaultColorTable; }
  // True when entries 8..65 equal the default table (a file then needs no PALETTE record).
  bool IsDefault() const;
  const std::array<uint32_t, XLS_PALETTE_COUNT>& Colors() const { return FColors; }

private:
  std::array<uint32_t, XLS_PALETTE_COUNT> FColors;
};

} // namespace tallyra
