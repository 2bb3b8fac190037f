/*
 * Keeps the chart sheets held whole beside the worksheets: lookup by index and by name in any
 * case, shifting each chart's Position as worksheets are inserted or deleted, and building the
 * writer's tab order from those positions. Position counts the worksheets before a chart, and both
 * the shifts and TabOrder depend on that. The free functions read or set the selected bit in a
 * kept substream's own WINDOW2.
 */
#include "xls/SheetCharts.h"

#include "workbook/Exception.h"
#include "workbook/TextCase.h"
#include "workbook/Utils.h"

namespace tallyra {

TSheetChart& TSheetCharts::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return *FItems[static_cast<size_t>(AIndex)];
}

TSheetChart& TSheetCharts::Add(std::u16string_view AName, THiddenState AHidden, int32_t APosition) {
  if (Count() >= KMaxKeptSheets) throw Exception("Too many chart sheets");
  auto chart = std::make_unique<TSheetChart>();
  chart->Name = AName;
  chart->Hidden = AHidden;
  chart->Position = APosition;
  return *FItems.emplace_back(std::move(chart));
}

int32_t TSheetCharts::Find(std::u16string_view AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->Name, AName)) return static_cast<int32_t>(i);
  return -1;
}

// A chart sheet stands before the worksheet at its position: one inserted
// there goes after the chart sheet, as Excel inserts a sheet right before
// the one it is inserted at.
void TSheetCharts::SheetInserted(int32_t AIndex) {
  // With an insert at 1, a chart at 2 moves to 3; a chart at 1 stays.
  for (const auto& chart : FItems)
    if (chart->Position > AIndex) ++chart->Position;
}

void TSheetCharts::SheetDeleted(int32_t AIndex) {
  // With a delete of 1, a chart at 3 moves to 2; a chart at 1 stays and now stands before the
  // worksheet that followed.
  for (const auto& chart : FItems)
    if (chart->Position > AIndex) --chart->Position;
}

std::vector<int32_t> TSheetCharts::TabOrder(int32_t AWorksheets) const {
  std::vector<int32_t> tabs;
  std::vector<bool> placed(FItems.size(), false);
  // Takes every chart not yet placed whose Position is at most AUpTo and whose substream was read,
  // in list order; placed keeps each to one tab.
  const auto addCharts = [&](int32_t AUpTo) {
    for (size_t k = 0; k < FItems.size(); ++k) {
      const TSheetChart& c = *FItems[k];
      if (placed[k] || c.Position > AUpTo || c.Records.Count() == 0) continue;
      placed[k] = true;
      tabs.push_back(KKeptSheetBase + static_cast<int32_t>(k));
    }
  };
  for (int32_t i = 0; i < AWorksheets; ++i) {
    addCharts(i);
    tabs.push_back(i);
  }
  // With two worksheets and one chart at Position 1, the tabs are 0, KKeptSheetBase, 1.
  addCharts(INT32_MAX);
  return tabs;
}

namespace {

constexpr uint8_t KSelectedBit = 0x02; // fSelected, bit 9 of the option word: in its high byte

TRecordData* OwnWINDOW2(const TBaseRecordStorage& ARecords) {
  const int32_t at = ARecords.FindOwnRecord(BIFFID_WINDOW2);
  TRecordData* rec = at >= 0 ? ARecords.Items(at) : nullptr;
  // At least two bytes, so callers can reach the high byte of the option word at Data()[1].
  return rec && rec->Length() >= 2 ? rec : nullptr;
}

} // namespace

bool KeptSheetSelected(const TBaseRecordStorage& ARecords) {
  const TRecordData* window = OwnWINDOW2(ARecords);
  return window && (window->Data()[1] & KSelectedBit) != 0;
}

void SetKeptSheetSelected(TBaseRecordStorage& ARecords, bool ASelected) {
  if (TRecordData* window = OwnWINDOW2(ARecords)) {
    uint8_t& high = window->Data()[1];
    high = static_cast<uint8_t>(ASelected ? high | KSelectedBit : high & ~KSelectedBit);
  }
}

} // namespace tallyra
