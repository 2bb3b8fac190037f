// Sheet numbers of a workbook whose chart sheets stand before and between its
// worksheets, against python3-xlrd run live: gnumeric's file
// (tests/fixtures/names/chartsheets.xls) reads with every name on the sheet
// xlrd puts it on and with the reference xlrd reads; written again, xlrd
// reads every name and every 3-D reference of a formula on the same sheet as
// in the original. A name local to a chart sheet and a reference to one (the
// model holds no chart sheet) are kept as a sheet that is not in the
// workbook: the copy leaves the name out, and xlrd reads the reference as
// one to a deleted sheet, as it reads a name whose sheet was deleted.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentTestUtil.h"
#include "xls/Names.h"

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
// a name of a sheet that is not in the workbook has scope "none", as xlrd's
// -2 (a chart sheet) and -3 (no sheet) are printed below.
std::vector<std::string> OurNames(TXLSDocument& ADoc) {
  std::vector<std::string> lines;
  TXLSNames& names = ADoc.Names();
  for (int32_t i = 0; i < names.Count(); ++i) {
    const TXLSName* n = names.Items(i);
    if (n->Deleted) continue;
    const bool ref = n->SimpleName == TXwSimpleNameType::xsntRef ||
                     n->SimpleName == TXwSimpleNameType::xsntArea ||
                     n->SimpleName == TXwSimpleNameType::xsntError;
    const std::string scope = n->LocalSheetId == 0xFFFF ? "none" : std::to_string(n->LocalSheetId);
    lines.push_back("name\t" + scope + "\t" + Utf16ToUtf8(DefinedNameText(*n)) + "\t" +
                    (ref ? Utf16ToUtf8(n->Definition()) : "-"));
  }
  return lines;
}

std::string Replaced(std::string ALine, const std::string& AFrom, const std::string& ATo) {
  if (const size_t at = ALine.find(AFrom); at != std::string::npos) ALine.replace(at, AFrom.size(), ATo);
  return ALine;
}

TEST(ChartSheetsOracle, NamesReadOnTheSheetsXlrdReadsThemOn) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((KNames / "chartsheets.xls").string()));
  std::vector<std::string> want;
  for (std::string l : Only(XlrdLines(KNames / "chartsheets.xls"), "name")) {
    // xlrd names a chart sheet's scope -2 and a reference to it a macro
    // sheet; the model has neither sheet.
    l = Replaced(l, "name\t-2\t", "name\tnone\t");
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
  std::vector<std::string> want;
  for (std::string l : XlrdLines(KNames / "chartsheets.xls")) {
    // The copy has no chart sheet: the name local to one goes with it, and
    // a reference to one is a reference to a deleted sheet.
    if (l.starts_with("name\t-2\t")) continue;
    want.push_back(Replaced(l, "'internal; macro sheet'!", "'internal; deleted sheet'!"));
  }
  EXPECT_EQ(Only(want, "name").size(), 10u);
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
