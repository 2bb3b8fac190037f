// The switch to the Excel 97 format, which loads the built-in empty
// workbook: what a workbook holds and writes right after it. The built-in
// workbook itself is checked by independent readers (the oracle tests).

#include "ComponentTestUtil.h"

#include "component/EmptyWorkbook97.h"
#include "component/XLSWorksheet.h"
#include "workbook/XFEditor.h"
#include "xls/CompoundFile.h"
#include "xls/XLSZipArchive.h"

#include <array>

namespace tallyra {
namespace {

// The archive's one entry, inflated.
TBytes TemplateDocument() {
  const std::span<const uint8_t> zip = EmptyWorkbook97Zip();
  TPointerMemoryStream in(zip.data(), static_cast<int64_t>(zip.size()));
  TXLSZipArchive archive;
  archive.OpenRead(in);
  EXPECT_EQ(archive.Count(), 1);
  TMemoryStream out;
  archive.Items(0).SaveToStream(out);
  TBytes bytes(static_cast<size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), out.Size());
  EXPECT_EQ(bytes.size(), archive.Items(0).UncompressedSize());
  return bytes;
}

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
  EXPECT_EQ(book.CalcPr().RefMode, TXwRefMode::x12rmA1);
  ASSERT_EQ(book.BookViews().Count(), 1);
  const TXwBookView& view = *book.BookViews().Items(0);
  EXPECT_EQ((std::array{view.XWindow, view.YWindow, view.WindowWidth, view.WindowHeight, view.TabRatio}),
            (std::array{360, 135, 27795, 12840, 600}));
  EXPECT_TRUE(view.ShowHorizontalScroll && view.ShowVerticalScroll && view.ShowSheetTabs);
  EXPECT_TRUE(view.AutoFilterDateGrouping);
  // The template's sheet sets no margins; it prints with those every sheet
  // added to the workbook gets, as the exports' sheets all do.
  const TXwPageMargins fresh;
  const TXwPageMargins& margins = sheet.XwSheet().PageMargins();
  EXPECT_EQ((std::array{margins.Left, margins.Right, margins.Top, margins.Bottom}),
            (std::array{fresh.Left, fresh.Right, fresh.Top, fresh.Bottom}));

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
