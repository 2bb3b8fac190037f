#pragma once
// Workbooks whose first sheet holds two zooms that disagree: the ones
// WINDOW2 caches for the normal view and the page-break preview, and the
// SCL's, the zoom of the view the window shows, which Excel opens the sheet
// with. Excel writes such sheets (a zoom changed in one view, WINDOW2
// rewritten only on a switch of views), and WINDOW2 zooms outside 10..400
// (gnumeric caches a preview zoom of 1). No independent writer we run
// makes the disagreeing ones on demand, so they are built here from their
// records; each case says what the sheet's getters read, which for the view
// shown is what xlrd reads (the oracle test checks it live).

#include "KeptWindowsWorkbook.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tallyra::test {

using TScl = std::pair<uint16_t, uint16_t>; // SCL's nscl/dscl

struct TZoomCase {
  const char* Name;
  bool Preview;            // WINDOW2 fSLV: the sheet shows the page-break preview
  uint16_t Slv;            // WINDOW2 wScaleSLV, the preview's zoom (0: the default)
  uint16_t Normal;         // WINDOW2 wScaleNormal, the normal view's zoom
  std::optional<TScl> Scl; // none: the sheet has no SCL
  int32_t Zoom;            // what Zoom() reads
  int32_t ZoomPreview;     // what ZoomPreview() reads: 60 for a wScaleSLV of 0
};

inline const std::vector<TZoomCase>& ZoomCases() {
  static const std::vector<TZoomCase> cases = {
      {"NormalViewSCL280OverWindow2s24", false, 0, 24, TScl{14, 5}, 280, 60},
      {"NormalViewSCL85OverWindow2s50", false, 0, 50, TScl{17, 20}, 85, 60},
      {"NormalViewSCL90OverWindow2s100", false, 60, 100, TScl{9, 10}, 90, 60},
      {"PreviewSCL60OverWindow2s100", true, 100, 75, TScl{3, 5}, 75, 60},
      {"PreviewSCL150OverZoomsOutsideTheRange", true, 1, 6, TScl{3, 2}, 100, 150},
      {"NormalViewWindow2NormalZoomOf6", false, 0, 6, std::nullopt, 100, 60},
      {"NormalViewWindow2PreviewZoomOf1", false, 1, 0, std::nullopt, 100, 100},
      {"PreviewWindow2PreviewZoomOf1", true, 1, 0, std::nullopt, 100, 100},
  };
  return cases;
}

// The workbook of sheets One (the case's WINDOW2 and SCL) and Two (a
// WINDOW2 with no zooms), One the active tab.
inline TBytes ZoomCaseWorkbook(const TZoomCase& ACase) {
  // grid, headers, zeros, default header colour, outline symbols, selected,
  // paged; fSLV when the preview shows.
  const uint16_t options = ACase.Preview ? 0x0EB6 : 0x06B6;
  TBytes one;
  AddRecord(one, BIFFID_WINDOW2,
            Cat({Le16(options),
                 Le16(0),
                 Le16(0),
                 {0x40, 0, 0, 0},
                 Le16(ACase.Slv),
                 Le16(ACase.Normal),
                 {0, 0, 0, 0}}));
  if (ACase.Scl) AddRecord(one, BIFFID_SCL, Cat({Le16(ACase.Scl->first), Le16(ACase.Scl->second)}));
  TBytes two;
  AddRecord(two, BIFFID_WINDOW2,
            Cat({Le16(0x04B6), Le16(0), Le16(0), {0x40, 0, 0, 0}, Le16(0), Le16(0), {0, 0, 0, 0}}));
  // xWn, yWn, dxWn, dyWn, grbit, itabCur 0, itabFirst 0, ctabSel 1, wTabRatio.
  const TBytes window = Cat(
      {Le16(0), Le16(0), Le16(0x2328), Le16(0x1770), Le16(0x0038), Le16(0), Le16(0), Le16(1), Le16(0x0258)});
  TBytes windows;
  AddRecord(windows, BIFFID_WINDOW1, window);
  return CompoundOf(Cat({GlobalsWith(windows), SheetWith(one), SheetWith(two)}));
}

} // namespace tallyra::test
