#pragma once
// An item of a move-and-copy list whose cells are one list of areas (a
// conditional format, a data validation): its area operations are those of
// its areas, so the item follows its cells through the sheet's structure
// edits.

#include "workbook/CellAreas.h"

#include <cstdint>

namespace tallyra {

class TXwCellAreasItem : public TXLSMoveCopyItem {
public:
  bool Intersect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override {
    return ItemAreas().AreaInAreas(ACol1, ARow1, ACol2, ARow2);
  }
  void Copy(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override {
    ItemAreas().Copy(ACol1, ARow1, ACol2, ARow2, ADeltaCol, ADeltaRow);
  }
  void Delete(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override {
    ItemAreas().Delete(ACol1, ARow1, ACol2, ARow2);
  }
  void Include(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2) override {
    ItemAreas().Include(ACol1, ARow1, ACol2, ARow2);
  }
  void Move(int32_t ADeltaCol, int32_t ADeltaRow) override { ItemAreas().Move(ADeltaCol, ADeltaRow); }
  void Move(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, int32_t ADeltaCol,
            int32_t ADeltaRow) override {
    ItemAreas().Move(ACol1, ARow1, ACol2, ARow2, ADeltaCol, ADeltaRow);
  }

protected:
  // The item's cells.
  virtual TCellAreas& ItemAreas() = 0;
};

} // namespace tallyra
