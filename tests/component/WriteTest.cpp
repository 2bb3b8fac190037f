// Workbooks written through the component: one made from the built-in empty
// workbook and filled as the Excel export fills one reads back with the same
// values and formats; its cell formats tell other readers which attributes
// are their own; column widths keep their bytes from file to interface to
// file. (The independent readers' view is in oracle/WriteOracleTest.cpp.)

#include "../xls/BiffFixtureUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "FilledWorkbook.h"

#include <unistd.h>

namespace tallyra {
namespace {

struct TTempDir {
  std::filesystem::path Path =
      std::filesystem::temp_directory_path() / ("tallyra_component_write_" + std::to_string(::getpid()));
  TTempDir() { std::filesystem::create_directories(Path); }
  ~TTempDir() { std::filesystem::remove_all(Path); }
};

std::vector<test::TBiffRecord> Records(const TBytes& AFile) {
  return test::SplitBiffRecords(TCompoundFile::Open(AFile)->Root().Find(u"Workbook")->Data());
}

TEST(WriteTest, AFilledWorkbookReadsBackWithItsValuesAndFormats) {
  test::TCapturingDocument doc;
  test::FillWorkbook(*doc);
  std::vector<std::vector<int32_t>> widths(2);
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t c = 0; c < 6; ++c)
      widths[s].push_back(doc->Items(s)->Columns().GetColWidth(c));
  EXPECT_EQ(widths[0][1], 6000);
  EXPECT_NE(widths[0][2], 2340) << "fitted to its text";

  TTempDir dir;
  const std::u16string file = Utf8ToUtf16((dir.Path / "filled.xls").string());
  doc->SetFilename(file);
  doc->Write();
  test::TCapturingDocument back;
  back->LoadFromFile(file);
  ASSERT_EQ(back->Count(), 2);
  for (int32_t s = 0; s < 2; ++s) {
    EXPECT_EQ(back->Items(s)->Name(), test::FilledSheetNames()[static_cast<size_t>(s)]);
    for (int32_t c = 0; c < 6; ++c)
      EXPECT_EQ(back->Items(s)->Columns().GetColWidth(c), widths[s][static_cast<size_t>(c)]) << s << " " << c;
  }
  for (const test::TFilledCell& c : test::FilledCells()) {
    SCOPED_TRACE(std::to_string(c.Sheet) + " " + std::to_string(c.Col) + " " + std::to_string(c.Row));
    TXLSWorksheet& sheet = *back->Items(c.Sheet);
    TXLSWorksheet& original = *doc->Items(c.Sheet);
    if (c.Kind == test::TFilledKind::Text) {
      EXPECT_EQ(sheet.GetCellType(c.Col, c.Row), TXLSCellType::xctString);
      EXPECT_EQ(sheet.GetAsString(c.Col, c.Row), c.Text);
    } else {
      EXPECT_EQ(sheet.GetCellType(c.Col, c.Row), TXLSCellType::xctFloat);
      EXPECT_EQ(sheet.GetAsFloat(c.Col, c.Row), c.Number);
      EXPECT_EQ(sheet.GetIsDateTime(c.Col, c.Row), c.Kind == test::TFilledKind::Date);
    }
    EXPECT_EQ(sheet.GetAsFmtString(c.Col, c.Row), original.GetAsFmtString(c.Col, c.Row));
    const TXLSFormattedCell& format = *sheet.GetCellFormat(c.Col, c.Row);
    if (!c.Format.empty()) {
      EXPECT_EQ(format.NumberFormat(), c.Format);
    }
    EXPECT_EQ(format.FontStyle().contains(TXwFontStyle::xfsBold), c.Bold);
    EXPECT_EQ(format.FontName(), u"Arial");
    EXPECT_EQ(format.HorizAlignment(), c.Align);
  }
  EXPECT_EQ(test::ComponentDump(*back), test::ComponentDump(*doc));
  EXPECT_TRUE(doc.Reports.empty());
  EXPECT_TRUE(back.Reports.empty());
}

// [MS-XLS] XF byte 9: a reader that goes by the bits takes an attribute from
// the cell format only where its bit is set, else from the parent style.
TEST(WriteTest, CellFormatsMarkTheAttributesThatDifferFromTheirStyle) {
  test::TCapturingDocument doc;
  test::FillWorkbook(*doc);
  TXLSWorksheet& sheet = *doc->Items(0);
  // Unlocking is an attribute of its own.
  TXLSRange& unlocked = sheet.Range().Items(5, 5, 5, 5);
  unlocked.SetProtection({});
  TMemoryStream out;
  doc->SaveToStream(out);
  const std::vector<test::TBiffRecord> records = Records(out.Data());
  std::vector<TBytes> xfs, fonts;
  for (const test::TBiffRecord& r : records) {
    if (r.Id == 0x00E0) xfs.push_back(r.Body);
    if (r.Id == 0x0031) fonts.push_back(r.Body);
  }
  ASSERT_GE(xfs.size(), 21u);
  EXPECT_EQ(xfs[15][9], 0x00) << "the default cell format takes everything from Normal";
  EXPECT_EQ(xfs[0][4] & 0x04, 0x04) << "XF 0 is the Normal style";

  struct TCase {
    int32_t Col, Row;
    uint8_t Used;
  };
  const TCase cases[] = {
      {0, 0, 0x08}, // bold: the font
      {2, 1, 0x04}, // "0.000": the number format
      {3, 1, 0x04}, // a date: the number format
      {4, 1, 0x04}, // krona: the number format
      {1, 1, 0x10}, // right aligned: the alignment
      {5, 5, 0x80}, // unlocked: the protection
  };
  TXLSCellMMU& cells = sheet.MMUCells();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Col) + " " + std::to_string(c.Row));
    const int32_t style = cells.GetStyle(c.Col, c.Row);
    ASSERT_GT(style, 0);
    const TBytes& xf = xfs.at(static_cast<size_t>(style - 1)); // model XF s is file XF s - 1
    EXPECT_EQ(xf[4] & 0x04, 0) << "a cell format";
    EXPECT_EQ(xf[4] >> 4 | xf[5] << 4, 0) << "whose parent is Normal";
    EXPECT_EQ(xf[9], c.Used);
  }
  // The bold font: weight 700 and, as Excel writes it, option bit 0.
  const TBytes& xf = xfs.at(static_cast<size_t>(cells.GetStyle(0, 0) - 1));
  const size_t font = static_cast<size_t>(xf[0] | xf[1] << 8);
  const TBytes& bold = fonts.at(font < 4 ? font : font - 1); // there is no font 4
  EXPECT_EQ(bold[6] | bold[7] << 8, 700);
  EXPECT_EQ(bold[2] & 0x01, 0x01);
}

// Widths count in 1/256 of a character in the file and through the column
// interface: a width read, set again and written keeps its bytes.
TEST(WriteTest, ColumnWidthsKeepTheirBytesFromFileToInterfaceToFile) {
  for (const std::string& name : test::BiffFixtureNames()) {
    const TBytes original = test::ReadFileBytes(test::BiffFixture(name + ".xls"));
    std::map<std::pair<int, int>, int> want; // (sheet, column) -> width
    int sheet = -1;
    for (const test::TBiffRecord& r : Records(original)) {
      if (r.Id == 0x0809 && (r.Body[2] | r.Body[3] << 8) == 0x0010) ++sheet;
      if (r.Id != 0x007D) continue;
      const int first = r.Body[0] | r.Body[1] << 8, last = std::min(r.Body[2] | r.Body[3] << 8, 255);
      for (int c = first; c <= last; ++c)
        want[{sheet, c}] = r.Body[4] | r.Body[5] << 8;
    }
    if (want.empty()) continue;
    SCOPED_TRACE(name);
    test::TCapturingDocument doc;
    TPointerMemoryStream in(original.data(), static_cast<int64_t>(original.size()));
    doc->LoadFromStream(in, true);
    for (const auto& [at, width] : want) {
      TXLSColumns& columns = doc->Items(at.first)->Columns();
      EXPECT_EQ(columns.GetColWidth(at.second), width) << at.first << " " << at.second;
      columns.SetColWidth(at.second, at.second, columns.GetColWidth(at.second));
    }
    TMemoryStream out;
    doc->SaveToStream(out);
    std::map<std::pair<int, int>, int> have;
    sheet = -1;
    for (const test::TBiffRecord& r : Records(out.Data())) {
      if (r.Id == 0x0809 && (r.Body[2] | r.Body[3] << 8) == 0x0010) ++sheet;
      if (r.Id != 0x007D) continue;
      for (int c = r.Body[0] | r.Body[1] << 8; c <= (r.Body[2] | r.Body[3] << 8); ++c)
        if (want.count({sheet, c})) have[{sheet, c}] = r.Body[4] | r.Body[5] << 8;
    }
    EXPECT_EQ(have, want);
  }
}

} // namespace
} // namespace tallyra
