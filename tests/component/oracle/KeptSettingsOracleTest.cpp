// Workbook and sheet settings of files loaded and saved through the component,
// as the independent programs read the copies: python3-xlrd sees each sheet's
// first view (its window, zoom and frozen pane) of a workbook with two
// windows, and a font of colour 81 (the text of comments); LibreOffice sees
// the read-only recommendation, the structure protection, the sheet tabs of
// the workbook's first window, margins as the file gave them (those it did
// not give as the format's defaults, 0 as 0) and the protection of objects and
// scenarios; gnumeric sees a sheet that shows no outline symbols.

#include "../ComponentTestUtil.h"
#include "../KeptWindowsWorkbook.h"
#include "Spreadsheets.h"
#include "tests/FixtureDir.h"

#include <set>
#include <unistd.h>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::kept_oracle {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "kept_settings.py";

struct KeptSettingsOracle : testing::Test {
  fs::path Dir = fs::temp_directory_path() / ("tallyra-kept-oracle-" + std::to_string(::getpid()));

  void SetUp() override {
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // AFile loaded and saved through the component as Dir/AName.xls.
  fs::path Save(const TBytes& AFile, const std::string& AName) const {
    test::TCapturingDocument doc;
    TPointerMemoryStream in(AFile.data(), static_cast<int64_t>(AFile.size()));
    doc->LoadFromStream(in, true);
    const fs::path file = Dir / (AName + ".xls");
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    return file;
  }
  fs::path SaveFixture(const std::string& AFixture, const std::string& AName) const {
    return Save(test::ReadFileBytes(test::kFixtureDir / AFixture), AName);
  }

  static std::set<std::string> Lines(const std::string& ACommand) {
    const auto lines = test::RunLines(ACommand);
    return {lines.begin(), lines.end()};
  }
  static std::set<std::string> Settings(const fs::path& AConverted) {
    return Lines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(kScript.string()) + " " +
                 test::ShellQuote(AConverted.string()));
  }
  // LibreOffice's conversion of the files to AFormat, in Dir/AFormat.
  fs::path LibreOffice(const std::string& AFormat, const std::vector<fs::path>& AFiles) const {
    const fs::path out = Dir / AFormat;
    test::LibreOfficeConvert(test::LibreOfficeProfile(Dir), AFormat, out, AFiles);
    return out;
  }
};

TEST_F(KeptSettingsOracle, XlrdSeesEachSheetsFirstViewAndTheCommentTextColour) {
  const fs::path windows = Save(test::TwoWindowsWorkbook(), "windows");
  const fs::path xlrdSettings =
      fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "xlrd_settings.py";
  const auto views = Lines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(xlrdSettings.string()) +
                           " " + test::ShellQuote(windows.string()) + " 2>/dev/null");
  for (const char* want : {
           // sheet: frozen, PANE x, y, top row, left column, active pane
           "pane\tOne\t1\t1\t2\t2\t1\t0",
           "view\tOne\tgrid=1\trtl=0\tzoom=150",
           "pane\tTwo\tnone",
           "view\tTwo\tgrid=1\trtl=0\tzoom=0",
       })
    EXPECT_TRUE(views.count(want)) << want;

  // The font list: "font", index, name, height, weight, italic, underline,
  // struck out, escapement, colour index.
  const fs::path kept = SaveFixture("settings/xlwt-kept.xls", "kept");
  const fs::path dump = test::kFixtureDir / "biff" / "xlrd_dump.py";
  const auto fonts = Lines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(dump.string()) +
                           " --extra " + test::ShellQuote(kept.string()) + " 2>/dev/null");
  EXPECT_EQ(std::count_if(fonts.begin(), fonts.end(),
                          [](const std::string& l) {
                            return l.starts_with("font\t") &&
                                   l.find("\t\"Tahoma\"\t160\t") != std::string::npos && l.ends_with("\t81");
                          }),
            1);
}

TEST_F(KeptSettingsOracle, LibreOfficeReadsTheWorkbookAndPageSettings) {
  const fs::path readOnly = SaveFixture("settings/libreoffice-readonly.xls", "readonly");
  const fs::path kept = SaveFixture("settings/xlwt-kept.xls", "kept");
  const fs::path windows = Save(test::TwoWindowsWorkbook(), "windows");
  const fs::path noMargins = SaveFixture("biff/sheetjs.xls", "nomargins");
  const fs::path zeroMargins = SaveFixture("settings/gnumeric-protected.xls", "zeromargins");
  const fs::path out = LibreOffice("fods", {readOnly, kept, windows, noMargins, zeroMargins});

  const auto workbook = [&](const char* AName) {
    const auto lines = Settings(out / (std::string(AName) + ".fods"));
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.starts_with("workbook\t"); });
    return at == lines.end() ? std::string("(none)") : *at;
  };
  EXPECT_EQ(workbook("readonly"), "workbook\tstructure-protected=false\tread-only=true\tsheet-tabs=true");
  EXPECT_EQ(workbook("kept"), "workbook\tstructure-protected=true\tread-only=false\tsheet-tabs=true");
  // The first window shows the sheet tabs; the second, hidden, did not.
  EXPECT_EQ(workbook("windows"), "workbook\tstructure-protected=false\tread-only=false\tsheet-tabs=true");

  // SheetJS gives no margins: the sheet prints with 0.75 in at either side.
  const auto none = Settings(out / "nomargins.fods");
  EXPECT_TRUE(none.count("margins\tValues\t0.75\t0.75"));
  // gnumeric's left margin of 0 stays 0.
  const auto zero = Settings(out / "zeromargins.fods");
  EXPECT_TRUE(zero.count("margins\tProtected\t0.00\t0.50"));
}

TEST_F(KeptSettingsOracle, LibreOfficeReadsTheProtectionOfObjectsAndScenarios) {
  const fs::path kept = SaveFixture("settings/xlwt-kept.xls", "kept");
  const auto lines = Settings(LibreOffice("xlsx", {kept}) / "kept.xlsx");
  EXPECT_TRUE(lines.count("protection\t0\tsheet=true\tobjects=true\tscenarios=true"));
  EXPECT_TRUE(lines.count("protection\t1\tsheet=-\tobjects=-\tscenarios=-"));
}

TEST_F(KeptSettingsOracle, GnumericReadsTheOutlineSymbols) {
  const fs::path kept = SaveFixture("settings/xlwt-kept.xls", "kept");
  const fs::path own = Dir / "kept.gnumeric";
  test::RunLines("ssconvert -T Gnumeric_XmlIO:sax:0 " + test::ShellQuote(kept.string()) + " " +
                 test::ShellQuote(own.string()));
  const auto lines = Settings(own);
  for (const char* want :
       {"outlines\tProtected\t1", "outlines\tNo outlines\t0", "outlines\tColumn outlines\t1"})
    EXPECT_TRUE(lines.count(want)) << want;
}

} // namespace
} // namespace tallyra::kept_oracle
