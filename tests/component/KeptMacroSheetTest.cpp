// An Excel 4 macro sheet is kept as it was read and shown as an empty
// worksheet. What is changed in that worksheet cannot be written: the save
// writes the sheet as read all the same, saves the rest of the workbook, and
// warns, naming the sheet, that the changes to it are not saved. A save with
// no change to it says nothing.

#include "ComponentTestUtil.h"
#include "component/XLSWorkbookSettings.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"

#include "../xls/FileSheetsUtil.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace tallyra {
namespace {

const std::filesystem::path KMacroSheetBook = test::kFixtureDir / "robust" / "macrosheet.xls";

const std::u16string KMacroChangesNotSaved =
    u"W1009: The changes made to sheet \"Macro1\" are not saved: it is an Excel 4 "
    u"macro sheet, which is written as it was read";

TEST(KeptMacroSheet, AChangeToItIsNotSavedAndTheSaveSaysSo) {
  struct TCase {
    const char* Change;
    std::function<void(TXLSWorksheet&)> Make;
  };
  const TCase cases[] = {
      {"a number", [](TXLSWorksheet& AMacro) { AMacro.SetAsFloat(1, 4, 2.5); }},
      {"a column width", [](TXLSWorksheet& AMacro) { AMacro.Columns().Items(3)->SetCharWidth(20); }},
      {"a margin", [](TXLSWorksheet& AMacro) { AMacro.PrintSettings().SetMarginLeft(2.5); }},
      {"the zoom", [](TXLSWorksheet& AMacro) { AMacro.SetZoom(150); }},
      // Settings no record of a worksheet holds are changes all the same.
      {"an even-page header",
       [](TXLSWorksheet& AMacro) { AMacro.PrintSettings().HeaderFooter().SetEvenHeader(u"even"); }},
      {"recalculation when opened", [](TXLSWorksheet& AMacro) { AMacro.SetRecalcFormulas(true); }},
  };
  const auto kept = test::FileSheets(test::WorkbookStreamOf(KMacroSheetBook)).at(1).Substream;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Change);
    test::TCapturingDocument doc;
    doc->LoadFromFile(Utf8ToUtf16(KMacroSheetBook.string()));
    ASSERT_EQ(doc->Items(1)->Name(), u"Macro1");
    ASSERT_TRUE(doc.TakeReports().empty());
    c.Make(*doc->Items(1));
    doc->Items(0)->SetAsFloat(0, 3, 7.5);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{KMacroChangesNotSaved});
    // The macro sheet as read; the worksheet's new cell is in the file.
    EXPECT_EQ(test::FileSheets(written).at(1).Substream, kept);
    test::TCapturingDocument back;
    test::SaveAndLoad(*doc, *back);
    EXPECT_EQ(back->Items(0)->GetAsFloat(0, 3), 7.5);
    EXPECT_TRUE(back->Items(1)->IsEmpty());
  }
}

TEST(KeptMacroSheet, ASaveWithoutChangesToItSaysNothing) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KMacroSheetBook.string()));
  // Changes to the other sheets and to the workbook are not the macro sheet's.
  doc->Items(0)->SetAsFloat(0, 3, 7.5);
  doc->Items(2)->SetZoom(150);
  doc->SetSelectedTab(1);
  test::SavedWorkbookStream(*doc);
  EXPECT_TRUE(doc.TakeReports().empty());
  // A save to a file prepares the workbook further (used areas, selections).
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tallyra_kept_macro_" + std::to_string(::getpid()) + ".xls");
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  std::filesystem::remove(file);
  EXPECT_TRUE(doc.TakeReports().empty());
  // Read again, saved twice, it is still unchanged.
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  test::SavedWorkbookStream(*back);
  test::SavedWorkbookStream(*back);
  EXPECT_TRUE(back.TakeReports().empty());
  EXPECT_TRUE(doc.TakeReports().empty());
}

// The calculation settings are the workbook's, though every sheet's
// substream carries them: a change of them is none to the macro sheet, and
// its save says nothing.
TEST(KeptMacroSheet, ACalculationSettingsChangeIsNoChangeToIt) {
  struct TCase {
    const char* Change;
    std::function<void(TXLSOptionsDialog&)> Make;
  };
  const TCase cases[] = {
      {"manual calculation",
       [](TXLSOptionsDialog& AOptions) { AOptions.SetCalcMode(TXwCalcMode::cmManual); }},
      {"iteration", [](TXLSOptionsDialog& AOptions) { AOptions.SetIteration(true); }},
      {"the iteration count", [](TXLSOptionsDialog& AOptions) { AOptions.SetCalcCount(7); }},
      {"the iteration delta", [](TXLSOptionsDialog& AOptions) { AOptions.SetDelta(0.5); }},
      {"R1C1 references", [](TXLSOptionsDialog& AOptions) { AOptions.SetR1C1Mode(true); }},
      {"no recalculation before a save",
       [](TXLSOptionsDialog& AOptions) { AOptions.SetRecalcBeforeSave(!AOptions.RecalcBeforeSave()); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Change);
    test::TCapturingDocument doc;
    doc->LoadFromFile(Utf8ToUtf16(KMacroSheetBook.string()));
    ASSERT_TRUE(doc.TakeReports().empty());
    c.Make(doc->OptionsDialog());
    test::SavedWorkbookStream(*doc);
    EXPECT_TRUE(doc.TakeReports().empty());
  }
}

} // namespace
} // namespace tallyra
