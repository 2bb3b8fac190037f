#include "component/XLSWorkbookSettings.h"

#include "workbook/Worksheet.h"

namespace tallyra {

bool TXLSOptionsDialog::RightToLeft() const {
  if (FRightToLeftAssigned) return FRightToLeft;
  // A file holds the direction in each sheet's window: the workbook reads
  // right to left when all of them do.
  if (FSheets->Count() == 0) return false;
  for (int32_t i = 0; i < FSheets->Count(); ++i) {
    TXwDataWorksheet* sheet = FSheets->Items(i);
    if (!sheet || sheet->SheetViews().Count() == 0 || !sheet->SheetViews().Items(0)->RightToLeft)
      return false;
  }
  return true;
}

int32_t TXLSWorkbookData::SelectedTab() const {
  const int32_t tab = View().ActiveTab;
  return FTabCount && (tab < 0 || tab >= FTabCount()) ? 0 : tab;
}

void TXLSWorkbookData::SetSelectedTab(int32_t AValue) {
  if (FCheckTab) FCheckTab(AValue);
  // Against the tab as held: on a file read past the tabs, the tab set
  // is selected alone, as the save's rules want it.
  const bool changed = AValue != View().ActiveTab;
  EditView().ActiveTab = AValue;
  if (changed && FOnSelectedTab) FOnSelectedTab(AValue);
}

const TXwBookView& TXLSWorkbookData::View() const {
  static const TXwBookView KDefault;
  return FBookViews->Count() > 0 ? *FBookViews->Items(0) : KDefault;
}

TXwBookView& TXLSWorkbookData::EditView() {
  return FBookViews->Count() > 0 ? *FBookViews->Items(0) : *FBookViews->Add();
}

TWorkbookOptions TXLSWorkbookData::Options() const {
  const TXwBookView& v = View();
  TWorkbookOptions o;
  if (v.Visibility == TXwVisibility::x12vHidden || v.Visibility == TXwVisibility::x12vVeryHidden)
    o.include(TWorkbookOption::woHidden);
  if (v.Minimized) o.include(TWorkbookOption::woIconized);
  if (v.ShowHorizontalScroll) o.include(TWorkbookOption::woHScroll);
  if (v.ShowVerticalScroll) o.include(TWorkbookOption::woVScroll);
  if (v.ShowSheetTabs) o.include(TWorkbookOption::woTabs);
  return o;
}

void TXLSWorkbookData::SetOptions(TWorkbookOptions AValue) {
  TXwBookView& v = EditView();
  v.Visibility =
      AValue.contains(TWorkbookOption::woHidden) ? TXwVisibility::x12vHidden : TXwVisibility::x12vVisible;
  v.Minimized = AValue.contains(TWorkbookOption::woIconized);
  v.ShowHorizontalScroll = AValue.contains(TWorkbookOption::woHScroll);
  v.ShowVerticalScroll = AValue.contains(TWorkbookOption::woVScroll);
  v.ShowSheetTabs = AValue.contains(TWorkbookOption::woTabs);
}

} // namespace tallyra
