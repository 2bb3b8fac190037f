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
  for (const auto& chart : FItems)
    if (chart->Position > AIndex) ++chart->Position;
}

void TSheetCharts::SheetDeleted(int32_t AIndex) {
  for (const auto& chart : FItems)
    if (chart->Position > AIndex) --chart->Position;
}

} // namespace tallyra
