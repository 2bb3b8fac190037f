// Worksheets added, inserted, deleted and renamed around the chart sheets a
// workbook keeps whole: the chart sheets stay in their places among the
// worksheets, and the names local to sheets and the references to sheets
// stay on the sheets they were on, in the file written as in the component.

#include "ComponentTestUtil.h"
#include "component/XLSNames.h"
#include "tests/FixtureDir.h"

#include "../xls/FileSheetsUtil.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::kFixtureDir;

const std::filesystem::path KChartSheets = kFixtureDir / "names" / "chartsheets.xls";
// Before, the chart sheet Chart1, After; no EXTERNSHEET.
const std::filesystem::path KChartSheet = kFixtureDir / "robust" / "chartsheet.xls";

// The file's sheets by name, and the sheets of each EXTERNSHEET entry on this
// workbook and of each NAME local to a sheet, by their names.
struct TFileBook {
  std::vector<std::string> Sheets;
  std::vector<std::string> References; // "first:last"
  std::vector<std::string> LocalNames; // "sheet!name" (a built-in name by its code)
};

TFileBook FileBook(const TBytes& AStream) {
  TFileBook book;
  std::vector<test::TFileSheet> sheets = test::FileSheets(AStream);
  for (const auto& s : sheets)
    book.Sheets.push_back(s.Name);
  const auto sheetName = [&](uint16_t ATab) {
    return ATab < book.Sheets.size() ? book.Sheets[ATab] : "#" + std::to_string(ATab);
  };
  for (const test::TWrittenRecord& r : test::SplitRecords(AStream)) {
    if (r.Id == BIFFID_EOF) break;
    if (r.Id == BIFFID_EXTERNSHEET) {
      for (size_t i = 0; i < test::Le16At(r.Body, 0); ++i)
        book.References.push_back(sheetName(test::Le16At(r.Body, 4 + 6 * i)) + ":" +
                                  sheetName(test::Le16At(r.Body, 6 + 6 * i)));
    } else if (r.Id == BIFFID_NAME && test::Le16At(r.Body, 8) > 0) {
      // grbit, chKey, cch, cce, ixals, itab, four lengths, option byte, name
      const bool builtIn = test::Le16At(r.Body, 0) & 0x0020;
      const size_t cch = r.Body[3];
      std::string name = builtIn ? "#" + std::to_string(r.Body[15]) : "";
      for (size_t i = 0; !builtIn && i < cch; ++i)
        name.push_back(static_cast<char>(r.Body[15 + ((r.Body[14] & 1) ? 2 * i : i)]));
      book.LocalNames.push_back(sheetName(static_cast<uint16_t>(test::Le16At(r.Body, 8) - 1)) + "!" + name);
    }
  }
  return book;
}

// gnumeric's Overview (chart), Input, Chart (chart), Data, Tail. A worksheet
// inserted before Data goes after the chart sheet Chart, one inserted before
// Input after Overview; Input deleted takes its names with it, one added
// goes at the end. The references and names of the other sheets stay on
// them, those of the chart sheet Chart too.
TEST(KeptSheets, WorksheetEditsAroundChartSheetsKeepNamesAndReferencesOnTheirSheets) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheets.string()));
  const TFileBook original = FileBook(test::WorkbookStreamOf(KChartSheets));
  ASSERT_EQ(original.Sheets, (std::vector<std::string>{"Overview", "Input", "Chart", "Data", "Tail"}));
  ASSERT_EQ(original.References,
            (std::vector<std::string>{"Input:Data", "Tail:Tail", "Chart:Chart", "Data:Data"}));
  ASSERT_EQ(original.LocalNames,
            (std::vector<std::string>{"Input!#12", "Input!#6", "Chart!ChartName", "Data!#12", "Data!#6",
                                      "Data!Here", "Tail!#12", "Tail!#6"}));
  std::vector<std::u16string> names;
  doc->Names().DumpNames(names);

  doc->Insert(1, 1);
  const std::string added = Utf16ToUtf8(doc->Items(1)->Name());
  doc->Insert(0, 1);
  const std::string first = Utf16ToUtf8(doc->Items(0)->Name());
  doc->Delete(1, 1);
  doc->Add();
  const std::string last = Utf16ToUtf8(doc->Items(doc->Count() - 1)->Name());
  const TBytes written = test::SavedWorkbookStream(*doc);
  const TFileBook edited = FileBook(written);
  EXPECT_EQ(edited.Sheets,
            (std::vector<std::string>{"Overview", first, "Chart", added, "Data", "Tail", last}));
  // Input:Data loses Input, as a 3-D range loses a deleted sheet.
  EXPECT_EQ(edited.References,
            (std::vector<std::string>{added + ":Data", "Tail:Tail", "Chart:Chart", "Data:Data"}));
  EXPECT_EQ(edited.LocalNames, (std::vector<std::string>{"Chart!ChartName", "Data!#12", "Data!#6",
                                                         "Data!Here", "Tail!#12", "Tail!#6"}));
  // The chart sheets are the file's.
  const auto before = test::FileSheets(test::WorkbookStreamOf(KChartSheets));
  const auto after = test::FileSheets(written);
  EXPECT_EQ(after[0].Substream, before[0].Substream);
  EXPECT_EQ(after[2].Substream, before[2].Substream);

  // Read again, every name but Input's is where it was, with its definition.
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  std::vector<std::u16string> again;
  back->Names().DumpNames(again);
  std::erase_if(names, [](const std::u16string& ALine) { return ALine.ends_with(u",\"Input\""); });
  EXPECT_EQ(again, names);
}

// A worksheet cannot take a chart sheet's name, and a new worksheet's name
// is none of theirs.
TEST(KeptSheets, AWorksheetTakesNoChartSheetsName) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheets.string()));
  doc.TakeReports();
  doc->Items(0)->SetName(u"chart");
  EXPECT_EQ(doc->Items(0)->Name(), u"Input");
  EXPECT_EQ(doc.TakeReports(),
            (std::vector<std::u16string>{u"W3003: There is allready a sheet with name \"chart\""}));
  // The name a new fourth sheet would get first, "Sheet4", is taken by a
  // chart sheet.
  doc->BIFF()->SheetCharts().Items(1).Name = u"Sheet4";
  doc->Add();
  EXPECT_EQ(doc->Items(3)->Name(), u"Sheet5");
  EXPECT_EQ(FileBook(test::SavedWorkbookStream(*doc)).Sheets,
            (std::vector<std::string>{"Overview", "Input", "Sheet4", "Data", "Tail", "Sheet5"}));
}

// The tabs of the workbook window count the chart sheets: a chart sheet can
// be the active tab, and stays so in the file written and read again.
TEST(KeptSheets, AChartSheetIsTheActiveTabStill) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheets.string()));
  doc->SetSelectedTab(2);
  const TBytes written = test::SavedWorkbookStream(*doc);
  uint16_t active = 0xFFFF;
  for (const test::TWrittenRecord& r : test::SplitRecords(written))
    if (r.Id == BIFFID_WINDOW1) active = test::Le16At(r.Body, 10);
  ASSERT_EQ(active, 2);
  EXPECT_EQ(FileBook(written).Sheets[active], "Chart");
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->SelectedTab(), 2);
}

// Before, Chart1 (a chart sheet) and After, After deleted: the chart sheet is
// the last tab, past the one worksheet's index, and the active one still.
TEST(KeptSheets, AChartSheetPastTheWorksheetsIsTheActiveTabStill) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheet.string()));
  doc->Delete(1, 1);
  ASSERT_EQ(doc->Count(), 1);
  doc->SetSelectedTab(1);
  const TBytes written = test::SavedWorkbookStream(*doc);
  ASSERT_EQ(FileBook(written).Sheets, (std::vector<std::string>{"Before", "Chart1"}));
  const auto window = test::RecordsWithId(test::SplitRecords(written), BIFFID_WINDOW1);
  ASSERT_EQ(window.size(), 1u);
  EXPECT_EQ(test::Le16At(window[0].Body, 10), 1);
}

// A file without an EXTERNSHEET of its own, a name added: the table the save
// makes has an entry on each worksheet's tab, so a name on After, which
// stands after the chart sheet Chart1, refers to After and not to the chart
// sheet on After's worksheet index.
TEST(KeptSheets, ANewNameAfterAChartSheetRefersToItsWorksheet) {
  ASSERT_TRUE(test::RecordsWithId(test::SplitRecords(test::WorkbookStreamOf(KChartSheet)), BIFFID_EXTERNSHEET)
                  .empty());
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheet.string()));
  ASSERT_NE(doc->Names().Add(u"Later", u"After", 1, 2), nullptr);
  const TBytes written = test::SavedWorkbookStream(*doc);
  const TFileBook book = FileBook(written);
  ASSERT_EQ(book.Sheets, (std::vector<std::string>{"Before", "Chart1", "After"}));
  EXPECT_EQ(book.References, (std::vector<std::string>{"Before:Before", "After:After"}));

  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  const TXLSName* later = back->Names().Find(u"Later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->Definition(), u"After!$B$3");
}

} // namespace
} // namespace tallyra
