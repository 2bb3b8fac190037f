#pragma once
// A cell store over a fresh style sheet and shared-string table, with a few
// cell formats to style cells with, and the use-count audit over all of it.

#include "workbook/CellStore.h"
#include "workbook/StyleAudit.h"
#include "workbook/XFEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tallyra::test {

class CellStoreTest : public ::testing::Test {
protected:
  CellStoreTest() {
    // Formats that differ in their font size. The fixture holds one use of
    // each, so the editor does not hand an unused one out again.
    for (int32_t i = 0; i < 4; ++i) {
      Styles.XFEditor().BeginEdit(nullptr);
      Styles.XFEditor().SetFontSize(12 + i);
      XF.push_back(Styles.XFEditor().EndEdit()->Index());
      Styles.XFEditor().UseStyle(XF.back());
    }
  }

  // Every disagreement between the counts and the holders: the cells and
  // row headers of the store are the only holders.
  std::vector<std::string> Audit() const {
    TXwUseCensus census;
    census.AddCells(Cells);
    for (const int32_t x : XF)
      census.AddXF(x);
    return AuditStyleUses(Styles, &SST, census);
  }

  // The uses of a format besides the fixture's own.
  int32_t XFUses(int32_t AIndex) const {
    const bool pinned = std::find(XF.begin(), XF.end(), AIndex) != XF.end();
    return Styles.XFs().Items(AIndex)->RefCount() - (pinned ? 1 : 0);
  }
  // The use count of a shared string; -1 for a freed slot.
  int32_t StringUses(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= SST.TotalCount()) return -1;
    PXLSString s = SST.GetItems(AIndex);
    return s ? s->RefCount() : -1;
  }

  TXwDataStyleSheet Styles;
  TXwDataSST SST{Styles};
  TXLSCellMMU Cells{0, SST, Styles};
  std::vector<int32_t> XF; // four cell formats besides format 0
};

} // namespace tallyra::test
