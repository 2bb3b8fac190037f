#pragma once
// Which sheet a saved workbook opens on, checked in its records against
// Excel's rules: a sheet is visible; WINDOW1's active tab is a visible sheet,
// selected (WINDOW2 fSelected) and the one the window shows (fPaged, which
// gnumeric opens by); no other sheet has fPaged; no hidden sheet is
// selected; ctabSel counts the sheets selected (at least the active one,
// which a chart sheet without a WINDOW2 cannot say it is).

#include "../xls/FileSheetsUtil.h"

#include <string>
#include <vector>

namespace tallyra::test {

// Each rule the workbook stream breaks, said in a line; none when it keeps
// them all.
inline std::vector<std::string> OpeningSheetFaults(const TBytes& AStream) {
  std::vector<std::string> faults;
  const std::vector<TFileSheet> sheets = FileSheets(AStream);
  const auto window1 = RecordsWithId(SplitRecords(AStream), BIFFID_WINDOW1);
  if (window1.size() != 1 || window1[0].Body.size() < 16) return {"no WINDOW1 of 18 bytes"};
  const size_t active = Le16At(window1[0].Body, 10);
  const int32_t ctabSel = Le16At(window1[0].Body, 14);
  if (std::none_of(sheets.begin(), sheets.end(), [](const TFileSheet& s) { return s.Hidden == 0; }))
    faults.push_back("no sheet is visible");
  int32_t selected = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const TFileSheet& s = sheets[i];
    selected += s.Selected();
    if (s.Hidden != 0 && s.Selected()) faults.push_back("the hidden sheet " + s.Name + " is selected");
    if (i != active && s.Paged()) faults.push_back("the window shows " + s.Name + ", which is not active");
  }
  if (active >= sheets.size()) {
    faults.push_back("the active tab " + std::to_string(active) + " is past the sheets");
  } else {
    const TFileSheet& s = sheets[active];
    if (s.Hidden != 0) faults.push_back("the active sheet " + s.Name + " is hidden");
    if (s.Window2 >= 0 && !s.Selected()) faults.push_back("the active sheet " + s.Name + " is not selected");
    if (s.Window2 >= 0 && !s.Paged()) faults.push_back("the window does not show the active sheet " + s.Name);
  }
  if (ctabSel != std::max(selected, 1))
    faults.push_back("ctabSel " + std::to_string(ctabSel) + " for " + std::to_string(selected) +
                     " sheets selected");
  return faults;
}

} // namespace tallyra::test
