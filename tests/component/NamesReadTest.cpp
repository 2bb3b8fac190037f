// Defined names of files other programs wrote, read through the component
// (built-in names list with an empty name):
// every NAME record gives a name, and its definition reads as the file holds
// it: one cell as one cell, relative coordinates without "$", a print area
// of several areas as their list, and the names of Excel 5 files too.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::kFixtureDir;

std::vector<std::u16string> Names(const std::filesystem::path& AFile,
                                  std::vector<std::u16string>* AReports = nullptr) {
  test::TCapturingDocument doc;
  const auto stream = test::FileStream(AFile);
  doc->LoadFromStream(*stream, true);
  std::vector<std::u16string> names;
  doc->Names().DumpNames(names);
  if (AReports) *AReports = doc.TakeReports();
  return names;
}

TEST(NamesRead, LibreOfficeNamesReadAsTheFileHoldsThem) {
  EXPECT_EQ(Names(kFixtureDir / "names/names-refs.xls"),
            (std::vector<std::u16string>{
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"\",\"Other!$B$2:$D$4,Other!$F$1:$F$3\",\"Other\"",
                u"\"Block\",\"Data!$A$1:$C$3\",\"Workbook\"",
                u"\"Corner\",\"Data!$F$22\",\"Workbook\"",
                u"\"OneCell\",\"Data!$F$22\",\"Workbook\"",
                u"\"RelArea\",\"Data!B2:C$3\",\"Workbook\"",
                u"\"RelRow\",\"Data!$F5\",\"Workbook\"",
                u"\"LocalCell\",\"Data!$B$2\",\"Data\"",
            }));
}

TEST(NamesRead, Excel5NamesAreRead) {
  std::vector<std::u16string> reports;
  EXPECT_EQ(Names(kFixtureDir / "robust/excel5-names.xls", &reports),
            (std::vector<std::u16string>{
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"Total\",\"Data!$B$2:$B$5\",\"Workbook\"",
                u"\"Here\",\"Other!$A3\",\"Other\"",
                u"\"Answer\",\"\",\"Workbook\"",
            }));
  // The constant is no reference: the name is there, its definition is not
  // read, and the load says so.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(
                u"W1007: Defect in the file passed over: the definition of the Excel 5 name \"Answer\""),
            std::u16string::npos)
      << Utf16ToUtf8(reports[0]);
}

// gnumeric's Excel 95 copy of names-refs.xls: its NAME records come before
// the BOUNDSHEET records, yet every reference reads as in the Excel 97 file.
// The sheet titles gnumeric adds are texts, and the print area of two areas a
// list: no one reference, so their definitions are not read, and the load
// says so (once for both sheet titles).
TEST(NamesRead, Excel5NamesBeforeTheSheetListAreRead) {
  std::vector<std::u16string> reports;
  EXPECT_EQ(Names(kFixtureDir / "names/names-refs-excel95.xls", &reports),
            (std::vector<std::u16string>{
                u"\"Block\",\"Data!$A$1:$C$3\",\"Workbook\"", u"\"OneCell\",\"Data!$F$22\",\"Workbook\"",
                u"\"Corner\",\"Data!$F$22\",\"Workbook\"", u"\"RelArea\",\"Data!B2:C$3\",\"Workbook\"",
                u"\"RelRow\",\"Data!$F5\",\"Workbook\"", u"\"LocalCell\",\"Data!$B$2\",\"Data\"",
                u"\"\",\"\",\"Data\"", // Sheet_Title
                u"\"\",\"Data!$A$1:$C$5\",\"Data\"",
                u"\"\",\"\",\"Other\"", // Sheet_Title
                u"\"\",\"\",\"Other\"", // Print_Area of two areas
            }));
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& [report, name] :
       {std::pair{reports[0], u"Sheet_Title"}, std::pair{reports[1], u"Print_Area"}})
    EXPECT_NE(report.find(u"W1007: Defect in the file passed over: the definition of the Excel 5 name \"" +
                          std::u16string(name) + u"\" is no reference of this workbook"),
              std::u16string::npos)
        << Utf16ToUtf8(report);
}

} // namespace
} // namespace tallyra
