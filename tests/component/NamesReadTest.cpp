// Defined names of files other programs wrote, read through the component
// (built-in names list with an empty name):
// every NAME record gives a name, and its definition reads as the file holds
// it: one cell as one cell, relative coordinates without "$", a print area
// of several areas as their list, and the names of Excel 5 files too.

#include "../xls/WriterTestUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"
#include "xls/BIFFIds.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::kFixtureDir;

std::vector<std::u16string> Names(const std::filesystem::path& AFile,
                                  std::vector<std::u16string>* AReports = nullptr) {
  test::TCapturingDocument doc;
  const auto stream = test::FileStream(AFile);
  doc->LoadFromStream(*stream, true);
  std::vector<std::u16string> names;
  doc->Names().DumpNames(names);
  if (AReports) *AReports = doc.TakeReports();
  return names;
}

TEST(NamesRead, LibreOfficeNamesReadAsTheFileHoldsThem) {
  EXPECT_EQ(Names(kFixtureDir / "names/names-refs.xls"),
            (std::vector<std::u16string>{
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"\",\"Other!$B$2:$D$4,Other!$F$1:$F$3\",\"Other\"",
                u"\"Block\",\"Data!$A$1:$C$3\",\"Workbook\"",
                u"\"Corner\",\"Data!$F$22\",\"Workbook\"",
                u"\"OneCell\",\"Data!$F$22\",\"Workbook\"",
                u"\"RelArea\",\"Data!B2:C$3\",\"Workbook\"",
                u"\"RelRow\",\"Data!$F5\",\"Workbook\"",
                u"\"LocalCell\",\"Data!$B$2\",\"Data\"",
            }));
}

TEST(NamesRead, Excel5NamesAreRead) {
  std::vector<std::u16string> reports;
  EXPECT_EQ(Names(kFixtureDir / "robust/excel5-names.xls", &reports),
            (std::vector<std::u16string>{
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"Total\",\"Data!$B$2:$B$5\",\"Workbook\"",
                u"\"Here\",\"Other!$A3\",\"Other\"",
                u"\"Answer\",\"\",\"Workbook\"",
            }));
  // The constant is no reference: the name is there, its definition is not
  // read, and the load says so.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(
                u"W1007: Defect in the file passed over: the definition of the Excel 5 name \"Answer\""),
            std::u16string::npos)
      << Utf16ToUtf8(reports[0]);
}

// gnumeric's Excel 95 copy of names-refs.xls: its NAME records come before
// the BOUNDSHEET records, yet every reference reads as in the Excel 97 file.
// The sheet titles gnumeric adds are texts, and the print area of two areas a
// list: no one reference, so their definitions are not read, and the load
// says so (once for both sheet titles).
TEST(NamesRead, Excel5NamesBeforeTheSheetListAreRead) {
  std::vector<std::u16string> reports;
  EXPECT_EQ(Names(kFixtureDir / "names/names-refs-excel95.xls", &reports),
            (std::vector<std::u16string>{
                u"\"Block\",\"Data!$A$1:$C$3\",\"Workbook\"", u"\"OneCell\",\"Data!$F$22\",\"Workbook\"",
                u"\"Corner\",\"Data!$F$22\",\"Workbook\"", u"\"RelArea\",\"Data!B2:C$3\",\"Workbook\"",
                u"\"RelRow\",\"Data!$F5\",\"Workbook\"", u"\"LocalCell\",\"Data!$B$2\",\"Data\"",
                u"\"\",\"\",\"Data\"", // Sheet_Title
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"\",\"\",\"Other\"", // Sheet_Title
                u"\"\",\"\",\"Other\"", // Print_Area of two areas
            }));
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& [report, name] :
       {std::pair{reports[0], u"Sheet_Title"}, std::pair{reports[1], u"Print_Area"}})
    EXPECT_NE(report.find(u"W1007: Defect in the file passed over: the definition of the Excel 5 name \"" +
                          std::u16string(name) + u"\" is no reference of this workbook"),
              std::u16string::npos)
        << Utf16ToUtf8(report);
}

// gnumeric's workbook of the sheets Overview (a chart sheet), Input, Chart (a
// chart sheet), Data and Tail, as Excel 97 and as Excel 95 file: the file
// numbers sheets with the chart sheets, the model without. Every name is on
// the worksheet it was local to, every reference on its worksheet. The
// Excel 97 file's chart sheets are kept beside the worksheets: the name
// local to Chart is on it (its sheet number 0xF001, the second chart sheet
// kept); the Excel 95 file's are not (their records are not an Excel 97
// file's), so that name is on no sheet of the workbook (sheet 0xFFFF). A
// reference to the chart sheet names no worksheet's cells either way.
TEST(NamesRead, NamesAfterChartSheetsStayOnTheirSheets) {
  const auto want = [](const char16_t* AChartNameSheet) {
    return std::vector<std::u16string>{
        u"\"Total\",\"Data!$A$1:$A$3\",\"Workbook\"",
        u"\"TailCell\",\"Tail!$A$1\",\"Workbook\"",
        u"\"OnChart\",\"#REF!\",\"Workbook\"",
        u"\"\",\"\",\"Input\"", // Sheet_Title
        u"\"\",\"\",\"Input\"", // Print_Area #REF!
        u"\"ChartName\",\"Data!$A$1\",\"" + std::u16string(AChartNameSheet) + u"\"",
        u"\"\",\"\",\"Data\"",
        u"\"\",\"Data!$A$1:$B$2\",\"Data\"",
        u"\"Here\",\"Data!$B$2\",\"Data\"",
        u"\"\",\"\",\"Tail\"",
        u"\"\",\"Tail!$A$1:$A$4\",\"Tail\"",
    };
  };
  const struct {
    const char* File;
    const char16_t* ChartNameSheet;
    int32_t ChartNameId;
  } cases[] = {{"names/chartsheets.xls", u"Chart sheet", 0xF001},
               {"names/chartsheets-excel95.xls", u"Sheet not in the workbook", 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    test::TCapturingDocument doc;
    doc->LoadFromFile(Utf8ToUtf16((kFixtureDir / c.File).string()));
    std::vector<std::u16string> names;
    doc->Names().DumpNames(names);
    EXPECT_EQ(names, want(c.ChartNameSheet));
    int32_t chartNameSheet = -1;
    for (int32_t i = 0; i < doc->Names().Count(); ++i)
      if (doc->Names().Items(i)->Name() == u"ChartName") chartNameSheet = doc->Names().Items(i)->LocalSheetId;
    EXPECT_EQ(chartNameSheet, c.ChartNameId);
  }
}

// Written again (with its chart sheets), the workbook reads back with the
// same names on the same sheets: the writer writes the sheet numbers of the
// workbook it writes, and a name local to a chart sheet stays with it.
TEST(NamesRead, NamesAfterChartSheetsWrittenAgainReadTheSame) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((kFixtureDir / "names/chartsheets.xls").string()));
  TMemoryStream copy;
  doc->SaveToStream(copy);
  test::TCapturingDocument back;
  TPointerMemoryStream in(copy.Data().data(), static_cast<int64_t>(copy.Data().size()));
  back->LoadFromStream(in, true);
  std::vector<std::u16string> names, again;
  doc->Names().DumpNames(names);
  back->Names().DumpNames(again);
  std::vector<int32_t> sheets, sheetsAgain;
  for (int32_t i = 0; i < doc->Names().Count(); ++i)
    sheets.push_back(doc->Names().Items(i)->LocalSheetId);
  for (int32_t i = 0; i < back->Names().Count(); ++i)
    sheetsAgain.push_back(back->Names().Items(i)->LocalSheetId);
  EXPECT_EQ(sheets, (std::vector<int32_t>{-1, -1, -1, 0, 0, 0xF001, 1, 1, 1, 2, 2}));
  EXPECT_EQ(again, names);
  EXPECT_EQ(sheetsAgain, sheets);
}

// A name whose sheet was deleted is written as a reference to no sheet: read
// back, it is there and refers to no cell, and a name on the sheet after it
// is on that sheet still.
TEST(NamesRead, ANameWhoseSheetWasDeletedIsWrittenReferringToNoCell) {
  test::TCapturingDocument doc;
  ASSERT_NO_FATAL_FAILURE(test::MakeNameOfADeletedSheet(*doc));
  TMemoryStream copy;
  doc->SaveToStream(copy);
  test::TCapturingDocument back;
  TPointerMemoryStream in(copy.Data().data(), static_cast<int64_t>(copy.Data().size()));
  back->LoadFromStream(in, true);
  std::vector<std::u16string> names;
  back->Names().DumpNames(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"\"Lost\",\"#REF!\",\"Workbook\"",
                                                u"\"Control\",\"Sheet3!$A$1\",\"Workbook\""}));
  const TXLSName* lost = back->Names().Find(u"Lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->SimpleName, TXwSimpleNameType::xsntError);
  EXPECT_EQ(back->Names().Hit(0, 0, 0), nullptr);
  EXPECT_EQ(back->Names().Find(u"Control")->Area.SheetIndex, 1);
  EXPECT_TRUE(back.Reports.empty());
}

TBytes Saved(TXLSDocument& ADoc) {
  TMemoryStream copy;
  ADoc.SaveToStream(copy);
  return copy.Data();
}

// The records of a saved file's workbook stream.
std::vector<test::TWrittenRecord> Records(const TBytes& AFile) {
  return test::SplitRecords(TCompoundFile::Open(AFile)->Root().Find(u"Workbook")->Data());
}

// The tokens of the first formula of the first record of id AId.
TBytes FirstFormula(const std::vector<test::TWrittenRecord>& ARecs, uint16_t AId) {
  const auto recs = test::RecordsWithId(ARecs, AId);
  if (recs.empty()) return {};
  TBytes body = recs[0].Body;
  const auto formulas = StoredFormulas(AId, body);
  return formulas.empty() ? TBytes{} : TBytes(formulas[0].begin(), formulas[0].end());
}

// LibreOffice's workbook of the sheets Gone and Data, whose NAME records are
// Gone's print area, ListA and ListB: on Data, a list validation on ListA, a
// conditional format whose formula is SUM(ListB)>5, the array formula
// {=ListA} and =SUM(ListB). Gone deleted, its print area goes; the
// validation, the conditional format (both kept as the file holds them) and
// the formulas name ListA and ListB still, now names 1 and 2.
TEST(NamesRead, ValidationsAndConditionalFormatsKeepTheirNamesWhenANameGoes) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((kFixtureDir / "names/validations.xls").string()));
  ASSERT_EQ(doc->Names().Count(), 3);
  doc->Delete(0, 1);
  const TBytes saved = Saved(*doc);
  test::TModelBook back;
  back.ReadBytes(saved);
  const TXwDefinedNames& names = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Items(0)->Name(), u"ListA");
  EXPECT_EQ(names.Items(1)->Name(), u"ListB");
  const auto recs = Records(saved);
  // DV formula 1: PtgName.
  EXPECT_EQ(FirstFormula(recs, BIFFID_DV), (TBytes{0x23, 1, 0, 0, 0}));
  // CF rgce1: PtgName, the SUM of one argument, PtgInt 5, PtgGT.
  EXPECT_EQ(FirstFormula(recs, 0x01B1), (TBytes{0x23, 2, 0, 0, 0, 0x19, 0x10, 0, 0, 0x1E, 5, 0, 0x0D}));
  const auto array = test::RecordsWithId(recs, BIFFID_ARRAY);
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(TBytes(array[0].Body.begin() + 14, array[0].Body.end()), (TBytes{0x43, 1, 0, 0, 0}));
  bool sum = false;
  for (const auto& f : test::RecordsWithId(recs, BIFFID_FORMULA))
    if (test::Le16At(f.Body, 2) == 4) {
      sum = true;
      EXPECT_EQ(TBytes(f.Body.begin() + 22, f.Body.end()), (TBytes{0x23, 2, 0, 0, 0, 0x19, 0x10, 0, 0}));
    }
  EXPECT_TRUE(sum);
}

// The tokens of the FORMULA record of the cell (ACol, ARow) in the worksheet
// substream ASheet (0-based) of a workbook stream's records.
TBytes CellFormula(const std::vector<test::TWrittenRecord>& ARecs, int32_t ASheet, uint16_t ACol,
                   uint16_t ARow) {
  int32_t substream = -1;
  for (const auto& r : ARecs) {
    if (r.Id == BIFFID_BOF) ++substream;
    if (substream == ASheet + 1 && r.Id == BIFFID_FORMULA && test::Le16At(r.Body, 0) == ARow &&
        test::Le16At(r.Body, 2) == ACol)
      return TBytes(r.Body.begin() + 22, r.Body.begin() + 22 + test::Le16At(r.Body, 20));
  }
  return {};
}

// xlrd's sample namesdemo.xls, written by Excel, holds 34 names, A1Z10 the
// first. Sheet3!A6 is ='Dec'!Profit: a PtgMemFunc holding a label token
// (PtgElfRadical), a PtgArea, PtgName 23 (Profit) and PtgIsect. With A1Z10
// deleted every name after it moves up one place; past the label token the
// formula names Profit as name 22, not rectangle1.
TEST(NamesRead, AFormulaWithALabelTokenKeepsItsNameWhenANameBeforeItGoes) {
  ASSERT_TRUE(std::filesystem::exists(test::kXlrdNamesDemo)) << "scripts/setup.sh installs python3-xlrd";
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(test::kXlrdNamesDemo.string()));
  ASSERT_EQ(doc->Names().Count(), 34);
  ASSERT_EQ(doc->Names().Items(22)->Name(), u"Profit");
  const auto tokens = [](uint32_t AProfit) {
    return TBytes{0x49, 0x15,
                  0x00, // PtgMemFunc, 21 bytes
                  0x18, 0x0A,
                  0x00, 0x00,
                  0x0C, 0x80, // PtgElfRadical
                  0x25, 0x01,
                  0x00, 0x03,
                  0x00, 0x0C,
                  0x00, 0x0C,
                  0x00, // PtgArea
                  0x23, uint8_t(AProfit),
                  0x00, 0x00,
                  0x00,  // PtgName
                  0x0F}; // PtgIsect
  };
  const TBytes source =
      TCompoundFile::Open(test::ReadFileBytes(test::kXlrdNamesDemo))->Root().Find(u"Workbook")->Data();
  ASSERT_EQ(CellFormula(test::SplitRecords(source), 2, 0, 5), tokens(23));

  doc->Names().Delete(u"A1Z10");
  const TBytes saved = Saved(*doc);
  EXPECT_EQ(CellFormula(Records(saved), 2, 0, 5), tokens(22));
  test::TCapturingDocument back;
  TPointerMemoryStream in(saved.data(), static_cast<int64_t>(saved.size()));
  back->LoadFromStream(in, true);
  ASSERT_EQ(back->Names().Count(), 33);
  EXPECT_EQ(back->Names().Items(21)->Name(), u"Profit");
}

// A NAME body with its name's characters 16-bit, as the writer writes
// every name (LibreOffice writes them 8-bit where they fit).
TBytes WithWideName(TBytes ABody) {
  if (ABody.size() < 15 || ABody[14] != 0) return ABody;
  const size_t cch = ABody[3];
  TBytes wide(ABody.begin(), ABody.begin() + 14);
  wide.push_back(1);
  for (size_t i = 0; i < cch; ++i) {
    wide.push_back(ABody.at(15 + i));
    wide.push_back(0);
  }
  wide.insert(wide.end(), ABody.begin() + 15 + static_cast<ptrdiff_t>(cch), ABody.end());
  return wide;
}

// LibreOffice's arrays.xls: the names Before, n_array (the texts "A", "CC"
// and "BBB") and n_nums ({1,2;3,4}), whose array constants' values follow
// their tokens. Loaded and saved, the copy's NAME records equal the file's
// (but for the width of the names' characters).
TEST(NamesRead, NamesOfArrayConstantsAreWrittenAsRead) {
  const std::filesystem::path file = kFixtureDir / "names/arrays.xls";
  const auto names = [](const std::vector<test::TWrittenRecord>& ARecs) {
    std::vector<TBytes> bodies;
    for (const auto& r : test::RecordsWithId(ARecs, BIFFID_NAME))
      bodies.push_back(WithWideName(r.Body));
    return bodies;
  };
  const auto source = names(
      test::SplitRecords(TCompoundFile::Open(test::ReadFileBytes(file))->Root().Find(u"Workbook")->Data()));
  ASSERT_EQ(source.size(), 3u);
  // n_nums: cce 8 (its PtgArray), then 2 columns and 2 rows (each less one)
  // of numbers.
  ASSERT_EQ(test::Le16At(source[2], 4), 8);
  ASSERT_EQ(source[2].size(), 14u + 1 + 2 * 6 + 8 + 3 + 4 * 9);
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(file.string()));
  EXPECT_EQ(names(Records(Saved(*doc))), source);
  EXPECT_TRUE(doc.Reports.empty());
}

// A name local to a sheet goes when its sheet is deleted; a name added
// after that takes a slot of its own: a formula that named the deleted name
// names no name in the file (a reference error), the others theirs.
//   First: B2 =GoneLocal, B3 =Kept; GoneLocal local to Gone, Kept on Data.
TEST(NamesRead, ANameAddedAfterADeleteTakesNoneOfTheDeletedNamesFormulas) {
  test::TWriterBook book(3);
  const char16_t* sheets[] = {u"First", u"Data", u"Gone"};
  for (int32_t i = 0; i < 3; ++i)
    book.Manager.Worksheets().Items(i)->SetName(sheets[i]);
  TXwDefinedNames& names = book.Manager.Workbook().DefinedNames();
  names.Add(u"GoneLocal", 2)->Ptgs = {0xFF, 0x3B, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  names.Add(u"Kept", -1)->Ptgs = {0xFF, 0x3B, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  test::StoreFormula(book.Cells(0), 1, 1, {0x43, 1, 0, 0, 0}, TXLSCellType::xctFloatFormula, 1);
  test::StoreFormula(book.Cells(0), 1, 2, {0x43, 2, 0, 0, 0}, TXLSCellType::xctFloatFormula, 2);
  const TBytes file = book.Save();

  test::TCapturingDocument doc;
  TPointerMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  doc->LoadFromStream(in, true);
  doc->Delete(2, 1);
  ASSERT_NE(doc->Names().Add(u"NewName", u"Data", 1, 0), nullptr);
  const TBytes saved = Saved(*doc);
  std::vector<TBytes> formulas;
  for (const auto& f : test::RecordsWithId(Records(saved), BIFFID_FORMULA))
    formulas.emplace_back(f.Body.begin() + 22, f.Body.end());
  EXPECT_EQ(formulas, (std::vector<TBytes>{{0x4A, 0, 0, 0, 0}, {0x43, 1, 0, 0, 0}}));

  test::TModelBook back;
  back.ReadBytes(saved);
  const TXwDefinedNames& read = back.Manager.Workbook().DefinedNames();
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Items(0)->Name(), u"Kept");
  EXPECT_EQ(read.Items(1)->Name(), u"NewName");
}

} // namespace
} // namespace tallyra
