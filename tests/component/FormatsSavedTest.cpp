// Cell formats set through the component, saved and loaded again: a diagonal
// line with the direction that makes it show, the reading order and the
// justified last line of the format command, and a font colour record given
// to one cell or row. Then the diagonals and reading orders of workbooks
// LibreOffice and gnumeric wrote, read, saved and read again.

#include "../xls/BiffFixtureUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "FixtureWorkbooks.h"
#include "component/XLSFormatCommands.h"
#include "component/XLSRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"

#include <functional>

namespace tallyra {
namespace formats_saved {

using test::kFixtureDir;

// These tests set cell, range, row and format-command formats on a worksheet, check them, save and
// load the workbook into a second document, and check again. Each case pairs a Set with a Check
// that reads only the worksheet, so one Check serves both the edited model and the reloaded copy.
// The cases run against a new workbook and each fixture in KBases. A separate test reads bits out
// of the saved XF records. Other tests load fixtures written by other programs and compare each
// labelled row with an expected table, before and after a round trip.
constexpr TXwCellBorderOptions KDown{TXwCellBorderOption::ecboDiagonalDown};
constexpr TXwCellBorderOptions KUp{TXwCellBorderOption::ecboDiagonalUp};
constexpr TXwCellBorderOptions KBoth{TXwCellBorderOption::ecboDiagonalDown,
                                     TXwCellBorderOption::ecboDiagonalUp};

// The cell every case formats (C4) and its neighbour to the right.
constexpr int32_t KCol = 2, KRow = 3;

// Makes sure the cell exists before it is formatted: a missing cell is created as the number 1,
// while an existing cell keeps its value.
TXLSCell& CellAt(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  if (!ASheet.GetCell(ACol, ARow)) ASheet.SetAsFloat(ACol, ARow, 1);
  return *ASheet.GetCell(ACol, ARow);
}

// Dereferences without a check, so the cell must already have a format with an XF.
const TXwXF& XFAt(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  return *ASheet.GetCellFormat(ACol, ARow)->XF();
}

// An empty set means the diagonal has no direction, which is how a colour without a line reads
// back.
TXwCellBorderOptions Directions(TXLSWorksheet& ASheet, int32_t ACol, int32_t ARow) {
  return XFAt(ASheet, ACol, ARow).Border()->Options();
}

TXwIndexColor IndexOf(const TXwColor& AColor) {
  // Any colour that is not a palette index maps to xc0, so it never matches a named index such as
  // xcRed.
  return AColor.ColorType == TXwColorType::exctIndexed ? AColor.Indexed : TXwIndexColor::xc0;
}

// The BIFF records of a saved workbook's globals and sheets, in order.
std::vector<test::TBiffRecord> SavedRecords(TXLSDocument& ADoc) {
  // Saves the document to get the stream, so every call writes the workbook anew.
  return test::SplitBiffRecords(test::SavedWorkbookStream(ADoc));
}

// The XF record the saved file gives the cell: file XF i is model format i + 1.
TBytes SavedXF(TXLSDocument& ADoc, int32_t ACol, int32_t ARow) {
  // The cell's model format index on the first sheet; zero means it has no format of its own.
  const int32_t style = ADoc.Items(0)->MMUCells().GetStyle(ACol, ARow);
  std::vector<TBytes> xfs;
  // Collects XF record bodies in file order, from the globals and the sheets alike.
  for (const test::TBiffRecord& r : SavedRecords(ADoc))
    if (r.Id == 0x00E0) xfs.push_back(r.Body);
  EXPECT_GT(style, 0);
  // For style 3 this returns xfs[2]. A style of 0, or one past the records found, gives an empty
  // body, which the callers' size assertions then reject.
  return style > 0 && static_cast<size_t>(style) <= xfs.size() ? xfs[static_cast<size_t>(style - 1)]
                                                               : TBytes{};
}

// --- Set, save, load again, read ---------------------------------------------

struct TCase {
  // Also the first part of the generated test name.
  const char* Name;
  // Formats the first sheet; the document is there for the format command and the palette.
  std::function<void(TXLSDocument&, TXLSWorksheet&)> Set;
  // Reads the loaded copy.
  std::function<void(TXLSWorksheet&)> Check;
};

// The setter runs between BeginEdit and Apply, and the result goes to C4 only.
void ApplyCommand(TXLSDocument& ADoc, TXLSWorksheet& ASheet,
                  const std::function<void(TXLSCmdFormat&)>& ASet) {
  TXLSCmdFormat& cmd = ADoc.CmdFormat();
  cmd.BeginEdit(&ASheet);
  ASet(cmd);
  cmd.Apply(KCol, KRow);
}

const TCase KCases[] = {
    {"CellDiagonalStyle",
     [](TXLSDocument&, TXLSWorksheet& s) {
       CellAt(s, KCol, KRow).SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(s.GetCellFormat(KCol, KRow)->BorderDiagStyle(), TXwCellBorderStyle::cbsThin);
       // A style given with no direction still yields the down diagonal, so the line shows.
       EXPECT_EQ(Directions(s, KCol, KRow), KDown);
     }},
    {"CellDiagonalColourThenStyle",
     [](TXLSDocument&, TXLSWorksheet& s) {
       CellAt(s, KCol, KRow).SetBorderDiagColor(TXwIndexColor::xcRed);
       // The style comes after the colour; the line must keep red and still get the down
       // direction.
       CellAt(s, KCol, KRow).SetBorderDiagStyle(TXwCellBorderStyle::cbsMedium);
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(s.GetCellFormat(KCol, KRow)->BorderDiagStyle(), TXwCellBorderStyle::cbsMedium);
       EXPECT_EQ(IndexOf(s.GetCellFormat(KCol, KRow)->BorderDiagColor()), TXwIndexColor::xcRed);
       EXPECT_EQ(Directions(s, KCol, KRow), KDown);
     }},
    // The range has the diagonal's colour only: the cell with a line shows
    // it in that colour; its neighbour has a colour and no line, so nothing.
    {"RangeDiagonalColour",
     [](TXLSDocument&, TXLSWorksheet& s) {
       CellAt(s, KCol, KRow).SetBorderDiagStyle(TXwCellBorderStyle::cbsDashed);
       s.Range().Items(KCol, KRow, KCol + 1, KRow).SetBorderDiagColor(0x0000FF);
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(s.GetCellFormat(KCol, KRow)->BorderDiagStyle(), TXwCellBorderStyle::cbsDashed);
       EXPECT_EQ(s.GetCell(KCol, KRow)->BorderDiagColorRGB(), 0xFF0000u); // blue, the Windows form
       EXPECT_EQ(Directions(s, KCol, KRow), KDown);
       EXPECT_EQ(s.GetCellFormat(KCol + 1, KRow)->BorderDiagStyle(), TXwCellBorderStyle::cbsNone);
       EXPECT_TRUE(Directions(s, KCol + 1, KRow).empty());
     }},
    {"DiagonalTakenAway",
     [](TXLSDocument&, TXLSWorksheet& s) {
       CellAt(s, KCol, KRow).SetBorderDiagStyle(TXwCellBorderStyle::cbsThin);
       // Setting the style back to none must also clear the direction that the first call gave.
       CellAt(s, KCol, KRow).SetBorderDiagStyle(TXwCellBorderStyle::cbsNone);
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(s.GetCellFormat(KCol, KRow)->BorderDiagStyle(), TXwCellBorderStyle::cbsNone);
       EXPECT_TRUE(Directions(s, KCol, KRow).empty());
     }},
    {"CommandRightToLeft",
     [](TXLSDocument& d, TXLSWorksheet& s) {
       ApplyCommand(d, s,
                    [](TXLSCmdFormat& c) { c.Alignment().SetTextDirection(TXwReadOrder::xroRightToLeft); });
     },
     [](TXLSWorksheet& s) {
       // Read through the XF, since the command sets the reading order there and not through a
       // cell setter.
       EXPECT_EQ(XFAt(s, KCol, KRow).Alignment().ReadingOrder(), TXwReadOrder::xroRightToLeft);
     }},
    {"CommandLeftToRight",
     [](TXLSDocument& d, TXLSWorksheet& s) {
       ApplyCommand(d, s,
                    [](TXLSCmdFormat& c) { c.Alignment().SetTextDirection(TXwReadOrder::xroLeftToRight); });
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(XFAt(s, KCol, KRow).Alignment().ReadingOrder(), TXwReadOrder::xroLeftToRight);
     }},
    {"CommandJustifyDistributed",
     [](TXLSDocument& d, TXLSWorksheet& s) {
       ApplyCommand(d, s, [](TXLSCmdFormat& c) {
         c.Alignment().SetHorizontal(TXwHorizAlignment::chaDistributed);
         // Distributed alignment plus this flag must come back as the justify-last-line option.
         c.Alignment().SetJustifyDistributed(true);
       });
     },
     [](TXLSWorksheet& s) {
       const TXwCellAlignment& a = XFAt(s, KCol, KRow).Alignment();
       EXPECT_EQ(a.HorizAlignment(), TXwHorizAlignment::chaDistributed);
       EXPECT_TRUE(a.Options().contains(TXwAlignmentOption::foJustifyLastLine));
     }},
    // The colour goes to the cell's own font; the neighbour, which had the
    // same font, keeps its colour.
    {"CellFontColorXw",
     [](TXLSDocument&, TXLSWorksheet& s) {
       CellAt(s, KCol + 1, KRow).SetFontName(u"Verdana");
       CellAt(s, KCol, KRow).SetFontName(u"Verdana");
       CellAt(s, KCol, KRow).SetFontColorXw(MakeRGBColor(0xFF0000));
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(s.GetCell(KCol, KRow)->FontColor(), 0x0000FFu); // red, the Windows form
       EXPECT_EQ(s.GetCell(KCol, KRow)->FontName(), u"Verdana");
       EXPECT_NE(s.GetCell(KCol + 1, KRow)->FontColor(), 0x0000FFu);
     }},
    {"RowFontColorXw",
     [](TXLSDocument& d, TXLSWorksheet& s) {
       // Green is turned into a colour through the document's palette, so IndexOf reads it back as
       // the index xcGreen.
       s.Rows().Items(KRow)->SetFontColorXw(
           IndexColorToXwColor(TXwIndexColor::xcGreen, d.Manager().StyleSheet().Palette()));
     },
     [](TXLSWorksheet& s) {
       EXPECT_EQ(IndexOf(s.Rows().Items(KRow)->FontColorXw()), TXwIndexColor::xcGreen);
       // The next row must not pick up the colour given to KRow.
       EXPECT_NE(IndexOf(s.Rows().Items(KRow + 1)->FontColorXw()), TXwIndexColor::xcGreen);
     }},
};

// A new workbook, and workbooks LibreOffice and python3-xlwt wrote.
const char* const KBases[] = {"", "biff/libreoffice.xls", "biff/xlwt.xls"};

// The parameter is a case index into KCases and a fixture path from KBases, where an empty path
// means a new workbook.
class FormatsSaved : public testing::TestWithParam<std::tuple<size_t, const char*>> {};

TEST_P(FormatsSaved, SetSavedAndLoadedAgainReadsBack) {
  const TCase& c = KCases[std::get<0>(GetParam())];
  const std::string base = std::get<1>(GetParam());
  test::TCapturingDocument doc;
  if (base.empty()) {
    // A new workbook gets the same version that the XF bit test saves with.
    doc->SetVersion(TExcelVersion::xvExcel97);
  } else {
    const auto in = test::FileStream(kFixtureDir / base);
    doc->LoadFromStream(*in, true);
  }
  TXLSWorksheet& sheet = *doc->Items(0);
  // Check runs once on the edited model and once on the reloaded copy. The traces show whether a
  // failure comes from setting the format or from saving it.
  c.Set(*doc, sheet);
  {
    SCOPED_TRACE("before the save");
    c.Check(sheet);
  }
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  {
    SCOPED_TRACE("loaded again");
    c.Check(*back->Items(0));
  }
  // Only the edited document's reports are taken; editing and saving it must have raised none.
  EXPECT_TRUE(doc.TakeReports().empty());
}

// Nine cases times three bases give 27 tests.
INSTANTIATE_TEST_SUITE_P(Cases, FormatsSaved,
                         testing::Combine(testing::Range(size_t{0}, std::size(KCases)),
                                          testing::ValuesIn(KBases)),
                         [](const testing::TestParamInfo<FormatsSaved::ParamType>& AInfo) {
                           std::string base = std::get<1>(AInfo.param);
                           // Drops the "biff/" prefix and the ".xls" suffix, so "biff/xlwt.xls"
                           // becomes "xlwt"; any other non-alphanumeric character then becomes an
                           // underscore.
                           base = base.empty() ? "New" : base.substr(5, base.size() - 9);
                           for (char& ch : base)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return std::string(KCases[std::get<0>(AInfo.param)].Name) + "_" + base;
                         });

// The XF fields as other readers find them: grbitDiag and dgDiag with the
// line, iReadOrder, fJustLast ([MS-XLS] 2.4.353 XF).
TEST(FormatsSavedBits, XFFieldsOfTheSavedFile) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  TXLSWorksheet& sheet = *doc->Items(0);
  CellAt(sheet, 0, 0).SetBorderDiagStyle(TXwCellBorderStyle::cbsDouble);
  // B1 gets a colour but no line, so its XF should carry the colour and no direction.
  CellAt(sheet, 1, 0).SetBorderDiagColor(TXwIndexColor::xcRed);
  TXLSCmdFormat& cmd = doc->CmdFormat();
  cmd.BeginEdit(&sheet);
  cmd.Alignment().SetTextDirection(TXwReadOrder::xroRightToLeft);
  cmd.Apply(2, 0);
  // A second BeginEdit starts a fresh edit: D1 must not inherit the right-to-left order, as the
  // context check on it shows.
  cmd.BeginEdit(&sheet);
  cmd.Alignment().SetHorizontal(TXwHorizAlignment::chaDistributed);
  cmd.Alignment().SetJustifyDistributed(true);
  cmd.Apply(3, 0);

  // Reads four bytes little-endian, starting at offset At.
  auto long32 = [](const TBytes& B, size_t At) {
    return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
  };
  const TBytes diagonal = SavedXF(*doc, 0, 0);
  ASSERT_EQ(diagonal.size(), 20u);
  EXPECT_EQ(long32(diagonal, 10) >> 30, 1u) << "grbitDiag: down";
  EXPECT_EQ((long32(diagonal, 14) >> 21) & 0x0F, 6u) << "dgDiag: double";
  EXPECT_EQ(diagonal[9] & 0x20, 0x20) << "fAtrBdr";
  const TBytes colourOnly = SavedXF(*doc, 1, 0);
  ASSERT_EQ(colourOnly.size(), 20u);
  EXPECT_EQ(long32(colourOnly, 10) >> 30, 0u) << "no line, no direction";
  EXPECT_EQ((long32(colourOnly, 14) >> 14) & 0x7F, 10u) << "icvDiag: red";
  const TBytes rtl = SavedXF(*doc, 2, 0);
  ASSERT_EQ(rtl.size(), 20u);
  EXPECT_EQ(rtl[8] >> 6, 2) << "iReadOrder: right-to-left";
  EXPECT_EQ(rtl[9] & 0x10, 0x10) << "fAtrAlc";
  const TBytes justified = SavedXF(*doc, 3, 0);
  ASSERT_EQ(justified.size(), 20u);
  EXPECT_EQ(justified[6], 0x80 | 0x20 | 7) << "fJustLast, alcV bottom, alc distributed";
  EXPECT_EQ(justified[8] >> 6, 0) << "iReadOrder: context";
}

// --- What LibreOffice and gnumeric wrote ------------------------------------

struct TWritten {
  // The column A text that identifies a row; the other fields are what that row's format must read
  // as.
  const char* Text;
  TXwCellBorderOptions Directions;
  TXwCellBorderStyle Style;
  TXwIndexColor Colour;
  TXwReadOrder ReadingOrder;
};

// The rows of formats.xlsx (tests/fixtures/formats); gnumeric writes no
// reading order.
std::vector<TWritten> WrittenRows(bool AReadingOrders) {
  // Only when reading orders are expected do the "rtl" and "ltr" rows expect their order;
  // otherwise they expect context-dependent.
  const auto order = [&](TXwReadOrder AOrder) {
    return AReadingOrders ? AOrder : TXwReadOrder::xroContextDependent;
  };
  return {
      {"down", KDown, TXwCellBorderStyle::cbsThin, TXwIndexColor::xcRed, TXwReadOrder::xroContextDependent},
      {"up", KUp, TXwCellBorderStyle::cbsMedium, TXwIndexColor::xcBlue, TXwReadOrder::xroContextDependent},
      {"both", KBoth, TXwCellBorderStyle::cbsDashed, TXwIndexColor::xcGreen,
       TXwReadOrder::xroContextDependent},
      {"rtl", {}, TXwCellBorderStyle::cbsNone, TXwIndexColor::xc0, order(TXwReadOrder::xroRightToLeft)},
      {"ltr", {}, TXwCellBorderStyle::cbsNone, TXwIndexColor::xc0, order(TXwReadOrder::xroLeftToRight)},
      {"plain", {}, TXwCellBorderStyle::cbsNone, TXwIndexColor::xc0, TXwReadOrder::xroContextDependent},
  };
}

void ExpectWrittenRows(TXLSWorksheet& ASheet, bool AReadingOrders) {
  const std::vector<TWritten> rows = WrittenRows(AReadingOrders);
  // Rows are matched by their text, not by position. A row whose text is not in the table, an
  // empty one included, is skipped.
  for (int32_t r = 0; r < 7; ++r) {
    const std::string text = Utf16ToUtf8(ASheet.GetAsString(0, r));
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const TWritten& w) { return text == w.Text; });
    if (row == rows.end()) continue;
    SCOPED_TRACE(text);
    const TXLSFormattedCell& fmt = *ASheet.GetCellFormat(0, r);
    EXPECT_EQ(Directions(ASheet, 0, r), row->Directions);
    EXPECT_EQ(fmt.BorderDiagStyle(), row->Style);
    // Rows without a line are not compared on colour; the xc0 in their table entries is never
    // checked.
    if (row->Style != TXwCellBorderStyle::cbsNone) {
      EXPECT_EQ(IndexOf(fmt.BorderDiagColor()), row->Colour);
    }
    EXPECT_EQ(XFAt(ASheet, 0, r).Alignment().ReadingOrder(), row->ReadingOrder);
  }
}

class FormatsWrittenByOthers : public testing::TestWithParam<std::string> {};

TEST_P(FormatsWrittenByOthers, ReadSavedAndReadAgain) {
  // Only the LibreOffice fixture is expected to carry reading orders.
  const bool readingOrders = GetParam().find("libreoffice") != std::string::npos;
  test::TCapturingDocument doc;
  const auto in = test::FileStream(kFixtureDir / GetParam());
  doc->LoadFromStream(*in, true);
  TXLSWorksheet& sheet = *doc->Items(0);
  // Guards against a fixture whose first six rows lost their labels, which would otherwise let the
  // text matching skip every row.
  for (int32_t r = 0; r < 6; ++r)
    ASSERT_FALSE(sheet.GetAsString(0, r).empty()) << "row " << r;
  {
    SCOPED_TRACE("as read");
    ExpectWrittenRows(sheet, readingOrders);
  }
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  {
    SCOPED_TRACE("saved and loaded again");
    ExpectWrittenRows(*back->Items(0), readingOrders);
  }
}

// A new line style keeps the direction the file gave the diagonal.
TEST_P(FormatsWrittenByOthers, ANewLineStyleKeepsTheDirectionRead) {
  test::TCapturingDocument doc;
  const auto in = test::FileStream(kFixtureDir / GetParam());
  doc->LoadFromStream(*in, true);
  TXLSWorksheet& sheet = *doc->Items(0);
  // Row 1 must be the "up" row, whose file gives it the up direction and a blue line.
  ASSERT_EQ(sheet.GetAsString(0, 1), u"up");
  sheet.GetCell(0, 1)->SetBorderDiagStyle(TXwCellBorderStyle::cbsThick);
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  // The new style must land without resetting the direction and colour read from the file.
  EXPECT_EQ(back->Items(0)->GetCellFormat(0, 1)->BorderDiagStyle(), TXwCellBorderStyle::cbsThick);
  EXPECT_EQ(Directions(*back->Items(0), 0, 1), KUp);
  EXPECT_EQ(IndexOf(back->Items(0)->GetCellFormat(0, 1)->BorderDiagColor()), TXwIndexColor::xcBlue);
}

// Both fixtures run every FormatsWrittenByOthers test, named by FixtureCaseName from the path.
INSTANTIATE_TEST_SUITE_P(Fixtures, FormatsWrittenByOthers,
                         testing::Values("formats/libreoffice-formats.xls", "formats/gnumeric-formats.xls"),
                         test::FixtureCaseName);

} // namespace formats_saved
} // namespace tallyra
