// What other writers put into ROW, COLINFO, FONT and DEFAULTROWHEIGHT, read
// and given back through the setters: taken, and where the setter gets the
// value its getter reads, the save stays byte for byte a plain save. The
// workbooks are our own saves with a field patched as other writers fill it
// (ROW's height word with bit 15, the "default height" flag; rows of 10,205
// twips as LibreOffice writes them and 10,204 as gnumeric does; columns of
// 65,462 and 65,535 256ths; a default font of 600 points), and SheetJS's and
// ChemStation's files, whose sheets have no DEFAULTROWHEIGHT.

#include "../xls/ReaderTestUtil.h"
#include "../xls/WriterTestUtil.h"
#include "ComponentTestUtil.h"
#include "RowRecords.h"
#include "component/XLSFormatCommands.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"
#include "tests/Samples.h"
#include "xls/BIFFIds.h"
#include "xls/ByteCursor.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::given_back {
namespace {

// AStream loaded into ADoc as the workbook stream of a file.
void LoadStream(TXLSDocument& ADoc, const TBytes& AStream) {
  test::LoadFromBytes(ADoc, test::CompoundOf(AStream));
}

// ADoc saved, with each record AId of the stream given to APatch (its body
// lies at AStream[APos + 4]).
TBytes SavedAndPatched(TXLSDocument& ADoc, uint16_t AId,
                       const std::function<void(TBytes& AStream, size_t APos, const TBytes& ABody)>& APatch) {
  TBytes stream = test::SavedWorkbookStream(ADoc);
  for (const test::TWrittenRecord& r : test::SplitRecords(stream))
    if (r.Id == AId) APatch(stream, static_cast<size_t>(r.Pos), r.Body);
  return stream;
}

// ---- Row heights ----------------------------------------------------------------------

struct TRowWord {
  int32_t Row;
  uint16_t Word; // as the file's ROW holds it
  int32_t Height;
  const char* Writer;
};

const TRowWord KRowWords[] = {
    {1, 0x80FF, 255, "255 twips with bit 15: the row has the default height"},
    {2, 10205, 10205, "LibreOffice's row of 10,205 twips"},
    {3, 10204, 10204, "gnumeric's row of 10,204 twips"},
    {4, 0xA7DD, 10205, "10,205 twips with bit 15"},
    {5, 0xFFFF, 255, "every bit: no height of its own, the sheet's default"},
    {6, 0x8000, 255, "the flag alone, as Excel writes it: the sheet's default"},
};

// A number in column A of each row of KRowWords, saved, with the rows'
// height words patched in.
TBytes RowWordsStream() {
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  for (const TRowWord& r : KRowWords)
    made->Items(0)->SetAsFloat(0, r.Row, r.Row);
  return SavedAndPatched(*made, BIFFID_ROW, [](TBytes& AStream, size_t APos, const TBytes& ABody) {
    for (const TRowWord& r : KRowWords)
      if (test::Le16At(ABody, 0) == r.Row) PutWord(AStream, APos + 4 + 6, r.Word); // miyRw
  });
}

// Each row reads the low 15 bits of its word (0xFFFF the default height),
// and its height given back in twips, points or pixels leaves every word as
// read; another height is written as a plain height, the flag gone with the
// height it went with.
TEST(RowWordsOfOtherWriters, ReadAsTheirHeightsAndGivenBackAsRead) {
  test::TCapturingDocument doc;
  LoadStream(*doc, RowWordsStream());
  TXLSWorksheet& sheet = *doc->Items(0);
  const TBytes plain = test::SavedWorkbookStream(*doc);
  for (const TRowWord& r : KRowWords) {
    SCOPED_TRACE(r.Writer);
    ASSERT_EQ(sheet.MMUCells().FindRow(r.Row).Height(), r.Word) << "the model keeps the word as read";
    TXLSRow& row = *sheet.Rows().Items(r.Row);
    EXPECT_EQ(row.Height(), r.Height);
    EXPECT_EQ(row.HeightPt(), r.Height / 20.0);
    EXPECT_EQ(test::Raised([&] { row.SetHeight(row.Height()); }), std::nullopt);
    EXPECT_EQ(test::Raised([&] { row.SetHeightPt(row.HeightPt()); }), std::nullopt);
    EXPECT_EQ(test::Raised([&] { row.SetPixelHeight(row.PixelHeight()); }), std::nullopt);
  }
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain) << "given back, the save is a plain save";

  sheet.Rows().Items(1)->SetHeight(400);
  sheet.Rows().Items(4)->SetHeightPt(1000);
  const TBytes changed = test::SavedWorkbookStream(*doc);
  const auto records = test::RowRecords(changed);
  const std::pair<int32_t, uint16_t> words[] = {{1, 400},   {2, 10205},  {3, 10204},
                                                {4, 20000}, {5, 0xFFFF}, {6, 0x8000}};
  for (const auto& [r, word] : words) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(records.count(r));
    EXPECT_EQ(records.at(r).Height, word);
    EXPECT_EQ((records.at(r).Options & test::KRowCustomHeight) != 0, r == 1 || r == 4)
        << "a height set is the row's own";
  }
  test::TCapturingDocument back;
  LoadStream(*back, changed);
  EXPECT_EQ(back->Items(0)->Rows().Items(1)->Height(), 400);
  EXPECT_TRUE(back->Items(0)->Rows().Items(1)->CustomHeight());
  EXPECT_EQ(back->Items(0)->Rows().Items(4)->HeightPt(), 1000);
}

// The auto-fit and the format command's row heights weigh a row by the
// height it reads: a row of the height the text needs, flag and all, is
// left as it is; one lower than the command's font and 4 points is raised.
TEST(RowWordsOfOtherWriters, WeighedByTheirHeightsByTheAutoFitAndTheFormatCommand) {
  test::TCapturingDocument doc;
  LoadStream(*doc, RowWordsStream());
  // One line of any font is 17 pixels, 255 twips at 96 pixels an inch.
  const TXLSFixedTextMeasurer measurer;
  doc->Manager().StyleSheet().SetTextMeasurer(&measurer);
  TXLSWorksheet& sheet = *doc->Items(0);
  const TBytes plain = test::SavedWorkbookStream(*doc);
  EXPECT_FALSE(sheet.AutoHeightRow(1)) << "the row is as high as its text already";
  EXPECT_FALSE(sheet.AutoHeightRow(6)) << "the flag alone reads the sheet's 255, the height of one line";
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain);

  TXLSCmdFormat& cmd = doc->CmdFormat();
  cmd.BeginEdit(&sheet);
  cmd.SetSetRowHeight(true);
  cmd.Font().SetSize(16);
  cmd.Apply(0, 1, 0, 2);
  EXPECT_EQ(sheet.Rows().Items(1)->Height(), 400) << "255 twips, lower than 20 points";
  EXPECT_EQ(sheet.Rows().Items(2)->Height(), 10205);
  doc->Manager().StyleSheet().SetTextMeasurer(nullptr);
}

// ---- Rows without a height of their own ---------------------------------------------------

// A number in row ARow of a sheet whose default row height is ADefault,
// saved, with the ROW's height word patched to the flag alone, as Excel
// writes a row of the default height.
TBytes FlagAloneStream(int32_t ADefault, int32_t ARow) {
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->SetDefaultRowHeight(ADefault);
  made->Items(0)->SetAsFloat(0, ARow, 1);
  return SavedAndPatched(*made, BIFFID_ROW, [](TBytes& AStream, size_t APos, const TBytes&) {
    PutWord(AStream, APos + 4 + 6, 0x8000);
  });
}

// A new Excel 97 workbook whose first sheet's default row height is ADefault.
std::function<void(TXLSDocument&)> NewSheetWhoseDefaultIs(int32_t ADefault) {
  return [ADefault](TXLSDocument& ADoc) {
    ADoc.SetVersion(TExcelVersion::xvExcel97);
    ADoc.Items(0)->SetDefaultRowHeight(ADefault);
  };
}

// A row without a ROW record, or whose word is the flag alone, has no height
// of its own: Excel, LibreOffice and xlrd show it at the sheet's default row
// height, and a save leaves it there. It reads that height in twips, points
// and pixels; given back, the save is the plain save; any other height, 300
// too, is saved as the row's own.
TEST(RowsWithoutAHeightOfTheirOwn, ReadTheSheetsDefaultAndTakeAnyOtherHeight) {
  const struct {
    const char* Name;
    std::function<void(TXLSDocument&)> Make;
    int32_t Row;
    int32_t Height;
  } cases[] = {
      {"a new sheet", [](TXLSDocument& ADoc) { ADoc.SetVersion(TExcelVersion::xvExcel97); }, 6, 255},
      {"a sheet whose default is 400", NewSheetWhoseDefaultIs(400), 6, 400},
      {"SheetJS's, without DEFAULTROWHEIGHT",
       [](TXLSDocument& ADoc) { ADoc.LoadFromFile(Utf8ToUtf16((test::kBiffDir / "sheetjs.xls").string())); },
       200, 255},
      {"Excel's flag alone in the ROW of a sheet whose default is 500",
       [](TXLSDocument& ADoc) { LoadStream(ADoc, FlagAloneStream(500, 6)); }, 6, 500},
      // The least default a sheet can have.
      {"a sheet whose default is 1 twip", NewSheetWhoseDefaultIs(1), 6, 1},
      // DEFAULTROWHEIGHT holds 16 bits, a ROW's height 15.
      {"a sheet whose default is past what a ROW holds", NewSheetWhoseDefaultIs(40000), 6, 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TCapturingDocument doc;
    c.Make(*doc);
    TXLSWorksheet& sheet = *doc->Items(0);
    ASSERT_EQ(sheet.DefaultRowHeight(), c.Height);
    TXLSRow& row = *sheet.Rows().Items(c.Row);
    EXPECT_EQ(row.Height(), c.Height);
    EXPECT_EQ(row.HeightPt(), c.Height / 20.0);
    EXPECT_EQ(row.PixelHeight(), std::min(RoundToInt32(c.Height / 15.0), row.MaxPixelHeight()))
        << "96 pixels an inch";
    const TBytes plain = test::SavedWorkbookStream(*doc);
    row.SetHeight(row.Height());
    row.SetHeightPt(row.HeightPt());
    row.SetPixelHeight(row.PixelHeight());
    EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain) << "given back, the save is a plain save";

    sheet.Rows().Items(c.Row)->SetHeight(300);
    const TBytes changed = test::SavedWorkbookStream(*doc);
    EXPECT_EQ(test::RowRecords(changed)[c.Row].Height, 300) << "the row is saved with a height of its own";
    test::TCapturingDocument back;
    LoadStream(*back, changed);
    EXPECT_EQ(back->Items(0)->Rows().Items(c.Row)->Height(), 300);
    EXPECT_EQ(back->Items(0)->Rows().Items(c.Row + 1)->Height(), c.Height);
  }
}

// A new Excel 97 workbook whose first sheet's default row height is
// ADefault, with a number in row ARow.
void OtherWorkbookWithARow(test::TCapturingDocument& AOther, int32_t ADefault, int32_t ARow) {
  AOther->SetVersion(TExcelVersion::xvExcel97);
  AOther->Items(0)->SetDefaultRowHeight(ADefault);
  AOther->Items(0)->SetAsFloat(0, ARow, 1);
}

// A header the library makes for a row, for a cell, a format, a state or
// the rows' own edits, gives it no height of its own: the row reads the
// sheet's default row height, also one set after it was made, and the save
// writes that height into its ROW without the custom-height flag, as Excel
// does (the flag alone for a default past what a ROW holds). Given back,
// the height changes nothing, and the row follows a default set after;
// another height is the row's own.
TEST(RowsWithoutAHeightOfTheirOwn, AHeaderTheLibraryMakesFollowsTheSheetsDefault) {
  static constexpr int32_t R = 6;
  using TMake = std::function<void(TXLSDocument&, TXLSWorksheet&)>;
  // The format command on row R with an 8-point font: 12 points, below
  // every default here.
  auto command = [](const std::function<void(TXLSCmdFormat&)>& AApply) -> TMake {
    return [AApply](TXLSDocument& D, TXLSWorksheet& S) {
      TXLSCmdFormat& cmd = D.CmdFormat();
      cmd.BeginEdit(&S);
      cmd.SetSetRowHeight(true);
      cmd.Font().SetSize(8);
      AApply(cmd);
    };
  };
  // Rows R - 2 and R sorted so that row R is left without cells (its value
  // moves up, the empty row R - 1 goes last); row R keeps its hidden state.
  auto sortEmptying = [](bool AOutside) -> TMake {
    return [AOutside](TXLSDocument&, TXLSWorksheet& S) {
      S.SetAsFloat(0, R - 2, 2);
      S.SetAsFloat(0, R, 1);
      if (AOutside) S.SetAsFloat(3, R - 2, 9); // the cells move one by one
      S.Rows().Items(R)->SetHidden(true);
      S.Sort(0, R - 2, 0, R, true, false);
    };
  };
  const struct {
    const char* Name;
    TMake Make;
  } cases[] = {
      {"a cell", [](TXLSDocument&, TXLSWorksheet& S) { S.SetAsFloat(0, R, 1); }},
      {"a format", [](TXLSDocument&, TXLSWorksheet& S) { S.Rows().Items(R)->SetNumberFormat(u"0.00"); }},
      {"a format on a row made for a cell",
       [](TXLSDocument&, TXLSWorksheet& S) {
         S.SetAsFloat(0, R, 1);
         S.Rows().Items(R)->SetNumberFormat(u"0.00");
       }},
      {"a hidden state", [](TXLSDocument&, TXLSWorksheet& S) { S.Rows().Items(R)->SetHidden(true); }},
      {"an outline level", [](TXLSDocument&, TXLSWorksheet& S) { S.Rows().Items(R)->SetOutlineLevel(1); }},
      {"a collapse", [](TXLSDocument&, TXLSWorksheet& S) { S.Rows().Items(R)->SetCollapsedOutline(true); }},
      {"the format command's row heights", command([](TXLSCmdFormat& C) { C.Apply(0, R, 0, R); })},
      {"the format command's renewed rows",
       [&](TXLSDocument& D, TXLSWorksheet& S) {
         S.SetAsFloat(0, R, 1);
         command([](TXLSCmdFormat& C) { C.ApplyRows(R, R); })(D, S);
       }},
      {"a copy of a row made for a cell",
       [](TXLSDocument&, TXLSWorksheet& S) {
         S.SetAsFloat(0, 1, 1);
         S.CopyRows(1, 1, R);
       }},
      {"a move of a row made for a cell",
       [](TXLSDocument&, TXLSWorksheet& S) {
         S.SetAsFloat(0, 1, 1);
         S.MoveRows(1, 1, R);
       }},
      {"an insert under a formatted row",
       [](TXLSDocument&, TXLSWorksheet& S) {
         S.Rows().Items(R - 1)->SetNumberFormat(u"0.00");
         S.InsertRows(R, 1);
       }},
      {"a copy of a sheet in the workbook",
       [](TXLSDocument& D, TXLSWorksheet& S) {
         TXLSWorksheet& src = *D.Add();
         src.SetAsFloat(0, R, 1);
         D.CopySheet(src.Index(), S.Index());
       }},
      // The other workbook's default differs from this sheet's.
      {"cells copied from another workbook",
       [](TXLSDocument& D, TXLSWorksheet& S) {
         test::TCapturingDocument other;
         OtherWorkbookWithARow(other, S.DefaultRowHeight() + 145, R);
         D.CopyCells(*other, 0, 0, R, 0, R, 0, 0, R);
       }},
      {"a sheet copied from another workbook",
       [](TXLSDocument& D, TXLSWorksheet& S) {
         test::TCapturingDocument other;
         OtherWorkbookWithARow(other, S.DefaultRowHeight() + 145, R);
         D.CopySheet(*other, 0, S.Index());
       }},
      {"a sort of whole rows that empties the row", sortEmptying(false)},
      {"a sort of cells that empties the row", sortEmptying(true)},
  };
  const struct {
    const char* Name;
    int32_t Before, After; // the sheet's default set before the row is made, and after; 0: none
  } defaults[] = {{"a new sheet's 255", 0, 0},
                  {"400 set first", 400, 0},
                  {"400 set afterwards", 0, 400},
                  {"40000 set first, past what a ROW holds", 40000, 0}};
  for (const auto& c : cases)
    for (const auto& d : defaults) {
      SCOPED_TRACE(std::string(c.Name) + ", " + d.Name);
      test::TCapturingDocument doc;
      doc->SetVersion(TExcelVersion::xvExcel97);
      TXLSWorksheet& sheet = *doc->Items(0);
      if (d.Before) sheet.SetDefaultRowHeight(d.Before);
      c.Make(*doc, sheet);
      if (d.After) sheet.SetDefaultRowHeight(d.After);
      const int32_t height = sheet.DefaultRowHeight();
      TXLSRow& row = *sheet.Rows().Items(R);
      EXPECT_EQ(row.Height(), height);
      EXPECT_FALSE(row.CustomHeight());
      EXPECT_EQ(sheet.Rows().Items(R + 1)->Height(), height) << "an empty row";

      const TBytes plain = test::SavedWorkbookStream(*doc);
      const auto records = test::RowRecords(plain);
      ASSERT_TRUE(records.count(R)) << "the row has a ROW";
      EXPECT_EQ(records.at(R).Height, height <= 0x7FFF ? height : 0x8000) << "the default, or the flag alone";
      EXPECT_EQ(records.at(R).Options & test::KRowCustomHeight, 0);
      test::TCapturingDocument back;
      LoadStream(*back, plain);
      EXPECT_EQ(back->Items(0)->Rows().Items(R)->Height(), height);

      row.SetHeight(row.Height());
      row.SetHeightPt(row.HeightPt());
      EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain) << "given back, the save is a plain save";
      sheet.SetDefaultRowHeight(height + 20);
      EXPECT_EQ(sheet.Rows().Items(R)->Height(), height + 20) << "given back, the row follows the default";
      sheet.Rows().Items(R)->SetHeight(300);
      sheet.SetDefaultRowHeight(500);
      EXPECT_EQ(sheet.Rows().Items(R)->Height(), 300) << "a height of its own stays";
      EXPECT_EQ(test::RowRecords(test::SavedWorkbookStream(*doc))[R].Height, 300);
    }
}

// A file without ROW records (SheetJS writes none) is saved with a ROW at
// the sheet's default for each row with cells, without the custom-height
// flag: the rows stay at the height of the file's empty rows.
TEST(RowsWithoutAHeightOfTheirOwn, RowsOfAFileWithoutRowRecordsAreSavedAtTheDefault) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((test::kBiffDir / "sheetjs.xls").string()));
  const auto rows = test::RowRecords(test::SavedWorkbookStream(*doc));
  ASSERT_FALSE(rows.empty());
  for (const auto& [r, words] : rows) {
    SCOPED_TRACE(r);
    EXPECT_EQ(words.Height, 255);
    EXPECT_EQ(words.Options & test::KRowCustomHeight, 0);
  }
}

// The format command weighs such a row by the sheet's default it reads: a
// font whose row would be lower, or as high, leaves it as it is.
TEST(RowsWithoutAHeightOfTheirOwn, AreLeftByTheFormatCommandWhenTheDefaultIsNotLower) {
  for (const int32_t sheetDefault : {500, 400}) {
    SCOPED_TRACE(sheetDefault);
    test::TCapturingDocument doc;
    LoadStream(*doc, FlagAloneStream(sheetDefault, 1));
    TXLSWorksheet& sheet = *doc->Items(0);
    const TBytes plain = test::SavedWorkbookStream(*doc);
    TXLSCmdFormat& cmd = doc->CmdFormat();
    cmd.BeginEdit(&sheet);
    cmd.SetSetRowHeight(true);
    cmd.Font().SetSize(16); // 20 points, 400 twips
    cmd.Apply(0, 1);
    EXPECT_EQ(sheet.Rows().Items(1)->Height(), sheetDefault);
    EXPECT_EQ(test::RowRecords(test::SavedWorkbookStream(*doc)), test::RowRecords(plain));
  }
}

// ---- Column widths ----------------------------------------------------------------------

// Columns B and C as a file holds them past Excel's widest column, 65,535
// and 65,462 256ths of a character: each width setter takes what the column
// reads, and a save keeps it; the pixels come back as whole characters.
TEST(ColumnWidthsOfOtherWriters, TakenBackThroughEverySetter) {
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->Columns().Items(1)->SetWidth(3000);
  made->Items(0)->Columns().Items(2)->SetWidth(3001);
  const TBytes stream =
      SavedAndPatched(*made, BIFFID_COLINFO, [](TBytes& AStream, size_t APos, const TBytes& ABody) {
        if (test::Le16At(ABody, 0) == 1) PutWord(AStream, APos + 4 + 4, 65535); // coldx
        if (test::Le16At(ABody, 0) == 2) PutWord(AStream, APos + 4 + 4, 65462);
      });
  test::TCapturingDocument doc;
  LoadStream(*doc, stream);
  TXLSColumns& cols = doc->Items(0)->Columns();
  for (const int32_t width : {65535, 65462}) {
    const int32_t c = width == 65535 ? 1 : 2;
    SCOPED_TRACE(width);
    TXLSColumn& col = *cols.Items(c);
    ASSERT_EQ(col.Width(), width);
    EXPECT_EQ(col.CharWidth(), width / 256.0);
    EXPECT_EQ(test::Raised([&] { col.SetWidth(col.Width()); }), std::nullopt);
    EXPECT_EQ(test::Raised([&] { col.SetCharWidth(col.CharWidth()); }), std::nullopt);
    EXPECT_EQ(test::Raised([&] { cols.SetColWidth(c, c, cols.GetColWidth(c)); }), std::nullopt);
    EXPECT_EQ(cols.Items(c)->Width(), width);
  }
  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->Columns().GetColWidth(1), 65535);
  EXPECT_EQ(back->Items(0)->Columns().GetColWidth(2), 65462);
  // The pixels as whole characters: 255 of them.
  TXLSColumn& col = *cols.Items(1);
  EXPECT_EQ(test::Raised([&] { col.SetPixelWidth(col.PixelWidth()); }), std::nullopt);
  EXPECT_EQ(cols.GetColWidth(1), 65280);
}

// ---- Fonts --------------------------------------------------------------------------------

// A workbook whose default font (its first FONT) is 600 points, as other
// programs write one: the format command, opened on it, takes its size back,
// and so does a cell; both save as 600 points.
TEST(FontSizesOfOtherWriters, A600PointFontTakenBackThroughTheFormatCommand) {
  test::TCapturingDocument made;
  made->SetVersion(TExcelVersion::xvExcel97);
  made->Items(0)->SetAsString(0, 0, u"large");
  bool first = true;
  const TBytes stream = SavedAndPatched(*made, BIFFID_FONT, [&](TBytes& AStream, size_t APos, const TBytes&) {
    if (first) PutWord(AStream, APos + 4, 12000); // dyHeight
    first = false;
  });
  test::TCapturingDocument doc;
  LoadStream(*doc, stream);
  TXLSWorksheet& sheet = *doc->Items(0);
  ASSERT_EQ(sheet.GetCell(0, 0)->FontSize(), 600);

  TXLSCmdFormat& cmd = doc->CmdFormat();
  cmd.BeginEdit(&sheet);
  ASSERT_EQ(cmd.Font().Size(), 600);
  EXPECT_EQ(test::Raised([&] { cmd.Font().SetSize(cmd.Font().Size()); }), std::nullopt);
  cmd.Font().SetBold(true);
  sheet.SetAsString(1, 0, u"bold");
  cmd.Apply(1, 0);
  TXLSCell& cell = *sheet.GetCell(0, 0);
  EXPECT_EQ(test::Raised([&] { cell.SetFontSize(cell.FontSize()); }), std::nullopt);
  EXPECT_EQ(test::Raised([&] { cell.SetFontSize20(cell.FontSize20()); }), std::nullopt);

  test::TCapturingDocument back;
  test::SaveAndLoad(*doc, *back);
  EXPECT_EQ(back->Items(0)->GetCell(0, 0)->FontSize(), 600);
  EXPECT_EQ(back->Items(0)->GetCell(1, 0)->FontSize(), 600);
  EXPECT_EQ(back->Items(0)->GetCell(1, 0)->FontStyle(), TXwFontStyles{TXwFontStyle::xfsBold});
}

// ---- The default row height ---------------------------------------------------------------

// Every sheet of the file given the default row height it reads (255
// twips, Excel 97's, on a sheet without DEFAULTROWHEIGHT): the save is a
// plain save.
void ExpectDefaultRowHeightsGivenBack(const std::filesystem::path& AFile) {
  SCOPED_TRACE(AFile.string());
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(AFile.string()));
  const TBytes plain = test::SavedWorkbookStream(*doc);
  for (int32_t i = 0; i < doc->Count(); ++i) {
    TXLSWorksheet& sheet = *doc->Items(i);
    sheet.SetDefaultRowHeight(sheet.DefaultRowHeight());
  }
  EXPECT_TRUE(test::SavedWorkbookStream(*doc) == plain);
}

// SheetJS writes no DEFAULTROWHEIGHT; LibreOffice and gnumeric write one.
TEST(DefaultRowHeightGivenBack, ChangesNothingOnSheetsWithOrWithoutOne) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((test::kBiffDir / "sheetjs-empty.xls").string()));
  ASSERT_EQ(doc->Items(0)->DefaultRowHeight(), 255);
  for (const char* name : {"sheetjs-empty.xls", "sheetjs.xls", "libreoffice.xls", "gnumeric.xls"})
    ExpectDefaultRowHeightsGivenBack(test::kBiffDir / name);
}

// ChemStation writes none either, in any of its reports.
TEST(DefaultRowHeightGivenBack, OnChemStationReportsChangesNothing) {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  if (!std::filesystem::is_directory(samples))
    TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation samples at " << samples);
  int32_t reports = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(samples))
    if (e.is_regular_file() && e.path().extension() == ".xls") {
      ExpectDefaultRowHeightsGivenBack(e.path());
      ++reports;
    }
  EXPECT_GT(reports, 0);
}

} // namespace
} // namespace tallyra::given_back
