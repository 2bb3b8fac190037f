// The built-in empty Excel 97 workbook and the switch to the Excel 97 format
// that loads it: its archive, document and records as Excel lays out an empty
// workbook, and what a workbook holds and writes right after the switch.

#include "../xls/BiffFixtureUtil.h"
#include "ComponentTestUtil.h"

#include "component/EmptyWorkbook97.h"
#include "component/XLSWorksheet.h"
#include "workbook/XFEditor.h"
#include "xls/CompoundFile.h"
#include "xls/XLSZipArchive.h"

namespace tallyra {
namespace {

using test::TBody;

// The archive's one entry, inflated.
TBytes TemplateDocument() {
  const std::span<const uint8_t> zip = EmptyWorkbook97Zip();
  TPointerMemoryStream in(zip.data(), static_cast<int64_t>(zip.size()));
  TXLSZipArchive archive;
  archive.OpenRead(in);
  EXPECT_EQ(archive.Count(), 1);
  EXPECT_EQ(archive.Items(0).Name(), u"Empty.xls");
  EXPECT_EQ(archive.Items(0).CompressionType(), TZipCompressionType::ctNormal); // deflated
  TMemoryStream out;
  archive.Items(0).SaveToStream(out);
  TBytes bytes(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), out.Size());
  EXPECT_EQ(bytes.size(), archive.Items(0).UncompressedSize());
  return bytes;
}

struct TRecord {
  uint16_t Id;
  TBytes Body;
  size_t Pos; // of the header in the stream
};

// The records up to and including the second EOF; the rest must be zeros.
std::vector<TRecord> WalkWorkbookStream(const TBytes& AStream) {
  std::vector<TRecord> records;
  size_t at = 0;
  int eofs = 0;
  while (eofs < 2 && at + 4 <= AStream.size()) {
    const uint16_t id = static_cast<uint16_t>(AStream[at] | AStream[at + 1] << 8);
    const size_t length = static_cast<size_t>(AStream[at + 2] | AStream[at + 3] << 8);
    if (at + 4 + length > AStream.size()) break;
    records.push_back({id,
                       TBytes(AStream.begin() + static_cast<ptrdiff_t>(at + 4),
                              AStream.begin() + static_cast<ptrdiff_t>(at + 4 + length)),
                       at});
    at += 4 + length;
    if (id == 0x000A) ++eofs;
  }
  EXPECT_EQ(eofs, 2) << "the globals and the sheet each end in EOF";
  EXPECT_TRUE(std::all_of(AStream.begin() + static_cast<ptrdiff_t>(at), AStream.end(), [](uint8_t b) {
    return b == 0;
  })) << "only zero bytes follow the sheet";
  return records;
}

struct TExpectedRecord {
  const char* Name;
  uint16_t Id;
  TBytes Body;
};

TBytes Word(uint16_t AValue) { return TBody().W(AValue); }

TBytes Bof(uint16_t AType) { return TBody().W(0x0600).W(AType).W(4307).W(1996).L(0xC1).L(6); }

// A BIFF8 XF with general and bottom alignment, no borders and no fill.
TBytes XF(uint16_t AFont, uint16_t AFormat, uint16_t ATypeProt, uint8_t AUsed) {
  return TBody().W(AFont).W(AFormat).W(ATypeProt).B(0x20).B(0).B(0).B(AUsed).W(0).W(0).L(0).W(0x20C0);
}

// Every record of the template as Excel writes an empty workbook. The stream
// positions in BOUNDSHEET and INDEX are checked apart (zero here).
std::vector<TExpectedRecord> ExpectedRecords() {
  std::vector<TExpectedRecord> r = {
      {"BOF", 0x0809, Bof(0x0005)},
      {"INTERFACEHDR", 0x00E1, Word(1200)},
      {"MMS", 0x00C1, Word(0)},
      {"INTERFACEEND", 0x00E2, {}},
      {"WRITEACCESS", 0x005C, TBody().W(0).B(0).Zeros(0)},
      {"CODEPAGE", 0x0042, Word(1200)},
      {"DSF", 0x0161, Word(0)},
      {"TABID", 0x013D, Word(1)},
      {"FNGROUPCOUNT", 0x009C, Word(14)},
      {"WINDOWPROTECT", 0x0019, Word(0)},
      {"PROTECT", 0x0012, Word(0)},
      {"PASSWORD", 0x0013, Word(0)},
      {"PROT4REV", 0x01AF, Word(0)},
      {"PROT4REVPASS", 0x01BC, Word(0)},
      {"WINDOW1", 0x003D, TBody().W(360).W(135).W(27795).W(12840).W(0x0038).W(0).W(0).W(1).W(600)},
      {"BACKUP", 0x0040, Word(0)},
      {"HIDEOBJ", 0x008D, Word(0)},
      {"DATEMODE", 0x0022, Word(0)},
      {"PRECISION", 0x000E, Word(1)},
      {"REFRESHALL", 0x01B7, Word(0)},
      {"BOOKBOOL", 0x00DA, Word(0)},
  };
  // WRITEACCESS: an empty 8-bit user name padded with spaces to 112 bytes.
  TBytes& writeAccess = r[4].Body;
  writeAccess.resize(112, 0x20);
  for (int i = 0; i < 4; ++i)
    r.push_back({"FONT", 0x0031,
                 TBody().W(200).W(0).W(0x7FFF).W(400).W(0).B(0).B(0).B(0).B(0).B(5).B(1).Chars16(u"Arial")});
  const std::pair<uint16_t, std::u16string_view> formats[] = {
      {5, uR"(#,##0\ "kr";\-#,##0\ "kr")"},
      {6, uR"(#,##0\ "kr";[Red]\-#,##0\ "kr")"},
      {7, uR"(#,##0.00\ "kr";\-#,##0.00\ "kr")"},
      {8, uR"(#,##0.00\ "kr";[Red]\-#,##0.00\ "kr")"},
      {42, uR"(_-* #,##0\ "kr"_-;\-* #,##0\ "kr"_-;_-* "-"\ "kr"_-;_-@_-)"},
      {41, uR"(_-* #,##0\ _k_r_-;\-* #,##0\ _k_r_-;_-* "-"\ _k_r_-;_-@_-)"},
      {44, uR"(_-* #,##0.00\ "kr"_-;\-* #,##0.00\ "kr"_-;_-* "-"??\ "kr"_-;_-@_-)"},
      {43, uR"(_-* #,##0.00\ _k_r_-;\-* #,##0.00\ _k_r_-;_-* "-"??\ _k_r_-;_-@_-)"},
  };
  for (const auto& [id, text] : formats)
    r.push_back({"FORMAT", 0x041E, TBody().W(id).W(static_cast<uint16_t>(text.size())).B(0).Chars8(text)});
  r.push_back({"XF 0", 0x00E0, XF(0, 0, 0xFFF5, 0x00)});
  for (uint16_t font : {1, 1, 2, 2})
    r.push_back({"XF 1-4", 0x00E0, XF(font, 0, 0xFFF5, 0xF4)});
  for (int i = 5; i <= 14; ++i)
    r.push_back({"XF 5-14", 0x00E0, XF(0, 0, 0xFFF5, 0xF4)});
  r.push_back({"XF 15", 0x00E0, XF(0, 0, 0x0001, 0x00)});
  for (uint16_t format : {43, 41, 44, 42, 9})
    r.push_back({"XF 16-20", 0x00E0, XF(1, format, 0xFFF5, 0xF8)});
  const uint8_t styles[][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
  for (const auto& s : styles)
    r.push_back({"STYLE", 0x0293, TBody().W(0x8000 | s[0]).B(s[1]).B(0xFF)});
  const std::vector<TExpectedRecord> rest = {
      {"USESELFS", 0x0160, Word(1)},
      {"BOUNDSHEET", 0x0085, TBody().L(0).B(0).B(0).B(6).B(0).Chars8(u"Sheet1")},
      {"COUNTRY", 0x008C, TBody().W(1).W(46)},
      {"SST", 0x00FC, TBody().L(0).L(0)},
      {"EXTSST", 0x00FF, Word(8)},
      {"EOF", 0x000A, {}},
      {"BOF", 0x0809, Bof(0x0010)},
      {"INDEX", 0x020B, TBody().L(0).L(0).L(0).L(0)},
      {"CALCMODE", 0x000D, Word(1)},
      {"CALCCOUNT", 0x000C, Word(100)},
      {"REFMODE", 0x000F, Word(1)},
      {"ITERATION", 0x0011, Word(0)},
      {"DELTA", 0x0010, TBody().D(0.001)},
      {"SAVERECALC", 0x005F, Word(1)},
      {"PRINTHEADERS", 0x002A, Word(0)},
      {"PRINTGRIDLINES", 0x002B, Word(0)},
      {"GRIDSET", 0x0082, Word(1)},
      {"GUTS", 0x0080, TBody().W(0).W(0).W(0).W(0)},
      {"DEFAULTROWHEIGHT", 0x0225, TBody().W(0).W(255)},
      {"WSBOOL", 0x0081, Word(0x04C1)},
      {"HEADER", 0x0014, {}},
      {"FOOTER", 0x0015, {}},
      {"HCENTER", 0x0083, Word(0)},
      {"VCENTER", 0x0084, Word(0)},
      {"SETUP", 0x00A1, TBody().W(0).W(255).W(1).W(1).W(1).W(0x0004).W(600).W(600).D(0.5).D(0.5).W(1)},
      {"DEFCOLWIDTH", 0x0055, Word(8)},
      {"DIMENSIONS", 0x0200, TBody().L(0).L(0).W(0).W(0).W(0)},
      {"WINDOW2", 0x023E, TBody().W(0x06B6).W(0).W(0).L(64).W(0).W(0).L(0)},
      {"SELECTION", 0x001D, TBody().B(3).W(0).W(0).W(0).W(1).W(0).W(0).B(0).B(0)},
      {"EOF", 0x000A, {}},
  };
  r.insert(r.end(), rest.begin(), rest.end());
  return r;
}

TEST(EmptyWorkbook97, TheArchiveHoldsOneCompoundDocumentOfThreeStreams) {
  const TBytes bytes = TemplateDocument();
  const auto doc = TCompoundFile::Open(bytes);
  const TCLSID excel97 = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  EXPECT_EQ(doc->Root().CLSID(), excel97);
  ASSERT_EQ(doc->Root().Count(), 3u);
  for (const char16_t* name : {u"Workbook", u"\x05SummaryInformation",
                               u"\x05"
                               u"DocumentSummaryInformation"}) {
    const TCompoundEntry* stream = doc->Root().Find(name);
    ASSERT_NE(stream, nullptr) << Utf16ToUtf8(name);
    EXPECT_TRUE(stream->IsStream());
    EXPECT_EQ(stream->Size(), 4096u) << "kept out of the mini stream";
  }
  // Both property sets in the 1252 code page, the summary information with
  // the application name, the document summary with the sheet's title.
  auto contains = [](const TBytes& AData, std::string_view AText) {
    return std::search(AData.begin(), AData.end(), AText.begin(), AText.end()) != AData.end();
  };
  const TBytes& summary = doc->Root().Find(u"\x05SummaryInformation")->Data();
  EXPECT_EQ(TBytes(summary.begin(), summary.begin() + 4), (TBytes{0xFE, 0xFF, 0x00, 0x00}));
  EXPECT_TRUE(contains(summary, "Microsoft Excel"));
  const TBytes& docSummary = doc->Root()
                                 .Find(u"\x05"
                                       u"DocumentSummaryInformation")
                                 ->Data();
  EXPECT_EQ(docSummary[24], 2) << "two sections: document summary and user-defined";
  EXPECT_TRUE(contains(docSummary, "Worksheets"));
  EXPECT_TRUE(contains(docSummary, "Sheet1"));
  EXPECT_TRUE(contains(docSummary, "_PID_GUID"));
}

TEST(EmptyWorkbook97, TheWorkbookStreamHoldsTheRecordsOfAnEmptyWorkbook) {
  const auto doc = TCompoundFile::Open(TemplateDocument());
  const std::vector<TRecord> records = WalkWorkbookStream(doc->Root().Find(u"Workbook")->Data());
  const std::vector<TExpectedRecord> expected = ExpectedRecords();
  ASSERT_EQ(records.size(), expected.size());
  size_t sheetBof = 0, defColWidth = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const TRecord& got = records[i];
    const TExpectedRecord& want = expected[i];
    SCOPED_TRACE(std::to_string(i) + " " + want.Name);
    EXPECT_EQ(got.Id, want.Id);
    TBytes body = got.Body;
    if (want.Id == 0x0809 && i > 0) sheetBof = got.Pos;
    if (want.Id == 0x0055) defColWidth = got.Pos;
    // The positions are checked below.
    if (want.Id == 0x0085 && body.size() >= 4) std::fill_n(body.begin(), 4, 0);
    if (want.Id == 0x020B && body.size() >= 16) std::fill_n(body.begin() + 12, 4, 0);
    EXPECT_EQ(body, want.Body);
  }
  auto longAt = [](const TBytes& B, size_t At) {
    return static_cast<size_t>(B[At] | B[At + 1] << 8 | B[At + 2] << 16 | B[At + 3] << 24);
  };
  const auto boundsheet =
      std::find_if(records.begin(), records.end(), [](const TRecord& r) { return r.Id == 0x0085; });
  const auto index =
      std::find_if(records.begin(), records.end(), [](const TRecord& r) { return r.Id == 0x020B; });
  ASSERT_NE(boundsheet, records.end());
  ASSERT_NE(index, records.end());
  EXPECT_EQ(longAt(boundsheet->Body, 0), sheetBof) << "BOUNDSHEET points at the sheet's BOF";
  EXPECT_EQ(longAt(index->Body, 12), defColWidth) << "INDEX points at DEFCOLWIDTH";
}

// ---- The switch to the Excel 97 format ----------------------------------------

TEST(EmptyWorkbook97, SwitchingANewComponentLoadsTheTemplateQuietly) {
  test::TCapturingDocument doc;
  ASSERT_EQ(doc->Version(), TExcelVersion::xvExcel2007);
  doc->SetVersion(TExcelVersion::xvExcel97);
  EXPECT_TRUE(doc.Reports.empty());
  EXPECT_EQ(doc->Version(), TExcelVersion::xvExcel97);
  EXPECT_EQ(doc->Manager().Version(), TExcelVersion::xvExcel97);
  ASSERT_EQ(doc->Count(), 1);
  TXLSWorksheet& sheet = *doc->Items(0);
  EXPECT_EQ(sheet.Name(), u"Sheet1");
  EXPECT_TRUE(sheet.IsEmpty());
  EXPECT_EQ(sheet.Visibility(), TXwVisibility::x12vVisible);
  EXPECT_EQ(sheet.DefaultRowHeight(), 255);
  EXPECT_EQ(sheet.DefaultColWidth(), 8);
  EXPECT_EQ(doc->BIFF()->Sheets().Count(), 1);

  // The default font is the template's Arial 10, not the model's own.
  EXPECT_EQ(doc->Font()->Name(), u"Arial");
  EXPECT_EQ(doc->Font()->Size(), 10.0);
  EXPECT_EQ(doc->Manager().StyleSheet().Fonts().DefaultFont(), doc->Font());

  // Settings of its records.
  TXwDataWorkbook& book = doc->Manager().Workbook();
  EXPECT_FALSE(book.WorkbookPr().Date1904);
  EXPECT_TRUE(book.CalcPr().FullPrecision);
  EXPECT_EQ(book.CalcPr().CalcMode, TXwCalcMode::cmAutomatic);
  EXPECT_FALSE(book.CalcPr().Iterate);
  EXPECT_EQ(book.CalcPr().IterateCount, 100);
  EXPECT_EQ(book.CalcPr().IterateDelta, 0.001);
  ASSERT_EQ(book.BookViews().Count(), 1);

  // Every part of the style sheet is locked: edits never reuse them.
  const TXwDataStyleSheet& styles = doc->Manager().StyleSheet();
  for (int32_t i = 0; i < styles.Fonts().Count(); ++i)
    EXPECT_TRUE(styles.Fonts().Items(i)->Locked()) << "font " << i;
  for (int32_t i = 0; i < styles.NumFmts().Count(); ++i)
    if (styles.NumFmts().Items(i)) {
      EXPECT_TRUE(styles.NumFmts().Items(i)->Locked()) << "format " << i;
    }

  // Switching again does nothing; the first added sheet is "Sheet2".
  sheet.SetAsFloat(0, 0, 1.0);
  doc->SetVersion(TExcelVersion::xvExcel97);
  EXPECT_EQ(doc->Items(0)->GetAsFloat(0, 0), 1.0);
  EXPECT_EQ(doc->Add()->Name(), u"Sheet2");
  EXPECT_TRUE(doc.Reports.empty());
}

TEST(EmptyWorkbook97, TheKronaFormatsReplaceTheBuiltInTexts) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  TXLSWorksheet& sheet = *doc->Items(0);
  TXwDataStyleSheet& styles = doc->Manager().StyleSheet();
  EXPECT_EQ(styles.NumFmts().Items(7)->Value(), uR"(#,##0.00\ "kr";\-#,##0.00\ "kr")");
  // A cell whose format refers to number format 7.
  TXwXFEditor& editor = styles.XFEditor();
  editor.BeginEdit(styles.XFs().DefaultXF());
  editor.SetNumberFormat(styles.NumFmts().Items(7)->Value());
  TXwXF* xf = editor.EndEdit();
  ASSERT_EQ(xf->NumFmt()->Index(), 7);
  sheet.MMUCells().StoreFloat(0, 0, xf->Index(), 1234.5);
  sheet.MMUCells().StoreFloat(0, 1, xf->Index(), -2.25);
  EXPECT_EQ(sheet.GetAsFmtString(0, 0), u"1,234.50 kr");
  EXPECT_EQ(sheet.GetAsFmtString(0, 1), u"-2.25 kr");
}

TEST(EmptyWorkbook97, AWorkbookThatIsNotEmptyIsDiscardedWithAWarning) {
  const std::u16string warning = u"W6003: Workbook not empty. Data will be discarded when changing filetype.";
  {
    test::TCapturingDocument doc;
    doc->Items(0)->SetAsString(2, 3, u"lost");
    doc->SetVersion(TExcelVersion::xvExcel97);
    EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{warning});
    ASSERT_EQ(doc->Count(), 1);
    EXPECT_TRUE(doc->Items(0)->IsEmpty());
  }
  {
    test::TCapturingDocument doc;
    doc->Add();
    doc->SetVersion(TExcelVersion::xvExcel97);
    EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{warning});
    EXPECT_EQ(doc->Count(), 1);
  }
  {
    // Without a handler the warning is only counted: the switch goes on.
    TXLSDocument doc;
    doc.Items(0)->SetAsFloat(0, 0, 1.0);
    doc.SetVersion(TExcelVersion::xvExcel97);
    EXPECT_EQ(doc.Version(), TExcelVersion::xvExcel97);
    EXPECT_TRUE(doc.Items(0)->IsEmpty());
  }
}

TEST(EmptyWorkbook97, AFileWrittenRightAfterTheSwitchCarriesThePropertySets) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  TMemoryStream out;
  doc->SaveToStream(out);
  TBytes bytes(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), out.Size());
  const auto written = TCompoundFile::Open(bytes);
  const auto original = TCompoundFile::Open(TemplateDocument());
  for (const char16_t* name : {u"\x05SummaryInformation", u"\x05"
                                                          u"DocumentSummaryInformation"}) {
    const TCompoundEntry* stream = written->Root().Find(name);
    ASSERT_NE(stream, nullptr) << Utf16ToUtf8(name);
    EXPECT_EQ(stream->Data(), original->Root().Find(name)->Data());
  }
  ASSERT_NE(written->Root().Find(u"Workbook"), nullptr);

  // Read back it is the same empty workbook.
  test::TCapturingDocument back;
  TPointerMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  back->LoadFromStream(in, true);
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->Items(0)->Name(), u"Sheet1");
  EXPECT_TRUE(back->Items(0)->IsEmpty());
  EXPECT_EQ(back->Font()->Name(), u"Arial");
  EXPECT_TRUE(back.Reports.empty());
}

} // namespace
} // namespace tallyra
