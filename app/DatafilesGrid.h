#pragma once
// The results grid of the main window: one row per data file of the data-file
// list, in list order, with the fixed columns of what the search and the
// reader learn about each data file. Its settings keys are "TDatafilesGrid.Order"
// and "TDatafilesGrid.Width".
//
// The base-peak cells and the per-name columns (one per compound, one per peak
// sum) need the result rows; until those are read they stay empty and absent.

#include "app/Grid.h"

namespace tallyra::app {

class TDatafiles;

// Column kinds (TColumn::ID) of the results grid.
enum TDatafilesColumn : int32_t {
  dcRowNumber = 0,
  dcPath = 1,
  dcFile = 2,
  dcTime = 3,
  dcName = 4,
  dcInfo = 5,
  dcApproved = 6,
  dcMult = 7,
  dcMethod = 8,
  dcBlank = 9,
  dcXlsRpt = 10,
  dcXlsMth = 11,
  dcBPRT = 12,
  dcBPArea = 13,
  dcBPPurity = 14,
  dcCompound = 15,
  dcPeaksum = 16
};

class TDatafilesGrid : public TGrid {
  Q_OBJECT

public:
  // Shows ADatafiles (which must outlive the grid); the column order and
  // widths are restored from ASettings (may be null) and saved there when the
  // grid goes.
  TDatafilesGrid(QWidget* AParent, const TDatafiles& ADatafiles, TSettingsStore* ASettings);

  void Redimension() override;
  TDatafile* GetDatafile(int32_t ARow) const override;
  TPeak* GetPeak(int32_t ARow, int32_t ACol) const override;
  QString GetCellText(int32_t ACol, int32_t ARow) const override;

private:
  const TDatafiles& FDatafiles;
};

} // namespace tallyra::app
