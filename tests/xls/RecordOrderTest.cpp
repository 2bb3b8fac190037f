// Records the writer keeps as the file held them stand, after a load and
// save, where the format puts them: a data table's TABLE right after the
// FORMULA of the table's first cell ([MS-XLS] CELL), and a sheet's drawing
// (MSODRAWING, OBJ, TXO, NOTE and an embedded chart) after the cell table,
// before WINDOW2. The files are other programs' (tests/fixtures/order, and
// the hand-built data table of tests/fixtures/robust).

#include "BiffFixtureUtil.h"
#include "ReaderTestUtil.h"
#include "WriterTestUtil.h"
#include "tests/FixtureDir.h"

#include "xls/BIFFIds.h"
#include "xls/XLSWriter.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

using TRecs = std::vector<std::pair<uint16_t, TBytes>>;

constexpr uint16_t kTXO = 0x01B6;

// The place of a record in a worksheet substream, as one letter: D
// DIMENSIONS, L COLINFO, C the cell table, T TABLE, G the drawing (with the
// CONTINUE records after its parts and the substream of an embedded chart),
// W WINDOW2; the other records have none.
char Place(uint16_t AId, char APrevious) {
  switch (AId) {
  case BIFFID_DIMENSIONS:
    return 'D';
  case BIFFID_COLINFO:
    return 'L';
  case BIFFID_TABLE:
    return 'T';
  case BIFFID_WINDOW2:
    return 'W';
  case BIFFID_MSODRAWING:
  case BIFFID_OBJ:
  case kTXO:
  case BIFFID_NOTE:
    return 'G';
  case BIFFID_CONTINUE:
    return APrevious == 'G' ? 'G' : 0;
  case BIFFID_STRING:
  case BIFFID_ARRAY:
  case BIFFID_SHRFMLA:
    return 'C';
  default:
    return IsCellTableRecord(AId) ? 'C' : 0;
  }
}

// Per worksheet substream, the places of its records in order, each run of
// one place as one letter ("DLCGW": DIMENSIONS, COLINFO, cells, drawing,
// WINDOW2).
std::vector<std::string> Shapes(const TRecs& ARecs) {
  std::vector<std::string> shapes;
  int32_t depth = 0;
  char previous = 0;
  for (const auto& [id, body] : ARecs) {
    if (IsBOFId(id)) {
      ++depth;
      if (depth == 1 && Le16At(body, 2) == 0x0010) shapes.emplace_back();
      if (depth == 2 && !shapes.empty() && shapes.back().back() != 'G') shapes.back() += 'G';
      previous = 'G';
    } else if (id == BIFFID_EOF) {
      --depth;
      previous = 'G';
    } else if (depth == 1 && !shapes.empty()) {
      const char place = Place(id, previous);
      if (place && (shapes.back().empty() || shapes.back().back() != place)) shapes.back() += place;
      if (place) previous = place;
    }
  }
  return shapes;
}

// The drawing records of the worksheets, embedded charts included, in order.
TRecs Drawings(const TRecs& ARecs) {
  TRecs out;
  int32_t depth = 0;
  char previous = 0;
  for (const auto& r : ARecs) {
    if (IsBOFId(r.first)) ++depth;
    const char place = depth > 1 ? 'G' : depth == 1 ? Place(r.first, previous) : 0;
    if (place == 'G') out.push_back(r);
    if (place) previous = place;
    if (r.first == BIFFID_EOF) --depth;
  }
  return out;
}

TRecs FileRecords(const std::filesystem::path& AFile) {
  TRecs out;
  for (const auto& r : ReadBiffRecords(AFile))
    out.emplace_back(r.Id, r.Body);
  return out;
}

std::vector<std::string> Lines(const std::filesystem::path& AFile) {
  std::vector<std::string> lines;
  std::ifstream in(AFile, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct TOrderCase {
  const char* Name;
  const char* File;                // below tests/fixtures, without ".xls"
  std::vector<std::string> Shapes; // of the saved copy's worksheets
};

void PrintTo(const TOrderCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class RecordOrder : public testing::TestWithParam<TOrderCase> {};

TEST_P(RecordOrder, LoadedAndSavedTheRecordsStandWhereTheFormatPutsThem) {
  const TOrderCase& c = GetParam();
  const std::filesystem::path file = kFixtureDir / (std::string(c.File) + ".xls");
  const TRecs original = FileRecords(file);
  TModelBook book;
  book.ReadFile(Utf8ToUtf16(file.string()));
  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  TRecs copy;
  for (const auto& r : SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream()))
    copy.emplace_back(r.Id, r.Body);

  EXPECT_EQ(Shapes(copy), c.Shapes);
  // Without the column records, which the writer puts after DIMENSIONS, the
  // places are the file's.
  auto withoutColumns = [](std::vector<std::string> AShapes) {
    for (std::string& s : AShapes)
      std::erase(s, 'L');
    return AShapes;
  };
  EXPECT_EQ(withoutColumns(Shapes(copy)), withoutColumns(Shapes(original)));
  EXPECT_EQ(Drawings(copy), Drawings(original));

  // Each TABLE as the file had it, straight after the FORMULA of its first
  // cell: rwFirst and colFirst name that cell.
  TRecs tables, originalTables;
  for (const auto& r : original)
    if (r.first == BIFFID_TABLE) originalTables.push_back(r);
  for (size_t i = 0; i < copy.size(); ++i) {
    if (copy[i].first != BIFFID_TABLE) continue;
    tables.push_back(copy[i]);
    ASSERT_GT(i, 0u);
    const auto& [id, formula] = copy[i - 1];
    ASSERT_EQ(id, BIFFID_FORMULA);
    EXPECT_EQ(Le16At(formula, 0), Le16At(copy[i].second, 0)) << "the row of the table's first cell";
    EXPECT_EQ(Le16At(formula, 2), copy[i].second.at(4)) << "the column of the table's first cell";
  }
  EXPECT_EQ(tables, originalTables);

  // And the copy reads as xlrd read the file.
  TModelBook back;
  back.ReadBytes(saved.Data());
  EXPECT_EQ(back.Dump(), Lines(kFixtureDir / (std::string(c.File) + ".xlrd.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordOrder,
    testing::Values(
        // gnumeric: a one-input and a two-input data table.
        TOrderCase{"GnumericDataTables", "order/gnumeric-datatable", {"DLCTCTCW"}},
        // Hand-built: a data table whose formulas have text results, so each
        // FORMULA has its STRING after the TABLE.
        TOrderCase{"DataTableWithTextResults", "robust/datatable", {"DCTCW"}},
        // LibreOffice: comments and a chart after a sheet's cells, a comment
        // on the next sheet, and a chart on a sheet with a column record but
        // no cells, which goes after the column record still.
        TOrderCase{"LibreOfficeDrawings", "order/libreoffice-drawings", {"DLCGW", "DLCGW", "DLGW"}},
        // LibreOffice: an embedded chart.
        TOrderCase{"LibreOfficeChart", "robust/libreoffice-chart", {"DLCGW", "DLCGW"}}),
    [](const testing::TestParamInfo<TOrderCase>& AInfo) { return std::string(AInfo.param.Name); });

// A TABLE whose first cell holds no formula any more (its cell was cleared
// after the read) belongs nowhere: it is left out, not written where it
// would stand outside any cell.
TEST(RecordOrderTable, ATableWithoutItsFormulaIsLeftOut) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16((kFixtureDir / "order" / "gnumeric-datatable.xls").string()));
  // The first cell of the one-input table, B4.
  book.Manager.Worksheets().Items(0)->Cells().DeleteCell(1, 3);
  const auto recs = SplitRecords(TXLSWriter(book.XLS).WriteWorkbookStream());
  const auto tables = RecordsWithId(recs, BIFFID_TABLE);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(Le16At(tables[0].Body, 0), 3); // the two-input table at E4
  EXPECT_EQ(tables[0].Body.at(4), 4);
}

} // namespace
