// What a user sees of a sheet, set through the component, saved and read
// again: its hidden state (BOUNDSHEET), the active tab and the selected sheets
// (WINDOW1, WINDOW2 fSelected), the zoom Excel opens it with (SCL beside
// WINDOW2), the first page number (SETUP fUsePage), the page-break preview's
// zoom, and the right-to-left direction a file read holds on its sheets.
// Each is checked in the records written and through the component after a
// reload; a plain load and save keeps what the file held.

#include "../xls/BIFFTestUtil.h"
#include "../xls/WriterTestUtil.h"
#include "ComponentTestUtil.h"
#include "KeptWindowsWorkbook.h"
#include "OpeningSheet.h"
#include "ZoomedWorkbooks.h"
#include "tests/FixtureDir.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::sheetview {
namespace {

using test::Hex;
using test::Le16At;
using test::SplitRecords;
using test::TWrittenRecord;

const std::filesystem::path KMacroSheet = test::kFixtureDir / "robust" / "macrosheet.xls";
const std::filesystem::path KChartSheets = test::kFixtureDir / "names" / "chartsheets.xls";

// The records of a workbook stream, by substream: [0] the globals, then one
// entry per sheet, each holding only the sheet's own records (not those of a
// chart embedded in it).
std::vector<std::vector<TWrittenRecord>> Substreams(const TBytes& AStream) {
  std::vector<std::vector<TWrittenRecord>> out;
  int32_t depth = 0;
  for (TWrittenRecord& r : SplitRecords(AStream)) {
    if (r.Id == BIFFID_BOF && depth++ == 0) out.emplace_back();
    if (depth == 1 && !out.empty()) out.back().push_back(r);
    if (r.Id == BIFFID_EOF && depth > 0) --depth;
  }
  return out;
}

// The first record of that id in the substream; none when it has none.
std::optional<TBytes> First(const std::vector<TWrittenRecord>& ARecs, uint16_t AId) {
  for (const TWrittenRecord& r : ARecs)
    if (r.Id == AId) return r.Body;
  return std::nullopt;
}

// The fSelected bit of each sheet's WINDOW2 (false for a sheet without one).
std::vector<bool> SelectedSheets(const TBytes& AStream) {
  std::vector<bool> out;
  const auto subs = Substreams(AStream);
  for (size_t i = 1; i < subs.size(); ++i) {
    const auto window = First(subs[i], BIFFID_WINDOW2);
    out.push_back(window && (Le16At(*window, 0) & 0x0200) != 0);
  }
  return out;
}

// WINDOW1's itabCur and ctabSel.
std::pair<uint16_t, uint16_t> ActiveAndSelectedCount(const TBytes& AStream) {
  const auto window = First(Substreams(AStream).at(0), BIFFID_WINDOW1);
  if (!window) throw std::runtime_error("no WINDOW1");
  return {Le16At(*window, 10), Le16At(*window, 14)};
}

// The WINDOW2 of each sheet that has one.
std::vector<TBytes> Window2s(const TBytes& AStream) {
  std::vector<TBytes> out;
  for (const auto& sub : Substreams(AStream))
    if (const auto w = First(sub, BIFFID_WINDOW2)) out.push_back(*w);
  return out;
}

// The hidden state byte of each BOUNDSHEET.
std::vector<uint8_t> HiddenStates(const TBytes& AStream) {
  std::vector<uint8_t> out;
  const auto subs = Substreams(AStream);
  for (const TWrittenRecord& r : subs.at(0))
    if (r.Id == BIFFID_BOUNDSHEET) out.push_back(r.Body.at(4));
  return out;
}

using test::LoadFromBytes;

// A new Excel 97 workbook of ASheets sheets.
void NewWorkbook(TXLSDocument& ADoc, int32_t ASheets) {
  ADoc.SetVersion(TExcelVersion::xvExcel97);
  while (ADoc.Count() < ASheets)
    ADoc.Add();
}

// A new Excel 97 workbook of three sheets, the second hidden, the third very
// hidden.
void OneVisibleSheet(TXLSDocument& ADoc) {
  NewWorkbook(ADoc, 3);
  ADoc.Items(1)->SetVisibility(TXwVisibility::x12vHidden);
  ADoc.Items(2)->SetVisibility(TXwVisibility::x12vVeryHidden);
}

// ---- Hidden and very hidden sheets ---------------------------------------------------------

TEST(SheetVisibilitySaved, TheStateSetIsWrittenAndReadBack) {
  test::TCapturingDocument doc;
  OneVisibleSheet(*doc);
  EXPECT_EQ(HiddenStates(test::SavedWorkbookStream(*doc)), (std::vector<uint8_t>{0, 1, 2}));

  // Read back, the states are the file's; a plain save keeps them, and a
  // sheet read hidden can be shown again.
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->Visibility(), TXwVisibility::x12vVisible);
  EXPECT_EQ(back->Items(1)->Visibility(), TXwVisibility::x12vHidden);
  EXPECT_EQ(back->Items(2)->Visibility(), TXwVisibility::x12vVeryHidden);
  EXPECT_EQ(HiddenStates(test::SavedWorkbookStream(*back)), (std::vector<uint8_t>{0, 1, 2}));
  back->Items(1)->SetVisibility(TXwVisibility::x12vVisible);
  back->Items(2)->SetVisibility(TXwVisibility::x12vHidden);
  EXPECT_EQ(HiddenStates(test::SavedWorkbookStream(*back)), (std::vector<uint8_t>{0, 0, 1}));
  EXPECT_TRUE(back.TakeReports().empty());
}

// A chart sheet kept beside the worksheets keeps its own entry, and the
// worksheets after it theirs.
TEST(SheetVisibilitySaved, AChartSheetBetweenTheWorksheetsMovesNoState) {
  if (!std::filesystem::exists(KChartSheets)) GTEST_SKIP() << "no " << KChartSheets;
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheets.string()));
  // The tabs: the chart sheet Overview, Input, the chart sheet Chart, Data, Tail.
  ASSERT_EQ(doc->Count(), 3);
  doc->Items(1)->SetVisibility(TXwVisibility::x12vHidden);
  EXPECT_EQ(HiddenStates(test::SavedWorkbookStream(*doc)), (std::vector<uint8_t>{0, 0, 0, 1, 0}));
}

// ---- The active tab and the selected sheets ------------------------------------------------

// Both setters of the active tab, the workbook's and the window data's.
struct TTabSetter {
  const char* Name;
  void (*Set)(TXLSDocument&, int32_t);
};
void PrintTo(const TTabSetter& ASetter, std::ostream* AOut) { *AOut << ASetter.Name; }

class SelectedTabSaved : public testing::TestWithParam<TTabSetter> {};

TEST_P(SelectedTabSaved, OnlyTheNewActiveSheetIsSelected) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 3);
  // The built-in workbook's first sheet is the active and selected one.
  TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{0, 1}));

  GetParam().Set(*doc, 2);
  written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{2, 1}));
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->SelectedTab(), 2);
  EXPECT_EQ(SelectedSheets(test::SavedWorkbookStream(*back)), (std::vector<bool>{false, false, true}));
}

TEST_P(SelectedTabSaved, GroupedSheetsStayGroupedUntilTheActiveTabChanges) {
  // A file with the first two of three sheets grouped, the second active.
  test::TCapturingDocument made;
  NewWorkbook(*made, 3);
  made->SetSelectedTab(1);
  made->Items(0)->XwSheet().SheetViews().Items(0)->TabSelected = true;
  test::TCapturingDocument doc;
  test::SaveAndLoad(*made, *doc);

  // Saved as read, and with the active tab set to the one it is: two sheets
  // selected, and WINDOW1 counts both.
  for (const bool setAgain : {false, true}) {
    SCOPED_TRACE(setAgain ? "the active tab set again" : "plain save");
    if (setAgain) GetParam().Set(*doc, 1);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{1, 2}));
  }
  // Another tab, and back: the group is gone.
  GetParam().Set(*doc, 0);
  GetParam().Set(*doc, 1);
  const TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(Setters, SelectedTabSaved,
                         testing::Values(TTabSetter{"Workbook",
                                                    [](TXLSDocument& ADoc, int32_t ATab) {
                                                      ADoc.SetSelectedTab(ATab);
                                                    }},
                                         TTabSetter{"WorkbookData",
                                                    [](TXLSDocument& ADoc, int32_t ATab) {
                                                      ADoc.WorkbookData().SetSelectedTab(ATab);
                                                    }}),
                         [](const testing::TestParamInfo<TTabSetter>& AInfo) { return AInfo.param.Name; });

// A sheet inserted or deleted before the active one leaves it the active
// sheet; the active sheet deleted makes the one after it (or the last one)
// active and the only one selected.
TEST(SelectedTabSavedEdits, TheActiveSheetStaysActiveWhenSheetsComeAndGo) {
  struct TStep {
    const char* Name;
    void (*Edit)(TXLSDocument&);
    int32_t ActiveTab;
    std::u16string ActiveName;
  };
  const TStep steps[] = {
      {"two inserted before it", [](TXLSDocument& ADoc) { ADoc.Insert(0, 2); }, 3, u"Sheet2"},
      {"one inserted after it", [](TXLSDocument& ADoc) { ADoc.Insert(4, 1); }, 3, u"Sheet2"},
      {"one added", [](TXLSDocument& ADoc) { ADoc.Add(); }, 3, u"Sheet2"},
      {"one before it deleted", [](TXLSDocument& ADoc) { ADoc.Delete(0, 1); }, 2, u"Sheet2"},
      {"it deleted", [](TXLSDocument& ADoc) { ADoc.Delete(2, 1); }, 2, u"Sheet6"},
      {"it and the last deleted", [](TXLSDocument& ADoc) { ADoc.Delete(2, 3); }, 1, u"Sheet1"},
  };
  // Sheet1, Sheet2 (active), Sheet3; then Sheet4, Sheet5, Sheet1, Sheet2,
  // Sheet6, Sheet3, Sheet7; then Sheet5, Sheet1, Sheet6, Sheet3, Sheet7.
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 3);
  doc->SetSelectedTab(1);
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Edit(*doc);
    ASSERT_EQ(doc->SelectedTab(), step.ActiveTab);
    EXPECT_EQ(doc->Items(step.ActiveTab)->Name(), step.ActiveName);
    const TBytes written = test::SavedWorkbookStream(*doc);
    std::vector<bool> want(static_cast<size_t>(doc->Count()), false);
    want[static_cast<size_t>(step.ActiveTab)] = true;
    EXPECT_EQ(SelectedSheets(written), want);
    EXPECT_EQ(ActiveAndSelectedCount(written),
              (std::pair<uint16_t, uint16_t>{static_cast<uint16_t>(step.ActiveTab), 1}));
  }
}

// A macro sheet kept whole says whether it is selected in its own WINDOW2,
// which follows the active tab too, without a word about changes to it. The
// file has all three sheets selected and counts 1; saved as read it counts 3.
TEST(SelectedTabSavedEdits, AKeptMacroSheetFollowsTheActiveTab) {
  if (!std::filesystem::exists(KMacroSheet)) GTEST_SKIP() << "no " << KMacroSheet;
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KMacroSheet.string()));
  TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{0, 3}));
  for (const int32_t tab : {1, 2, 0}) {
    SCOPED_TRACE(tab);
    doc->SetSelectedTab(tab);
    written = test::SavedWorkbookStream(*doc);
    std::vector<bool> want(3, false);
    want[static_cast<size_t>(tab)] = true;
    EXPECT_EQ(SelectedSheets(written), want);
    EXPECT_EQ(ActiveAndSelectedCount(written),
              (std::pair<uint16_t, uint16_t>{static_cast<uint16_t>(tab), 1}));
  }
  EXPECT_TRUE(doc.TakeReports().empty());
}

// ---- Excel's rules: a visible sheet, the active tab on one ------------------------------------

const std::string KOneVisibleSheet = "A workbook must keep at least one visible sheet";

// Hiding the active sheet makes the next visible sheet active (the one
// after it, passing hidden ones, else the one before it) and the only one
// selected, as Excel does.
TEST(SheetsShownRules, HidingTheActiveSheetMovesToTheNextVisibleOne) {
  const struct {
    const char* Name;
    int32_t Active;
    std::vector<int32_t> HiddenBefore;
    int32_t Then;
  } cases[] = {
      {"the one after it", 1, {}, 2},
      {"past a hidden one", 1, {2}, 3},
      {"the last: the one before it", 3, {}, 2},
      {"the last: past a hidden one before it", 3, {2}, 1},
  };
  for (const auto& c : cases) {
    for (const TXwVisibility state : {TXwVisibility::x12vHidden, TXwVisibility::x12vVeryHidden}) {
      SCOPED_TRACE(std::string(c.Name) + (state == TXwVisibility::x12vHidden ? ", hidden" : ", very hidden"));
      test::TCapturingDocument doc;
      NewWorkbook(*doc, 4);
      doc->SetSelectedTab(c.Active);
      for (const int32_t i : c.HiddenBefore)
        doc->Items(i)->SetVisibility(TXwVisibility::x12vHidden);
      doc->Items(c.Active)->SetVisibility(state);
      EXPECT_EQ(doc->Items(c.Active)->Visibility(), state);
      EXPECT_EQ(doc->SelectedTab(), c.Then);
      EXPECT_EQ(test::SelectedSheets(*doc), std::vector<int32_t>{c.Then});
      const TBytes written = test::SavedWorkbookStream(*doc);
      EXPECT_EQ(test::OpeningSheetFaults(written), std::vector<std::string>());
      EXPECT_EQ(ActiveAndSelectedCount(written).first, c.Then);
      EXPECT_TRUE(doc.TakeReports().empty());
    }
  }
}

// The last visible sheet can be neither hidden nor deleted: each refused,
// and nothing changes. Deleting the active sheet makes the next visible one
// active, not a hidden one after it.
TEST(SheetsShownRules, TheLastVisibleSheetStaysAndADeleteGoesToAVisibleOne) {
  test::TCapturingDocument doc;
  OneVisibleSheet(*doc);
  for (const TXwVisibility state : {TXwVisibility::x12vHidden, TXwVisibility::x12vVeryHidden})
    EXPECT_EQ(test::Raised([&] { doc->Items(0)->SetVisibility(state); }), KOneVisibleSheet);
  EXPECT_EQ(test::Raised([&] { doc->Delete(0, 1); }), KOneVisibleSheet);
  EXPECT_EQ(doc->Count(), 3);
  EXPECT_EQ(doc->Items(0)->Visibility(), TXwVisibility::x12vVisible);
  EXPECT_EQ(doc->SelectedTab(), 0);
  EXPECT_EQ(test::SelectedSheets(*doc), std::vector<int32_t>{0});
  // A hidden sheet may become very hidden, and be shown again.
  doc->Items(1)->SetVisibility(TXwVisibility::x12vVeryHidden);
  doc->Items(1)->SetVisibility(TXwVisibility::x12vVisible);

  // Sheet1, Sheet2 (active), Sheet3 very hidden, Sheet4: Sheet2 deleted,
  // Sheet4 becomes active.
  doc->Add();
  doc->SetSelectedTab(1);
  doc->Delete(1, 1);
  EXPECT_EQ(doc->SelectedTab(), 2);
  EXPECT_EQ(doc->Items(2)->Name(), u"Sheet4");
  EXPECT_EQ(test::OpeningSheetFaults(test::SavedWorkbookStream(*doc)), std::vector<std::string>());
  EXPECT_TRUE(doc.TakeReports().empty());
}

// The active tab is set on a visible sheet of the tabs there are, or not at
// all; both setters refuse alike.
TEST(SheetsShownRules, TheActiveTabIsAVisibleSheetOfTheTabs) {
  test::TCapturingDocument doc;
  OneVisibleSheet(*doc);
  const std::function<void(int32_t)> setters[] = {
      [&](int32_t ATab) { doc->SetSelectedTab(ATab); },
      [&](int32_t ATab) { doc->WorkbookData().SetSelectedTab(ATab); }};
  for (const auto& set : setters) {
    EXPECT_EQ(test::Raised([&] { set(1); }),
              "Tab 1 can not be the active tab: its sheet \"Sheet2\" is hidden");
    EXPECT_EQ(test::Raised([&] { set(2); }),
              "Tab 2 can not be the active tab: its sheet \"Sheet3\" is hidden");
    EXPECT_EQ(test::Raised([&] { set(3); }), "SelectedTab must be from 0 to 2");
    EXPECT_EQ(test::Raised([&] { set(-1); }), "SelectedTab must be from 0 to 2");
    EXPECT_EQ(doc->SelectedTab(), 0);
    EXPECT_EQ(test::SelectedSheets(*doc), std::vector<int32_t>{0});
  }
}

// A chart sheet kept beside the worksheets is a tab like the others: a
// visible one keeps the workbook visible and can take the active tab over;
// the tabs the setters accept count it.
TEST(SheetsShownRules, AChartSheetIsATabLikeTheOthers) {
  if (!std::filesystem::exists(KChartSheets)) GTEST_SKIP() << "no " << KChartSheets;
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KChartSheets.string()));
  // The tabs: the chart sheet Overview, Input, the chart sheet Chart, Data, Tail.
  ASSERT_EQ(doc->Count(), 3);
  EXPECT_EQ(test::Raised([&] { doc->SetSelectedTab(5); }), "SelectedTab must be from 0 to 4");
  doc->SetSelectedTab(3);
  doc->Items(1)->SetVisibility(TXwVisibility::x12vHidden); // Data: Tail takes over
  EXPECT_EQ(doc->SelectedTab(), 4);
  doc->Items(2)->SetVisibility(TXwVisibility::x12vHidden); // Tail: the chart sheet before Data
  EXPECT_EQ(doc->SelectedTab(), 2);
  // The chart sheets are visible: every worksheet may be hidden.
  doc->Items(0)->SetVisibility(TXwVisibility::x12vHidden);
  EXPECT_EQ(doc->SelectedTab(), 2);
  const TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(HiddenStates(written), (std::vector<uint8_t>{0, 1, 0, 1, 1}));
  EXPECT_EQ(test::OpeningSheetFaults(written), std::vector<std::string>());
  EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{2, 1}));
  EXPECT_TRUE(doc.TakeReports().empty());
}

// A file whose active sheet is hidden (a writer left it so) is kept as it
// was read by a plain load and save, without a word: only what is changed
// through the component is held to the rules. Excel's namesdemo.xls with its
// active sheet made hidden.
TEST(SheetsShownRules, AFileReadWithItsActiveSheetHiddenIsSavedAsRead) {
  ASSERT_TRUE(std::filesystem::exists(test::kXlrdNamesDemo)) << "scripts/setup.sh installs python3-xlrd";
  TBytes stream = test::WorkbookStreamOf(test::kXlrdNamesDemo);
  const uint16_t active = ActiveAndSelectedCount(stream).first;
  uint16_t sheet = 0;
  for (const TWrittenRecord& r : SplitRecords(stream))
    if (r.Id == BIFFID_BOUNDSHEET && sheet++ == active) stream.at(static_cast<size_t>(r.Pos) + 4 + 4) = 1;
  TCompoundFile file;
  file.Root().CreateStream(u"Workbook").SetData(stream);

  test::TCapturingDocument doc;
  LoadFromBytes(*doc, file.SaveToBytes());
  ASSERT_EQ(doc->Items(active)->Visibility(), TXwVisibility::x12vHidden);
  const TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_TRUE(doc.TakeReports().empty());
  EXPECT_EQ(HiddenStates(written), HiddenStates(stream));
  EXPECT_EQ(ActiveAndSelectedCount(written), ActiveAndSelectedCount(stream));
  EXPECT_EQ(Window2s(written), Window2s(stream));
}

// A new workbook of three sheets, saved, with WINDOW1's active tab set past
// them (to ATab), as some writers leave it; as a file to load. ASelected
// moves the selection (WINDOW2's fSelected) from the first sheet to that one.
TBytes ActiveTabPastThreeSheets(uint8_t ATab, int32_t ASelected = 0) {
  test::TCapturingDocument made;
  NewWorkbook(*made, 3);
  TBytes stream = test::SavedWorkbookStream(*made);
  int32_t sheet = -1;
  for (const TWrittenRecord& r : SplitRecords(stream)) {
    const auto at = static_cast<size_t>(r.Pos) + 4;
    if (r.Id == BIFFID_WINDOW1) stream.at(at + 10) = ATab; // itabCur
    if (r.Id != BIFFID_WINDOW2) continue;
    ++sheet;
    if (sheet == 0) stream.at(at + 1) &= ~0x06; // neither selected nor shown
    if (sheet == ASelected) stream.at(at + 1) |= 0x06;
  }
  return test::CompoundOf(stream);
}

// Past the sheets by one, as by many: both are the first tab.
constexpr uint8_t KTabsPastThreeSheets[] = {3, 99};

// The name of the sheet on WINDOW1's active tab.
std::string OpensOn(const TBytes& AStream) {
  const std::vector<test::TFileSheet> sheets = test::FileSheets(AStream);
  const uint16_t active = ActiveAndSelectedCount(AStream).first;
  return active < sheets.size() ? sheets[active].Name : "tab " + std::to_string(active) + ", past the sheets";
}

// A save writes an active tab read past the sheets as the first tab, and the
// component holds its rules to that tab: a change through it leaves a file
// that opens on a visible sheet, selected and the only one counted.
TEST(SheetsShownRules, AnActiveTabReadPastTheSheetsIsTheFirstTab) {
  for (const uint8_t tab : KTabsPastThreeSheets) {
    SCOPED_TRACE("active tab " + std::to_string(tab));
    const TBytes file = ActiveTabPastThreeSheets(tab);
    const struct {
      const char* Name;
      void (*Edit)(TXLSDocument&);
      uint16_t ActiveTab;
      std::string Opens;
    } edits[] = {
        {"the first sheet hidden",
         [](TXLSDocument& ADoc) { ADoc.Items(0)->SetVisibility(TXwVisibility::x12vHidden); }, 1, "Sheet2"},
        {"the first sheet deleted", [](TXLSDocument& ADoc) { ADoc.Delete(0, 1); }, 0, "Sheet2"},
        {"a sheet inserted before it", [](TXLSDocument& ADoc) { ADoc.Insert(0, 1); }, 1, "Sheet1"},
    };
    for (const auto& e : edits) {
      SCOPED_TRACE(e.Name);
      test::TCapturingDocument doc;
      LoadFromBytes(*doc, file);
      e.Edit(*doc);
      const TBytes written = test::SavedWorkbookStream(*doc);
      EXPECT_EQ(test::OpeningSheetFaults(written), std::vector<std::string>());
      EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{e.ActiveTab, 1}));
      EXPECT_EQ(OpensOn(written), e.Opens);
      EXPECT_TRUE(doc.TakeReports().empty());
    }
  }
}

// On such a file whose selected sheet is not the first, the first tab set
// as the active one is a change: it is selected alone, as the file it saves
// opens on it.
TEST(SheetsShownRules, TheFirstTabSetOnAFileReadPastTheSheetsIsSelectedAlone) {
  for (const uint8_t tab : KTabsPastThreeSheets) {
    SCOPED_TRACE("active tab " + std::to_string(tab));
    test::TCapturingDocument doc;
    LoadFromBytes(*doc, ActiveTabPastThreeSheets(tab, 2));
    ASSERT_EQ(doc->SelectedTab(), 0);
    doc->SetSelectedTab(0);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(SelectedSheets(written), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(test::OpeningSheetFaults(written), std::vector<std::string>());
    EXPECT_TRUE(doc.TakeReports().empty());
  }
}

// Loaded, it reads the first tab as the active one, both getters alike; a
// plain save writes the first tab, and the view otherwise as read: WINDOW1
// and the WINDOW2s as the workbook had them before its active tab was set
// past the sheets.
TEST(SheetsShownRules, AnActiveTabReadPastTheSheetsIsSavedAsTheFirst) {
  test::TCapturingDocument made;
  NewWorkbook(*made, 3);
  const TBytes before = test::SavedWorkbookStream(*made);
  for (const uint8_t tab : KTabsPastThreeSheets) {
    SCOPED_TRACE("active tab " + std::to_string(tab));
    test::TCapturingDocument doc;
    LoadFromBytes(*doc, ActiveTabPastThreeSheets(tab));
    EXPECT_EQ(doc->SelectedTab(), 0);
    EXPECT_EQ(doc->WorkbookData().SelectedTab(), 0);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(ActiveAndSelectedCount(written), (std::pair<uint16_t, uint16_t>{0, 1}));
    EXPECT_EQ(First(Substreams(written).at(0), BIFFID_WINDOW1),
              First(Substreams(before).at(0), BIFFID_WINDOW1));
    EXPECT_EQ(Window2s(written), Window2s(before));
    EXPECT_TRUE(doc.TakeReports().empty());
  }
}

// A file read with no visible sheet at all is kept as read, and a hidden
// sheet of it may still be made very hidden: that hides nothing shown. It
// saves so.
TEST(SheetsShownRules, AFileReadWithNoVisibleSheetLetsAHiddenOneBeMadeVeryHidden) {
  test::TCapturingDocument made;
  NewWorkbook(*made, 2);
  TBytes stream = test::SavedWorkbookStream(*made);
  for (const TWrittenRecord& r : SplitRecords(stream))
    if (r.Id == BIFFID_BOUNDSHEET) stream.at(static_cast<size_t>(r.Pos) + 4 + 4) = 1;
  test::TCapturingDocument doc;
  LoadFromBytes(*doc, test::CompoundOf(stream));
  ASSERT_EQ(doc->Items(0)->Visibility(), TXwVisibility::x12vHidden);
  ASSERT_EQ(doc->Items(1)->Visibility(), TXwVisibility::x12vHidden);

  EXPECT_EQ(test::Raised([&] { doc->Items(0)->SetVisibility(TXwVisibility::x12vVeryHidden); }), std::nullopt);
  EXPECT_EQ(doc->Items(0)->Visibility(), TXwVisibility::x12vVeryHidden);
  EXPECT_EQ(HiddenStates(test::SavedWorkbookStream(*doc)), (std::vector<uint8_t>{2, 1}));
}

// ---- The zoom Excel opens a sheet with --------------------------------------------------------

// A workbook of the sheets One and Two: One has WINDOW2 with no zoom of its
// own (0) and an SCL of 14/20, a form the writer does not make itself; Two
// has neither.
TBytes ZoomedWorkbook() {
  const char* const KOne = R"(
    3E 02 12 00  // WINDOW2
    B6 06        //   grbit: grid, headers, zeros, default header colour,
                 //   outline symbols, selected, paged
    00 00 00 00 40 00 00 00
    00 00        //   wScaleSLV
    00 00        //   wScaleNormal: the default
    00 00 00 00
    A0 00 04 00  // SCL
    0E 00 14 00  //   14/20: 70 %
  )";
  const char* const KTwo = R"(
    3E 02 12 00  // WINDOW2
    B6 04 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00
  )";
  const TBytes window = Hex(R"(
    3D 00 12 00  // WINDOW1
    00 00 00 00 28 23 70 17 38 00
    00 00 00 00  //   itabCur, itabFirst
    01 00        //   ctabSel
    58 02
  )");
  return test::CompoundOf(
      test::Cat({test::GlobalsWith(window), test::SheetWith(Hex(KOne)), test::SheetWith(Hex(KTwo))}));
}

// WINDOW2's wScaleNormal and the SCL of the sheet (none when it has none).
struct TZoomRecords {
  uint16_t Normal = 0;
  std::optional<TBytes> SCL;
  bool operator==(const TZoomRecords&) const = default;
};
void PrintTo(const TZoomRecords& A, std::ostream* AOut) {
  *AOut << "wScaleNormal " << A.Normal << ", SCL ";
  if (!A.SCL) *AOut << "none";
  for (size_t i = 0; A.SCL && i < A.SCL->size(); ++i)
    *AOut << (i ? " " : "") << int((*A.SCL)[i]);
}

TZoomRecords ZoomOf(const TBytes& AStream, size_t ASheet) {
  const auto subs = Substreams(AStream);
  const auto& recs = subs.at(ASheet + 1);
  const auto window =
      std::find_if(recs.begin(), recs.end(), [](const TWrittenRecord& r) { return r.Id == BIFFID_WINDOW2; });
  if (window == recs.end()) throw std::runtime_error("no WINDOW2");
  // An SCL goes right after WINDOW2 (these sheets have no PLV).
  const std::optional<TBytes> scl = First(recs, BIFFID_SCL);
  if (scl) {
    EXPECT_TRUE(window + 1 != recs.end() && (window + 1)->Id == BIFFID_SCL) << "SCL not after WINDOW2";
  }
  return {Le16At(window->Body, 12), scl};
}

TEST(SheetZoomSaved, TheSCLFollowsAZoomChangeAndIsKeptOtherwise) {
  test::TCapturingDocument doc;
  LoadFromBytes(*doc, ZoomedWorkbook());
  // The zoom is the SCL's, which Excel opens the sheet with.
  EXPECT_EQ(doc->Items(0)->Zoom(), 70);
  EXPECT_EQ(doc->Items(1)->Zoom(), 100);
  struct TStep {
    const char* Name;
    int32_t One, Two; // the zooms set; 0: none
    TZoomRecords WantOne, WantTwo;
  };
  const TStep steps[] = {
      {"as read", 0, 0, {0, TBytes{14, 0, 20, 0}}, {0, std::nullopt}},
      // The zoom it reads, given back, changes nothing.
      {"the zoom it has", 70, 0, {0, TBytes{14, 0, 20, 0}}, {0, std::nullopt}},
      {"150 and 80", 150, 80, {150, TBytes{3, 0, 2, 0}}, {80, TBytes{4, 0, 5, 0}}},
      {"100 on both", 100, 100, {100, std::nullopt}, {100, std::nullopt}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    if (step.One) doc->Items(0)->SetZoom(step.One);
    if (step.Two) doc->Items(1)->SetZoom(step.Two);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(ZoomOf(written, 0), step.WantOne);
    EXPECT_EQ(ZoomOf(written, 1), step.WantTwo);
  }
}

TEST(SheetZoomSaved, ANewWorkbooksZoomReadsBack) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 2);
  doc->Items(1)->SetZoom(125);
  const TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(ZoomOf(written, 0), (TZoomRecords{0, std::nullopt}));
  EXPECT_EQ(ZoomOf(written, 1), (TZoomRecords{125, TBytes{5, 0, 4, 0}}));
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(1)->Zoom(), 125);
  const TBytes again = test::SavedWorkbookStream(*back);
  EXPECT_EQ(ZoomOf(again, 0), ZoomOf(written, 0));
  EXPECT_EQ(ZoomOf(again, 1), ZoomOf(written, 1));
}

// A sheet that opens in the page-break preview has that view's zoom in its
// SCL: the preview's zoom moves it, the normal view's does not.
TEST(SheetZoomSaved, InThePageBreakPreviewTheSCLIsThePreviewsZoom) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 1);
  doc->Items(0)->XwSheet().CustomSheetViews().Add()->View = TXwSheetViewType::x12svtPageBreakPreview;
  doc->Items(0)->SetZoom(150);
  TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(ZoomOf(written, 0), (TZoomRecords{150, std::nullopt}));
  doc->Items(0)->SetZoomPreview(80);
  written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(ZoomOf(written, 0), (TZoomRecords{150, TBytes{4, 0, 5, 0}}));
  EXPECT_EQ(Le16At(*First(Substreams(written)[1], BIFFID_WINDOW2), 10), 80);
}

// The view the sheet shows reads the SCL's zoom, the other view WINDOW2's; a
// WINDOW2 zoom outside 10..400 reads as the default. Each zoom given back
// is taken and changes nothing: the save is the plain save, which keeps
// both records as read.
class SheetZoomRead : public testing::TestWithParam<test::TZoomCase> {};

TEST_P(SheetZoomRead, EachViewReadsItsZoomAndTakesItBackUnchanged) {
  const test::TZoomCase& c = GetParam();
  test::TCapturingDocument doc;
  LoadFromBytes(*doc, test::ZoomCaseWorkbook(c));
  TXLSWorksheet& sheet = *doc->Items(0);
  EXPECT_EQ(sheet.Zoom(), c.Zoom);
  EXPECT_EQ(sheet.ZoomPreview(), c.ZoomPreview);
  const TBytes plain = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(test::Raised([&] { sheet.SetZoom(sheet.Zoom()); }), std::nullopt);
  EXPECT_EQ(test::Raised([&] { sheet.SetZoomPreview(sheet.ZoomPreview()); }), std::nullopt);
  EXPECT_EQ(sheet.Zoom(), c.Zoom);
  EXPECT_EQ(sheet.ZoomPreview(), c.ZoomPreview);
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain) << "the zooms given back changed the save";
  const auto subs = Substreams(plain);
  const auto& one = subs.at(1);
  const std::optional<TBytes> window = First(one, BIFFID_WINDOW2);
  ASSERT_TRUE(window);
  EXPECT_EQ(Le16At(*window, 10), c.Slv);
  EXPECT_EQ(Le16At(*window, 12), c.Normal);
  EXPECT_EQ(First(one, BIFFID_SCL),
            c.Scl ? std::optional(test::Cat({test::Le16(c.Scl->first), test::Le16(c.Scl->second)}))
                  : std::nullopt);
  // Read back, the saved workbook reads the same.
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->Zoom(), c.Zoom);
  EXPECT_EQ(back->Items(0)->ZoomPreview(), c.ZoomPreview);
  EXPECT_TRUE(doc.TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetZoomRead, testing::ValuesIn(test::ZoomCases()),
                         [](const testing::TestParamInfo<test::TZoomCase>& AInfo) {
                           return AInfo.param.Name;
                         });

// A zoom set on such a sheet is the zoom of its view: the shown view's
// goes to SCL (and WINDOW2), the other view's to WINDOW2 alone.
TEST(SheetZoomSaved, AZoomSetOverDisagreeingRecordsIsThatViewsZoom) {
  const test::TZoomCase& normal = test::ZoomCases().at(0);  // normal view, SCL 280 %, WINDOW2 24
  const test::TZoomCase& preview = test::ZoomCases().at(3); // preview, SCL 60 %, WINDOW2 100 and 75
  ASSERT_FALSE(normal.Preview);
  ASSERT_TRUE(preview.Preview);
  struct TStep {
    const char* Name;
    const test::TZoomCase& Case;
    bool SetPreview;
    int32_t Value;
    int32_t Zoom, ZoomPreview;
    TZoomRecords Records;
    uint16_t Slv;
  };
  const TStep steps[] = {
      {"the normal view's, shown", normal, false, 120, 120, 60, {120, TBytes{6, 0, 5, 0}}, 0},
      {"the preview's, not shown", normal, true, 80, 280, 80, {24, TBytes{14, 0, 5, 0}}, 80},
      {"the normal view's default, shown", normal, false, 0, 100, 60, {0, std::nullopt}, 0},
      {"the preview's, shown", preview, true, 90, 75, 90, {75, TBytes{9, 0, 10, 0}}, 90},
      {"the normal view's, not shown", preview, false, 150, 150, 60, {150, TBytes{3, 0, 5, 0}}, 100},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    test::TCapturingDocument doc;
    LoadFromBytes(*doc, test::ZoomCaseWorkbook(step.Case));
    TXLSWorksheet& sheet = *doc->Items(0);
    if (step.SetPreview)
      sheet.SetZoomPreview(step.Value);
    else
      sheet.SetZoom(step.Value);
    EXPECT_EQ(sheet.Zoom(), step.Zoom);
    EXPECT_EQ(sheet.ZoomPreview(), step.ZoomPreview);
    const TBytes written = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(ZoomOf(written, 0), step.Records);
    EXPECT_EQ(Le16At(*First(Substreams(written).at(1), BIFFID_WINDOW2), 10), step.Slv);
    test::TCapturingDocument back;
    test::SaveAndLoad(*doc, *back);
    EXPECT_EQ(back->Items(0)->Zoom(), step.Zoom);
    EXPECT_EQ(back->Items(0)->ZoomPreview(), step.ZoomPreview);
  }
}

// ---- The page-break preview's zoom --------------------------------------------------------------

// A sheet without a preview zoom of its own (WINDOW2's 0) reads 60 %, as
// Excel, xlrd and LibreOffice show it, before a save and after a reload;
// given back, 60 changes nothing.
TEST(SheetZoomSaved, ZoomPreviewReadsWhatWasSet) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 2);
  EXPECT_EQ(doc->Items(0)->ZoomPreview(), 60);
  const TBytes plain = test::SavedWorkbookStream(*doc);
  doc->Items(0)->SetZoomPreview(60);
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain);
  doc->Items(0)->SetZoomPreview(80);
  EXPECT_EQ(doc->Items(0)->ZoomPreview(), 80);
  EXPECT_EQ(Le16At(*First(Substreams(test::SavedWorkbookStream(*doc))[1], BIFFID_WINDOW2), 10), 80);
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->ZoomPreview(), 80);
  EXPECT_EQ(back->Items(1)->ZoomPreview(), 60);
}

// On a sheet that shows the preview, the preview's default set is the 60 %
// it reads, and the sheet opens with it after a reload.
TEST(SheetZoomSaved, ThePreviewsDefaultOnASheetShowingItIsSixty) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 1);
  TXLSWorksheet& sheet = *doc->Items(0);
  sheet.XwSheet().CustomSheetViews().Add()->View = TXwSheetViewType::x12svtPageBreakPreview;
  sheet.SetZoomPreview(80);
  sheet.SetZoomPreview(0);
  EXPECT_EQ(sheet.ZoomPreview(), 60);
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->ZoomPreview(), 60);
}

// ---- The first page number ------------------------------------------------------------------

TEST(StartingPageSaved, AStartingPageNumbersThePagesFromIt) {
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 2);
  doc->Items(0)->PrintSettings().SetStartingPage(5);
  const auto setupOf = [](const TBytes& AStream, size_t ASheet) {
    return *First(Substreams(AStream).at(ASheet + 1), BIFFID_SETUP);
  };
  TBytes written = test::SavedWorkbookStream(*doc);
  EXPECT_EQ(Le16At(setupOf(written, 0), 4), 5);
  EXPECT_EQ(Le16At(setupOf(written, 0), 10) & 0x0080, 0x0080) << "fUsePage";
  EXPECT_EQ(Le16At(setupOf(written, 1), 10) & 0x0080, 0) << "numbered from 1";
  // Read back, the sheet keeps its first page number, and saves it again.
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->PrintSettings().StartingPage(), 5);
  EXPECT_TRUE(back->Items(0)->XwSheet().PageSetup().UseFirstPageNumber);
  EXPECT_FALSE(back->Items(1)->XwSheet().PageSetup().UseFirstPageNumber);
  written = test::SavedWorkbookStream(*back);
  EXPECT_EQ(Le16At(setupOf(written, 0), 10) & 0x0080, 0x0080);
  EXPECT_EQ(Le16At(setupOf(written, 1), 10) & 0x0080, 0);
}

// ---- Right to left ------------------------------------------------------------------------------

TEST(RightToLeftRead, TheOptionReadsWhatEverySheetOfTheFileSays) {
  const struct {
    const char* Name;
    bool First, Second; // the sheets' directions
    bool Want;
  } cases[] = {
      {"every sheet", true, true, true},
      {"one sheet", false, true, false},
      {"none", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument doc;
    NewWorkbook(*doc, 2);
    doc->Items(0)->XwSheet().SheetViews().Items(0)->RightToLeft = c.First;
    doc->Items(1)->XwSheet().SheetViews().Items(0)->RightToLeft = c.Second;
    test::TCapturingDocument back;
    test::SaveAndLoad(*doc, *back);
    EXPECT_EQ(back->OptionsDialog().RightToLeft(), c.Want);
    EXPECT_FALSE(back->OptionsDialog().RightToLeftAssigned());
    // A choice made reads as it was made, whatever the sheets say.
    back->OptionsDialog().SetRightToLeft(!c.Want);
    EXPECT_EQ(back->OptionsDialog().RightToLeft(), !c.Want);
  }
}

// The choice goes to every sheet when the workbook is saved to a file, and
// reads so from the file.
TEST(RightToLeftRead, TheChoiceMadeIsSavedAndReadBack) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tallyra_rtl_read_" + std::to_string(::getpid()) + ".xls");
  test::TCapturingDocument doc;
  NewWorkbook(*doc, 2);
  EXPECT_FALSE(doc->OptionsDialog().RightToLeft());
  doc->OptionsDialog().SetRightToLeft(true);
  doc->SaveToFile(Utf8ToUtf16(file.string()));
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(file.string()));
  std::filesystem::remove(file);
  EXPECT_TRUE(back->OptionsDialog().RightToLeft());
}

} // namespace
} // namespace tallyra::sheetview
