// Format values whose place in an Excel 97 file is narrow, as the saved
// records hold them: the style bits of FONT ([MS-XLS] 2.4.122), the default
// font as the file's first FONT, trot and cIndent of XF ([MS-XLS] 2.4.353),
// the entries PALETTE holds ([MS-XLS] 2.4.188), the diagonals of the
// format command (grbitDiag, dgDiag, icvDiag), and the font's height in
// twips, family and charset bytes of FONT. A value the file has no place
// for is refused, and nothing changes.

#include "../xls/BiffFixtureUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "component/XLSFormatCommands.h"
#include "component/XLSRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"

#include <functional>
#include <limits>
#include <optional>

namespace tallyra {
namespace format_limits {
namespace {

// Each call saves the document afresh to a workbook stream, splits it into records and returns, in
// file order, the bodies of those with the given record id, so it shows the document as it is at
// that moment.
std::vector<TBytes> SavedBodies(TXLSDocument& ADoc, uint16_t AId) {
  std::vector<TBytes> out;
  for (const test::TBiffRecord& r : test::SplitBiffRecords(test::SavedWorkbookStream(ADoc)))
    if (r.Id == AId) out.push_back(r.Body);
  return out;
}

// Little-endian 16-bit value at a byte offset, read without a bounds check: callers must know the
// body is long enough. Bytes F1 00 give 0x00F1.
uint16_t Word(const TBytes& ABody, size_t AAt) {
  return static_cast<uint16_t>(ABody[AAt] | ABody[AAt + 1] << 8);
}
// Two words, the lower one first: bytes 33 22 11 00 give 0x00112233.
uint32_t Long(const TBytes& ABody, size_t AAt) {
  return uint32_t{Word(ABody, AAt)} | uint32_t{Word(ABody, AAt + 2)} << 16;
}

// The name of a FONT body our writer made (16-bit characters).
std::u16string FontName(const TBytes& ABody) {
  // Byte 14 is the name's character count and the characters start at byte 16, two bytes each; a
  // body too short for the header or for the name gives the placeholder.
  if (ABody.size() < 16 || ABody.size() < 16 + 2 * size_t{ABody[14]}) return u"(no font)";
  std::u16string name;
  for (size_t i = 0; i < ABody[14]; ++i)
    name += static_cast<char16_t>(Word(ABody, 16 + 2 * i));
  return name;
}

// The saved XF record of a cell of the first sheet: file XF i is model
// format i + 1, and format 0 is written as XF 15, the default cell format.
TBytes SavedXF(TXLSDocument& ADoc, int32_t ACol, int32_t ARow) {
  // A cell with no stored format reads style 0, the default.
  const int32_t style = ADoc.Items(0)->MMUCells().GetStyle(ACol, ARow);
  // Style 3 is file XF 2; style 0 is file XF 15.
  const size_t index = style > 0 ? static_cast<size_t>(style - 1) : 15;
  const std::vector<TBytes> xfs = SavedBodies(ADoc, 0x00E0);
  return index < xfs.size() ? xfs[index] : TBytes{};
}

// The saved FONT record of a cell's format: FontIndex 4 is never used, so
// index k > 4 is FONT record k - 1.
TBytes SavedFontOf(TXLSDocument& ADoc, int32_t ACol, int32_t ARow) {
  const TBytes xf = SavedXF(ADoc, ACol, ARow);
  if (xf.size() < 2) return {};
  const uint16_t ifnt = Word(xf, 0);
  const std::vector<TBytes> fonts = SavedBodies(ADoc, 0x0031);
  // FontIndex 3 is FONT record 3 and FontIndex 5 is FONT record 4, since the index 4 is skipped.
  const size_t index = ifnt < 4 ? size_t{ifnt} : size_t{ifnt} - 1;
  return index < fonts.size() ? fonts[index] : TBytes{};
}

struct FormatLimits : testing::Test {
  test::TCapturingDocument Doc;
  // Every save of the fixture's document is an Excel 97 workbook, whose record layout the byte
  // checks assume.
  void SetUp() override { Doc->SetVersion(TExcelVersion::xvExcel97); }
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  // Setters need a stored cell, so an "x" is written where none is; a cell already stored keeps
  // its value.
  TXLSCell& Cell(int32_t ACol, int32_t ARow) {
    if (!Sheet().GetCell(ACol, ARow)) Sheet().SetAsString(ACol, ARow, u"x");
    return *Sheet().GetCell(ACol, ARow);
  }
  // FBack lives as long as the fixture, so the returned reference stays valid through the test;
  // each call saves and loads again, replacing the earlier copy.
  TXLSDocument& Back() {
    test::SaveAndLoad(*Doc, *FBack);
    return *FBack;
  }

private:
  test::TCapturingDocument FBack;
};

// --- Font style bits ------------------------------------------------------------------

using S = TXwFontStyle;
// The four style bits besides bold and italic that the font record can hold.
constexpr TXwFontStyles KFourStyles{S::xfsOutline, S::xfsShadow, S::xfsCondense, S::xfsExtend};

TEST_F(FormatLimits, FontStyleBitsAreWrittenToTheFontRecord) {
  Cell(0, 0).SetFontName(u"Probe Styled");
  Cell(0, 0).SetFontStyle(KFourStyles | TXwFontStyles{S::xfsBold});
  Cell(1, 0).SetFontName(u"Probe Italic");
  Cell(1, 0).SetFontStyle({S::xfsItalic, S::xfsShadow});
  const TBytes styled = SavedFontOf(*Doc, 0, 0);
  ASSERT_EQ(FontName(styled), u"Probe Styled");
  // 0x00F0 is the four style bits and 0x0001 is the bold bit; the weight bls of 700 marks bold.
  EXPECT_EQ(Word(styled, 2), 0x00F1) << "fOutline, fShadow, fCondense, fExtend and the bold bit";
  EXPECT_EQ(Word(styled, 6), 700) << "bls";
  const TBytes italic = SavedFontOf(*Doc, 1, 0);
  ASSERT_EQ(FontName(italic), u"Probe Italic");
  // 0x0002 for italic plus 0x0020 for shadow.
  EXPECT_EQ(Word(italic, 2), 0x0022) << "fItalic and fShadow";
  // A weight of 400 when not bold.
  EXPECT_EQ(Word(italic, 6), 400);

  TXLSDocument& back = Back();
  EXPECT_EQ(back.Items(0)->GetCell(0, 0)->FontStyle(), KFourStyles | TXwFontStyles{S::xfsBold});
  EXPECT_EQ(back.Items(0)->GetCell(1, 0)->FontStyle(), (TXwFontStyles{S::xfsItalic, S::xfsShadow}));
}

// A FONT record another program wrote with the four bits: read, and kept on
// a save of the workbook.
TEST(FontStyleBits, ReadFromAFileAndKeptOnASave) {
  // A workbook whose font named Probe has none of the four bits; it is saved, and its Workbook
  // stream is patched in place so that the file reads as if another program had set them.
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->SetAsString(0, 0, u"styled elsewhere");
  made->Items(0)->GetCell(0, 0)->SetFontName(u"Probe");
  TMemoryStream saved;
  made->SaveToStream(saved);
  std::unique_ptr<TCompoundFile> file = TCompoundFile::Open(saved.Data());
  TCompoundEntry& stream = *file->Root().Find(u"Workbook");
  TBytes data = stream.Data();
  bool patched = false;
  for (size_t at = 0; at + 4 <= data.size();) {
    // A record is a 2-byte id, a 2-byte body length and the body; the length sits at header bytes
    // 2 and 3.
    const size_t length = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
    const TBytes body(data.begin() + static_cast<ptrdiff_t>(at + 4),
                      data.begin() + static_cast<ptrdiff_t>(at + 4 + length));
    if (Word(data, at) == 0x0031 && FontName(body) == u"Probe") {
      // The font's grbit is at body offset 2, four bytes past the record start, and 0xF0 sets all
      // four bits.
      data[at + 4 + 2] |= 0xF0; // grbit
      patched = true;
    }
    // Steps over the header and the body to the next record.
    at += 4 + length;
  }
  ASSERT_TRUE(patched);
  stream.SetData(data);
  TMemoryStream patchedFile;
  patchedFile.Adopt(file->SaveToBytes());
  patchedFile.SetPosition(0);

  test::TCapturingDocument doc;
  doc->LoadFromStream(patchedFile, true);
  // The patched font reads as the four styles alone, with no bold.
  EXPECT_EQ(doc->Items(0)->GetCell(0, 0)->FontStyle(), KFourStyles);
  // SavedFontOf saves the loaded workbook again, so this checks that the bits survive a save.
  const TBytes font = SavedFontOf(*doc, 0, 0);
  ASSERT_EQ(FontName(font), u"Probe");
  EXPECT_EQ(Word(font, 2) & 0x00F0, 0x00F0);
}

// --- Rotation and indent ------------------------------------------------------------

// The angle given and trot as the file holds it: 91 to 180 for 1 to 90
// degrees clockwise, 255 for stacked text.
const std::pair<int32_t, int32_t> KRotations[] = {{0, 0},     {45, 45}, {90, 90},   {120, 120}, {180, 180},
                                                  {255, 255}, {-1, 91}, {-30, 120}, {-90, 180}};
// No place in a file.
const int32_t KBadRotations[] = {-91, -180, -255, 181, 254, 256, 360};

// The workbook saved and loaded again: the cells of row 0, given the
// rotations of KRotations in turn, read each as the file holds it.
void ExpectRotationsReadBack(TXLSDocument& ABack) {
  // Row 0 holds the cases in KRotations order, one column each.
  int32_t col = 0;
  for (const auto& [given, stored] : KRotations)
    EXPECT_EQ(ABack.Items(0)->GetCell(col++, 0)->Rotation(), stored) << given;
}

TEST_F(FormatLimits, RotationsAsTheFileHoldsThem) {
  int32_t col = 0;
  for (const auto& [given, stored] : KRotations) {
    // An angle below zero is held as the file holds it: -30 becomes 90 + 30 = 120.
    Cell(col, 0).SetRotation(given);
    EXPECT_EQ(Cell(col, 0).Rotation(), stored) << given;
    ++col;
  }
  col = 0;
  for (const auto& [given, stored] : KRotations) {
    // Byte 7 of the XF body is trot.
    EXPECT_EQ(SavedXF(*Doc, col, 0).at(7), stored) << "trot of " << given;
    ++col;
  }
  ExpectRotationsReadBack(Back());
}

TEST_F(FormatLimits, RotationsWithoutAPlaceAreRefused) {
  // The cell gets 45 first, and its format is taken, so the refusals below can be seen to change
  // nothing.
  Cell(0, 0).SetRotation(45);
  const int32_t style = Sheet().MMUCells().GetStyle(0, 0);
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  // -20 is held by the command as 110, the value the last checks expect it to keep.
  cmd.Alignment().SetRotation(-20);
  for (int32_t bad : KBadRotations) {
    const std::string text = "Rotation " + std::to_string(bad) + " can not be saved";
    // rfind(text, 0) is 0 only when the message starts with the text; value_or gives an empty
    // message when nothing was raised, so a missing refusal fails.
    EXPECT_EQ(test::Raised([&] { Cell(0, 0).SetRotation(bad); }).value_or("").rfind(text, 0), 0u) << bad;
    EXPECT_EQ(
        test::Raised([&] { Sheet().Range().Items(2, 2, 3, 3).SetRotation(bad); }).value_or("").rfind(text, 0),
        0u)
        << bad;
    EXPECT_EQ(test::Raised([&] { Sheet().Rows().Items(5)->SetRotation(bad); }).value_or("").rfind(text, 0),
              0u)
        << bad;
    EXPECT_EQ(test::Raised([&] { cmd.Alignment().SetRotation(bad); }).value_or("").rfind(text, 0), 0u) << bad;
  }
  EXPECT_EQ(Sheet().MMUCells().GetStyle(0, 0), style) << "the cell keeps its format";
  EXPECT_EQ(Sheet().GetCell(2, 2), nullptr) << "the range made no blank";
  EXPECT_EQ(Sheet().Rows().Items(5)->Rotation(), 0);
  EXPECT_EQ(cmd.Alignment().Rotation(), 110) << "the command keeps what it had";
  // Apply writes the 110 the command kept through the refusals.
  cmd.Apply(1, 0);
  EXPECT_EQ(SavedXF(*Doc, 1, 0).at(7), 110);
}

TEST_F(FormatLimits, FormatCommandRotationsAsTheFileHoldsThem) {
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  int32_t col = 0;
  for (const auto& [given, stored] : KRotations) {
    cmd.BeginEdit(&Sheet());
    cmd.Alignment().SetRotation(given);
    EXPECT_EQ(cmd.Alignment().Rotation(), stored) << given;
    cmd.Apply(col++, 0);
  }
  ExpectRotationsReadBack(Back());
}

TEST_F(FormatLimits, IndentsOfFourBits) {
  // 15 is the largest indent that four bits hold; the column's 7 is checked after the load.
  Cell(0, 0).SetIndent(15);
  Sheet().Columns().Items(3)->SetIndent(7);
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  cmd.Alignment().SetIndent(12);
  // The command ignores -1 without raising, while cells and ranges refuse it.
  cmd.Alignment().SetIndent(-1); // ignored, as ever
  EXPECT_EQ(cmd.Alignment().Indent(), 12);
  for (int32_t bad : {16, 20, 255, -1}) {
    const std::string text = "Indent " + std::to_string(bad) + " can not be saved";
    EXPECT_EQ(test::Raised([&] { Cell(0, 0).SetIndent(bad); }).value_or("").rfind(text, 0), 0u) << bad;
    EXPECT_EQ(
        test::Raised([&] { Sheet().Range().Items(2, 2, 3, 3).SetIndent(bad); }).value_or("").rfind(text, 0),
        0u)
        << bad;
    // The command is tried only with counts from 0 up, since it ignores a negative one rather than
    // refusing it.
    if (bad >= 0) {
      EXPECT_EQ(test::Raised([&] { cmd.Alignment().SetIndent(bad); }).value_or("").rfind(text, 0), 0u) << bad;
    }
  }
  EXPECT_EQ(Cell(0, 0).Indent(), 15);
  EXPECT_EQ(Sheet().GetCell(2, 2), nullptr) << "the range made no blank";
  EXPECT_EQ(cmd.Alignment().Indent(), 12);
  cmd.Apply(1, 0);
  // The low four bits of XF byte 8 are cIndent.
  EXPECT_EQ(SavedXF(*Doc, 0, 0).at(8) & 0x0F, 15) << "cIndent";
  EXPECT_EQ(SavedXF(*Doc, 1, 0).at(8) & 0x0F, 12);
  TXLSDocument& back = Back();
  EXPECT_EQ(back.Items(0)->GetCell(0, 0)->Indent(), 15);
  EXPECT_EQ(back.Items(0)->GetCell(1, 0)->Indent(), 12);
  EXPECT_EQ(back.Items(0)->Columns().Items(3)->Indent(), 7);
}

// --- The default font ---------------------------------------------------------------

// A new workbook and one LibreOffice wrote: the default font, edited in
// place, is the file's first font; the cells that show the default font
// show the new one; a cell given the old default font keeps it.
class DefaultFontSaved : public testing::TestWithParam<const char*> {};

// An empty parameter means a new workbook; any other is a fixture path loaded as the base.
TEST_P(DefaultFontSaved, IsTheFirstFontOfTheFile) {
  test::TCapturingDocument doc;
  const std::string base = GetParam();
  if (base.empty()) {
    doc->SetVersion(TExcelVersion::xvExcel97);
  } else {
    const auto in = test::FileStream(test::kFixtureDir / base);
    doc->LoadFromStream(*in, true);
  }
  TXLSWorksheet& sheet = *doc->Items(0);
  const std::u16string oldName = doc->Font()->Name();
  const double oldSize = doc->Font()->Size();
  // Tahoma must differ from the old name, or the change could not be seen.
  ASSERT_NE(oldName, u"Tahoma");
  // A cell of the file's (or the empty workbook's) default cell format.
  sheet.SetAsString(30, 30, u"plain");
  sheet.GetCell(30, 30)->SetDefaultFormat();
  sheet.SetAsString(31, 30, u"on a format of the file");
  TXLSCell& onFile = *sheet.GetCell(31, 30);
  // This cell has a number format of its own but still shows the default font, as the assertion
  // checks.
  onFile.SetNumberFormat(u"@");
  ASSERT_EQ(onFile.FontName(), oldName);

  // The default font is edited in place, so each format that uses it shows the new name at once.
  doc->Font()->SetName(u"Tahoma");
  doc->Font()->SetSize(11);
  EXPECT_EQ(onFile.FontName(), u"Tahoma") << "the cells of the default font show the new one";
  sheet.SetAsString(32, 30, u"old default");
  // Giving the old name and size explicitly sets this cell apart from the default font.
  sheet.GetCell(32, 30)->SetFontName(oldName);
  sheet.GetCell(32, 30)->SetFontSize(oldSize);

  const std::vector<TBytes> fonts = SavedBodies(*doc, 0x0031);
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(FontName(fonts[0]), u"Tahoma");
  // 11 points are 11 * 20 = 220 twips.
  EXPECT_EQ(Word(fonts[0], 0), 220) << "dyHeight";
  // Font index 0 is the first FONT record; a nonzero index shows the old default was written as a
  // font of its own.
  EXPECT_NE(Word(SavedXF(*doc, 32, 30), 0), 0) << "the old default font is a font of its own";

  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Font()->Name(), u"Tahoma");
  EXPECT_EQ(back->Font()->Size(), 11.0);
  TXLSWorksheet& copy = *back->Items(0);
  for (int32_t col : {30, 31}) {
    EXPECT_EQ(copy.GetCell(col, 30)->FontName(), u"Tahoma") << col;
    EXPECT_EQ(copy.GetCell(col, 30)->FontSize(), 11.0) << col;
  }
  EXPECT_EQ(copy.GetCell(32, 30)->FontName(), oldName);
  EXPECT_EQ(copy.GetCell(32, 30)->FontSize(), oldSize);
  // Loading and saving must raise no reports.
  EXPECT_TRUE(doc.TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Workbooks, DefaultFontSaved, testing::Values("", "biff/libreoffice.xls"),
                         [](const testing::TestParamInfo<const char*>& AInfo) {
                           return std::string(AInfo.param).empty() ? std::string("New")
                                                                   : std::string("LibreOffice");
                         });

// --- The palette ----------------------------------------------------------------------

TEST_F(FormatLimits, PaletteEntriesOutsideTheRecordAreRefused) {
  // The first value is taken only where the model has an entry, so a refusal can be checked to
  // leave it as it was.
  for (int32_t bad : {-1, 0, 7, 64, 65, 66}) {
    const std::optional<uint32_t> before =
        bad >= 0 && bad < XLS_PALETTE_COUNT ? std::optional(Doc->Palette(bad)) : std::nullopt;
    EXPECT_EQ(test::Raised([&] { Doc->SetPalette(bad, 0x00123456); }), "Palette index out of range") << bad;
    if (before) {
      EXPECT_EQ(Doc->Palette(bad), *before) << bad;
    }
  }
  // No PALETTE record is written while the palette is unchanged.
  EXPECT_TRUE(SavedBodies(*Doc, 0x0092).empty()) << "no PALETTE record: nothing changed";
  Doc->SetPalette(8, 0x00112233);
  Doc->SetPalette(63, 0x00445566);
  const std::vector<TBytes> palette = SavedBodies(*Doc, 0x0092);
  ASSERT_EQ(palette.size(), 1u);
  // The body starts with a 2-byte count, then 4-byte entries from entry 8 on: entry 63 is at 2 + 4
  // * (63 - 8) = 222.
  EXPECT_EQ(Long(palette[0], 2), 0x00112233u);
  EXPECT_EQ(Long(palette[0], 2 + 4 * 55), 0x00445566u);
  TXLSDocument& back = Back();
  EXPECT_EQ(back.Palette(8), 0x00112233u);
  EXPECT_EQ(back.Palette(63), 0x00445566u);
}

// --- The diagonals of the format command ----------------------------------------------

// grbitDiag: 1 down (from the top left corner), 2 up (from the bottom left).
uint32_t Directions(const TBytes& AXF) { return Long(AXF, 10) >> 30; }
// dgDiag: bits 21 to 24 of the 32-bit value at byte 14.
uint32_t DiagonalStyle(const TBytes& AXF) { return (Long(AXF, 14) >> 21) & 0x0F; }
// icvDiag: bits 14 to 20 of the same value.
uint32_t DiagonalColour(const TBytes& AXF) { return (Long(AXF, 14) >> 14) & 0x7F; }

TEST_F(FormatLimits, FormatCommandDiagonalsOnEveryCell) {
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  // A medium red down diagonal over A1:B2: unlike an outline, each cell gets the same diagonal.
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsMedium);
  cmd.Border().Color().SetIndexColor(TXwIndexColor::xcRed);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
  cmd.Apply(0, 0, 1, 1);
  // BeginEdit starts the command over: the down diagonal of the last Apply does not carry on, as
  // the check of (3, 0) shows.
  cmd.BeginEdit(&Sheet());
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThin);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
  cmd.Apply(3, 0);
  cmd.BeginEdit(&Sheet());
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsDashed);
  cmd.Border().SetPreset(TCmdBorderSidePreset::cbspOutlineAndInside);
  cmd.Apply(5, 0, 6, 1);

  for (const auto& [col, row] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    const TBytes xf = SavedXF(*Doc, col, row);
    ASSERT_EQ(xf.size(), 20u);
    EXPECT_EQ(Directions(xf), 1u) << "down, in " << col << "," << row;
    EXPECT_EQ(DiagonalStyle(xf), 2u) << "medium";
    EXPECT_EQ(DiagonalColour(xf), 10u) << "red";
    // The low word at byte 10 holds the side line styles; zero means no side has a line.
    EXPECT_EQ(Word(xf, 10), 0) << "no side line";
  }
  const TBytes up = SavedXF(*Doc, 3, 0);
  EXPECT_EQ(Directions(up), 2u);
  EXPECT_EQ(DiagonalStyle(up), 1u);
  for (const auto& [col, row] : {std::pair{5, 0}, {6, 1}}) {
    const TBytes xf = SavedXF(*Doc, col, row);
    EXPECT_EQ(Directions(xf), 0u) << "outline and inside lays no diagonal";
    EXPECT_EQ(DiagonalStyle(xf), 0u);
    EXPECT_NE(Word(xf, 10), 0) << "but the lines around";
  }
  TXLSDocument& back = Back();
  EXPECT_EQ(back.Items(0)->GetCellFormat(1, 1)->BorderDiagStyle(), TXwCellBorderStyle::cbsMedium);
  EXPECT_EQ(back.Items(0)->GetCellFormat(3, 0)->XF()->Border()->Options(),
            TXwCellBorderOptions{TXwCellBorderOption::ecboDiagonalUp});
}

TEST_F(FormatLimits, FormatCommandDiagonalsOnRowsAndDefaultFormats) {
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThin);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
  cmd.ApplyRows(4, 4);
  // Applying to a row gives the row a format carrying both directions and the thin diagonal line.
  const TXwXF* row = Sheet().Rows().Items(4)->Style();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Border()->Options(), (TXwCellBorderOptions{TXwCellBorderOption::ecboDiagonalDown,
                                                            TXwCellBorderOption::ecboDiagonalUp}));
  EXPECT_EQ(row->Border()->Line(TXwBorderLine::xblDiagonal).Style(), TXwCellBorderStyle::cbsThin);
  // A default format made from the same command carries the same diagonal options.
  const TXLSDefaultFormat* format = cmd.AddAsDefault(u"crossed");
  EXPECT_EQ(format->XF()->Border()->Options(), row->Border()->Options());

  // None takes them away again.
  cmd.BeginEdit(&Sheet());
  // The None preset takes away the diagonals as well as the sides.
  cmd.Border().SetPreset(TCmdBorderSidePreset::cbspNone);
  cmd.ApplyRows(4, 4);
  row = Sheet().Rows().Items(4)->Style();
  EXPECT_TRUE(row->Border()->Options().empty());
  EXPECT_EQ(row->Border()->Line(TXwBorderLine::xblDiagonal).Style(), TXwCellBorderStyle::cbsNone);
}

// Both diagonals share one style and one colour in the record, so the second direction is refused
// while its line differs from the first.
TEST_F(FormatLimits, FormatCommandDiagonalsOfTwoLinesAreRefused) {
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThin);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagLeft, true);
  // The down line was set with the thin style; thick now differs from it.
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThick);
  const std::optional<std::string> refused =
      test::Raised([&] { cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true); });
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("one line for both"), std::string::npos) << *refused;
  EXPECT_FALSE(cmd.Border().GetSide(TCmdBorderSide::cbsDiagRight));
  cmd.Border().Color().SetIndexColor(TXwIndexColor::xcBlue);
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThin);
  // Back to thin but with blue, which differs from the down line's colour, so it is still refused.
  EXPECT_TRUE(test::Raised([&] { cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true); }))
      << "another colour";
  // The same line for both, or one taken away, is fine.
  cmd.Border().Color().Clear();
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, true);
  // The thick style comes after the up line was set; taking that line away leaves the down line
  // with the thin style it was set with, as the checks after Apply show.
  cmd.Border().SetStyle(TXwCellBorderStyle::cbsThick);
  cmd.Border().SetSide(TCmdBorderSide::cbsDiagRight, false);
  cmd.Apply(0, 0);
  EXPECT_EQ(Sheet().GetCellFormat(0, 0)->BorderDiagStyle(), TXwCellBorderStyle::cbsThin);
  EXPECT_EQ(Sheet().GetCellFormat(0, 0)->XF()->Border()->Options(),
            TXwCellBorderOptions{TXwCellBorderOption::ecboDiagonalDown});
}

// --- Font sizes, families and charsets -------------------------------------------------

// A value a setter refuses, and the text it raises.
struct TRefusal {
  double Value;
  std::string Text;
};

// One setter: Set gives the value to what lies at At (a cell of row 0, or a
// row or column from 10 on), Get reads it there. Low and High, the ends of
// its range, read back as they are before and after a save; the refused
// values leave Low as it was.
struct TFontLimit {
  // Name labels the case in the trace.
  const char* Name;
  // Set writes the value at slot At: a cell of row 0, or a row or column offset by 10.
  std::function<void(TXLSWorksheet&, int32_t, double)> Set;
  std::function<double(TXLSWorksheet&, int32_t)> Get;
  // The two ends of the setter's range.
  double Low, High;
  // Values that must raise, each with its exact message.
  std::vector<TRefusal> Refused;
};

constexpr double KNaN = std::numeric_limits<double>::quiet_NaN();

// Each case takes two slots: 2i for Low and its refusals, 2i + 1 for High. All cases are saved and
// loaded once at the end and read again.
void ExpectFontLimits(TXLSDocument& ADoc, const std::vector<TFontLimit>& ACases) {
  TXLSWorksheet& sheet = *ADoc.Items(0);
  // Cells are made first, since the cell getters dereference what they find.
  for (int32_t at = 0; at < 2 * static_cast<int32_t>(ACases.size()); ++at)
    sheet.SetAsString(at, 0, u"x");
  for (size_t i = 0; i < ACases.size(); ++i) {
    const TFontLimit& c = ACases[i];
    SCOPED_TRACE(c.Name);
    const auto low = static_cast<int32_t>(2 * i), high = low + 1;
    c.Set(sheet, low, c.Low);
    EXPECT_EQ(c.Get(sheet, low), c.Low);
    for (const TRefusal& r : c.Refused) {
      EXPECT_EQ(test::Raised([&] { c.Set(sheet, low, r.Value); }), r.Text) << r.Value;
      EXPECT_EQ(c.Get(sheet, low), c.Low) << "kept after " << r.Value;
    }
    c.Set(sheet, high, c.High);
    EXPECT_EQ(c.Get(sheet, high), c.High);
  }
  test::TCapturingDocument back;
  test::SaveAndLoad(ADoc, *back);
  TXLSWorksheet& copy = *back->Items(0);
  for (size_t i = 0; i < ACases.size(); ++i) {
    const TFontLimit& c = ACases[i];
    SCOPED_TRACE(std::string(c.Name) + " saved");
    const auto low = static_cast<int32_t>(2 * i);
    EXPECT_EQ(c.Get(copy, low), c.Low);
    EXPECT_EQ(c.Get(copy, low + 1), c.High);
  }
}

constexpr double KInf = std::numeric_limits<double>::infinity();

// 3276.75 points is 65535 twentieths, the largest a 16-bit height holds.
TEST_F(FormatLimits, FontSizesOfTwentiethsFromNoneTo3276Points) {
  const std::string size = "FontSize must be from 0 to 3276.75";
  const std::string twentieths = "FontSize20 must be from 0 to 65535";
  // 13.33 * 20 = 266.6, which is not a whole number of twentieths.
  const std::string between =
      "FontSize 13.33 can not be saved: an Excel 97 file holds it in twentieths of a point";
  const std::vector<TRefusal> refused = {{-0.05, size}, {3276.8, size}, {5000, size},  {-1, size},
                                         {KNaN, size},  {KInf, size},   {-KInf, size}, {13.33, between}};
  using W = TXLSWorksheet;
  const auto cell = [](W& S, int32_t At) -> TXLSCell& { return *S.GetCell(At, 0); };
  const auto cellSize = [cell](W& S, int32_t At) { return cell(S, At).FontSize(); };
  const auto cellSize20 = [cell](W& S, int32_t At) { return double(cell(S, At).FontSize20()); };
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  const std::vector<TFontLimit> cases = {
      {"cell", [cell](W& S, int32_t At, double V) { cell(S, At).SetFontSize(V); }, cellSize, 0, 3276.75,
       refused},
      {"cell in twentieths",
       [cell](W& S, int32_t At, double V) { cell(S, At).SetFontSize20(static_cast<int32_t>(V)); },
       cellSize20,
       0,
       65535,
       {{-1, twentieths}, {65536, twentieths}, {100000, twentieths}}},
      {"row", [](W& S, int32_t At, double V) { S.Rows().Items(At + 10)->SetFontSize(V); },
       [](W& S, int32_t At) { return S.Rows().Items(At + 10)->FontSize(); }, 0, 3276.75, refused},
      {"column", [](W& S, int32_t At, double V) { S.Columns().Items(At + 10)->SetFontSize(V); },
       [](W& S, int32_t At) { return S.Columns().Items(At + 10)->FontSize(); }, 0, 3276.75, refused},
      {"range of whole points",
       [](W& S, int32_t At, double V) { S.Range().Items(At, 0, At, 0).SetFontSize(static_cast<int32_t>(V)); },
       cellSize,
       0,
       3276,
       {{-1, size}, {3277, size}, {5000, size}}},
      {"range in twentieths",
       [](W& S, int32_t At, double V) {
         S.Range().Items(At, 0, At, 0).SetFontSize20(static_cast<int32_t>(V));
       },
       cellSize20,
       0,
       65535,
       {{-1, twentieths}, {65536, twentieths}}},
      {"format command",
       [&cmd](W& S, int32_t At, double V) {
         cmd.BeginEdit(&S);
         cmd.Font().SetSize(V);
         cmd.Apply(At, 0);
       },
       cellSize, 0, 3276.75, refused},
  };
  ExpectFontLimits(*Doc, cases);

  // A range refuses before it makes a cell; the command keeps its size.
  EXPECT_EQ(test::Raised([&] { Sheet().Range().Items(2, 5, 3, 6).SetFontSize(-1); }), size);
  EXPECT_EQ(test::Raised([&] { Sheet().Range().Items(2, 5, 3, 6).SetFontSize20(65536); }), twentieths);
  EXPECT_EQ(Sheet().GetCell(2, 5), nullptr) << "the range made no blank";
  cmd.BeginEdit(&Sheet());
  cmd.Font().SetSize(12.5);
  EXPECT_EQ(test::Raised([&] { cmd.Font().SetSize(5000); }), size);
  EXPECT_EQ(cmd.Font().Size(), 12.5);
  cmd.Apply(0, 0);
  EXPECT_EQ(Cell(0, 0).FontSize(), 12.5);

  // A size read from a file is taken back as it reads: 267 twips as 13.35.
  Cell(0, 0).SetFontSize20(267);
  TXLSCell& back = *Back().Items(0)->GetCell(0, 0);
  ASSERT_EQ(back.FontSize20(), 267);
  back.SetFontSize(back.FontSize());
  EXPECT_EQ(back.FontSize20(), 267);
}

// A size worked out by the program is whole twentieths within the error of
// its arithmetic (11 * 1.1 points are 242.00000000000003 twentieths); a size
// a five-hundredth of a twentieth off is not.
TEST_F(FormatLimits, AComputedFontSizeIsTakenAndOneJustOffTwentiethsIsNot) {
  // Products such as 12 * 1.1 miss their decimal by a rounding error yet must count as whole
  // twentieths (264 here).
  const struct {
    double Size;
    int32_t Twentieths;
    double Read;
  } computed[] = {{12 * 1.1, 264, 13.2}, {11 * 1.1, 242, 12.1}, {9 * 1.2, 216, 10.8}};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(computed)); ++i) {
    SCOPED_TRACE(computed[i].Read);
    Cell(i, 0).SetFontSize(computed[i].Size);
    EXPECT_EQ(Cell(i, 0).FontSize20(), computed[i].Twentieths);
  }
  // 13.3501 * 20 = 267.002, a five-hundredth of a twentieth off.
  EXPECT_EQ(test::Raised([&] { Cell(0, 0).SetFontSize(13.3501); }),
            "FontSize 13.3501 can not be saved: an Excel 97 file holds it in twentieths of a point");
  // The refused size leaves the 264 set before.
  EXPECT_EQ(Cell(0, 0).FontSize20(), 264);
  TXLSDocument& back = Back();
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(computed)); ++i)
    EXPECT_EQ(back.Items(0)->GetCell(i, 0)->FontSize(), computed[i].Read);
}

TEST_F(FormatLimits, FontFamiliesAndCharsetsOfAByte) {
  const std::string family = "FontFamily must be from 0 to 255";
  const std::string charset = "Charset must be from 0 to 255";
  using W = TXLSWorksheet;
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  const auto cellFamily = [](W& S, int32_t At) { return double(S.GetCell(At, 0)->FontFamily()); };
  const std::vector<TFontLimit> cases = {
      {"cell",
       [](W& S, int32_t At, double V) { S.GetCell(At, 0)->SetFontFamily(static_cast<int32_t>(V)); },
       cellFamily,
       0,
       255,
       {{-1, family}, {256, family}, {1000, family}}},
      {"range",
       [](W& S, int32_t At, double V) {
         S.Range().Items(At, 0, At, 0).SetFontFamily(static_cast<int32_t>(V));
       },
       cellFamily,
       0,
       255,
       {{-1, family}, {256, family}}},
      {"format command charset",
       [&cmd](W& S, int32_t At, double V) {
         // The charset is set only through the command; BeginEdit comes first each time.
         cmd.BeginEdit(&S);
         cmd.Font().SetCharset(static_cast<int32_t>(V));
         cmd.Apply(At, 0);
       },
       [](W& S, int32_t At) { return double(S.GetCell(At, 0)->FontCharset()); },
       0,
       255,
       {{-1, charset}, {256, charset}, {300, charset}}},
  };
  ExpectFontLimits(*Doc, cases);

  // The range refuses before making any cell at C6.
  EXPECT_EQ(test::Raised([&] { Sheet().Range().Items(2, 5, 3, 6).SetFontFamily(256); }), family);
  EXPECT_EQ(Sheet().GetCell(2, 5), nullptr) << "the range made no blank";
  cmd.BeginEdit(&Sheet());
  cmd.Font().SetCharset(238);
  // The refused charset leaves the 238 set before.
  EXPECT_EQ(test::Raised([&] { cmd.Font().SetCharset(300); }), charset);
  EXPECT_EQ(cmd.Font().Charset(), 238);
}

// The command's row heights, the font and 4 points, stop at Excel's tallest
// row, whatever the font.
TEST_F(FormatLimits, FormatCommandRowHeightsStopAtTheTallestRow) {
  // Cells in rows 1 and 2 give the command rows to size.
  Cell(0, 1);
  Cell(0, 2);
  TXLSCmdFormat& cmd = Doc->CmdFormat();
  cmd.BeginEdit(&Sheet());
  cmd.SetSetRowHeight(true);
  // 405.5 points are 8110 twips, plus 80 for the 4 points is 8190, just at the limit.
  cmd.Font().SetSize(405.5); // 8190 twips with the 4 points
  cmd.Apply(0, 1);
  cmd.BeginEdit(&Sheet());
  cmd.SetSetRowHeight(true);
  // 409.55 points would give 8191 + 80 = 8271 twips, which stops at 8190.
  cmd.Font().SetSize(409.55);
  cmd.Apply(0, 2);
  Cell(0, 3);
  cmd.BeginEdit(&Sheet());
  cmd.SetSetRowHeight(true);
  cmd.Font().SetSize(600); // a font other programs write
  cmd.Apply(0, 3);
  EXPECT_EQ(Sheet().Rows().Items(1)->Height(), 8190);
  EXPECT_EQ(Sheet().Rows().Items(2)->Height(), 8190);
  EXPECT_EQ(Sheet().Rows().Items(3)->Height(), 8190);
  TXLSDocument& back = Back();
  EXPECT_EQ(back.Items(0)->Rows().Items(2)->Height(), 8190);
  // Only rows 2 and 3, whose heights were stopped at the limit, are checked after the load.
  EXPECT_EQ(back.Items(0)->Rows().Items(3)->Height(), 8190);
}

} // namespace
} // namespace format_limits
} // namespace tallyra
