// Workbooks edited by random structure edits (StructureDriver.h), written as
// Excel 97 files and read back by python3-xlrd run live: every cell's value
// and format (its font's height), the merged areas and the hyperlinks equal
// the plain model of the edits, and a frozen pane holds the columns and rows
// it was frozen at.

#include "../../xls/CompoundTestUtil.h"
#include "../ComponentTestUtil.h"
#include "../StructureDriver.h"
#include "workbook/XFEditor.h"
#include "xls/ReaderSettings.h"
#include "xls/XLSWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tallyra {
namespace {

const std::string KDumpScript = std::string(TALLYRA_SOURCE_DIR) + "/tests/component/oracle/structure_dump.py";

std::string Number(double AValue) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", AValue);
  return buf;
}

// The lines structure_dump.py prints for what the model holds.
std::vector<std::string> ModelLines(TXLSDocument& ADoc, const test::TRefSheet (&AModel)[2]) {
  const TXwDataStyleSheet& styles = ADoc.Manager().StyleSheet();
  // The font height of the format the writer writes for a model format.
  auto height = [&](int32_t AStyle) {
    const TXwXF* xf = styles.XFs().Items(FileXFToModel(ModelStyleToFileXF(AStyle)));
    return std::to_string(static_cast<int32_t>(std::lround(xf->Font()->Size() * 20)));
  };
  std::vector<std::string> lines;
  for (int32_t s = 0; s < 2; ++s) {
    const std::string sheet = std::to_string(s) + "\t";
    for (const auto& [p, c] : AModel[s].Cells) {
      std::string kind, value;
      switch (c.Kind) {
      case test::TRefKind::Number:
        kind = "number";
        value = Number(c.Number);
        break;
      case test::TRefKind::Text:
        kind = "text";
        value = Utf16ToUtf8(c.Text);
        break;
      case test::TRefKind::Boolean:
        kind = "bool";
        value = c.Boolean ? "TRUE" : "FALSE";
        break;
      case test::TRefKind::Error:
        kind = "error";
        value = Utf16ToUtf8(c.Text);
        break;
      case test::TRefKind::Blank:
        kind = "blank";
      }
      lines.push_back("cell\t" + sheet + std::to_string(p.first) + "\t" + std::to_string(p.second) + "\t" +
                      kind + "\t" + value + "\t" + height(c.Style));
    }
    for (const TXLSCellArea& a : AModel[s].Merged)
      lines.push_back("merge\t" + sheet + std::to_string(a.Row1) + "\t" + std::to_string(a.Col1) + "\t" +
                      std::to_string(a.Row2) + "\t" + std::to_string(a.Col2));
    for (const auto& [p, link] : AModel[s].Links)
      lines.push_back("hlink\t" + sheet + std::to_string(p.first) + "\t" + std::to_string(p.second) + "\t" +
                      Utf16ToUtf8(link));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(StructureOracle, AnEditedWorkbookReadsBackAsTheModelSays) {
  const std::filesystem::path base = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlwt-empty.xls";
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TCapturingDocument doc;
    doc->LoadFromFile(Utf8ToUtf16(base.string()));
    ASSERT_NE(doc->BIFF(), nullptr);
    doc->Add();
    std::vector<int32_t> formats;
    TXwXFEditor& editor = doc->Manager().StyleSheet().XFEditor();
    for (int32_t i = 0; i < 3; ++i) {
      editor.BeginEdit(nullptr);
      editor.SetFontSize(12 + 2 * i);
      formats.push_back(editor.EndEdit()->Index());
      editor.UseStyle(formats.back());
    }
    test::TStructureDriver driver(*doc, formats, seed);
    std::string what;
    for (int32_t step = 0; step < 150; ++step)
      driver.Step(what);
    doc.Reports.clear();
    // A frozen pane: as many columns and rows as asked for.
    doc->Items(0)->FreezePanes(static_cast<int32_t>(seed % 3), 2);

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("tallyra-structure-" + std::to_string(::getpid()) + "-" + std::to_string(seed) + ".xls");
    doc->SaveToFile(Utf8ToUtf16(file.string()));
    int status = 0;
    auto got = test::CommandLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(KDumpScript) +
                                      " " + test::ShellQuote(file.string()),
                                  status);
    std::filesystem::remove(file);
    ASSERT_EQ(status, 0) << "xlrd could not read the written workbook";
    std::sort(got.begin(), got.end());
    auto want = ModelLines(*doc, driver.Model);
    want.push_back("pane\t0\t1\t" + std::to_string(seed % 3) + "\t2");
    std::sort(want.begin(), want.end());
    EXPECT_GT(want.size(), 20u);
    EXPECT_EQ(got, want);
  }
}

} // namespace
} // namespace tallyra
