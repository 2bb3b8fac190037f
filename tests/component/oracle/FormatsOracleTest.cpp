// Cell formats set through the component and written, read by the independent
// programs: python3-xlrd finds the diagonal line with its direction, style and
// colour, the reading order, the font colour given as a colour record, the
// outline and shadow of a font, a rotation given clockwise, an indent and the
// default font; LibreOffice draws the diagonals, sets the text right-to-left
// and turns it.

#include "../ComponentTestUtil.h"
#include "Spreadsheets.h"
#include "component/XLSFormatCommands.h"
#include "component/XLSWorksheet.h"

#include <unistd.h>

namespace tallyra {
namespace formats_oracle {

struct TFormattedWorkbook : testing::Test {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("tallyra_formats_oracle_" + std::to_string(::getpid()));
  std::filesystem::path File = Dir / "formats.xls";
  test::TCapturingDocument Doc;

  // Row 1: A a thin diagonal; B a medium red one (colour first); C and D
  // right-to-left and left-to-right by the format command; E a red font
  // colour record; F plain; G an outlined and shadowed font; H turned 30
  // degrees clockwise; I indented 15 steps; J the format command's diagonal
  // up. The default font is Tahoma.
  void SetUp() override {
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    Doc->SetVersion(TExcelVersion::xvExcel97);
    Doc->Font()->SetName(u"Tahoma");
    TXLSWorksheet& sheet = *Doc->Items(0);
    for (int32_t col = 0; col < 10; ++col)
      sheet.SetAsString(col, 0, std::u16string(1, static_cast<char16_t>(u'A' + col)));
    sheet.GetCell(0, 0)->SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
    sheet.GetCell(1, 0)->SetBorderDiagColor(TXwIndexColor::xcRed);
    sheet.GetCell(1, 0)->SetBorderDiagStyle(TXwCellBorderStyle::cbsMedium);
    TXLSCmdFormat& cmd = Doc->CmdFormat();
    for (const auto& [col, order] :
         {std::pair{2, TXwReadOrder::xroRightToLeft}, std::pair{3, TXwReadOrder::xroLeftToRight}}) {
      cmd.BeginEdit(&sheet);
      cmd.Alignment().SetTextDirection(order);
      cmd.Apply(col, 0);
    }
    sheet.GetCell(4, 0)->SetFontColorXw(MakeRGBColor(0xFF0000));
    sheet.GetCell(6, 0)->SetFontStyle({TXwFontStyle::xfsOutline, TXwFontStyle::xfsShadow});
    sheet.GetCell(7, 0)->SetRotation(-30);
    sheet.GetCell(8, 0)->SetHorizAlignment(TXwHorizAlignment::chaLeft);
    sheet.GetCell(8, 0)->SetIndent(15);
    cmd.BeginEdit(&sheet);
    cmd.Border().SetStyle(TXwCellBorderStyle::cbsThin);
    cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
    cmd.Apply(9, 0);
    Doc->SetFilename(Utf8ToUtf16(File.string()));
    Doc->Write();
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
};

TEST_F(TFormattedWorkbook, XlrdReadsDiagonalsReadingOrdersFontsRotationAndIndent) {
  const std::filesystem::path script =
      std::filesystem::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "xlrd_cell_formats.py";
  const std::vector<std::string> lines =
      test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " + test::ShellQuote(script.string()) + " " +
                     test::ShellQuote(File.string()));
  ASSERT_EQ(lines.size(), 10u);
  std::vector<std::vector<std::string>> cells;
  for (const std::string& line : lines) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
      f.push_back(field);
    ASSERT_EQ(f.size(), 14u) << line;
    cells.push_back({f.begin() + 3, f.end()});
  }
  // diag down, diag up, diag line style, diag colour, text direction, font
  // colour, outline, shadow, rotation, indent, font name.
  using V = std::vector<std::string>;
  EXPECT_EQ(V(cells[0].begin(), cells[0].begin() + 3), (V{"1", "0", "1"})) << "a thin line, down";
  EXPECT_EQ(V(cells[1].begin(), cells[1].begin() + 4), (V{"1", "0", "2", "10"})) << "a medium red line, down";
  EXPECT_EQ(cells[2][4], "2") << "right-to-left";
  EXPECT_EQ(cells[3][4], "1") << "left-to-right";
  EXPECT_EQ(cells[5][4], "0") << "context";
  EXPECT_EQ(cells[4][5], "10") << "the red font";
  EXPECT_NE(cells[5][5], "10") << "the plain cell keeps its font";
  for (size_t c : {2, 3, 4, 5, 6, 7, 8})
    EXPECT_EQ(V(cells[c].begin(), cells[c].begin() + 3), (V{"0", "0", "0"})) << "no diagonal in " << c;
  EXPECT_EQ(V(cells[9].begin(), cells[9].begin() + 3), (V{"0", "1", "1"})) << "a thin line, up";
  EXPECT_EQ(V(cells[6].begin() + 6, cells[6].begin() + 8), (V{"1", "1"})) << "outline and shadow";
  EXPECT_EQ(V(cells[5].begin() + 6, cells[5].begin() + 8), (V{"0", "0"})) << "the plain font";
  EXPECT_EQ(cells[7][8], "120") << "30 degrees clockwise";
  EXPECT_EQ(cells[8][9], "15");
  EXPECT_EQ(cells[5][10], "Tahoma") << "the default font";
  EXPECT_EQ(cells[6][10], "Tahoma") << "a font made from it";
}

TEST_F(TFormattedWorkbook, LibreOfficeDrawsTheDiagonalsTurnsTheTextAndOutlinesIt) {
  test::LibreOfficeConvert(test::LibreOfficeProfile(Dir), "fods", Dir, {File});
  std::ifstream fods(Dir / "formats.fods");
  const std::string flat((std::istreambuf_iterator<char>(fods)), std::istreambuf_iterator<char>());
  const auto count = [&](const std::string& AText) {
    size_t n = 0;
    for (size_t at = flat.find(AText); at != std::string::npos; at = flat.find(AText, at + 1))
      ++n;
    return n;
  };
  // Each cell style names both diagonals; two of them draw one.
  EXPECT_EQ(count("style:diagonal-tl-br=\"") - count("style:diagonal-tl-br=\"none\""), 2u);
  EXPECT_EQ(count("style:diagonal-bl-tr=\"") - count("style:diagonal-bl-tr=\"none\""), 1u);
  EXPECT_EQ(count("style:writing-mode=\"rl-tb\""), 1u);
  EXPECT_EQ(count("style:rotation-angle=\"330\""), 1u) << "30 degrees clockwise";
  EXPECT_EQ(count("style:text-outline=\"true\""), 1u);
  EXPECT_EQ(count("fo:text-shadow=\"1pt 1pt\""), 1u);
}

} // namespace formats_oracle
} // namespace tallyra
