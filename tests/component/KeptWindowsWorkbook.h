#pragma once
// A workbook with two windows, as Excel writes one when a second window was
// opened on it (Window > New Window): one WINDOW1 each in the globals, and in
// each sheet one WINDOW2 each, with that window's zoom, panes and
// selections. No independent writer makes one, so it is built here, the
// window records as commented hex. The second window is hidden and shows no
// sheet tabs.

#include "../xls/BIFFTestUtil.h"
#include "../xls/ReaderTestUtil.h"
#include "xls/BIFFIds.h"

namespace tallyra::test {

constexpr uint16_t BOF_WORKSHEET_TYPE = 0x0010;

// Globals with the two sheets One and Two, AWindows (WINDOW1 records) after
// BOF, 4 Arial fonts and 16 cell formats.
inline TBytes GlobalsWith(const TBytes& AWindows) {
  TBytes s;
  AddRecord(s, BIFFID_BOF, BOF8(0x0005));
  s.insert(s.end(), AWindows.begin(), AWindows.end());
  for (int i = 0; i < 4; ++i)
    AddRecord(s, BIFFID_FONT,
              {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  for (int i = 0; i < 16; ++i)
    AddRecord(s, BIFFID_XF, Cat({{0, 0, 0, 0}, i < 15 ? Le16(0xFFF5) : Le16(0), {0x20}, TBytes(13, 0)}));
  AddRecord(s, BIFFID_BOUNDSHEET, Boundsheet("One"));
  AddRecord(s, BIFFID_BOUNDSHEET, Boundsheet("Two"));
  AddRecord(s, BIFFID_EOF, {});
  return s;
}

// A worksheet substream with a number in A1 and AViews (WINDOW2 and what
// belongs to it).
inline TBytes SheetWith(const TBytes& AViews) {
  TBytes s;
  AddRecord(s, BIFFID_BOF, BOF8(BOF_WORKSHEET_TYPE));
  AddRecord(s, BIFFID_NUMBER, Number(0, 0, 1.5));
  s.insert(s.end(), AViews.begin(), AViews.end());
  AddRecord(s, BIFFID_EOF, {});
  return s;
}

// The globals' WINDOW1 records.
inline const char* const KTwoWindows = R"(
  3D 00 12 00  // WINDOW1 of the first window
  64 00        //   xWn 100
  C8 00        //   yWn 200
  28 23        //   dxWn 9000
  70 17        //   dyWn 6000
  38 00        //   grbit: scroll bars and sheet tabs shown, autofilters group dates
  00 00        //   itabCur
  00 00        //   itabFirst
  01 00        //   ctabSel
  58 02        //   wTabRatio 600
  3D 00 12 00  // WINDOW1 of the second window
  2C 01        //   xWn 300
  90 01        //   yWn 400
  88 13        //   dxWn 5000
  A0 0F        //   dyWn 4000
  19 00        //   grbit: hidden, scroll bars shown, no sheet tabs
  01 00        //   itabCur
  00 00        //   itabFirst
  01 00        //   ctabSel
  F4 01        //   wTabRatio 500
)";

// Sheet One in the first window: frozen at B3, zoom 150, C4 selected in the
// bottom right pane; in the second: not frozen, no grid, zoom 50, A1.
inline const char* const KOneInTwoWindows = R"(
  3E 02 12 00  // WINDOW2 of the first window
  BE 07        //   grbit: grid, headers, frozen, zeros, default header
               //   colour, outline symbols, frozen without split, selected, paged
  00 00        //   rwTop
  00 00        //   colLeft
  40 00 00 00  //   icvHdr 64, reserved
  00 00        //   wScaleSLV
  96 00        //   wScaleNormal 150
  00 00 00 00  //   unused, reserved
  A0 00 04 00  // SCL
  03 00        //   nscl
  02 00        //   dscl: 3/2
  41 00 0A 00  // PANE
  01 00        //   x: one column frozen
  02 00        //   y: two rows frozen
  02 00        //   rwTop
  01 00        //   colLeft
  00           //   pnnAcct: bottom right
  00           //   reserved
  1D 00 0F 00  // SELECTION
  00           //   pnn: bottom right
  03 00        //   rwAct
  02 00        //   colAct
  00 00        //   irefAct
  01 00        //   cref
  03 00 03 00  //   rwFirst, rwLast
  02 02        //   colFirst, colLast
  3E 02 12 00  // WINDOW2 of the second window
  B4 06        //   grbit: no grid, not frozen, selected
  00 00 00 00 40 00 00 00 00 00
  32 00        //   wScaleNormal 50
  00 00 00 00
  A0 00 04 00  // SCL
  01 00 02 00  //   1/2
  1D 00 0F 00  // SELECTION: A1 in the top left pane
  03 00 00 00 00 00 00 01 00 00 00 00 00 00 00
)";

// Sheet Two: grid shown in the first window, hidden in the second.
inline const char* const KTwoInTwoWindows = R"(
  3E 02 12 00  // WINDOW2 of the first window
  B6 00        //   grbit: grid, headers, zeros, default header colour,
               //   outline symbols (not paged: the window shows One)
  00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00
  1D 00 0F 00  // SELECTION: B2
  03 01 00 01 00 00 00 01 00 01 00 01 00 01 01
  3E 02 12 00  // WINDOW2 of the second window
  B4 04        //   grbit: no grid
  00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00
  1D 00 0F 00  // SELECTION: A1
  03 00 00 00 00 00 00 01 00 00 00 00 00 00 00
)";

inline TBytes TwoWindowsWorkbook() {
  return CompoundOf(Cat(
      {GlobalsWith(Hex(KTwoWindows)), SheetWith(Hex(KOneInTwoWindows)), SheetWith(Hex(KTwoInTwoWindows))}));
}

} // namespace tallyra::test
