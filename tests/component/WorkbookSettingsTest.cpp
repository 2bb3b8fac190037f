// The workbook's settings objects: the options over the calculation and
// workbook properties, the first workbook window, and the right-to-left step
// of the write preparation.

#include "component/XLSWorkbookSettings.h"

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"
#include "workbook/Exception.h"
#include "xls/BIFFIds.h"

#include "../xls/FileSheetsUtil.h"

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace tallyra {
namespace {

using test::kBiffDir;

TEST(OptionsDialogTest, PropertiesOverTheCalculationAndWorkbookProperties) {
  test::TCapturingDocument doc;
  TXLSOptionsDialog& o = doc->OptionsDialog();
  const TXwCalcPr& calc = doc->Manager().Workbook().CalcPr();
  const TXwWorkbookPr& pr = doc->Manager().Workbook().WorkbookPr();
  o.SetPrecisionAsDisplayed(true);
  EXPECT_FALSE(calc.FullPrecision);
  o.SetUncalced(true);
  EXPECT_FALSE(calc.CalcCompleted);
  o.SetR1C1Mode(true);
  EXPECT_EQ(calc.RefMode, TXwRefMode::x12rmR1C1);
  o.SetMaxIterations(7);
  EXPECT_EQ(o.CalcCount(), 7);
  EXPECT_EQ(calc.IterateCount, 7);
  o.SetDelta(0.5);
  o.SetIteration(true);
  o.SetRecalcBeforeSave(false);
  o.SetCalcMode(TXwCalcMode::cmManual);
  EXPECT_DOUBLE_EQ(calc.IterateDelta, 0.5);
  EXPECT_TRUE(calc.Iterate);
  EXPECT_FALSE(calc.CalcOnSave);
  EXPECT_EQ(calc.CalcMode, TXwCalcMode::cmManual);
  o.SetDate1904(true);
  o.SetSaveExtLinkVal(false);
  o.SetShowObjects(TXwObjects::x12oNone);
  EXPECT_TRUE(pr.Date1904);
  EXPECT_FALSE(pr.SaveExternalLinkValues);
  EXPECT_EQ(pr.ShowObjects, TXwObjects::x12oNone);

  o.SetSaveRecalc(true);
  o.SetRightToLeft(false);
  EXPECT_TRUE(o.RightToLeftAssigned());
  doc->Clear(); // the workbook's Clear forgets the options' own fields
  EXPECT_FALSE(o.SaveRecalc());
  EXPECT_FALSE(o.RightToLeftAssigned());
}

TEST(WorkbookDataTest, TheFirstWindowAndAWorkbookWithoutOne) {
  test::TCapturingDocument doc;
  TXwBookViews& views = doc->Manager().Workbook().BookViews();
  TXLSWorkbookData& data = doc->WorkbookData();
  views.Clear(false);
  // No window: defaults, no crash.
  EXPECT_EQ(data.TabRatio(), 600);
  EXPECT_EQ(data.SelectedTab(), 0);
  EXPECT_EQ(doc->SelectedTab(), 0);
  EXPECT_EQ(data.Options(), (TWorkbookOptions{TWorkbookOption::woHScroll, TWorkbookOption::woVScroll,
                                              TWorkbookOption::woTabs}));
  EXPECT_EQ(views.Count(), 0);
  // Setting a value gives the workbook its window.
  data.SetOptions({TWorkbookOption::woHidden, TWorkbookOption::woTabs});
  ASSERT_EQ(views.Count(), 1);
  const TXwBookView& v = *views.Items(0);
  EXPECT_EQ(v.Visibility, TXwVisibility::x12vHidden);
  EXPECT_TRUE(v.ShowSheetTabs);
  EXPECT_FALSE(v.ShowHorizontalScroll);
  EXPECT_FALSE(v.ShowVerticalScroll);
  EXPECT_FALSE(v.Minimized);
  data.SetLeft(10);
  data.SetTop(20);
  data.SetWidth(3000);
  data.SetHeight(2000);
  data.SetTabRatio(350);
  doc->Add();
  doc->SetSelectedTab(1);
  EXPECT_EQ(
      std::vector<int32_t>({v.XWindow, v.YWindow, v.WindowWidth, v.WindowHeight, v.TabRatio, v.ActiveTab}),
      std::vector<int32_t>({10, 20, 3000, 2000, 350, 1}));
  EXPECT_EQ(data.SelectedTab(), 1);
  views.Items(0)->Visibility = TXwVisibility::x12vVeryHidden;
  EXPECT_EQ(data.Options(), (TWorkbookOptions{TWorkbookOption::woHidden, TWorkbookOption::woTabs}));
}

// xlrd's namesdemo.xls, which Excel wrote, has its window 15 twips above the
// screen: read as -15, and a plain save keeps WINDOW1 as it was.
TEST(WorkbookDataTest, AWindowAboveTheScreenReadsNegativeAndIsKept) {
  ASSERT_TRUE(std::filesystem::exists(test::kXlrdNamesDemo)) << "scripts/setup.sh installs python3-xlrd";
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(test::kXlrdNamesDemo.string()));
  EXPECT_EQ(doc->WorkbookData().Top(), -15);
  EXPECT_EQ(doc->WorkbookData().Left(), 7665);
  const auto window = [](const TBytes& AStream) {
    const auto found = test::RecordsWithId(test::SplitRecords(AStream), BIFFID_WINDOW1);
    return found.size() == 1 ? found[0].Body : TBytes();
  };
  const TBytes read = window(test::WorkbookStreamOf(test::kXlrdNamesDemo));
  ASSERT_EQ(read.size(), 18u);
  EXPECT_EQ(window(test::SavedWorkbookStream(*doc)), read);
}

// A window value its WINDOW1 field cannot hold is refused, and the window
// keeps what it had; a workbook without a window gets none.
TEST(WorkbookDataTest, AValueTheWindowRecordCannotHoldIsRefused) {
  test::TCapturingDocument doc;
  TXLSWorkbookData& data = doc->WorkbookData();
  TXwBookViews& views = doc->Manager().Workbook().BookViews();
  views.Clear(false);
  const struct {
    std::function<void()> Set;
    const char* Message;
  } cases[] = {
      {[&] { data.SetLeft(-32769); }, "Left must be from -32768 to 32767"},
      {[&] { data.SetTop(32768); }, "Top must be from -32768 to 32767"},
      {[&] { data.SetWidth(70000); }, "Window Width must be from 0 to 65535"},
      {[&] { data.SetHeight(-1); }, "Window Height must be from 0 to 65535"},
      {[&] { data.SetTabRatio(1001); }, "TabRatio must be from 0 to 1000"},
  };
  for (const auto& c : cases) {
    try {
      c.Set();
      ADD_FAILURE() << "taken: " << c.Message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  EXPECT_EQ(views.Count(), 0);
  data.SetWidth(9000);
  ASSERT_EQ(views.Count(), 1);
  EXPECT_THROW(data.SetWidth(70000), Exception);
  EXPECT_EQ(data.Width(), 9000);
}

// Right-to-left, once chosen, goes to every view of every sheet when the
// workbook is written to a file; without a choice each view keeps its own,
// and writing to a stream leaves the views alone.
TEST(OptionsDialogTest, RightToLeftGoesToEveryViewWhenTheFileIsWritten) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tallyra-rtl-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto rtl = [](TXLSDocument& ADoc, int32_t ASheet) {
    return ADoc.Items(ASheet)->XwSheet().SheetViews().Items(0)->RightToLeft;
  };
  auto load = [](test::TCapturingDocument& ADoc) {
    const auto stream = test::FileStream(kBiffDir / "libreoffice.xls");
    ADoc->LoadFromStream(*stream, true);
  };
  const std::u16string file = Utf8ToUtf16((dir / "rtl.xls").string());

  test::TCapturingDocument doc;
  load(doc);
  doc->Items(1)->XwSheet().SheetViews().Items(0)->RightToLeft = true;
  doc->SaveToFile(file); // no choice made: the views keep theirs
  EXPECT_FALSE(rtl(*doc, 0));
  EXPECT_TRUE(rtl(*doc, 1));

  doc->OptionsDialog().SetRightToLeft(true);
  TMemoryStream stream;
  doc->SaveToStream(stream);
  EXPECT_FALSE(rtl(*doc, 0));
  doc->SaveToFile(file);
  for (int32_t i = 0; i < doc->Count(); ++i)
    EXPECT_TRUE(rtl(*doc, i)) << i;

  test::TCapturingDocument back;
  back->LoadFromFile(file);
  for (int32_t i = 0; i < back->Count(); ++i)
    EXPECT_TRUE(rtl(*back, i)) << i;
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tallyra
