// Sheets the model does not hold (chart sheets, Excel 4 macro sheets) are
// kept whole: read and written again, a workbook has the same sheets in the
// same order with the same kinds, each such sheet's substream as the file
// had it, and the sheet numbers of its names and references on the same
// sheets.

#include "FileSheetsUtil.h"
#include "ReaderTestUtil.h"
#include "WriterTestUtil.h"
#include "tests/FixtureDir.h"

#include "workbook/DataWorkbook.h"
#include "xls/BIFFIds.h"
#include "xls/ExternalNames.h"
#include "xls/SheetCharts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tallyra::test {
namespace {

using testing::HasSubstr;

std::vector<std::string> SheetList(const std::vector<TFileSheet>& ASheets) {
  std::vector<std::string> out;
  for (const TFileSheet& s : ASheets)
    out.push_back(s.Name + "\t" + std::to_string(s.Hidden) + "\t" + std::to_string(s.Kind));
  return out;
}

// WINDOW1's active and first tab.
std::pair<uint16_t, uint16_t> Tabs(const TBytes& AStream) {
  for (const TWrittenRecord& r : SplitRecords(AStream))
    if (r.Id == BIFFID_WINDOW1) return {Le16At(r.Body, 10), Le16At(r.Body, 12)};
  ADD_FAILURE() << "no WINDOW1";
  return {};
}

class KeptSheetsRoundTrip : public testing::TestWithParam<std::string> {};

// Independent writers' chart sheets (gnumeric's, with two BOF records each;
// one the file's first sheet and its active tab) and the hand-built ones:
// each sheet in its place with its kind and hidden state, the chart and
// macro sheets' substreams as read, the worksheets' cells read back as read,
// one TABID entry per sheet and the active tab on the same sheet.
TEST_P(KeptSheetsRoundTrip, SheetsTheirOrderAndKeptSubstreamsAreTheFiles) {
  const auto file = kFixtureDir / GetParam();
  const TBytes original = WorkbookStreamOf(file);
  TModelBook book;
  book.Errors.SetSaveToList(true);
  book.ReadFile(Utf8ToUtf16(file.string()));
  for (const auto& e : book.Errors.ErrorList()) // defects.xls warns of its defects
    EXPECT_THAT(Utf16ToUtf8(e.Text), testing::Not(HasSubstr("macro")));
  const TBytes written = TXLSWriter(book.XLS).WriteWorkbookStream();

  const std::vector<TFileSheet> before = FileSheets(original), after = FileSheets(written);
  ASSERT_EQ(SheetList(after), SheetList(before));
  int32_t kept = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].Kind != 0) {
      ++kept;
      EXPECT_EQ(after[i].Substream, before[i].Substream) << before[i].Name;
    }
  EXPECT_GT(kept, 0);
  const auto tabid = RecordsWithId(SplitRecords(written), BIFFID_TABID);
  ASSERT_FALSE(tabid.empty());
  for (const auto& t : tabid)
    EXPECT_EQ(t.Body.size(), 2 * before.size());
  EXPECT_EQ(Tabs(written), Tabs(original));
  EXPECT_THAT(IndexPositions(written).Wrong, testing::IsEmpty());
  // The window shows the active sheet alone, kept ones as the others; a
  // chart sheet without a WINDOW2 cannot say it.
  const size_t active = Tabs(written).first;
  ASSERT_LT(active, after.size());
  EXPECT_EQ(PagedSheets(after), after[active].Window2 >= 0
                                    ? std::vector<int32_t>{static_cast<int32_t>(active)}
                                    : std::vector<int32_t>{});

  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  TModelBook back;
  back.ReadBytes(saved.Data());
  EXPECT_EQ(back.Dump(), book.Dump());
  // Read again and written again, the sheets are the same.
  const std::vector<TFileSheet> again = FileSheets(TXLSWriter(back.XLS).WriteWorkbookStream());
  ASSERT_EQ(SheetList(again), SheetList(before));
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].Kind != 0) {
      EXPECT_EQ(again[i].Substream, before[i].Substream) << before[i].Name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KeptSheetsRoundTrip,
                         testing::Values("names/chartsheets.xls", "names/chart-names.xls",
                                         "robust/chartsheet.xls", "robust/macrosheet.xls",
                                         "robust/defects.xls"),
                         [](const auto& AInfo) {
                           std::string n = AInfo.param.substr(AInfo.param.find('/') + 1);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

const std::filesystem::path KMacroSheet = kFixtureDir / "robust" / "macrosheet.xls";

// The hand-built macro sheet Macro1 between the worksheets Data and Tail: the
// model keeps it as an empty worksheet, as it did, and its substream whole;
// nothing is passed over, so the read warns of nothing. The names that
// refer to it (Auto_Open, and Counter, local to it) are on it.
TEST(KeptSheets, AMacroSheetIsKeptWholeBesideItsEmptyWorksheet) {
  TModelBook book;
  book.Errors.SetSaveToList(true);
  book.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  EXPECT_TRUE(book.Errors.ErrorList().empty());
  ASSERT_EQ(book.Manager.Worksheets().Count(), 3);
  EXPECT_EQ(book.Manager.Worksheets().Items(1)->Name(), u"Macro1");
  EXPECT_TRUE(book.Manager.Worksheets().Items(1)->Cells().IsEmpty());
  const TSheet& macro = book.XLS.GetSheet(1);
  EXPECT_EQ(macro.WorksheetType(), TWorksheetType::wtExcel4Macro);
  std::vector<std::pair<uint16_t, TBytes>> kept;
  for (int32_t i = 0; i < macro.KeptSubstream().Count(); ++i) {
    kept.emplace_back(
        macro.KeptSubstream().Items(i)->RecId,
        TBytes(macro.KeptSubstream().Items(i)->Data().begin(), macro.KeptSubstream().Items(i)->Data().end()));
    ClearIndexPositions(kept.back());
  }
  ForgetPaged(kept);
  EXPECT_EQ(kept, FileSheets(WorkbookStreamOf(KMacroSheet))[1].Substream);
  EXPECT_EQ(book.XLS.SheetCharts().Count(), 0);

  const TExternalNames& ext = book.XLS.FormulaHandler().ExternalNames();
  ASSERT_EQ(ext.ExtSheetCount(), 2);
  EXPECT_EQ(ext.ExtSheet(0), (TExtSheet{0, 1, 1}));
  const TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names.Items(2)->Name(), u"Counter");
  EXPECT_EQ(names.Items(2)->LocalSheetId, 1);
}

// The stream position of sheet AName's substream, as its BOUNDSHEET says.
uint32_t SheetPos(const TBytes& AStream, const std::string& AName) {
  for (const TWrittenRecord& r : SplitRecords(AStream))
    if (r.Id == BIFFID_BOUNDSHEET && BoundsheetName(r.Body) == AName) return Le32At(r.Body, 0);
  ADD_FAILURE() << "no sheet " << AName;
  return 0;
}

// Macro1 is written after globals of another size than the file's, so its
// substream lies elsewhere; its INDEX, written as read, would point into
// other records. Its positions are those of its DEFCOLWIDTH and its DBCELL
// where they are written now, and again after a second load and save.
TEST(KeptSheets, AMacroSheetsIndexPointsAtItsRecordsWhereTheyAreWritten) {
  const TBytes original = WorkbookStreamOf(KMacroSheet);
  const TIndexPositions read = IndexPositions(original);
  ASSERT_EQ(read.Indexes, 1);
  ASSERT_EQ(read.Positions, 2);
  ASSERT_THAT(read.Wrong, testing::IsEmpty());
  TModelBook book;
  book.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  const TBytes written = TXLSWriter(book.XLS).WriteWorkbookStream();
  ASSERT_NE(SheetPos(written, "Macro1"), SheetPos(original, "Macro1"));
  const TIndexPositions now = IndexPositions(written);
  EXPECT_EQ(now.Indexes, 1);
  EXPECT_EQ(now.Positions, 2);
  EXPECT_THAT(now.Wrong, testing::IsEmpty());

  TModelBook back;
  back.ReadBytes(CompoundOf(written));
  back.Manager.Workbook().DefinedNames().Items(0)->Deleted = true;
  const TBytes again = TXLSWriter(back.XLS).WriteWorkbookStream();
  ASSERT_NE(SheetPos(again, "Macro1"), SheetPos(written, "Macro1"));
  EXPECT_THAT(IndexPositions(again).Wrong, testing::IsEmpty());
}

// Each BOUNDSHEET's lbPlyPos: the sheets' BOF records after the globals, in
// order (none of the sheets holds a substream of its own).
void SetSheetPositions(TBytes& AStream) {
  std::vector<size_t> bofs, boundsheets;
  for (const TWrittenRecord& r : SplitRecords(AStream)) {
    if (r.Id == BIFFID_BOF && r.Pos > 0) bofs.push_back(static_cast<size_t>(r.Pos));
    if (r.Id == BIFFID_BOUNDSHEET) boundsheets.push_back(static_cast<size_t>(r.Pos) + 4);
  }
  for (size_t k = 0; k < boundsheets.size(); ++k)
    for (size_t i = 0; i < 4; ++i)
      AStream[boundsheets[k] + i] = uint8_t(bofs.at(k) >> (8 * i));
}

// Data, then the macro sheet Macro1 of ABlocks row blocks (rows 0, 32, 64...,
// a number in column A of each), laid out as Excel lays a sheet out: INDEX
// after the BOF, DEFCOLWIDTH, DIMENSIONS, then each block's ROW, its cell and
// its DBCELL. The INDEX holds the stream positions of the DEFCOLWIDTH and of
// each DBCELL in order.
TBytes MacroSheetOfRowBlocks(int32_t ABlocks) {
  TBytes s = Globals({Boundsheet("Data"), Boundsheet("Macro1", 0, 1)}, {}, 1, 1);
  AddSheet(s, {{0x0203, Number(0, 0, 1)}});
  AddRecord(s, 0x0809, BOF8(0x0040));
  const size_t index = s.size() + 4; // the INDEX body, filled in below
  AddRecord(s, BIFFID_INDEX, TBytes(16 + 4 * static_cast<size_t>(ABlocks), 0));
  const auto put32 = [&](size_t AAt, size_t AValue) {
    for (size_t i = 0; i < 4; ++i)
      s[AAt + i] = uint8_t(AValue >> (8 * i));
  };
  const uint16_t rows = static_cast<uint16_t>(32 * (ABlocks - 1) + 1);
  put32(index + 8, rows); // rwMac
  put32(index + 12, s.size());
  AddRecord(s, BIFFID_DEFCOLWIDTH, Le16(8));
  // DIMENSIONS: rwMic, rwMac (32-bit), colMic, colMac, reserved.
  AddRecord(s, 0x0200, Cat({{0, 0, 0, 0}, Le16(rows), {0, 0}, Le16(0), Le16(1), Le16(0)}));
  for (int32_t b = 0; b < ABlocks; ++b) {
    const size_t row = s.size();
    // ROW: rw, colMic, colMac, miyRw, two reserved words, grbit, ixfe.
    AddRecord(
        s, 0x0208,
        Cat({Le16(uint16_t(32 * b)), Le16(0), Le16(1), Le16(255), Le16(0), Le16(0), Le16(0x100), Le16(15)}));
    AddRecord(s, 0x0203, Number(uint16_t(32 * b), 0, b));
    put32(index + 16 + 4 * static_cast<size_t>(b), s.size());
    // DBCELL: from its start back to the block's ROW; from the second ROW
    // (none: the end of the first) to the row's cell.
    const uint32_t back = static_cast<uint32_t>(s.size() - row);
    AddRecord(s, BIFFID_DBCELL, {uint8_t(back), uint8_t(back >> 8), 0, 0, 0, 0});
  }
  AddRecord(s, 0x000A, {});
  SetSheetPositions(s);
  return s;
}

// Three row blocks, three DBCELLs: written elsewhere than read, each of the
// INDEX's positions names its own DBCELL (the first the first, the third
// the third), not only some DBCELL, and ibXF the DEFCOLWIDTH. Read back, the
// macro sheet's records are as the file had them.
TEST(KeptSheets, AMacroSheetsIndexNamesEachRowBlocksDBCELL) {
  const TBytes original = MacroSheetOfRowBlocks(3);
  const TIndexPositions read = IndexPositions(original);
  ASSERT_EQ(read.Indexes, 1);
  ASSERT_EQ(read.Positions, 4);
  ASSERT_THAT(read.Wrong, testing::IsEmpty());
  TModelBook book;
  book.ReadBytes(CompoundOf(original));
  ASSERT_EQ(book.XLS.GetSheet(1).WorksheetType(), TWorksheetType::wtExcel4Macro);
  const TBytes written = TXLSWriter(book.XLS).WriteWorkbookStream();
  ASSERT_NE(SheetPos(written, "Macro1"), SheetPos(original, "Macro1"));
  const TIndexPositions now = IndexPositions(written);
  EXPECT_EQ(now.Indexes, 1);
  EXPECT_EQ(now.Positions, 4);
  EXPECT_THAT(now.Wrong, testing::IsEmpty());
  EXPECT_EQ(FileSheets(written).at(1).Substream, FileSheets(original).at(1).Substream);

  TModelBook back;
  back.ReadBytes(CompoundOf(written));
  back.Manager.Worksheets().Items(0)->Cells().StoreFloat(5, 9, 0, 2.0); // Data grows: Macro1 moves
  const TBytes again = TXLSWriter(back.XLS).WriteWorkbookStream();
  ASSERT_NE(SheetPos(again, "Macro1"), SheetPos(written, "Macro1"));
  EXPECT_THAT(IndexPositions(again).Wrong, testing::IsEmpty());
}

// An INDEX that does not match the macro sheet's records cannot be mended:
// the sheet is written without it (readers find its rows without one), its
// other records as read.
TEST(KeptSheets, AMacroSheetsIndexThatMatchesNoRecordsIsLeftOut) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<uint16_t, TBytes>> Records;
  };
  // INDEX: reserved, rwMic, rwMac, ibXF, then a position per DBCELL.
  const auto index = [](int APositions) {
    return std::pair<uint16_t, TBytes>{BIFFID_INDEX, TBytes(16 + 4 * APositions, 0)};
  };
  const std::pair<uint16_t, TBytes> defColWidth{BIFFID_DEFCOLWIDTH, Le16(8)};
  const std::pair<uint16_t, TBytes> dbCell{BIFFID_DBCELL, TBytes(4, 0)};
  const TCase cases[] = {
      {"two positions, one DBCELL", {index(2), defColWidth, dbCell}},
      {"no DEFCOLWIDTH", {index(1), dbCell}},
      {"a second INDEX", {index(1), index(1), defColWidth, dbCell}},
      {"a third INDEX", {index(1), index(1), index(1), defColWidth, dbCell}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes s = Globals({Boundsheet("Data"), Boundsheet("Macro1", 0, 1)}, {}, 1, 1);
    AddSheet(s, {{0x0203, Number(0, 0, 1)}});
    AddRecord(s, 0x0809, BOF8(0x0040));
    std::vector<uint16_t> want = {BIFFID_BOF};
    for (const auto& [id, body] : c.Records) {
      AddRecord(s, id, body);
      if (id != BIFFID_INDEX) want.push_back(id);
    }
    AddRecord(s, 0x000A, {});
    want.push_back(BIFFID_EOF);
    TModelBook book;
    book.ReadBytes(CompoundOf(s));
    const TBytes written = TXLSWriter(book.XLS).WriteWorkbookStream();
    const std::vector<TFileSheet> sheets = FileSheets(written);
    std::vector<uint16_t> ids;
    for (const auto& [id, body] : sheets.at(1).Substream)
      ids.push_back(id);
    EXPECT_EQ(ids, want);
    EXPECT_EQ(IndexPositions(written).Indexes, 0);
  }
}

// The note taken after a read of what the model makes of a kept sheet, and
// the save that compares with it, are made by one writer: both come from
// the workbook object's writer factory, and a factory of another writer
// takes both.
TEST(KeptSheets, TheNoteAfterAReadAndTheSaveComeFromTheWriterFactory) {
  TModelBook book;
  std::vector<std::string> made;
  book.XLS.SetWriterFactory([&](TBIFF5& AXLS) {
    made.push_back("writer");
    return CreateXLSWriter(AXLS);
  });
  book.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  EXPECT_TRUE(made.empty());
  book.XLS.NoteKeptSheets();
  EXPECT_EQ(made, std::vector<std::string>{"writer"});
  EXPECT_TRUE(book.XLS.GetSheet(1).KeptModelRecords().has_value());
  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  EXPECT_EQ(made, (std::vector<std::string>{"writer", "writer"}));

  // A writer that keeps no sheets as read notes nothing.
  class TPlainWriter : public TBIFFFileWriter {
  public:
    void WriteToStream(TStream*) override {}
  };
  TModelBook other;
  other.XLS.SetWriterFactory([](TBIFF5&) { return std::make_unique<TPlainWriter>(); });
  other.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  other.XLS.NoteKeptSheets();
  EXPECT_FALSE(other.XLS.GetSheet(1).KeptModelRecords().has_value());
}

// The formula of the macro sheet names its third name, Counter. With the
// first name deleted, the file written has two names: the formula names the
// second, as the written names do; the rest of the substream is the file's.
TEST(KeptSheets, AMacroSheetsFormulasFollowTheNamesLeftOut) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Items(0)->Name(), u"Gone");
  names.Items(0)->Deleted = true;
  auto want = FileSheets(WorkbookStreamOf(KMacroSheet))[1].Substream;
  // FORMULA of A3: cell, result, flags, chn, cce 5, PtgName 3.
  const auto formula = std::find_if(want.begin(), want.end(), [](const auto& r) {
    return r.first == 0x0006 && Le16At(r.second, 0) == 2 && r.second.size() == 27;
  });
  ASSERT_NE(formula, want.end());
  ASSERT_EQ(formula->second[22], 0x23);
  ASSERT_EQ(Le16At(formula->second, 23), 3);
  formula->second[23] = 2;
  EXPECT_EQ(FileSheets(TXLSWriter(book.XLS).WriteWorkbookStream())[1].Substream, want);

  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  TModelBook back;
  back.ReadBytes(saved.Data());
  const TXwDefinedNames& again = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Items(1)->Name(), u"Counter");
  EXPECT_EQ(again.Items(1)->LocalSheetId, 1);
}

// Macro1's texts are shared strings. "shared text" is also Data's A1: that
// cell becomes a number, so no worksheet cell uses the string any more, yet
// the kept macro sheet does, and the file written still holds it at the
// index the macro sheet names.
TEST(KeptSheets, AMacroSheetsTextStaysWhenTheLastCellSharingItGoes) {
  TModelBook book;
  book.ReadFile(Utf8ToUtf16(KMacroSheet.string()));
  ASSERT_EQ(book.Manager.SST().GetItemText(0), u"shared text");
  book.Manager.Worksheets().Items(0)->Cells().StoreFloat(0, 0, 0, 1.0);
  TMemoryStream saved;
  book.XLS.WriteToStream(&saved);
  TModelBook back;
  back.ReadBytes(saved.Data());
  ASSERT_GE(back.Manager.SST().TotalCount(), 2);
  EXPECT_EQ(back.Manager.SST().GetItemText(0), u"shared text");
  EXPECT_EQ(back.Manager.SST().GetItemText(1), u"macro only");
}

// A text cell of a macro sheet naming a shared string the file does not
// hold is as broken as a worksheet's.
TEST(KeptSheets, AMacroSheetsTextPastTheSharedStringsIsRefused) {
  TBytes s = Globals({Boundsheet("Data"), Boundsheet("Macro1", 0, 1)},
                     {{0x00FC, Cat({{1, 0, 0, 0, 1, 0, 0, 0}, Le16(1), {0, 'x'}})}}, 1, 1);
  AddSheet(s, {{0x0203, Number(0, 0, 1)}});
  AddRecord(s, 0x0809, BOF8(0x0040));
  AddRecord(s, 0x00FD, Cat({Cell(0, 0), {5, 0, 0, 0}})); // LABELSST: isst 5 of 1
  AddRecord(s, 0x000A, {});
  TModelBook book;
  try {
    book.ReadBytes(CompoundOf(s));
    FAIL() << "read";
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("Shared string 5 outside the table of 1 strings"));
  }
}

// A chart sheet grouped with a worksheet is a selected tab as the worksheet
// is: a file read with both selected (the chart sheet active) keeps
// WINDOW1's ctabSel 2 through a save, and each sheet its selection.
TEST(KeptSheets, AChartSheetSelectedWithAWorksheetCountsAmongTheSelectedTabs) {
  // WINDOW1: position and size, grbit, itabCur 0, itabFirst, ctabSel 2, wTabRatio.
  const TBytes window1 =
      Cat({Le16(0), Le16(0), Le16(10000), Le16(7000), Le16(0x38), Le16(0), Le16(0), Le16(2), Le16(600)});
  TBytes s = Globals({Boundsheet("Chart1", 0, 2), Boundsheet("Data")}, {{BIFFID_WINDOW1, window1}}, 1, 1);
  // A chart sheet's WINDOW2 is 10 bytes: selected and shown.
  AddRecord(s, 0x0809, BOF8(0x0020));
  AddRecord(s, BIFFID_WINDOW2, Cat({Le16(0x0600), TBytes(8, 0)}));
  AddRecord(s, 0x000A, {});
  // The worksheet's: grid, headers, zeros, default header colour, outline
  // symbols, selected.
  AddSheet(s, {{0x0203, Number(0, 0, 1)}, {BIFFID_WINDOW2, Cat({Le16(0x02B6), TBytes(16, 0)})}});
  SetSheetPositions(s);

  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.XLS.SheetCharts().Count(), 1);
  const TBytes written = TXLSWriter(book.XLS).WriteWorkbookStream();
  const auto w1 = RecordsWithId(SplitRecords(written), BIFFID_WINDOW1);
  ASSERT_EQ(w1.size(), 1u);
  EXPECT_EQ(Le16At(w1[0].Body, 10), 0) << "itabCur";
  EXPECT_EQ(Le16At(w1[0].Body, 14), 2) << "ctabSel";
  const std::vector<TFileSheet> sheets = FileSheets(written);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_TRUE(sheets[0].Selected()) << "the chart sheet";
  EXPECT_TRUE(sheets[1].Selected()) << "the worksheet";
  EXPECT_EQ(PagedSheets(sheets), std::vector<int32_t>{0});
}

// An Excel 5 file's chart and macro sheets are not those of an Excel 97 file
// written: the chart sheets are passed over as before, and a macro sheet
// with a warning; its worksheet stays, empty.
TEST(KeptSheets, AnExcel5FilesChartAndMacroSheetsAreNotKept) {
  TModelBook charts;
  charts.ReadFile(Utf8ToUtf16((kFixtureDir / "names" / "chartsheets-excel95.xls").string()));
  EXPECT_EQ(charts.XLS.SheetCharts().Count(), 0);
  EXPECT_EQ(charts.Manager.Worksheets().Count(), 3);

  TBytes s;
  AddRecord(s, 0x0809, BOF5(0x0005));
  // FONT (Excel 5): dyHeight, grbit, icv, bls, sss, uls, family, charset,
  // reserved, cch, the name as bytes.
  AddRecord(s, 0x0031, {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 'A', 'r', 'i', 'a', 'l'});
  // XF (Excel 5): ifnt, ifmt, type and protection, alignment, colours, borders.
  AddRecord(s, 0x00E0, Cat({Le16(0), Le16(0), Le16(0x0001), Le16(0x0020), {0xC0, 0x20, 0, 0}, {0, 0, 0, 0}}));
  AddRecord(s, 0x0085, Boundsheet5("First", 0));
  AddRecord(s, 0x0085, Boundsheet5("Macro1", 1));
  AddRecord(s, 0x0085, Boundsheet5("Last", 0));
  AddRecord(s, 0x000A, {});
  for (const uint16_t type : {0x0010, 0x0040, 0x0010}) {
    AddRecord(s, 0x0809, BOF5(type));
    AddRecord(s, 0x0203, Number(0, 0, type));
    AddRecord(s, 0x000A, {});
  }
  TModelBook book;
  book.Errors.SetSaveToList(true);
  book.ReadBytes(CompoundOf(s, u"Book"));
  ASSERT_EQ(book.Manager.Worksheets().Count(), 3);
  EXPECT_TRUE(book.Manager.Worksheets().Items(1)->Cells().IsEmpty());
  EXPECT_EQ(book.XLS.GetSheet(1).KeptSubstream().Count(), 0);
  EXPECT_EQ(book.Dump(), (std::vector<std::string>{"book\tdatemode\t0", "sheet\t0\tvisible\t\"First\"",
                                                   "sheet\t1\tvisible\t\"Last\"", "cell\t0\t0\t0\tnumber\t16",
                                                   "cell\t1\t0\t0\tnumber\t16"}));
  ASSERT_EQ(book.Errors.ErrorList().size(), 1u);
  EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text),
              HasSubstr("an Excel 4 macro sheet is read without its macros"));
}

// A chart sheet whose substream was never read (a read that failed after
// the globals leaves it so) is not written, and a name local to it goes
// with it; the worksheets are written.
TEST(KeptSheets, AChartSheetNeverReadIsNotWritten) {
  TWriterBook book(2);
  TSheetChart& chart = book.XLS.SheetCharts().Add(u"Chart1", THiddenState::hsVisible, 1);
  book.Manager.Workbook().DefinedNames().Add(u"OnChart", KKeptSheetBase)->Ptgs = {0xFF, 0x1E, 1, 0};
  EXPECT_EQ(SheetList(FileSheets(book.WorkbookStream())),
            (std::vector<std::string>{"Sheet1\t0\t0", "Sheet2\t0\t0"}));
  EXPECT_TRUE(RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_NAME).empty());

  const std::vector<std::pair<uint16_t, TBytes>> substream = {{BIFFID_BOF, BOF8(0x0020)}, {BIFFID_EOF, {}}};
  for (const auto& [id, body] : substream)
    chart.Records.AddRec({id, uint16_t(body.size())}, body);
  const auto sheets = FileSheets(book.WorkbookStream());
  EXPECT_EQ(SheetList(sheets), (std::vector<std::string>{"Sheet1\t0\t0", "Chart1\t0\t2", "Sheet2\t0\t0"}));
  EXPECT_EQ(sheets[1].Substream, substream);
  const auto written = RecordsWithId(SplitRecords(book.WorkbookStream()), BIFFID_NAME);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(Le16At(written[0].Body, 8), 2); // itab: the second sheet, 1-based
}

// Worksheets inserted and deleted around chart sheets: a chart sheet stays
// before the worksheet it stood before; one inserted where a chart sheet
// stands goes after it, one added at the end after every chart sheet.
TEST(KeptSheets, ChartSheetsKeepTheirPlaceAmongTheWorksheets) {
  TWriterBook book(3); // Sheet1 Chart1 Sheet2 Chart2 Sheet3
  book.XLS.SheetCharts().Add(u"Chart1", THiddenState::hsVisible, 1);
  book.XLS.SheetCharts().Add(u"Chart2", THiddenState::hsHidden, 2);
  for (int32_t k = 0; k < 2; ++k)
    for (const auto& [id, body] :
         std::vector<std::pair<uint16_t, TBytes>>{{BIFFID_BOF, BOF8(0x0020)}, {BIFFID_EOF, {}}})
      book.XLS.SheetCharts().Items(k).Records.AddRec({id, uint16_t(body.size())}, body);
  const auto order = [&] {
    std::vector<std::string> out;
    for (const TFileSheet& s : FileSheets(book.WorkbookStream()))
      out.push_back(s.Name);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{"Sheet1", "Chart1", "Sheet2", "Chart2", "Sheet3"}));
  const auto insert = [&](int32_t AIndex, const std::u16string& AName) {
    book.Manager.Worksheets().Insert(AIndex)->SetName(AName);
    book.XLS.Sheets().Insert(AIndex).SetName(AName);
  };
  insert(1, u"New1");
  EXPECT_EQ(order(), (std::vector<std::string>{"Sheet1", "Chart1", "New1", "Sheet2", "Chart2", "Sheet3"}));
  insert(0, u"New0");
  EXPECT_EQ(order(),
            (std::vector<std::string>{"New0", "Sheet1", "Chart1", "New1", "Sheet2", "Chart2", "Sheet3"}));
  const auto erase = [&](int32_t AIndex) {
    book.Manager.Worksheets().Delete(AIndex);
    book.XLS.Sheets().Delete(AIndex, false);
  };
  erase(3); // Sheet2
  EXPECT_EQ(order(), (std::vector<std::string>{"New0", "Sheet1", "Chart1", "New1", "Chart2", "Sheet3"}));
  erase(0);
  erase(0); // Sheet1
  EXPECT_EQ(order(), (std::vector<std::string>{"Chart1", "New1", "Chart2", "Sheet3"}));
  book.Manager.Worksheets().Add(-1)->SetName(u"End");
  book.XLS.Sheets().Add(TWorksheetType::wtSheet, u"End");
  EXPECT_EQ(order(), (std::vector<std::string>{"Chart1", "New1", "Chart2", "Sheet3", "End"}));
  erase(1); // Sheet3
  erase(0); // New1: only End is left, and the chart sheets stand before it
  EXPECT_EQ(order(), (std::vector<std::string>{"Chart1", "Chart2", "End"}));
  EXPECT_EQ(FileSheets(book.WorkbookStream())[1].Hidden, 1);
}

} // namespace
} // namespace tallyra::test
