#pragma once
// Rows with settings of their own, each with one cell in column A, and the
// edits that take a row's last cell: for the tests that the settings stay
// (in the component, after a reload and in an independent reader).

#include "component/XLSDocument.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSStructure.h"
#include "component/XLSWorksheet.h"

#include <functional>
#include <string>
#include <vector>

namespace tallyra::test {

// A row, three apart from the next so that an edit of one row (a merge with
// the row above, a sort from two rows above) leaves the others alone.
struct KeptRow {
  const char* Name;
  int32_t Row;
  std::function<void(TXLSWorksheet&)> Make; // the row's settings, made after its cell
  bool OfItsOwn;                            // false: the row goes with its last cell
};

inline const std::vector<KeptRow>& KeptRows() {
  static const std::vector<KeptRow> rows = {
      {"a height of its own", 4, [](TXLSWorksheet& S) { S.Rows().Items(4)->SetHeight(500); }, true},
      {"hidden", 7, [](TXLSWorksheet& S) { S.Rows().Items(7)->SetHidden(true); }, true},
      {"an outline level and a collapse", 10,
       [](TXLSWorksheet& S) {
         S.Rows().Items(10)->SetOutlineLevel(2);
         S.Rows().Items(10)->SetCollapsedOutline(true);
       },
       true},
      {"a solid red fill", 13,
       [](TXLSWorksheet& S) {
         S.Rows().Items(13)->SetFillPatternPattern(TXwFillPattern::efpSolid);
         S.Rows().Items(13)->SetCellColorRGB(0x0000FF);
       },
       true},
      {"nothing of its own", 16, [](TXLSWorksheet&) {}, false},
  };
  return rows;
}

// An edit that takes the cell in column A of row ARow.
struct KeptRowRoad {
  const char* Name;
  std::function<void(TXLSDocument& ADoc, TXLSWorksheet& ASheet, int32_t ARow)> Edit;
};

inline const std::vector<KeptRowRoad>& KeptRowRoads() {
  using S = TXLSWorksheet;
  using D = TXLSDocument;
  static const std::vector<KeptRowRoad> roads = {
      {"ClearCell", [](D&, S& A, int32_t R) { A.ClearCell(0, R); }},
      {"DeleteCell of values and formats",
       [](D&, S& A, int32_t R) {
         A.DeleteCell(0, R, {TXLSDeleteOption::xdoCellValues, TXLSDeleteOption::xdoFormats});
       }},
      {"DeleteCell with every option", [](D&, S& A, int32_t R) { A.DeleteCell(0, R, XLS_DELETE_ALL); }},
      {"CelarCells", [](D&, S& A, int32_t R) { A.CelarCells(0, R, 1, R); }},
      {"DeleteCells with every option",
       [](D&, S& A, int32_t R) { A.DeleteCells(0, R, 1, R, XLS_DELETE_ALL); }},
      {"DeleteColumns", [](D&, S& A, int32_t) { A.DeleteColumns(0, 0); }},
      {"ClearColumns", [](D&, S& A, int32_t) { A.ClearColumns(0, 0); }},
      {"MoveCell to another row", [](D&, S& A, int32_t R) { A.MoveCell(0, R, 0, R + 100); }},
      {"MoveCells to another row",
       [](D&, S& A, int32_t R) { A.MoveCells(0, R, 0, R, 2, R + 100, XLS_COPY_WHOLE); }},
      {"MoveCells to another sheet",
       [](D& W, S&, int32_t R) { W.MoveCells(0, 0, R, 0, R, 1, 0, R, XLS_COPY_WHOLE); }},
      {"MoveCells of an empty place onto it",
       [](D&, S& A, int32_t R) { A.MoveCells(5, R, 5, R, 0, R, XLS_COPY_WHOLE); }},
      {"CopyCells of an empty place onto it",
       [](D&, S& A, int32_t R) { A.CopyCells(5, R, 5, R, 0, R, XLS_COPY_WHOLE); }},
      {"MergeCells with the row above", [](D&, S& A, int32_t R) { A.MergeCells(0, R - 1, 0, R); }},
      {"a sort of whole rows",
       [](D&, S& A, int32_t R) {
         A.SetAsFloat(0, R - 2, R + 1); // sorts after the row's own value, and the empty row last
         A.Sort(0, R - 2, 0, R, true, false);
       }},
      {"a sort of cells beside others",
       [](D&, S& A, int32_t R) {
         A.SetAsFloat(0, R - 2, R + 1);
         A.SetAsFloat(3, R - 2, 0); // outside the sorted columns
         A.Sort(0, R - 2, 0, R, true, false);
       }},
  };
  return roads;
}

// What a caller reads of row ARow's settings.
inline std::string RowView(TXLSWorksheet& ASheet, int32_t ARow) {
  TXLSRow& row = *ASheet.Rows().Items(ARow);
  return "height " + std::to_string(row.Height()) + (row.CustomHeight() ? " custom" : "") +
         (row.Hidden() ? " hidden" : "") + " level " + std::to_string(row.OutlineLevel()) +
         (row.CollapsedOutline() ? " collapsed" : "") + " fill " +
         std::to_string(static_cast<int>(row.FillPatternPattern())) + " colour " +
         std::to_string(row.CellColorRGB());
}

} // namespace tallyra::test
