// Sheet numbers of a workbook whose chart sheets stand before and between its
// worksheets, against python3-xlrd run live: gnumeric's file
// (tests/fixtures/names/chartsheets.xls) reads with every name on the sheet
// xlrd puts it on and with the reference xlrd reads; written again, xlrd
// reads every name and every 3-D reference of a formula on the same sheet as
// in the original. The model holds no chart sheet, but the workbook keeps
// each whole: a name local to one and a reference to one are on it in the
// copy as in the original.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentTestUtil.h"
#include "xls/Names.h"
#include "xls/SheetCharts.h"

#include <unistd.h>

#include <filesystem>

namespace tallyra {
namespace {

const std::filesystem::path KNames = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "names";

// xlrd_sheet_refs.py's lines for AFile.
std::vector<std::string> XlrdLines(const std::filesystem::path& AFile) {
  int status = 0;
  auto lines = test::CommandLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                                      test::ShellQuote((KNames / "xlrd_sheet_refs.py").string()) + " " +
                                      test::ShellQuote(AFile.string()),
                                  status);
  EXPECT_EQ(status, 0) << "xlrd could not read " << AFile;
  return lines;
}

std::vector<std::string> Only(const std::vector<std::string>& ALines, const std::string& AKind) {
  std::vector<std::string> out;
  for (const std::string& l : ALines)
    if (l.starts_with(AKind + "\t")) out.push_back(l);
  return out;
}

// The names as xlrd_sheet_refs.py prints them, from what the component read:
// a name of a chart sheet the workbook keeps has xlrd's scope -2, one of a
// sheet that is not in the workbook scope "none", as xlrd's -3 (no sheet) is
// printed below.
std::vector<std::string> OurNames(TXLSDocument& ADoc) {
  std::vector<std::string> lines;
  TXLSNames& names = ADoc.Names();
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TXLSName* n = names.Items(i);
    if (n->Deleted) continue;
    const bool ref = n->SimpleName == TXwSimpleNameType::xsntRef ||
                     n->SimpleName == TXwSimpleNameType::xsntArea ||
                     n->SimpleName == TXwSimpleNameType::xsntError;
    const std::string scope = IsKeptSheet(n->LocalSheetId) ? "-2"
                              : n->LocalSheetId == 0xFFFF  ? "none"
                                                           : std::to_string(n->LocalSheetId);
    lines.push_back("name\t" + scope + "\t" + Utf16ToUtf8(DefinedNameText(*n)) + "\t" +
                    (ref ? Utf16ToUtf8(n->Definition()) : "-"));
  }
  return lines;
}

TEST(ChartSheetsOracle, NamesReadOnTheSheetsXlrdReadsThemOn) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((KNames / "chartsheets.xls").string()));
  std::vector<std::string> want;
  for (std::string l : Only(XlrdLines(KNames / "chartsheets.xls"), "name")) {
    // xlrd names a reference to a chart sheet one to a macro sheet; the
    // component, which reads no chart, one to no cell.
    if (l.find("'internal; macro sheet'!") != std::string::npos) l = l.substr(0, l.rfind('\t')) + "\t#REF!";
    want.push_back(l);
  }
  EXPECT_GE(want.size(), 10u);
  EXPECT_EQ(OurNames(*doc), want);
}

TEST(ChartSheetsOracle, WrittenAgainNamesAndReferencesStayOnTheirSheets) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((KNames / "chartsheets.xls").string()));
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() / ("tallyra-chartsheets-" + std::to_string(::getpid()) + ".xls");
  doc->SaveToFile(Utf8ToUtf16(copy.string()));
  const auto got = XlrdLines(copy);
  std::filesystem::remove(copy);
  // The chart sheets are in the copy: the name local to one (xlrd's scope
  // -2) and the reference to one (xlrd's "macro sheet") are read as in the
  // original.
  const std::vector<std::string> want = XlrdLines(KNames / "chartsheets.xls");
  EXPECT_EQ(Only(want, "name").size(), 11u);
  EXPECT_EQ(Only(want, "formula").size(), 5u);
  EXPECT_EQ(got, want);
}

// A name whose sheet was deleted through the component refers to no cell in
// the written file: xlrd reads a reference to a deleted sheet. A name on the
// sheet after the deleted one is on that sheet still.
TEST(ChartSheetsOracle, ANameWhoseSheetWasDeletedRefersToNoCell) {
  test::TCapturingDocument doc;
  ASSERT_NO_FATAL_FAILURE(test::MakeNameOfADeletedSheet(*doc));
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("tallyra-deleted-sheet-" + std::to_string(::getpid()) + ".xls");
  doc->SaveToFile(Utf8ToUtf16(copy.string()));
  const auto got = XlrdLines(copy);
  std::filesystem::remove(copy);
  EXPECT_EQ(got, (std::vector<std::string>{"name\t-1\tLost\t'internal; deleted sheet'!$B$2:$C$3",
                                           "name\t-1\tControl\tSheet3!$A$1"}));
}

} // namespace
} // namespace tallyra
