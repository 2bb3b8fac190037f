#pragma once
// A workbook as the component shows it, in the line format of
// tests/fixtures/biff/xlrd_dump.py (cells section): the date system, the
// worksheets with their visibility and name, every cell that holds a value
// (read through the worksheet API) and the merged areas.

#include "../xls/CompoundTestUtil.h"
#include "../xls/ReaderTestUtil.h"
#include "component/XLSDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace tallyra::test {

inline const char* DumpVisibility(TXwVisibility AValue) {
  switch (AValue) {
  case TXwVisibility::x12vHidden:
    return "hidden";
  case TXwVisibility::x12vVeryHidden:
    return "veryhidden";
  default:
    return "visible";
  }
}

// The value of one cell as "TYPE\tVALUE", read through the worksheet's typed
// getters; empty for a blank.
inline std::string DumpCellValue(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  switch (ASheet.GetCellType(ACol, ARow)) {
  case TXLSCellType::xctFloat:
  case TXLSCellType::xctFloatFormula:
    return "number\t" + DumpNumber(ASheet.GetAsFloat(ACol, ARow));
  case TXLSCellType::xctString:
  case TXLSCellType::xctStringFormula:
    return "text\t" + DumpText(ASheet.GetAsString(ACol, ARow));
  case TXLSCellType::xctBoolean:
  case TXLSCellType::xctBooleanFormula:
    return std::string("bool\t") + (ASheet.GetAsBoolean(ACol, ARow) ? "TRUE" : "FALSE");
  case TXLSCellType::xctError:
  case TXLSCellType::xctErrorFormula:
    return std::string("error\t") + DumpErrorText(ASheet.GetAsError(ACol, ARow));
  default:
    return {};
  }
}

inline std::vector<std::string> ComponentDump(TXLSDocument& ADoc) {
  std::vector<std::string> lines;
  lines.push_back(std::string("book\tdatemode\t") +
                  (ADoc.Manager().Workbook().WorkbookPr().Date1904 ? "1" : "0"));
  for (int32_t i = 0; i < ADoc.Count(); ++i)
    lines.push_back("sheet\t" + std::to_string(i) + "\t" + DumpVisibility(ADoc.Items(i)->Visibility()) +
                    "\t" + DumpText(ADoc.Items(i)->Name()));
  for (int32_t i = 0; i < ADoc.Count(); ++i) {
    TXLSWorksheet& sheet = *ADoc.Items(i);
    std::vector<std::pair<int32_t, int32_t>> cells;
    sheet.BeginIterate();
    while (sheet.IterateNext()) {
      int32_t col = 0, row = 0;
      sheet.IteratePos(col, row);
      cells.emplace_back(row, col);
    }
    for (const auto& [row, col] : cells) {
      const std::string value = DumpCellValue(sheet, col, row);
      if (!value.empty())
        lines.push_back("cell\t" + std::to_string(i) + "\t" + std::to_string(row) + "\t" +
                        std::to_string(col) + "\t" + value);
    }
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> merges;
    for (const auto& m : sheet.XwSheet().MergedCells())
      merges.emplace_back(m->Row1(), m->Col1(), m->Row2(), m->Col2());
    std::sort(merges.begin(), merges.end());
    for (const auto& [r1, c1, r2, c2] : merges)
      lines.push_back("merge\t" + std::to_string(i) + "\t" + std::to_string(r1) + "\t" + std::to_string(c1) +
                      "\t" + std::to_string(r2) + "\t" + std::to_string(c2));
  }
  return lines;
}

// The lines of a committed dump.
inline std::vector<std::string> ReadDumpLines(const std::filesystem::path& AFile) {
  std::ifstream in(AFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A whole file in a memory stream, as the application hands a file stream.
inline std::unique_ptr<TMemoryStream> FileStream(const std::filesystem::path& AFile) {
  const TBytes bytes = ReadFileBytes(AFile);
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// Line-by-line comparison that stops at the first difference.
inline void ExpectSameLines(const std::vector<std::string>& AWant, const std::vector<std::string>& AHave) {
  for (size_t i = 0; i < std::max(AWant.size(), AHave.size()); ++i) {
    const std::string w = i < AWant.size() ? AWant[i] : "(end)";
    const std::string h = i < AHave.size() ? AHave[i] : "(end)";
    ASSERT_EQ(w, h) << "line " << i + 1;
  }
}

} // namespace tallyra::test
