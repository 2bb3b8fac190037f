// The reader TBIFF5 runs, on workbook streams built record by record: what
// ends up in the cell stores, the BIFF sheet list and its storages, and in
// the read-cell event of direct-read mode.

#include "ReaderTestUtil.h"

#include "xls/XLSReaderModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// Globals the settings handlers can read: one font, three cell formats.
TBytes ModelGlobals(std::initializer_list<TBytes> ABoundsheets,
                    std::initializer_list<std::pair<uint16_t, TBytes>> AExtra = {}) {
  return Globals(ABoundsheets, AExtra, 3, 1);
}

// A ROW record: rw, height, grbit and ixfe.
TBytes Row(uint16_t ARow, uint16_t AHeight, uint16_t AFlags, uint16_t AXF) {
  return Cat({Le16(ARow), {0, 0, 1, 0}, Le16(AHeight), {0, 0, 0, 0}, Le16(AFlags), Le16(AXF)});
}

TEST(XLSReaderModel, CellsRowsAndFormulasGoIntoTheCellStore) {
  const TBytes refN = {0x2C, 0, 0, 0xFF, 0xC0}; // the cell to the left
  const TBytes shrfmla = Cat({{2, 0, 3, 0, 3, 3, 0, 2}, Le16(5), refN});
  TBytes s = ModelGlobals({Boundsheet("Data")});
  AddSheet(s, {{0x0208, Row(0, 400, 0x0060, 2)}, // custom height, hidden; ixfe without fGhostDirty
               {0x0208, Row(1, 255, 0x0180, 1)}, // a formatted row
               {0x0203, Cat({Cell(0, 0, 1), Le16(0), Le16(0), Le16(0), {0, 0x40}})}, // 2.0
               {0x0204, Cat({Cell(0, 1), {2, 0, 0, 'o', 'k'}})},
               {0x0205, Cat({Cell(0, 2), {1, 0}})},
               {0x0006, Formula(1, 0, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, 0, Exp(1, 0))},
               // ARRAY over A2:B2: ref, grbit, chn, cce, PtgBool
               {0x0221, Cat({{1, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 0}, Le16(1), {0x1D}})},
               {0x0006, Formula(1, 1, kNumberResult, 0, Exp(1, 0))},
               {0x0006, Formula(2, 3, kNumberResult, 0x0008, Exp(2, 3))},
               {0x04BC, shrfmla},
               {0x0006, Formula(3, 3, kStringResult, 0x0008, Exp(2, 3))},
               {0x0207, StringRec("t")}});
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.Manager.Worksheets().Count(), 1);
  TXLSCellMMU& cells = book.Manager.Worksheets().Items(0)->Cells();

  EXPECT_EQ(cells.GetFloat(0, 0), 2.0);
  EXPECT_EQ(cells.GetStyle(0, 0), 2); // file XF 1 is model format 2
  std::u16string text;
  EXPECT_TRUE(cells.GetString(1, 0, text));
  EXPECT_EQ(text, u"ok");
  bool b = false;
  EXPECT_TRUE(cells.GetBoolean(2, 0, b) && b);

  // A row's format counts only with fGhostDirty.
  EXPECT_EQ(cells.FindRow(0).Style(), 0);
  EXPECT_EQ(cells.FindRow(0).Height(), 400);
  EXPECT_TRUE(cells.FindRow(0).Options().contains(TXLSRowOption::xroHidden));
  EXPECT_TRUE(cells.FindRow(0).Options().contains(TXLSRowOption::xroCustomHeight));
  EXPECT_EQ(cells.FindRow(1).Style(), 2);

  // The array formula's anchor with its target area, and its other cell.
  const TXLSCellItem anchor = cells.FindCell(0, 1);
  EXPECT_EQ(TXLSCellMMU::FormulaType(anchor), TXLSCellFormulaType::xcftArray);
  const auto area = TXLSCellMMU::GetFormulaTargetArea(anchor);
  ASSERT_TRUE(area.has_value());
  EXPECT_EQ(area->Col2, 1);
  EXPECT_TRUE(TXLSCellMMU::GetFormulaValBoolean(anchor));
  const TXLSCellItem child = cells.FindCell(1, 1);
  EXPECT_EQ(TXLSCellMMU::FormulaType(child), TXLSCellFormulaType::xcftArrayChild97);
  cells.RetriveFormula(child);
  EXPECT_EQ(cells.FormulaHelper().ParentCol(), 0);
  EXPECT_EQ(cells.FormulaHelper().ParentRow(), 1);

  // The shared formula, expanded for D4: a reference to C4, behind 0xFF.
  const TXLSCellItem d4 = cells.FindCell(3, 3);
  EXPECT_EQ(TXLSCellMMU::GetFormulaValString(d4), u"t");
  const uint8_t* ptgs = nullptr;
  const int32_t size = TXLSCellMMU::GetFormulaPtgs(d4, ptgs);
  ASSERT_EQ(size, 6);
  EXPECT_EQ(TBytes(ptgs, ptgs + size), (TBytes{0xFF, 0x24, 3, 0, 2, 0xC0}));
}

// ROW records take effect after the cells of their rows have been stored
// (so that those cells are appended at the end of their block): whatever the
// order in the file, every row ends with its header and every cell, and the
// blocks stay sound.
TEST(XLSReaderModel, RowHeadersWhateverTheOrderOfRowsAndCells) {
  struct TOrder {
    const char* Name;
    int32_t Rows;     // rows 0 .. Rows - 1, each with a height of 20 + row
    bool RowsFirst;   // the ROW block before the cells, as files have it
    bool SecondSheet; // a second sheet follows with rows of its own
  };
  const TOrder orders[] = {{"RowBlockThenCells", 32, true, false},
                           {"CellsThenRows", 32, false, false},
                           {"MoreRowsThanAreKeptBack", 5000, true, false},
                           {"RowsPendingAtTheSheetsEnd", 40, true, true}};
  for (const TOrder& o : orders) {
    SCOPED_TRACE(o.Name);
    TBytes s = ModelGlobals(o.SecondSheet ? std::initializer_list<TBytes>{Boundsheet("A"), Boundsheet("B")}
                                          : std::initializer_list<TBytes>{Boundsheet("A")});
    AddRecord(s, 0x0809, BOF8(0x0010));
    const auto rows = [&] {
      for (int32_t r = 0; r < o.Rows; ++r)
        AddRecord(s, 0x0208, Row(uint16_t(r), uint16_t(20 + r), 0x0040, 0));
    };
    if (o.RowsFirst) rows();
    // Cells in every other row; the rows between hold a header only.
    for (int32_t r = 0; r < o.Rows; r += 2)
      for (uint16_t c = 0; c < 3; ++c)
        AddRecord(s, 0x0203, Number(uint16_t(r), c, r * 10.0 + c));
    if (!o.RowsFirst) rows();
    AddRecord(s, 0x000A, {});
    if (o.SecondSheet) AddSheet(s, {{0x0208, Row(7, 99, 0x0040, 0)}, {0x0203, Number(7, 0, 1.5)}});

    TModelBook book;
    book.ReadBytes(CompoundOf(s));
    TXLSCellMMU& cells = book.Manager.Worksheets().Items(0)->Cells();
    for (int32_t r = 0; r < o.Rows; ++r) {
      ASSERT_TRUE(cells.FindRow(r)) << "row " << r;
      ASSERT_EQ(cells.FindRow(r).Height(), 20 + r) << "row " << r;
      EXPECT_TRUE(cells.FindRow(r).Options().contains(TXLSRowOption::xroCustomHeight)) << "row " << r;
      if (r % 2 == 0)
        for (int32_t c = 0; c < 3; ++c)
          ASSERT_EQ(cells.GetFloat(c, r), r * 10.0 + c) << "row " << r << " col " << c;
      else
        EXPECT_TRUE(cells.EmptyCell(0, r)) << "row " << r;
    }
    EXPECT_FALSE(cells.FindRow(o.Rows)) << "no row beyond the file's";
    TXLSMMUWalkList walk;
    EXPECT_TRUE(cells.CheckIntegrity(&walk)) << Utf16ToUtf8(walk.empty() ? u"" : walk.back());
    if (o.SecondSheet) {
      TXLSCellMMU& second = book.Manager.Worksheets().Items(1)->Cells();
      EXPECT_EQ(second.FindRow(7).Height(), 99);
      EXPECT_EQ(second.GetFloat(0, 7), 1.5);
      EXPECT_FALSE(cells.FindRow(7).Height() == 99) << "rows stay with their sheet";
    }
  }
}

TEST(XLSReaderModel, SheetsStoragesAndKeptRecordsOfTheWorkbookObject) {
  TBytes s = ModelGlobals({Boundsheet("First"), Boundsheet("Chart", 0, 2), Boundsheet("Second", 2)},
                          {{0x0293, {0x00, 0x80, 0x00, 0xFF}}, {0x005B, {1, 0, 0, 0, 0, 0}}});
  AddSheet(s, {{0x00E1, {7, 7}}, {0x0203, Number(0, 0, 1)}});
  AddRecord(s, 0x0809, BOF8(0x0020));
  AddRecord(s, 0x000A, {});
  AddSheet(s, {{0x0862, Cat({TBytes(16, 0), {0x0A, 0, 0, 0}})}});
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.XLS.Sheets().Count(), 2);
  EXPECT_EQ(book.XLS.GetSheet(0).Name(), u"First");
  EXPECT_EQ(book.XLS.GetSheet(1).Name(), u"Second");
  EXPECT_EQ(book.XLS.GetSheet(1).Hidden(), THiddenState::hsVeryHidden);
  EXPECT_EQ(book.XLS.GetSheet(1)._Int_SheetIndex(), 2);
  EXPECT_EQ(book.XLS.GetSheet(1).TabColor(), TXwIndexColor::xcRed);
  EXPECT_EQ(book.Manager.Worksheets().Items(1)->State(), TXwVisibility::x12vVeryHidden);
  EXPECT_GE(book.XLS.GetSheet(0)._Int_Records().FindRecord(0x00E1), 0);
  EXPECT_EQ(book.XLS.Records().FindRecord(0x00E1), -1);
  EXPECT_EQ(book.XLS.Styles().Count(), 1);
  EXPECT_TRUE(book.XLS.RecomendReadOnly());
}

// A sheet's merged areas join its list when the next sheet begins, and the
// last sheet's when the read ends.
TEST(XLSReaderModel, MergedAreasOfEverySheetTheLastIncluded) {
  // MERGEDCELLS of one area: rwFirst, rwLast, colFirst, colLast.
  const auto merged = [](uint16_t ARow1, uint16_t ARow2, uint16_t ACol1, uint16_t ACol2) {
    return Cat({Le16(1), Le16(ARow1), Le16(ARow2), Le16(ACol1), Le16(ACol2)});
  };
  TBytes s = ModelGlobals({Boundsheet("First"), Boundsheet("Last")});
  AddSheet(s, {{0x0203, Number(0, 0, 1)}, {0x00E5, merged(0, 0, 0, 1)}});
  AddSheet(s, {{0x0203, Number(2, 1, 2)}, {0x00E5, merged(2, 4, 1, 1)}, {0x00E5, merged(6, 6, 0, 2)}});
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.Manager.Worksheets().Count(), 2);
  const auto areas = [&](int32_t ASheet) {
    std::vector<std::u16string> texts;
    for (const auto& area : book.Manager.Worksheets().Items(ASheet)->MergedCells())
      texts.push_back(area->AsString());
    return texts;
  };
  EXPECT_EQ(areas(0), std::vector<std::u16string>{u"A1:B1"});
  EXPECT_EQ(areas(1), (std::vector<std::u16string>{u"B3:B5", u"A7:C7"}));
}

TEST(XLSReaderModel, DirectReadHandsValueCellsToTheEvent) {
  TBytes s = ModelGlobals({Boundsheet("A")});
  AddSheet(s, {{0x0203, Number(0, 1, 2.5)},
               {0x0201, Cell(1, 1)},
               {0x0204, Cat({Cell(2, 0), {1, 0, 0, 'x'}})},
               {0x0006, Formula(3, 0, {2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, 0, {0x1C, 0x07})}});
  TModelBook book;
  book.Manager.SetDirectRead(true);
  std::vector<std::string> events;
  book.Manager.SetOnReadCell([&](TXLSEventCell& c) {
    std::string v = c.CellType() == TXLSCellType::xctFloat    ? DumpNumber(c.AsFloat())
                    : c.CellType() == TXLSCellType::xctString ? Utf16ToUtf8(c.AsString())
                                                              : DumpErrorText(c.AsError());
    events.push_back(std::to_string(c.SheetIndex()) + " " + std::to_string(c.Col()) + "," +
                     std::to_string(c.Row()) + " " + v);
  });
  book.ReadBytes(CompoundOf(s));
  EXPECT_EQ(events, (std::vector<std::string>{"0 1,0 2.5", "0 0,2 x", "0 0,3 #DIV/0!"}));
  TXLSCellMMU& cells = book.Manager.Worksheets().Items(0)->Cells();
  EXPECT_TRUE(cells.EmptyCell(1, 0));
  EXPECT_FALSE(cells.EmptyCell(1, 1)); // blank cells are stored either way
}

TEST(XLSReaderModel, NumbersThatAreNotFiniteBecomeNumErrors) {
  TBytes s = ModelGlobals({Boundsheet("A")});
  AddSheet(s, {{0x0203, Number(0, 0, std::numeric_limits<double>::infinity())},
               {0x0006, Formula(1, 0, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 0, {0x1E, 1, 0})}});
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  EXPECT_EQ(book.Dump(),
            (std::vector<std::string>{"book\tdatemode\t0", "sheet\t0\tvisible\t\"A\"",
                                      "cell\t0\t0\t0\terror\t#NUM!", "cell\t0\t1\t0\terror\t#NUM!"}));
}

TEST(XLSReaderModel, FlatExcel4FileIsOneSheetOfTheModel) {
  TBytes s;
  AddRecord(s, 0x0409, {0, 0, 0x10, 0, 0, 0});
  AddRecord(s, 0x0443, TBytes(12, 0)); // XF (BIFF4)
  AddRecord(s, 0x0203, Number(0, 0, 4.5));
  AddRecord(s, 0x0204, Cat({Cell(1, 0), {2, 0, 'h', 'i'}}));
  AddRecord(s, 0x00E1, {9}); // not kept: a flat file keeps nothing
  AddRecord(s, 0x000A, {});
  const auto file =
      std::filesystem::temp_directory_path() / ("tallyra-flat4-model-" + std::to_string(::getpid()) + ".xls");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
  }
  TModelBook book;
  book.ReadFile(Utf8ToUtf16(file.string()));
  std::filesystem::remove(file);
  EXPECT_EQ(book.Dump(),
            (std::vector<std::string>{"book\tdatemode\t0", "sheet\t0\tvisible\t\"Sheet1\"",
                                      "cell\t0\t0\t0\tnumber\t4.5", "cell\t0\t1\t0\ttext\t\"hi\""}));
  EXPECT_EQ(book.XLS.Version(), TExcelVersion::xvExcel50);
  EXPECT_EQ(book.XLS.GetSheet(0).Name(), u"Sheet1");
  EXPECT_EQ(book.XLS.GetSheet(0)._Int_Records().FindRecord(0x00E1), -1);
  EXPECT_EQ(book.XLS.Records().FindRecord(0x00E1), -1);
}

// A file numbers sheets by their BOUNDSHEET entries, chart sheets and
// modules included; the model holds the worksheets only, and keeps the chart
// sheets whole beside them. The entries here: Overview (a chart sheet),
// Input, Chart (a chart sheet), Macros (a VBA module), Data, Tail;
// worksheets 0, 1 and 2 are Input, Data and Tail, kept sheets 0xF000 and
// 0xF001 Overview and Chart.
TEST(XLSReaderModel, SheetNumbersOfTheFileBecomeWorksheetsOfTheModel) {
  struct TRow {
    const char* What;
    TExtSheet Read, Want;
  };
  constexpr uint16_t kMissing = 0xFFFF; // a sheet that is not in the workbook
  constexpr uint16_t kOverview = 0xF000, kChart = 0xF001;
  const TRow rows[] = {
      {"a worksheet after a chart sheet", {0, 1, 1}, {0, 0, 0}},
      {"a worksheet after two chart sheets and a module", {0, 4, 4}, {0, 1, 1}},
      {"the last worksheet", {0, 5, 5}, {0, 2, 2}},
      {"a range over a chart sheet and a module", {0, 1, 4}, {0, 0, 1}},
      {"a range beginning at a chart sheet", {0, 2, 5}, {0, 1, 2}},
      {"a range ending at a chart sheet", {0, 0, 2}, {0, 0, 0}},
      {"a chart sheet", {0, 2, 2}, {0, kChart, kChart}},
      {"the first sheet, a chart sheet", {0, 0, 0}, {0, kOverview, kOverview}},
      {"a module", {0, 3, 3}, {0, kMissing, kMissing}},
      {"a range of chart sheets and a module", {0, 2, 3}, {0, kMissing, kMissing}},
      {"a sheet past the list", {0, 6, 6}, {0, kMissing, kMissing}},
      {"a reversed range", {0, 4, 1}, {0, kMissing, kMissing}},
      {"the workbook level", {0, 0xFFFE, 0xFFFE}, {0, 0xFFFE, 0xFFFE}},
      {"a deleted sheet", {0, kMissing, kMissing}, {0, kMissing, kMissing}},
      {"a number where kept sheets are numbered", {0, kChart, kChart}, {0, kMissing, kMissing}},
      {"a sheet of another workbook", {1, 2, 2}, {1, 2, 2}},
  };
  TBytes externsheet = Le16(uint16_t(std::size(rows)));
  for (const TRow& r : rows)
    externsheet =
        Cat({externsheet, Le16(uint16_t(r.Read.SupBook)), Le16(r.Read.FirstSheet), Le16(r.Read.LastSheet)});
  // Names local to each kind of sheet (itab is 1-based, 0 for the workbook),
  // and the model's sheet each is read onto.
  const struct {
    const char* Name;
    uint16_t Itab;
    int32_t Want;
  } names[] = {{"Book", 0, -1},           {"OnInput", 2, 0},           {"OnData", 5, 1},
               {"OnTail", 6, 2},          {"OnChart", 3, kChart},      {"OnOverview", 1, kOverview},
               {"OnMacros", 4, kMissing}, {"PastTheList", 9, kMissing}};
  TBytes s = ModelGlobals({Boundsheet("Overview", 0, 2), Boundsheet("Input"), Boundsheet("Chart", 0, 2),
                           Boundsheet("Macros", 0, 6), Boundsheet("Data"), Boundsheet("Tail")});
  s.resize(s.size() - 4); // the globals go on before their EOF
  AddRecord(s, 0x01AE, Cat({Le16(6), Le16(0x0401)}));
  AddRecord(s, 0x01AE, SupbookOfXlsABC());
  AddRecord(s, 0x0017, externsheet);
  for (const auto& n : names) {
    // NAME: grbit, chKey, cch, cce, ixals, itab, four text lengths, the
    // name's option byte and characters.
    TBytes b =
        Cat({Le16(0), {0, uint8_t(std::strlen(n.Name))}, Le16(0), Le16(0), Le16(n.Itab), {0, 0, 0, 0, 0}});
    b.insert(b.end(), n.Name, n.Name + std::strlen(n.Name));
    AddRecord(s, 0x0018, b);
  }
  AddRecord(s, 0x000A, {});
  for (const uint16_t type : {0x0020, 0x0010, 0x0020, 0x0010, 0x0010}) {
    AddRecord(s, 0x0809, BOF8(type));
    AddRecord(s, 0x000A, {});
  }
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  ASSERT_EQ(book.Manager.Worksheets().Count(), 3);
  // Each chart sheet kept with the worksheets before it.
  const TSheetCharts& charts = book.XLS.SheetCharts();
  ASSERT_EQ(charts.Count(), 2);
  EXPECT_EQ(charts.Items(0).Name, u"Overview");
  EXPECT_EQ(charts.Items(0).Position, 0);
  EXPECT_EQ(charts.Items(1).Name, u"Chart");
  EXPECT_EQ(charts.Items(1).Position, 1);
  EXPECT_EQ(charts.Items(1).Records.Count(), 2); // BOF and EOF
  const TExternalNames& ext = book.XLS.FormulaHandler().ExternalNames();
  ASSERT_EQ(ext.ExtSheetCount(), static_cast<int32_t>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(ext.ExtSheet(static_cast<int32_t>(i)), rows[i].Want) << rows[i].What;
  const TXwDefinedNames& defined = book.Manager.Workbook().DefinedNames();
  ASSERT_EQ(defined.Count(), static_cast<int32_t>(std::size(names)));
  for (int32_t i = 0; i < defined.Count(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(defined[i]->Name()), names[i].Name);
    EXPECT_EQ(defined[i]->LocalSheetId, names[i].Want) << names[i].Name;
  }
}

} // namespace

// Excel 5 writers (gnumeric's among them) may put the NAME records before the
// BOUNDSHEET records whose indexes their 3-D references use: the names read
// the same whatever the order.
TEST(XLSReaderModel, Excel5NamesReadTheSameBeforeAndAfterTheSheetList) {
  // NAME (Excel 5): grbit, chKey, cch, cce, ixals, itab, four text lengths,
  // the name as a byte string, the formula.
  const auto name5 = [](const std::string& AName, const TBytes& AFormula) {
    TBytes b = Cat({Le16(0),
                    {0, uint8_t(AName.size())},
                    Le16(uint16_t(AFormula.size())),
                    Le16(0),
                    Le16(0),
                    {0, 0, 0, 0}});
    b.insert(b.end(), AName.begin(), AName.end());
    return Cat({b, AFormula});
  };
  // ptgArea3d (Excel 5): ixals -1 (this workbook), 8 reserved bytes,
  // itabFirst, itabLast, rwFirst, rwLast, colFirst, colLast: Data!$B$2:$B$5,
  // Data being the third BOUNDSHEET entry and the second worksheet.
  const TBytes area = Cat({{0x3B, 0xFF, 0xFF}, TBytes(8, 0), Le16(2), Le16(2), Le16(1), Le16(4), {1, 1}});
  const TBytes constant = {0x1E, 42, 0}; // ptgInt 42: no reference
  const std::vector<std::pair<uint16_t, TBytes>> names = {{0x0018, name5("Total", area)},
                                                          {0x0018, name5("Answer", constant)}};
  const std::vector<std::pair<uint16_t, TBytes>> sheets = {
      {0x0085, Boundsheet5("First", 0)}, {0x0085, Boundsheet5("Chart", 2)}, {0x0085, Boundsheet5("Data", 0)}};
  std::map<std::string, TBytes> read[2];
  for (const bool namesFirst : {true, false}) {
    SCOPED_TRACE(namesFirst ? "names first" : "sheets first");
    TBytes s;
    AddRecord(s, 0x0809, BOF5(0x0005));
    for (const auto& [id, body] : namesFirst ? names : sheets)
      AddRecord(s, id, body);
    for (const auto& [id, body] : namesFirst ? sheets : names)
      AddRecord(s, id, body);
    AddRecord(s, 0x000A, {});
    for (const uint16_t type : {0x0010, 0x0020, 0x0010}) {
      AddRecord(s, 0x0809, BOF5(type));
      AddRecord(s, 0x000A, {});
    }
    TModelBook book;
    book.Errors.SetSaveToList(true);
    book.ReadBytes(CompoundOf(s, u"Book"));
    const TXwDefinedNames& defined = book.Manager.Workbook().DefinedNames();
    ASSERT_EQ(defined.Count(), 2);
    for (int32_t i = 0; i < defined.Count(); ++i)
      read[namesFirst][Utf16ToUtf8(defined[i]->Name())] = defined[i]->Ptgs;
    // The constant is left empty, and the load says so once, at its record.
    ASSERT_EQ(book.Errors.ErrorList().size(), 1u);
    EXPECT_THAT(Utf16ToUtf8(book.Errors.ErrorList()[0].Text),
                testing::HasSubstr("the definition of the Excel 5 name \"Answer\" is no reference of this "
                                   "workbook and is not read (record # " +
                                   std::string(namesFirst ? "2" : "5") + ", 0018"));
  }
  // The component's own form: 0x01, ptgArea3d, the worksheet, then the rows
  // and columns with their absolute flags.
  EXPECT_EQ(read[1]["Total"],
            Cat({{0x01, 0x3B}, Le16(1), {1, 0, 0, 0x80, 4, 0, 0, 0x80}, {1, 0x80, 1, 0x80}}));
  EXPECT_EQ(read[1]["Answer"], TBytes{0xFF});
  EXPECT_EQ(read[0], read[1]);
}
