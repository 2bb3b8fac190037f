// Worksheet and workbook settings set through the component, written, and
// read back by our reader, by python3-xlrd and by LibreOffice: a print area,
// print titles, page breaks, header and footer, margins, fit-to-page, the
// page order, a frozen and a split pane, a selection of several areas, sheet
// protection with a password, an open sheet given an empty password (which
// protects nothing), right-to-left on one sheet and the workbook options.
//
// Each test runs twice: on LibreOffice's fixture (seven sheets, defined names
// and its own EXTERNSHEET table, a print area on the fifth sheet) and on a
// new workbook made through the component (the built-in empty workbook with
// the five sheets the settings go to), which has no names, no EXTERNSHEET
// and only the template's settings records to start from.

#include "../ComponentDump.h"
#include "../ComponentTestUtil.h"
#include "LibreOffice.h"
#include "tests/Samples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace tallyra {
namespace {

namespace fs = std::filesystem;

const fs::path kBiffDir = fs::path(TALLYRA_FIXTURE_DIR) / "biff";
const fs::path kScriptDir = fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle";

// The sheets of libreoffice.xls the settings go to.
constexpr int32_t KValues = 0, KFormulas = 1, KText = 2, KStrings = 3, KFormat = 4;

void SetEverything(TXLSDocument& ADoc) {
  TXLSWorksheet& values = *ADoc.Items(KValues);
  TXLSPrintSettings& print = values.PrintSettings();
  print.PrintArea(0, 0, 3, 9);
  print.PrintTitles(0, 0, 0, 1);
  print.HorizPagebreaks().Add(10);
  print.HorizPagebreaks().Add(20);
  print.VertPagebreaks().Add(2);
  print.HeaderFooter().SetOddHeader(u"&CTallyra report");
  print.HeaderFooter().SetOddFooter(u"&RPage &P of &N");
  print.SetMarginLeft(1.0);
  print.SetMarginRight(0.9);
  print.SetMarginTop(1.2);
  print.SetMarginBottom(1.1);
  print.SetHeaderMargin(0.4);
  print.SetFooterMargin(0.45);
  print.SetPaperSize(TXwPaperSize::psA4);
  print.SetOptions({TPrintSetupOption::psoPortrait, TPrintSetupOption::psoGridlines,
                    TPrintSetupOption::psoHorizCenter, TPrintSetupOption::psoLeftToRight});
  print.SetFitWidth(1);
  print.SetFitHeight(2);
  values.SetWorkspaceOptions(values.WorkspaceOptions() | TWorkspaceOptions{TWorkspaceOption::woFitToPage});
  values.SetZoom(150);

  // A frozen pane: column A and rows 1 to 2 stay.
  TXLSPane& frozen = values.Pane();
  frozen.SetPaneType(TPaneType::ptFrozen);
  frozen.SetSplitColX(1);
  frozen.SetSplitRowY(2);
  frozen.SetLeftCol(1);
  frozen.SetTopRow(2);
  frozen.SetActivePane(TActivePane::apBottomRight);
  // A selection of two areas, the active cell in the second.
  TXLSSelectedAreas& selected = values.SelectedAreas();
  selected.Clear();
  selected.Add(1, 2, 2, 4);
  selected.Add(4, 6, 5, 8);
  selected.SetActiveArea(1);

  // Title rows alone, and no grid lines.
  TXLSWorksheet& formulas = *ADoc.Items(KFormulas);
  formulas.PrintSettings().PrintTitles(-1, -1, 0, 0);
  formulas.SetOptions(formulas.Options() - TXLSSheetOptions{TXLSSheetOption::soGridlines});
  // An empty password leaves the sheet open, and so it is saved.
  formulas.Protection().SetPassword(u"");

  // A split pane: 2000 twips across, 1500 down.
  TXLSPane& split = ADoc.Items(KText)->Pane();
  split.SetPaneType(TPaneType::ptSplit);
  split.SetSplitColX(2000);
  split.SetSplitRowY(1500);
  split.SetLeftCol(3);
  split.SetTopRow(4);
  split.SetActivePane(TActivePane::apTopLeft);

  // Protected with a password; formatting cells stays allowed.
  TXLSSheetProtection& protection = ADoc.Items(KStrings)->Protection();
  protection.SetPassword(u"tallyra");
  protection.SetFormatCells(false);

  // Right to left on one sheet.
  ADoc.Items(KFormat)->XwSheet().SheetViews().Items(0)->RightToLeft = true;

  TXLSWorkbookData& window = ADoc.WorkbookData();
  window.SetTabRatio(700);
  window.SetSelectedTab(KValues);
  window.SetLeft(120);
  window.SetTop(240);
  window.SetWidth(9000);
  window.SetHeight(6000);
  window.SetOptions({TWorkbookOption::woHScroll, TWorkbookOption::woTabs});

  TXLSOptionsDialog& options = ADoc.OptionsDialog();
  options.SetCalcMode(TXwCalcMode::cmManual);
  options.SetIteration(true);
  options.SetMaxIterations(50);
  options.SetDelta(0.01);
  options.SetR1C1Mode(true);
  options.SetPrecisionAsDisplayed(true);
}

// What SetEverything set, read through the component.
void ExpectEverything(TXLSDocument& ADoc) {
  TXLSWorksheet& values = *ADoc.Items(KValues);
  TXLSPrintSettings& print = values.PrintSettings();
  int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
  ASSERT_TRUE(print.GetPrintArea(c1, r1, c2, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, r1, c2, r2}), (std::array<int32_t, 4>{0, 0, 3, 9}));
  ASSERT_TRUE(print.GetPrintTitles(c1, c2, r1, r2));
  EXPECT_EQ((std::array<int32_t, 4>{c1, c2, r1, r2}), (std::array<int32_t, 4>{0, 0, 0, 1}));
  EXPECT_TRUE(print.GetPrintTitlesCols(c1, c2));
  EXPECT_TRUE(print.GetPrintTitlesRows(r1, r2));
  ASSERT_EQ(print.HorizPagebreaks().Count(), 2);
  EXPECT_EQ(print.HorizPagebreaks().Items(0)->Row(), 10);
  EXPECT_EQ(print.HorizPagebreaks().Items(1)->Row(), 20);
  EXPECT_EQ(print.HorizPagebreaks().Items(1)->Col2(), 255);
  ASSERT_EQ(print.VertPagebreaks().Count(), 1);
  EXPECT_EQ(print.VertPagebreaks().Items(0)->Col(), 2);
  EXPECT_EQ(print.VertPagebreaks().Items(0)->Row2(), 65535);
  EXPECT_EQ(print.HeaderFooter().OddHeader(), u"&CTallyra report");
  EXPECT_EQ(print.HeaderFooter().OddFooter(), u"&RPage &P of &N");
  EXPECT_DOUBLE_EQ(print.MarginLeft(), 1.0);
  EXPECT_DOUBLE_EQ(print.MarginRight(), 0.9);
  EXPECT_DOUBLE_EQ(print.MarginTop(), 1.2);
  EXPECT_DOUBLE_EQ(print.MarginBottom(), 1.1);
  EXPECT_DOUBLE_EQ(print.HeaderMargin(), 0.4);
  EXPECT_DOUBLE_EQ(print.FooterMargin(), 0.45);
  EXPECT_EQ(print.PaperSize(), TXwPaperSize::psA4);
  EXPECT_EQ(print.Options(),
            (TPrintSetupOptions{TPrintSetupOption::psoPortrait, TPrintSetupOption::psoGridlines,
                                TPrintSetupOption::psoHorizCenter, TPrintSetupOption::psoLeftToRight}));
  EXPECT_EQ(print.FitWidth(), 1);
  EXPECT_EQ(print.FitHeight(), 2);
  EXPECT_TRUE(values.WorkspaceOptions().contains(TWorkspaceOption::woFitToPage));
  EXPECT_EQ(values.Zoom(), 150);

  const TXLSPane& frozen = values.Pane();
  EXPECT_EQ(frozen.PaneType(), TPaneType::ptFrozen);
  EXPECT_DOUBLE_EQ(frozen.SplitColX(), 1);
  EXPECT_DOUBLE_EQ(frozen.SplitRowY(), 2);
  EXPECT_EQ(frozen.LeftCol(), 1);
  EXPECT_EQ(frozen.TopRow(), 2);
  EXPECT_EQ(frozen.ActivePane(), TActivePane::apBottomRight);
  const TXLSSelectedAreas& selected = values.SelectedAreas();
  ASSERT_EQ(selected.Count(), 2);
  EXPECT_EQ(selected.Items(0)->AsRect(), MakeCellArea(1, 2, 2, 4));
  EXPECT_EQ(selected.Items(1)->AsRect(), MakeCellArea(4, 6, 5, 8));
  EXPECT_EQ(selected.ActiveCol(), 4);
  EXPECT_EQ(selected.ActiveRow(), 6);
  EXPECT_EQ(selected.ActiveArea(), 1);

  TXLSWorksheet& formulas = *ADoc.Items(KFormulas);
  EXPECT_FALSE(formulas.PrintSettings().GetPrintTitlesCols(c1, c2));
  ASSERT_TRUE(formulas.PrintSettings().GetPrintTitlesRows(r1, r2));
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  EXPECT_FALSE(formulas.Options().contains(TXLSSheetOption::soGridlines));
  EXPECT_EQ(formulas.Zoom(), 100);

  const TXLSPane& split = ADoc.Items(KText)->Pane();
  EXPECT_EQ(split.PaneType(), TPaneType::ptSplit);
  EXPECT_DOUBLE_EQ(split.SplitColX(), 2000);
  EXPECT_DOUBLE_EQ(split.SplitRowY(), 1500);
  EXPECT_EQ(split.LeftCol(), 3);
  EXPECT_EQ(split.TopRow(), 4);
  EXPECT_EQ(split.ActivePane(), TActivePane::apTopLeft);

  const TXLSSheetProtection& protection = ADoc.Items(KStrings)->Protection();
  EXPECT_TRUE(protection.Sheet());
  EXPECT_TRUE(protection.Objects());
  EXPECT_TRUE(protection.Scenarios());
  EXPECT_FALSE(protection.FormatCells());
  EXPECT_TRUE(protection.FormatColumns());
  TXwSheetProtection verifier;
  verifier.SetPasswordAsString(u"tallyra");
  EXPECT_EQ(ADoc.Items(KStrings)->XwSheet().SheetProtection().Password, verifier.Password);
  EXPECT_FALSE(ADoc.Items(KValues)->Protection().Sheet());
  EXPECT_FALSE(ADoc.Items(KFormulas)->Protection().Sheet());

  for (int32_t i = 0; i < ADoc.Count(); ++i)
    EXPECT_EQ(ADoc.Items(i)->XwSheet().SheetViews().Items(0)->RightToLeft, i == KFormat) << i;
  const TXLSWorkbookData& window = ADoc.WorkbookData();
  EXPECT_EQ((std::array<int32_t, 6>{window.TabRatio(), window.SelectedTab(), window.Left(), window.Top(),
                                    window.Width(), window.Height()}),
            (std::array<int32_t, 6>{700, KValues, 120, 240, 9000, 6000}));
  EXPECT_EQ(window.Options(), (TWorkbookOptions{TWorkbookOption::woHScroll, TWorkbookOption::woTabs}));

  const TXLSOptionsDialog& options = ADoc.OptionsDialog();
  EXPECT_EQ(options.CalcMode(), TXwCalcMode::cmManual);
  EXPECT_TRUE(options.Iteration());
  EXPECT_EQ(options.MaxIterations(), 50);
  EXPECT_DOUBLE_EQ(options.Delta(), 0.01);
  EXPECT_TRUE(options.R1C1Mode());
  EXPECT_TRUE(options.PrecisionAsDisplayed());

  // The print area is the sheet's own name.
  const TXwDefinedName* area = ADoc.Names().FindBuiltIn(TXwBuiltInName::bnPrintArea, KValues);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->SheetIndex(), KValues);
}

// Where the workbook of a test comes from.
struct TSource {
  const char* Name;
  bool New; // made through the component, not read from LibreOffice's fixture
};

const TSource kSources[] = {{"LibreOfficeFixture", false}, {"NewWorkbook", true}};

// The sheets of a new workbook: those of the fixture the settings go to.
void MakeNewWorkbook(TXLSDocument& ADoc) {
  ADoc.SetVersion(TExcelVersion::xvExcel97);
  ADoc.Items(KValues)->SetName(u"Values");
  for (const char16_t* name : {u"Formulas", u"Text", u"Strings", u"Format"})
    ADoc.Add()->SetName(name);
  ADoc.Items(KValues)->SetAsString(0, 0, u"Sample");
  ADoc.Items(KValues)->SetAsFloat(1, 1, 12.5);
}

// A scratch folder of the test's own, gone afterwards.
struct TScratch {
  fs::path Dir;
  explicit TScratch(const char* AName)
      : Dir(fs::temp_directory_path() / (std::string(AName) + "-" + std::to_string(::getpid()))) {
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  ~TScratch() { fs::remove_all(Dir); }

  // The workbook with every setting made, written here.
  fs::path WriteSettings(const TSource& ASource) const {
    test::TCapturingDocument doc;
    if (ASource.New)
      MakeNewWorkbook(*doc);
    else
      doc->LoadFromFile(Utf8ToUtf16((kBiffDir / "libreoffice.xls").string()));
    SetEverything(*doc);
    const fs::path file = Dir / "settings.xls";
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    EXPECT_TRUE(doc.Reports.empty());
    return file;
  }
};

std::vector<std::string> RunLines(const std::string& ACommand) {
  int status = 0;
  auto lines = test::CommandLines(ACommand, status);
  EXPECT_EQ(status, 0) << ACommand;
  return lines;
}

std::set<std::string> AsSet(const std::vector<std::string>& ALines) { return {ALines.begin(), ALines.end()}; }

struct SettingsRoundTrip : testing::TestWithParam<TSource> {
  std::string Scratch(const char* AWhat) const {
    return std::string("tallyra-settings-") + AWhat + "-" + GetParam().Name;
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, SettingsRoundTrip, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<TSource>& AInfo) { return AInfo.param.Name; });

TEST_P(SettingsRoundTrip, OurReaderReadsBackWhatWasSet) {
  TScratch scratch(Scratch("ours").c_str());
  const fs::path file = scratch.WriteSettings(GetParam());

  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16(file.string()));
  ExpectEverything(*back);
  if (GetParam().New) {
    ASSERT_EQ(back->Count(), 5);
    EXPECT_EQ(back->Items(KValues)->GetAsString(0, 0), u"Sample");
    EXPECT_EQ(back->Items(KValues)->GetAsFloat(1, 1), 12.5);
    int32_t c1, r1, c2, r2;
    EXPECT_FALSE(back->Items(KFormat)->PrintSettings().GetPrintArea(c1, r1, c2, r2));
  } else {
    // The cells are LibreOffice's, as xlrd reads them from the fixture, and
    // the print area LibreOffice gave the fifth sheet stays its own.
    test::ExpectSameLines(test::ReadDumpLines(kBiffDir / "libreoffice.xlrd.txt"), test::ComponentDump(*back));
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    ASSERT_TRUE(back->Items(KFormat)->PrintSettings().GetPrintArea(c1, r1, c2, r2));
    EXPECT_EQ((std::array<int32_t, 4>{c1, r1, c2, r2}), (std::array<int32_t, 4>{0, 0, 3, 5}));
  }
  EXPECT_TRUE(back.Reports.empty());
}

TEST_P(SettingsRoundTrip, XlrdReadsPanesBreaksViewsAndNames) {
  TScratch scratch(Scratch("xlrd").c_str());
  const fs::path file = scratch.WriteSettings(GetParam());

  const auto lines = AsSet(RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                    test::ShellQuote((kScriptDir / "xlrd_settings.py").string()) + " " +
                                    test::ShellQuote(file.string()) + " 2>/dev/null"));
  for (const char* want : {
           // sheet: frozen, PANE x, y, top row, left column, active pane
           "pane\tValues\t1\t1\t2\t2\t1\t0",
           "pane\tText\t0\t2000\t1500\t4\t3\t3",
           "pane\tFormulas\tnone",
           "view\tValues\tgrid=1\trtl=0\tzoom=150",
           "hbreaks\tValues\t(10, 0, 255)\t(20, 0, 255)",
           "vbreaks\tValues\t(2, 0, 65535)",
           "name\tPrint_Area\tValues\tValues!$A$1:$D$10",
           "name\tPrint_Titles\tValues\tValues!$A$1:$A$65536,Values!$A$1:$IV$2",
           "name\tPrint_Titles\tFormulas\tFormulas!$A$1:$IV$1",
       })
    EXPECT_TRUE(lines.count(want)) << want;
  // The zoom of a sheet left alone: LibreOffice writes 100, a new sheet 0,
  // which the format reads as 100.
  const std::string zoom = GetParam().New ? "0" : "100";
  for (const char* view : {"Formulas\tgrid=0\trtl=0", "Format\tgrid=1\trtl=1"})
    EXPECT_TRUE(lines.count(std::string("view\t") + view + "\tzoom=" + zoom)) << view;
  if (GetParam().New) {
    EXPECT_TRUE(lines.count("book\tsheets=5\tdatemode=0")) << "five sheets";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("name\t"); }),
              3);
    return;
  }
  EXPECT_TRUE(lines.count("name\tPrint_Area\tFormat\tFormat!$A$1:$D$6"));
  // The cells are those of the fixture.
  test::ExpectSameLines(test::ReadDumpLines(kBiffDir / "libreoffice.xlrd.txt"),
                        RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                 test::ShellQuote((kBiffDir / "xlrd_dump.py").string()) + " " +
                                 test::ShellQuote(file.string()) + " 2>/dev/null"));
}

TEST_P(SettingsRoundTrip, LibreOfficeReadsPrintRangesBreaksHeadersAndProtection) {
  TALLYRA_NEED_SOFFICE();
  TScratch scratch(Scratch("soffice").c_str());
  const fs::path file = scratch.WriteSettings(GetParam());

  // A profile of its own: another soffice running at the same time would
  // hold the user's.
  test::LibreOfficeConvert(scratch.Dir / "profile", "fods", scratch.Dir, {file}, TALLYRA_SOFFICE);
  const fs::path fods = scratch.Dir / "settings.fods";
  ASSERT_TRUE(fs::exists(fods)) << "LibreOffice did not convert " << file;
  const auto lines = AsSet(RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                    test::ShellQuote((kScriptDir / "fods_settings.py").string()) + " " +
                                    test::ShellQuote(fods.string())));
  for (const char* want : {
           "table\tValues\tprint-ranges=Values.A1:Values.D10\tprotected=false\tpassword=0\trtl=0",
           "titles\tValues\tcols=1\trows=2",
           "rowbreaks\tValues\t10\t20",
           "colbreaks\tValues\t2",
           "page\tValues\theader=Tallyra report\tfooter=right:Page &P of &N",
           "layout\tValues\tmargin-left=1in\tmargin-right=0.9in\tscale-to-X=1\tscale-to-Y=2"
           "\tcentering=horizontal\torientation=portrait\tgrid=1",
           "titles\tFormulas\tcols=0\trows=1",
           // Pages across first on Values alone.
           "pageorder\tValues\tltr",
           "pageorder\tFormulas\tttb",
           "table\tStrings\tprint-ranges=\tprotected=true\tpassword=1\trtl=0",
       })
    EXPECT_TRUE(lines.count(want)) << want;
  // Every sheet prints portrait, those never given an orientation too; the
  // sheet given an empty password is open.
  for (const std::string& line : lines) {
    if (line.starts_with("layout\t")) {
      EXPECT_NE(line.find("\torientation=portrait\t"), std::string::npos) << line;
    }
    if (line.starts_with("table\tFormulas\t")) {
      EXPECT_NE(line.find("\tprotected=false\t"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& ALine) { return ALine.starts_with("table\tFormulas\t"); }),
            1);
  const std::string format = GetParam().New ? "" : "Format.A1:Format.D6";
  EXPECT_TRUE(lines.count("table\tFormat\tprint-ranges=" + format + "\tprotected=false\tpassword=0\trtl=1"));
}

} // namespace
} // namespace tallyra
