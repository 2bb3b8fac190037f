// The record loop on workbook streams built record by record: substreams,
// what is kept where, formulas with the records after them, and broken
// streams, each ending in a clear Exception.

#include "ReaderTestUtil.h"

#include "RecordTestUtil.h"

#include "xls/RecordDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::test;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr uint16_t kUnknownA = 0x00E1, kUnknownB = 0x00E2;

struct TRead {
  TDumpTarget Target;
  TXLSReader Reader{Target};
  explicit TRead(const TBytes& AStream, std::u16string_view AName = u"Workbook") {
    ReadBytes(Reader, CompoundOf(AStream, AName));
  }
};

std::string Message(const TBytes& AStream) {
  TDumpTarget target;
  TXLSReader reader(target);
  try {
    ReadBytes(reader, CompoundOf(AStream));
  } catch (const Exception& e) {
    EXPECT_EQ(ForeignCause(e), "") << e.what();
    return e.what();
  }
  return "(no exception)";
}

TEST(XLSReader, CellsAndUnknownRecordsOfASheetInFileOrder) {
  TBytes s = Globals({Boundsheet("Data", 1)});
  AddSheet(s, {{kUnknownA, {1, 2, 3}},
               {0x0203, Number(0, 0, 2.5)},
               {0x027E, Cat({Cell(1, 0), {0x92, 0x01, 0, 0}})},
               {0x0201, Cell(2, 3)},
               {0x0204, Cat({Cell(3, 0), {2, 0, 1, 0xA9, 0x03, 'x', 0}})},
               {0x0205, Cat({Cell(4, 0), {0x2A, 1}})},
               // longer than any BIFF8 record may be: read and kept whole
               {kUnknownB, TBytes(9000, 0x5A)}});
  TRead r(s);
  ASSERT_EQ(r.Target.Sheets.size(), 1u);
  EXPECT_EQ(r.Target.Dump(),
            (std::vector<std::string>{"book\tdatemode\t0", "sheet\t0\thidden\t\"Data\"",
                                      "cell\t0\t0\t0\tnumber\t2.5", "cell\t0\t1\t0\tnumber\t100",
                                      "cell\t0\t3\t0\ttext\t\"\u03A9x\"", "cell\t0\t4\t0\terror\t#N/A"}));
  EXPECT_EQ(r.Target.Sheets[0].Cells.at({2, 3}).Kind, "blank");
  EXPECT_EQ(r.Target.Sheets[0].Cells.at({2, 3}).Style, 1); // file XF 0 is model format 1
  const TRecordStorage& recs = *r.Target.Sheets[0].Records;
  const int32_t a = recs.FindRecord(kUnknownA), b = recs.FindRecord(kUnknownB);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  EXPECT_EQ(recs.Items(b)->Length(), 9000);
  // Cells are the model's, not the storage's.
  EXPECT_EQ(recs.FindRecord(0x0203), -1);
  EXPECT_EQ(r.Target.Globals().FindRecord(kUnknownA), -1);
}

TEST(XLSReader, CellTableRecordsAreDroppedByTheDispatchTableInEveryContext) {
  for (uint16_t id = 0; id < 0x1000; ++id) {
    if (!IsCellTableRecord(id)) continue;
    for (auto version : {TExcelVersion::xvExcel21, TExcelVersion::xvExcel40, TExcelVersion::xvExcel50,
                         TExcelVersion::xvExcel97})
      for (bool sheet : {false, true})
        for (bool skipMSO : {false, true})
          EXPECT_EQ(RecordDisposition(id, {version, sheet, skipMSO}).Fate, TRecordFate::rfDropped) << Hex(id);
  }
}

TEST(XLSReader, RecordIdFrom0x8000EndsTheReadWithTheWrappedMessage) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x0203, Number(0, 0, 1)}, {0x8000, {}}});
  // Records 0-3 of the globals, BOF and NUMBER of the sheet: the bad one is
  // record 6; the stream position is just after its header.
  const std::string m = Message(s);
  char want[96];
  std::snprintf(want, sizeof want,
                "Error on reading record # 6, 8000 Offs: %.8X, sheet \"A\"\rBad record in file",
                unsigned(s.size() - 4));
  EXPECT_EQ(m, want);
}

TEST(XLSReader, CustomViewsAreNeitherKeptNorCounted) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x01AA, {0}}, {kUnknownA, {1}}, {0x0203, Number(5, 5, 1)}, {0x01AB, {}}, {0x8000, {}}},
           false);
  EXPECT_THAT(Message(s), StartsWith("Error on reading record # 5, 8000"));
  s.erase(s.end() - 4, s.end()); // drop the bad record
  AddRecord(s, 0x000A, {});
  TRead r(s);
  EXPECT_EQ(r.Target.Sheets[0].Records->FindRecord(kUnknownA), -1);
  EXPECT_TRUE(r.Target.Sheets[0].Cells.empty());
}

TEST(XLSReader, GlobalsWithoutSheetsEndAtTheirEOF) {
  TBytes s = Globals({});
  AddRecord(s, 0x8000, {}); // never read
  TRead r(s);
  EXPECT_TRUE(r.Target.Sheets.empty());
  // Zero bytes padding the stream after the last EOF (xlwt) are not read either.
  TBytes p = Globals({Boundsheet("A")});
  AddSheet(p, {});
  p.resize(p.size() + 600, 0);
  TRead padded(p);
  EXPECT_EQ(padded.Target.Sheets.size(), 1u);
}

TEST(XLSReader, EmbeddedChartIsKeptInItsSheetAndDoesNotAdvanceTheSheets) {
  TBytes s = Globals({Boundsheet("A"), Boundsheet("B")});
  AddSheet(s, {{0x00EC, {0xF, 0, 2, 0xF0, 0, 0, 0, 0}},
               {0x005D, {0x15, 0, 0x12, 0, 5, 0}},
               {0x0809, BOF8(0x0020)},
               {0x1001, {0, 0}},
               {0x000A, {}},
               {0x0203, Number(0, 0, 7)}});
  AddSheet(s, {{0x0203, Number(1, 1, 8)}});
  TRead r(s);
  ASSERT_EQ(r.Target.Sheets.size(), 2u);
  EXPECT_EQ(r.Target.Sheets[0].Cells.at({0, 0}).Value, "7");
  EXPECT_EQ(r.Target.Sheets[1].Name, u"B");
  EXPECT_EQ(r.Target.Sheets[1].Cells.at({1, 1}).Value, "8");
  // MSODRAWING, OBJ, and the chart's BOF ... EOF, in file order.
  const TRecordStorage& recs = *r.Target.Sheets[0].Records;
  const int32_t drawing = recs.FindRecord(0x00EC);
  ASSERT_GE(drawing, 0);
  std::vector<uint16_t> ids;
  for (int32_t i = drawing; i < drawing + 5; ++i)
    ids.push_back(recs.Items(i)->RecId);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x00EC, 0x005D, 0x0809, 0x1001, 0x000A}));
}

// The globals AGlobals, worksheet A, a chart substream of BOF type AChartType
// holding one record, then worksheet B: the chart takes its chart-sheet
// entry, and B is read as the second worksheet.
void ExpectTheWorksheetAfterAChart(TBytes AGlobals, uint16_t AChartType, uint16_t ARecId,
                                   const TBytes& ABody) {
  TBytes& s = AGlobals;
  AddSheet(s, {{0x0203, Number(0, 0, 1)}});
  AddRecord(s, 0x0809, BOF8(AChartType));
  AddRecord(s, ARecId, ABody);
  AddRecord(s, 0x000A, {});
  AddSheet(s, {{0x0203, Number(0, 0, 2)}});
  TRead r(s);
  ASSERT_EQ(r.Target.Sheets.size(), 2u);
  EXPECT_EQ(r.Target.Sheets[1].Name, u"B");
  EXPECT_EQ(r.Target.Sheets[1].Cells.at({0, 0}).Value, "2");
}

TEST(XLSReader, ChartSheetsAndModulesTakeTheirBoundsheetEntries) {
  // Worksheet A, chart sheet C, VBA module M (no substream in BIFF8), then
  // worksheet B.
  ExpectTheWorksheetAfterAChart(
      Globals({Boundsheet("A"), Boundsheet("C", 0, 2), Boundsheet("M", 0, 6), Boundsheet("B")}), 0x0020,
      0x1002, {0, 0, 0, 0});
}

// A chart substream of type 0x8000 after the globals is the chart of the
// next chart sheet: the worksheets around it are read.
TEST(XLSReader, ChartOfAnEmbeddedKindAfterTheGlobalsTakesItsChartSheetEntry) {
  ExpectTheWorksheetAfterAChart(Globals({Boundsheet("A"), Boundsheet("", 0, 2), Boundsheet("B")}), 0x8000,
                                0x1009, TBytes(12, 0)); // MARKERFORMAT
}

TEST(XLSReader, RecordsOfUnbuiltLayersAreKeptRaw) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x01B0, {1, 0}}, {0x01B1, {2, 0}}, {0x01B2, {3, 0}}, {0x01BE, {4, 0}}, {0x009D, {1, 0}}});
  TRead r(s);
  const TRecordStorage& recs = *r.Target.Sheets[0].Records;
  for (uint16_t id : {0x01B0, 0x01B1, 0x01B2, 0x01BE, 0x009D})
    EXPECT_GE(recs.FindRecord(id), 0) << Hex(id);
}

TEST(XLSReader, SharedFormulasAreExpandedForEachCell) {
  // B1:B3 share "=A1+1" (PtgRefN to the cell to the left, PtgInt 1, PtgAdd),
  // its SHRFMLA after B1; B1 has a text result, whose STRING follows the
  // SHRFMLA.
  const TBytes refN = {0x2C, 0x00, 0x00, 0xFF, 0xC0}; // row +0, col -1, both relative
  const TBytes tokens = Cat({refN, {0x1E, 1, 0, 0x03}});
  const TBytes shrfmla = Cat({{0, 0, 2, 0, 1, 1, 0, 3}, Le16(uint16_t(tokens.size())), tokens});
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x0006, Formula(0, 1, kStringResult, 0x0008, Exp(0, 1))},
               {0x04BC, shrfmla},
               {0x0207, StringRec("one")},
               {0x0006, Formula(1, 1, kNumberResult, 0x0008, Exp(0, 1))},
               {0x0006, Formula(2, 1, kNumberResult, 0x0008, Exp(0, 1))}});
  TRead r(s);
  const auto& sheet = r.Target.Sheets[0];
  EXPECT_EQ(sheet.Cells.at({0, 1}).Value, "\"one\"");
  EXPECT_EQ(sheet.Cells.at({2, 1}).Value, "42");
  ASSERT_EQ(sheet.FormulaPtgs.size(), 3u);
  // Each cell's own reference: PtgRef to column A of its row.
  for (uint16_t row = 0; row < 3; ++row)
    EXPECT_EQ(TBytes(sheet.FormulaPtgs[row].begin(), sheet.FormulaPtgs[row].begin() + 5),
              Cat({{0x24}, Le16(row), {0x00, 0xC0}}))
        << "row " << row;

  // A cell whose anchor no SHRFMLA read so far covers.
  TBytes bad = Globals({Boundsheet("A")});
  AddSheet(bad, {{0x0006, Formula(4, 1, kNumberResult, 0x0008, Exp(3, 1))}});
  EXPECT_THAT(Message(bad), HasSubstr("\rFixup error in shared formula at C=1,R=4 (B5)"));
}

TEST(XLSReader, ArrayFormulaAnchorAndItsCells) {
  const TBytes array = {0, 0, 0, 0, 0, 1, /* grbit */ 1, 0, 0, 0, 0, 0, /* cce */ 1, 0, 0x1D};
  const TBytes boolTrue = {1, 0, 1, 0, 0, 0, 0xFF, 0xFF};
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x0006, Formula(0, 0, boolTrue, 0, Exp(0, 0))},
               {0x0221, array},
               {0x0006, Formula(0, 1, kStringResult, 0, Exp(0, 0))},
               {0x0207, StringRec("b")},
               // outside the array: an ordinary formula again
               {0x0006, Formula(5, 5, kNumberResult, 0, Exp(0, 0))}});
  TRead r(s);
  const auto& sheet = r.Target.Sheets[0];
  ASSERT_EQ(sheet.Formulas.size(), 3u);
  EXPECT_EQ(sheet.Formulas[0].FormulaType, TXLSReadFormulaType::rftArray);
  EXPECT_EQ(sheet.Formulas[0].TargetArea, MakeCellArea(0, 0, 1, 0));
  EXPECT_EQ(sheet.Formulas[0].Options, 1);
  EXPECT_EQ(sheet.FormulaPtgs[0], TBytes{0x1D});
  // A Boolean result of an array formula stays Boolean.
  EXPECT_EQ(sheet.Cells.at({0, 0}).Value, "TRUE");
  EXPECT_EQ(sheet.Formulas[1].FormulaType, TXLSReadFormulaType::rftArrayChild);
  EXPECT_EQ(sheet.Formulas[1].ParentCol, 0);
  EXPECT_EQ(sheet.Cells.at({0, 1}).Value, "\"b\"");
  EXPECT_EQ(sheet.Formulas[2].FormulaType, TXLSReadFormulaType::rftNormal);
}

TEST(XLSReader, FormulaResultsOfEveryKind) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x0006, Formula(0, 0, {2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, 0, {0x1C, 0x07})},
               {0x0006, Formula(1, 0, {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 0, {0x17, 0, 0})},
               {0x0006, Formula(2, 0, {1, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 0, {0x1D, 0})},
               // a number without tokens, and a text whose STRING is missing:
               // nothing is stored for either
               {0x0006, Formula(3, 0, kNumberResult, 0, {})},
               {0x0006, Formula(4, 0, kStringResult, 0, {0x17, 0, 0})},
               {0x0203, Number(5, 0, 1)}});
  TRead r(s);
  EXPECT_EQ(r.Target.Dump(),
            (std::vector<std::string>{"book\tdatemode\t0", "sheet\t0\tvisible\t\"A\"",
                                      "cell\t0\t0\t0\terror\t#DIV/0!", "cell\t0\t1\t0\ttext\t\"\"",
                                      "cell\t0\t2\t0\tbool\tFALSE", "cell\t0\t5\t0\tnumber\t1"}));
}

TEST(XLSReader, ProgressRisesTo100AndAbortStopsBeforeTheNextRecord) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, {{0x0203, Number(0, 0, 1)}, {0x0203, Number(1, 0, 2)}, {0x0203, Number(2, 0, 3)}});
  TDumpTarget target;
  target.WantProgress = true;
  TXLSReader reader(target);
  ReadBytes(reader, CompoundOf(s));
  ASSERT_GE(target.ProgressValues.size(), 3u);
  EXPECT_EQ(target.ProgressValues.front(), 0);
  EXPECT_EQ(target.ProgressValues.back(), 100);
  EXPECT_TRUE(std::is_sorted(target.ProgressValues.begin(), target.ProgressValues.end()));

  TDumpTarget aborting;
  aborting.WantProgress = true;
  aborting.AbortAfterCells = 2;
  TXLSReader r2(aborting);
  ReadBytes(r2, CompoundOf(s));
  EXPECT_EQ(aborting.CellCount, 2);
  EXPECT_NE(aborting.ProgressValues.back(), 100);
}

TEST(XLSReader, BookStreamOfChemStationKindWithExcel5Dimensions) {
  // A "Book" stream with a BIFF8 BOF is read as BIFF8: its 10-byte
  // DIMENSIONS is kept in the BIFF8 layout, its 16-bit LABEL strings and
  // names read as they are.
  TBytes s;
  AddRecord(s, 0x0809, BOF8(0x0005));
  AddRecord(s, 0x00E0, TBytes(20, 0));
  AddRecord(s, 0x0085, {0, 0, 0, 0, 0, 0, 2, 1, 'Q', 0, 0xB5, 0});
  AddRecord(s, 0x000A, {});
  AddSheet(s, {{0x0200, {0, 0, 3, 0, 0, 0, 2, 0, 0, 0}}, {0x0204, Cat({Cell(0, 0), {1, 0, 1, 0xA9, 0x03}})}});
  TRead r(s, u"Book");
  EXPECT_EQ(r.Target.Version, TExcelVersion::xvExcel97);
  EXPECT_EQ(r.Target.Sheets[0].Name, u"Q\u00B5");
  EXPECT_EQ(r.Target.Sheets[0].Cells.at({0, 0}).Value, "\"\u03A9\"");
  EXPECT_EQ(r.Target.Sheets[0].Dimensions.LastRowPlus1, 3u);
  // A used area that no sheet has is not handed on.
  TBytes bad = Globals({Boundsheet("A")});
  AddSheet(bad, {{0x0200, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0}}});
  TRead unsound(bad);
  EXPECT_EQ(unsound.Target.Sheets[0].Dimensions.LastRowPlus1, 0u);
  const TRecordStorage& recs = *r.Target.Sheets[0].Records;
  const int32_t dims = recs.FindRecord(0x0200);
  ASSERT_GE(dims, 0);
  EXPECT_EQ(recs.Items(dims)->Length(), 14);
}

TEST(XLSReader, RichTextCellOfGnumericKind) {
  TBytes s;
  AddRecord(s, 0x0809, BOF8(0x0005));
  for (int i = 0; i < 6; ++i)
    AddRecord(s, 0x0031, TBytes(20, 0));
  AddRecord(s, 0x00E0, TBytes(20, 0));
  AddRecord(s, 0x0085, Boundsheet("A"));
  AddRecord(s, 0x000A, {});
  AddSheet(s, {{0x00D6, Cat({Cell(0, 0),
                             {3, 0, 0, 'a', 'b', 'c', /* cRun */ 1, 0, /* ich */ 1, 0, /* ifnt */ 5, 0}})}});
  TRead r(s);
  EXPECT_EQ(r.Target.Sheets[0].Cells.at({0, 0}).Value, "\"abc\"");
  const PXLSString item = r.Target.SST().GetItems(0);
  ASSERT_TRUE(item->IsFormatted());
  EXPECT_EQ(item->Runs()[0].Font, r.Target.Fonts().Items(6));
}

struct TBrokenStream {
  const char* Name;
  TBytes Stream;
  const char* Message;
};

void PrintTo(const TBrokenStream& c, std::ostream* os) { *os << c.Name; }

TBytes WithSheet(std::initializer_list<std::pair<uint16_t, TBytes>> ARecords, bool AEOF = true) {
  TBytes s = Globals({Boundsheet("A")});
  AddSheet(s, ARecords, AEOF);
  return s;
}

std::vector<TBrokenStream> BrokenStreams() {
  std::vector<TBrokenStream> cases = {
      {"SheetWithoutEOF", WithSheet({{0x0203, Number(0, 0, 1)}}, false), "its EOF record is missing"},
      {"WorksheetBOFInsideASheet", WithSheet({{0x0809, BOF8(0x0010)}}, false),
       "A substream ends without its EOF"},
      {"BoundsheetInASheet", WithSheet({{0x0085, Boundsheet("X")}}),
       "A BOUNDSHEET record outside the workbook globals"},
      {"EncryptedWorkbook",
       [] {
         TBytes s;
         AddRecord(s, 0x0809, BOF8(0x0005));
         AddRecord(s, 0x002F, {1, 0, 1, 0});
         return s;
       }(),
       "\rEncrypted workbooks are not supported"},
      {"CellFormatPastTheList", WithSheet({{0x0201, Cell(0, 0, 5)}}), "Cell format 5 outside the 1 formats"},
      {"SharedStringPastTheTable", WithSheet({{0x00FD, Cat({Cell(0, 0), {3, 0, 0, 0}})}}),
       "Shared string 3 outside the table of 0 strings"},
      {"TextFormulaFollowedBySHRFMLA",
       WithSheet({{0x0006, Formula(0, 0, kStringResult, 0, {0x17, 0, 0})}, {0x04BC, TBytes(10, 0)}}),
       "\rUnxepected SHRFMLA"},
      {"UnmappedErrorResult",
       WithSheet({{0x0006, Formula(0, 0, {2, 0, 0x33, 0, 0, 0, 0xFF, 0xFF}, 0, {0x1C, 0})}}),
       "\rInvalid error value"},
      {"ModuleSubstreamForAWorksheet",
       [] {
         TBytes s = Globals({Boundsheet("M")});
         AddRecord(s, 0x0809, BOF8(0x0006));
         AddRecord(s, 0x000A, {});
         return s;
       }(),
       "\rInvalid sheet type in file"},
      {"Workspace",
       [] {
         TBytes s;
         AddRecord(s, 0x0809, BOF8(0x0100));
         return s;
       }(),
       "\rBIFF4 Workbook unhandled"},
      {"GlobalsBOFTooLong",
       [] {
         TBytes s;
         AddRecord(s, 0x0809, Cat({BOF8(0x0005), TBytes(250, 0)}));
         return s;
       }(),
       "\rInvalid BOF size"},
      {"CellInTheGlobals",
       [] {
         TBytes s;
         AddRecord(s, 0x0809, BOF8(0x0005));
         AddRecord(s, 0x0203, Number(0, 0, 1));
         return s;
       }(),
       "A cell record outside a worksheet"},
      {"NotAWorkbook",
       [] {
         TBytes s;
         AddRecord(s, 0x0203, Number(0, 0, 1));
         return s;
       }(),
       "The file is not an Excel workbook"},
      {"EmptyStream", {}, "The file is not an Excel workbook"},
      {"HeaderCutShort",
       [] {
         TBytes s = WithSheet({}, false);
         s.insert(s.end(), {0x0A, 0x00});
         return s;
       }(),
       "ends inside a record header"},
      {"BodyCutShort",
       [] {
         TBytes s = WithSheet({}, false);
         s.insert(s.end(), {0x03, 0x02, 14, 0, 1, 2});
         return s;
       }(),
       "Unexpected end of the workbook stream"},
      {"SSTWithoutItsCONTINUE",
       [] {
         TBytes s;
         AddRecord(s, 0x0809, BOF8(0x0005));
         AddRecord(s, 0x00FC, {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'a'});
         AddRecord(s, 0x000A, {});
         return s;
       }(),
       "\rCONTINUE record is missing in SST"},
  };
  // A chart embedded in another document: the workbook stream's first BOF is
  // of type 0x8000. Its substream alone, and followed by a chart sheet's
  // globals and substream.
  const char* const kChartOnly = "\rEmbedded charts are not supported: the workbook holds only a chart";
  TBytes chartOnly;
  AddRecord(chartOnly, 0x0809, BOF8(0x8000));
  AddRecord(chartOnly, 0x1009, TBytes(12, 0)); // MARKERFORMAT
  AddRecord(chartOnly, 0x000A, {});
  cases.push_back({"ChartOnlyWorkbook", chartOnly, kChartOnly});
  TBytes chartOnlyWithSheet = chartOnly;
  const TBytes chartGlobals = Globals({Boundsheet("Chart1", 0, 2)});
  chartOnlyWithSheet.insert(chartOnlyWithSheet.end(), chartGlobals.begin(), chartGlobals.end());
  AddRecord(chartOnlyWithSheet, 0x0809, BOF8(0x0020));
  AddRecord(chartOnlyWithSheet, 0x000A, {});
  cases.push_back({"ChartOnlyWorkbookWithAChartSheet", chartOnlyWithSheet, kChartOnly});
  // The real file of that kind: globals whose one BOUNDSHEET is a chart
  // sheet with an empty name, then the chart's substream, of type 0x8000.
  TBytes chartAfterGlobals = Globals({Boundsheet("", 0, 2)});
  AddRecord(chartAfterGlobals, 0x0809, BOF8(0x8000));
  AddRecord(chartAfterGlobals, 0x1009, TBytes(12, 0));
  AddRecord(chartAfterGlobals, 0x000A, {});
  cases.push_back({"ChartOnlyWorkbookAfterItsGlobals", chartAfterGlobals, kChartOnly});
  // The stream ends after the first of two sheets.
  TBytes two = Globals({Boundsheet("A"), Boundsheet("B")});
  AddSheet(two, {});
  cases.push_back({"SecondSheetMissing", two, "ends before the substreams of all its sheets"});
  // A worksheet substream that no BOUNDSHEET record announces.
  TBytes unannounced;
  AddSheet(unannounced, {});
  cases.push_back(
      {"WorksheetWithoutBoundsheet", unannounced, "A worksheet substream has no BOUNDSHEET entry"});
  return cases;
}

class XLSReaderBroken : public testing::TestWithParam<TBrokenStream> {};

TEST_P(XLSReaderBroken, EndsInAClearException) {
  EXPECT_THAT(Message(GetParam().Stream), HasSubstr(GetParam().Message));
}

INSTANTIATE_TEST_SUITE_P(Streams, XLSReaderBroken, testing::ValuesIn(BrokenStreams()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
