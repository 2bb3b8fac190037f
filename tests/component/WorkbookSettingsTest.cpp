// The workbook's settings objects: the options over the calculation and
// workbook properties, the first workbook window, and the right-to-left step
// of the write preparation.

#include "component/XLSWorkbookSettings.h"

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"

#include <filesystem>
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
  doc->SetSelectedTab(1);
  EXPECT_EQ(
      std::vector<int32_t>({v.XWindow, v.YWindow, v.WindowWidth, v.WindowHeight, v.TabRatio, v.ActiveTab}),
      std::vector<int32_t>({10, 20, 3000, 2000, 350, 1}));
  EXPECT_EQ(data.SelectedTab(), 1);
  views.Items(0)->Visibility = TXwVisibility::x12vVeryHidden;
  EXPECT_EQ(data.Options(), (TWorkbookOptions{TWorkbookOption::woHidden, TWorkbookOption::woTabs}));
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
