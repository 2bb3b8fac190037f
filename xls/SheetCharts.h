#pragma once
// The chart sheets of a workbook. The model holds no charts (neither do the
// component's worksheets): each chart sheet of the file read is kept whole,
// its substream from its BOF through its EOF as read, with its name, hidden
// state and place among the worksheets, and is written back there.
//
// A chart sheet's place is the number of worksheets before it. A worksheet
// inserted or deleted before it moves it with the worksheets around it; one
// added at the end goes after it. References to a chart sheet (a name local
// to it, an EXTERNSHEET entry on it) hold its number KKeptSheetBase + its
// index here, which no worksheet edit moves.

#include "xls/RecordStorage.h"
#include "xls/Sheets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// The sheet number of a sheet the workbook keeps whole beside its worksheets
// (a chart sheet of the file read, held in TSheetCharts): kept sheet k is
// KKeptSheetBase + k. The numbers stand among those that never move with the
// worksheets, so adding or deleting a worksheet leaves a reference to a kept
// sheet as it is; the writer turns them into the kept sheets' places in the
// file.
constexpr int32_t KKeptSheetBase = 0xF000;
constexpr int32_t KMaxKeptSheets = 0x0FFE; // up to 0xFFFD, below the workbook level and KMissingSheet
constexpr bool IsKeptSheet(int32_t ASheet) {
  return ASheet >= KKeptSheetBase && ASheet < KKeptSheetBase + KMaxKeptSheets;
}

class TSheetChart {
public:
  std::u16string Name;
  THiddenState Hidden = THiddenState::hsVisible;
  // The worksheets before it.
  int32_t Position = 0;
  // Its substream as read; empty until the reader reaches it (the writer
  // leaves out a chart sheet whose substream was never read).
  TBaseRecordStorage Records;
};

class TSheetCharts {
public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // An index outside the list raises.
  TSheetChart& Items(int32_t AIndex) const;
  // Appends a chart sheet; more than KMaxKeptSheets raise (their numbers
  // would meet the workbook level and a deleted sheet's).
  TSheetChart& Add(std::u16string_view AName, THiddenState AHidden, int32_t APosition);
  void Clear() { FItems.clear(); }
  // The first chart sheet whose name equals AName in any case, -1 when none.
  int32_t Find(std::u16string_view AName) const;
  // A worksheet was inserted at AIndex, or the one at AIndex deleted.
  void SheetInserted(int32_t AIndex);
  void SheetDeleted(int32_t AIndex);
  // The sheets in the order of the file's tabs, as the writer writes them:
  // the AWorksheets worksheets by index, each after the chart sheets whose
  // place is at or before it, and the chart sheets (KKeptSheetBase + k)
  // whose substream was read; a chart sheet never read is no tab.
  std::vector<int32_t> TabOrder(int32_t AWorksheets) const;

private:
  std::vector<std::unique_ptr<TSheetChart>> FItems;
};

// Whether a sheet kept whole is selected: the fSelected bit of its own first
// WINDOW2 ([MS-XLS] 2.4.346), not of a chart embedded in it. A substream
// without one (LibreOffice writes chart sheets so) is not.
bool KeptSheetSelected(const TBaseRecordStorage& ARecords);
// Sets or clears that bit; a substream without a WINDOW2 stays as it is.
void SetKeptSheetSelected(TBaseRecordStorage& ARecords, bool ASelected);

} // namespace tallyra
