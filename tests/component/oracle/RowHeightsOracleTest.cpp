// A row's height as the component reads it is the height python3-xlrd shows
// after the save: for a row of a height of its own, for a row set to the
// sheet's default (which stays without one), for a row without one (none
// at all, or a header made for a cell, a format, a hidden state or an
// outline level), which has the sheet's default row height, on a sheet whose
// default is Excel 97's 255 twips and on one whose default is 400, set
// before the rows were made or after. A file of another writer without ROW
// records keeps its rows at the height of its empty rows, and the words of
// a ROW read from a file are read by the same rule as xlrd_row_heights.py
// states. A row's other settings (custom height, hidden, outline level,
// collapse, format) are the ones xlrd reads too, also those a row keeps
// when its last cell goes.

#include "../../xls/ReaderTestUtil.h"
#include "../../xls/WriterTestUtil.h"
#include "../ComponentTestUtil.h"
#include "../RowSettingsKept.h"
#include "Spreadsheets.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::row_heights_oracle {
namespace {

namespace fs = std::filesystem;

fs::path TempFile(const std::string& AName) {
  return fs::temp_directory_path() / ("tallyra-" + AName + "-" + std::to_string(::getpid()) + ".xls");
}

// The line xlrd_row_heights.py prints for row ARow, as the component reads
// the row.
std::string RowLine(TXLSWorksheet& ASheet, int32_t ARow) {
  TXLSRow& row = *ASheet.Rows().Items(ARow);
  std::string settings;
  auto add = [&](bool AHas, const std::string& AWord) {
    if (AHas) settings += (settings.empty() ? "" : " ") + AWord;
  };
  add(row.CustomHeight(), "custom");
  add(row.Hidden(), "hidden");
  add(row.OutlineLevel() > 0, "level " + std::to_string(row.OutlineLevel()));
  add(row.CollapsedOutline(), "collapsed");
  add(row.Style()->Index() != 0, "formatted");
  return "row\t" + std::to_string(ARow) + "\t" + std::to_string(row.Height()) + "\t" +
         (settings.empty() ? "-" : settings);
}

// The lines xlrd_row_heights.py prints for ARows of AFile, and the lines
// ASheet's rows read by the component would give.
void ExpectXlrdShowsRows(const fs::path& AFile, TXLSWorksheet& ASheet, const std::vector<int32_t>& ARows) {
  std::vector<std::string> rows, want;
  for (const int32_t r : ARows) {
    rows.push_back(std::to_string(r));
    want.push_back(RowLine(ASheet, r));
  }
  EXPECT_EQ(test::OracleScriptLines("xlrd_row_heights.py", AFile, rows), want);
}

// The same for rows 0 to ALast.
void ExpectXlrdShowsTheRows(const fs::path& AFile, TXLSWorksheet& ASheet, int32_t ALast) {
  std::vector<int32_t> rows;
  for (int32_t r = 0; r <= ALast; ++r)
    rows.push_back(r);
  ExpectXlrdShowsRows(AFile, ASheet, rows);
}

TEST(RowHeightsOracle, EachRowReadsTheHeightXlrdShowsAfterTheSave) {
  const fs::path file = TempFile("row-heights");
  const struct {
    const char* Name;
    int32_t Before; // the sheet's default set before the rows are made; 0: none
    int32_t After;  // and after; 0: none
  } variants[] = {{"a new sheet's 255", 0, 0}, {"400 set first", 400, 0}, {"400 set afterwards", 0, 400}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.Name);
    test::TCapturingDocument doc;
    doc->SetVersion(TExcelVersion::xvExcel97);
    TXLSWorksheet& sheet = *doc->Items(0);
    if (v.Before) sheet.SetDefaultRowHeight(v.Before);
    sheet.SetAsFloat(0, 1, 1);             // a row made for a cell
    sheet.Rows().Items(3)->SetHeight(300); // 15 points, of its own
    sheet.Rows().Items(4)->SetHeight(sheet.DefaultRowHeight());
    sheet.Rows().Items(5)->SetHeightPt(20);
    sheet.Rows().Items(6)->SetHidden(true);
    sheet.Rows().Items(7)->SetOutlineLevel(1);
    sheet.Rows().Items(8)->SetNumberFormat(u"0.00");
    if (v.After) sheet.SetDefaultRowHeight(v.After);
    for (const int32_t r : {1, 6, 7, 8})
      EXPECT_EQ(sheet.Rows().Items(r)->Height(), sheet.DefaultRowHeight()) << "row " << r;
    EXPECT_EQ(sheet.Rows().Items(3)->Height(), 300);
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    ExpectXlrdShowsTheRows(file, sheet, 9);
    EXPECT_TRUE(doc.TakeReports().empty());
  }
  fs::remove(file);
}

// SheetJS writes no ROW records: its rows with cells are shown at the
// sheet's default, and after a plain load and save they still are, at the
// height of the saved file's empty rows.
TEST(RowHeightsOracle, RowsOfAFileWithoutRowRecordsStayAtTheHeightOfItsEmptyRows) {
  const fs::path file = TempFile("row-heights-sheetjs");
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((test::kBiffDir / "sheetjs.xls").string()));
  TXLSWorksheet& sheet = *doc->Items(0);
  TXLSCellMMU& cells = sheet.MMUCells();
  int32_t last = -1;
  cells.BeginIterateRow();
  while (cells.IterateNextRow())
    last = cells.IterCellRow();
  ASSERT_GE(last, 0);
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  ExpectXlrdShowsTheRows(file, sheet, last + 1); // and an empty row after them
  for (int32_t r = 0; r <= last + 1; ++r)
    ASSERT_EQ(sheet.Rows().Items(r)->Height(), sheet.DefaultRowHeight()) << "row " << r;
  // None has a height of its own: each follows a new default.
  sheet.SetDefaultRowHeight(400);
  for (int32_t r = 0; r <= last; ++r)
    ASSERT_EQ(sheet.Rows().Items(r)->Height(), 400) << "row " << r;
  fs::remove(file);
}

// A row's own settings stay when its last cell goes, by every edit that
// takes it, and xlrd reads them from the save; a row with nothing of its
// own is saved without a ROW.
TEST(RowHeightsOracle, ARowsOwnSettingsKeptWithoutItsCellsAsXlrdReadsThem) {
  const fs::path file = TempFile("row-settings-kept");
  std::vector<int32_t> rows;
  for (const test::KeptRow& k : test::KeptRows())
    rows.push_back(k.Row);
  for (const auto& road : test::KeptRowRoads()) {
    SCOPED_TRACE(road.Name);
    test::TCapturingDocument doc;
    doc->SetVersion(TExcelVersion::xvExcel97);
    doc->Add();
    TXLSWorksheet& sheet = *doc->Items(0);
    for (const test::KeptRow& k : test::KeptRows()) {
      sheet.SetAsFloat(0, k.Row, k.Row);
      k.Make(sheet);
    }
    for (const test::KeptRow& k : test::KeptRows())
      road.Edit(*doc, sheet, k.Row);
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    ExpectXlrdShowsRows(file, sheet, rows);
  }
  fs::remove(file);
}

// Words another writer may put in a ROW: bit 15 with a height, the flag
// alone, every bit, the tallest height without the flag.
TEST(RowHeightsOracle, RowWordsOfAFileReadAsXlrdReadsThem) {
  const uint16_t words[] = {0x812C, 0x8000, 0xFFFF, 0x7FFF, 400};
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->SetDefaultRowHeight(320);
  for (int32_t r = 0; r < static_cast<int32_t>(std::size(words)); ++r)
    made->Items(0)->SetAsFloat(0, r, r);
  TBytes stream = test::SavedWorkbookStream(*made);
  for (const test::TWrittenRecord& rec : test::SplitRecords(stream))
    if (rec.Id == BIFFID_ROW)
      PutWord(stream, static_cast<size_t>(rec.Pos) + 4 + 6, words[test::Le16At(rec.Body, 0)]);
  const fs::path file = TempFile("row-words");
  test::WriteFileBytes(file, test::CompoundOf(stream));
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(file.string()));
  TXLSWorksheet& sheet = *doc->Items(0);
  EXPECT_EQ(sheet.Rows().Items(0)->Height(), 300);
  EXPECT_EQ(sheet.Rows().Items(1)->Height(), 320);
  ExpectXlrdShowsTheRows(file, sheet, static_cast<int32_t>(std::size(words)));
  fs::remove(file);
}

} // namespace
} // namespace tallyra::row_heights_oracle
