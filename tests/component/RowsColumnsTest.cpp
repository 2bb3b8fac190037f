/*
 * Tests of a sheet's column and row accessors. Columns live in the sheet as a list of runs, each a
 * span of columns with a width, option flags, an outline level and a format; the tests drive the
 * setters, structure operations and hit lists and compare the list through Runs(). Rows live as
 * headers in the sheet's cell store, and the tests check that a default value makes no header
 * while a setting of its own does. Most tests end with Audit(), which checks every format use
 * against the style sheet's counts, and the limit tests also read values back after a save and
 * load.
 */
#include "component/XLSRowsColumns.h"

#include "ComponentTestUtil.h"
#include "component/XLSWorksheet.h"
#include "workbook/StyleAudit.h"
#include "workbook/XFEditor.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tallyra {
namespace {

class RowsColumnsTest : public ::testing::Test {
protected:
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  TXLSColumns& Cols() { return Sheet().Columns(); }
  TXLSRows& Rows() { return Sheet().Rows(); }
  // The document's style sheet, which holds the formats and their use counts.
  TXwDataStyleSheet& Styles() { return Doc->Manager().StyleSheet(); }

  // The run list as text, one run per word: "min-max:width" (a single
  // column as "min:width") with the width in 1/256 character, then c for a
  // custom width, h hidden, x collapsed, L<n> the outline level and F<n> a
  // format other than 0.
  std::string Runs() {
    std::string text;
    // Run entries may be null; they print as nil so a test sees them.
    for (const auto& run : Sheet().XwSheet().Columns()) {
      if (!text.empty()) text += ' ';
      if (!run) {
        text += "nil";
        continue;
      }
      text += std::to_string(run->Min);
      if (run->Max != run->Min) text += "-" + std::to_string(run->Max);
      // Run widths are held in characters; times 256 and rounded, they match the 1/256 units
      // SetColWidth takes, e.g. 4000 for 15.625 characters.
      text += ":" + std::to_string(RoundToInt32(run->Width * 256));
      if (run->Options.contains(TXwColumnOption::xcoCustomWidth)) text += 'c';
      if (run->Options.contains(TXwColumnOption::xcoHidden)) text += 'h';
      if (run->Options.contains(TXwColumnOption::xcoCollapsed)) text += 'x';
      if (run->OutlineLevel) text += "L" + std::to_string(run->OutlineLevel);
      // Format 0 prints nothing, so a run in the default format shows no F.
      if (run->Style && run->Style->Index() != 0) text += "F" + std::to_string(run->Style->Index());
    }
    return text;
  }

  // Every format use the cells, row headers and column runs hold agrees
  // with the counts the style sheet keeps.
  std::vector<std::string> Audit() {
    TXwUseCensus census;
    // The cell store supplies the uses by cells and row headers, the loop those by column runs;
    // AuditStyleUses returns one text per disagreement, so the tests expect an empty list.
    census.AddCells(Sheet().MMUCells());
    for (const auto& run : Sheet().XwSheet().Columns())
      if (run && run->Style) census.AddXF(run->Style->Index());
    return AuditStyleUses(Styles(), &Doc->Manager().SST(), census);
  }

  // A format differing from the default by its number format.
  TXwXF* NumFmtXF(const std::u16string& AFormat) {
    TXwXFEditor& editor = Styles().XFEditor();
    editor.BeginEdit(nullptr);
    editor.SetNumberFormat(AFormat);
    // EndEdit returns the format the edit built, which the tests then hang on column runs.
    return editor.EndEdit();
  }

  test::TCapturingDocument Doc;
};

// --- Column widths ------------------------------------------------------------------

struct TWidthStep {
  int32_t Col1, Col2, Width;
};

struct TWidthCase {
  const char* Name;
  std::vector<TWidthStep> Steps;
  const char* Runs;
  std::vector<std::pair<int32_t, int32_t>> Widths; // column, GetColWidth
};

TEST_F(RowsColumnsTest, SetColWidthBuildsRuns) {
  // 2340 is the sheet's default width here: setting it makes no run, and GetColWidth reads it for
  // any column without one.
  const TWidthCase cases[] = {
      {"default width makes no run", {{0, 0, 2340}}, "", {{0, 2340}, {1, 2340}}},
      {"first run", {{2, 4, 4000}}, "2-4:4000c", {{1, 2340}, {2, 4000}, {4, 4000}, {5, 2340}}},
      {"a column cut out of a run",
       {{2, 4, 4000}, {3, 3, 3000}},
       "2:4000c 3:3000c 4:4000c",
       {{2, 4000}, {3, 3000}, {4, 4000}}},
      // The gaps between runs get runs of their own, so every column takes the width.
      {"gaps filled",
       {{5, 5, 1000}, {7, 7, 2000}, {0, 9, 3000}},
       "0-4:3000 5:3000c 6:3000 7:3000c 8-9:3000",
       {{0, 3000}, {4, 3000}, {5, 3000}, {6, 3000}, {9, 3000}, {10, 2340}}},
      {"equal neighbours merged", {{2, 3, 4000}, {4, 5, 4000}}, "2-5:4000c", {{5, 4000}}},
      {"back to the default inside a run",
       {{2, 6, 4000}, {4, 4, 2340}},
       "2-3:4000c 4:2340c 5-6:4000c",
       {{4, 2340}}},
      {"a range over the end of a run", {{2, 4, 4000}, {4, 8, 500}}, "2-3:4000c 4:500c 5-8:500", {{8, 500}}},
      {"the last column", {{16383, 16383, 100}}, "16383:100c", {{16383, 100}}},
      {"the widest column", {{0, 0, 65280}}, "0:65280c", {{0, 65280}}},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from an empty run list.
    Cols().Clear();
    for (const TWidthStep& s : c.Steps)
      Cols().SetColWidth(s.Col1, s.Col2, s.Width);
    // In "gaps filled" the range 0-9 at 3000 overwrites runs 5 and 7, which keep their c, and
    // fills 0-4, 6 and 8-9 with new runs without it; "a range over the end of a run" shows the
    // same split at 4.
    EXPECT_EQ(Runs(), c.Runs);
    for (const auto& [col, width] : c.Widths)
      EXPECT_EQ(Cols().GetColWidth(col), width) << "column " << col;
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(RowsColumnsTest, InvalidColumnRangesChangeNothing) {
  Cols().SetColWidth(2, 4, 4000);
  // Each call names an empty range (end before start), a negative column or one past 16383; every
  // one must throw this text and leave the one run 2-4 untouched.
  const std::function<void()> calls[] = {
      [&] { Cols().SetColWidth(-1, 0, 3000); },
      [&] { Cols().SetColWidth(5, 4, 3000); },
      [&] { Cols().SetColWidth(0, 16384, 3000); },
      [&] { Cols().ClearColumns(3, 2); },
      [&] { Cols().DeleteColumns(-5, 3); },
      [&] { Cols().CutHitList(0, 20000); },
      [&] { Cols().CopyHitList(4, 3); },
      [&] { Cols().CopyColumns(2, 4, 16384); },
      [&] { Cols().MoveColumns(2, 4, -1); },
      [&] { Cols().InsertColumns(16384, 1); },
      [&] { Cols().BeginSetStyle(7, 6, nullptr); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    try {
      calls[i]();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid columns");
    }
    EXPECT_EQ(Runs(), "2-4:4000c");
  }
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- One column's properties ----------------------------------------------------------------

TEST_F(RowsColumnsTest, ColumnWithoutRunReadsDefaults) {
  // Column 7 has no run, so Col() is null and every getter reads a default.
  TXLSColumn* col = Cols().Items(7);
  EXPECT_EQ(col->Col(), nullptr);
  EXPECT_EQ(col->Width(), 2340);
  // CharWidth reads 9.0 here though the width is 2340, which is 9.140625 characters.
  EXPECT_EQ(col->CharWidth(), 9.0);
  EXPECT_FALSE(col->Hidden());
  EXPECT_FALSE(col->CollapsedOutline());
  EXPECT_EQ(col->OutlineLevel(), 0);
  EXPECT_EQ(col->Style(), Styles().XFs().DefaultXF());
  // Writing a default makes no run.
  col->SetWidth(2340);
  // 9.140625 times 256 is 2340, so this is the default width too.
  col->SetCharWidth(9.140625);
  col->SetHidden(false);
  col->SetCollapsedOutline(false);
  col->SetOutlineLevel(0);
  col->SetDefaultFormat();
  EXPECT_EQ(Runs(), "");
}

TEST_F(RowsColumnsTest, ColumnSettersSplitAndMergeRuns) {
  std::vector<std::pair<int32_t, int32_t>> events;
  // The handler records each reported column span, showing which setter calls report a width
  // change and over what columns.
  Cols().SetOnColWidthChange([&](int32_t A1, int32_t A2) { events.emplace_back(A1, A2); });

  // A run made by a setter starts at 9 characters, not the sheet default.
  Cols().Items(3)->SetHidden(true);
  EXPECT_EQ(Runs(), "3:2304h");
  EXPECT_EQ(Cols().Items(3)->Width(), 2304);

  Cols().Clear();
  Cols().SetColWidth(0, 9, 3000);
  events.clear();
  TXLSColumn* col = Cols().Items(3);
  col->SetHidden(true);
  // Hiding column 3 of the run 0-9 splits it into three runs; only the middle one is hidden.
  EXPECT_EQ(Runs(), "0-2:3000c 3:3000ch 4-9:3000c");
  EXPECT_TRUE(Cols().Items(3)->Hidden());
  EXPECT_FALSE(Cols().Items(4)->Hidden());
  // Collapsing a hidden column keeps it hidden.
  Cols().Items(3)->SetCollapsedOutline(true);
  EXPECT_EQ(Runs(), "0-2:3000c 3:3000chx 4-9:3000c");
  Cols().Items(3)->SetCollapsedOutline(false);
  Cols().Items(3)->SetHidden(false);
  // With both flags cleared the three runs are equal again and merge back into one.
  EXPECT_EQ(Runs(), "0-9:3000c");
  // One report per setter call on column 3, flags included, each over column 3 alone.
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {3, 3}, {3, 3}, {3, 3}}));

  // A value the run has already splits nothing.
  events.clear();
  Cols().Items(5)->SetHidden(false);
  Cols().Items(5)->SetOutlineLevel(0);
  EXPECT_TRUE(events.empty());
  // The width it already has still reports a change, over the whole run 0-9, and splits nothing.
  Cols().Items(5)->SetWidth(3000);
  EXPECT_EQ(Runs(), "0-9:3000c");
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{0, 9}}));

  Cols().Items(5)->SetOutlineLevel(2);
  // The new level splits column 5 out; it keeps the run's width and custom flag.
  EXPECT_EQ(Runs(), "0-4:3000c 5:3000cL2 6-9:3000c");
  EXPECT_EQ(Cols().Items(5)->OutlineLevel(), 2);

  // The default width clears the custom flag; a character width reports no change.
  events.clear();
  Cols().Items(0)->SetWidth(2340);
  Cols().Items(9)->SetCharWidth(12.5);
  // Column 0 back at 2340 loses c; 12.5 characters is 3200, which keeps it.
  EXPECT_EQ(Runs(), "0:2340 1-4:3000c 5:3000cL2 6-8:3000c 9:3200c");
  EXPECT_EQ(Cols().Items(9)->CharWidth(), 12.5);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  Cols().Items(9)->SetCharWidth(9.140625);
  // 9.140625 characters is 2340, so column 9 loses c too.
  EXPECT_EQ(Runs(), "0:2340 1-4:3000c 5:3000cL2 6-8:3000c 9:2340");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(RowsColumnsTest, PixelWidthCountsWholeCharacters) {
  static const TXLSFixedTextMeasurer measurer(7);
  Styles().SetTextMeasurer(&measurer);
  // StdFontWidth now comes from the fixed measurer, 7 pixels a character.
  ASSERT_EQ(Styles().StdFontWidth(), 7);
  struct TCase {
    int32_t Pixels, Width, ReadBack;
  };
  // Trunc((Width + Trunc(128 / 7)) / 256 * 7) reads back.
  const TCase cases[] = {{64, 2048, 56}, {70, 2304, 63}, {75, 2560, 70},
                         {5, 0, 0},      {0, 0, 0},      {100, 3584, 98}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pixels);
    Cols().Items(1)->SetPixelWidth(c.Pixels);
    EXPECT_EQ(Cols().GetColWidth(1), c.Width);
    // E.g. width 2048: Trunc(128/7) is 18, and Trunc(2066/256*7) is 56, eight whole characters of
    // 7 pixels; 5 pixels gives width 0.
    EXPECT_EQ(Cols().GetColWidthPixels(1), c.ReadBack);
  }
  // The sheet's default width is 64 pixels of a 7-pixel font.
  EXPECT_EQ(Cols().GetColWidthPixels(2), 64);
  // The measurer is unhooked before the test ends, so the style sheet keeps no pointer to it.
  Styles().SetTextMeasurer(nullptr);
}

TEST_F(RowsColumnsTest, ColumnFormatSplitsOnlyItsColumn) {
  TXwXF* base = NumFmtXF(u"0.0");
  // BeginSetStyle hands out a list of runs for the range in the new format, and EndSetStyle takes
  // it back by move to apply it.
  std::unique_ptr<TXwColumns> list = Cols().BeginSetStyle(0, 9, base);
  Cols().EndSetStyle(std::move(list));
  const std::string f = "F" + std::to_string(base->Index());
  // With no runs before, the whole range becomes one run at the default width 2340, without c, in
  // the format.
  EXPECT_EQ(Runs(), "0-9:2340" + f);
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  Cols().Items(3)->SetNumberFormat(u"0.000");
  // Changing only column 3's number format yields a format other than base and splits its run out
  // of 0-9.
  TXwXF* own = Cols().Items(3)->Style();
  ASSERT_NE(own, base);
  EXPECT_EQ(Runs(), "0-2:2340" + f + " 3:2340F" + std::to_string(own->Index()) + " 4-9:2340" + f);
  EXPECT_EQ(Cols().Items(2)->NumberFormat(), u"0.0");
  EXPECT_EQ(Cols().Items(3)->NumberFormat(), u"0.000");
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // Back to the run's format: one run again.
  Cols().Items(3)->SetNumberFormat(u"0.0");
  EXPECT_EQ(Runs(), "0-9:2340" + f);
  // A column without a run takes the format in a run of its own.
  Cols().Items(12)->SetNumberFormat(u"0.0");
  // A run made for column 12 starts at 2304, as other setter-made runs do.
  EXPECT_EQ(Runs(), "0-9:2340" + f + " 12:2304" + f);
  Cols().Items(12)->SetDefaultFormat();
  // Back in the default format the run stays, now with no F.
  EXPECT_EQ(Runs(), "0-9:2340" + f + " 12:2304");
  EXPECT_EQ(Audit(), std::vector<std::string>{});

  // Gaps inside the range come back with runs of the format too.
  Cols().Clear();
  Cols().SetColWidth(3, 3, 4000);
  list = Cols().BeginSetStyle(1, 5, base);
  // Three list entries come back for the range 1-5 around the run at 3.
  EXPECT_EQ(list->Count(), 3);
  Cols().EndSetStyle(std::move(list));
  // The run at 3 keeps its width and c and shows no F, while the gaps 1-2 and 4-5 come back as
  // runs in the format.
  EXPECT_EQ(Runs(), "1-2:2340" + f + " 3:4000c 4-5:2340" + f);
  Cols().Clear();
  // Clear empties the list, and the audit shows the format uses went with it.
  EXPECT_EQ(Runs(), "");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Structure -----------------------------------------------------------------------------------

struct TStructureCase {
  const char* Name;
  std::vector<TWidthStep> Steps;
  std::function<void(TXLSColumns&)> Operation;
  const char* Runs;
};

TEST_F(RowsColumnsTest, StructureOperationsMoveRuns) {
  const std::vector<TWidthStep> three = {{0, 0, 1000}, {2, 2, 2000}, {6, 6, 3000}};
  // InsertColumns takes a start and a count, the others a first and last column and, where they
  // copy or move, a destination. Traces: inserting 3 at 2 moves runs 2 and 6 to 5 and 9; at the
  // sheet's end 16381 moves to 16383 and 16382-16383 fall off; deleting 1-5 drops runs 2 and 4-5
  // and moves 6 to 1; copying 0-1 onto 5 also copies 1's gap, which clears the run at 6.
  const TStructureCase cases[] = {
      {"insert", three, [](TXLSColumns& C) { C.InsertColumns(2, 3); }, "0:1000c 5:2000c 9:3000c"},
      {"insert splits a run",
       {{0, 4, 1000}},
       [](TXLSColumns& C) { C.InsertColumns(2, 3); },
       "0-1:1000c 5-7:1000c"},
      {"insert at the sheet's end",
       {{16380, 16383, 1000}},
       [](TXLSColumns& C) { C.InsertColumns(16381, 2); },
       "16380:1000c 16383:1000c"},
      {"insert keeping the format on the left",
       {{2, 2, 4000}},
       [](TXLSColumns& C) { C.InsertColumnsKeepFmt(3, 2); },
       "2:4000c 3-4:4000"},
      {"insert keeping no default format",
       {{2, 2, 2340}, {5, 5, 1000}},
       [](TXLSColumns& C) { C.InsertColumnsKeepFmt(3, 2); },
       "7:1000c"},
      {"delete",
       {{0, 0, 1000}, {2, 2, 2000}, {4, 6, 3000}},
       [](TXLSColumns& C) { C.DeleteColumns(1, 5); },
       "0:1000c 1:3000c"},
      {"delete joins equal runs",
       {{0, 1, 1000}, {5, 6, 1000}},
       [](TXLSColumns& C) { C.DeleteColumns(2, 4); },
       "0-3:1000c"},
      {"clear inside a run",
       {{0, 9, 1000}},
       [](TXLSColumns& C) { C.ClearColumns(3, 4); },
       "0-2:1000c 5-9:1000c"},
      {"copy", three, [](TXLSColumns& C) { C.CopyColumns(0, 2, 10); },
       "0:1000c 2:2000c 6:3000c 10:1000c 12:2000c"},
      {"copy over runs", three, [](TXLSColumns& C) { C.CopyColumns(0, 1, 5); }, "0:1000c 2:2000c 5:1000c"},
      {"copy past the sheet's end",
       {{0, 3, 1000}},
       [](TXLSColumns& C) { C.CopyColumns(0, 3, 16382); },
       "0-3:1000c 16382-16383:1000c"},
      {"move", three, [](TXLSColumns& C) { C.MoveColumns(2, 2, 7); }, "0:1000c 6:3000c 7:2000c"},
      {"move onto itself shifted",
       {{0, 3, 1000}},
       [](TXLSColumns& C) { C.MoveColumns(0, 3, 2); },
       "2-5:1000c"},
  };
  for (const TStructureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Cols().Clear();
    for (const TWidthStep& s : c.Steps)
      Cols().SetColWidth(s.Col1, s.Col2, s.Width);
    // InsertColumnsKeepFmt gives the new columns the left column's width without c; in the second
    // such case column 2 at 2340 has no run, so nothing is copied and only the run at 5 moves.
    c.Operation(Cols());
    EXPECT_EQ(Runs(), c.Runs);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(RowsColumnsTest, HitListsAndOffsets) {
  Cols().SetColWidth(0, 9, 1000);
  Cols().SetColWidth(12, 12, 2000);
  // The copy takes the part of 0-9 from 5 and the run at 12; the sheet keeps its runs.
  std::unique_ptr<TXwColumns> copy = Cols().CopyHitList(5, 12);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->Items(0)->Min, 5);
  EXPECT_EQ(copy->Items(0)->Max, 9);
  EXPECT_EQ(Runs(), "0-9:1000c 12:2000c");
  // Offsets past either edge cut the runs there or drop them.
  Cols().OffsetList(*copy, -7);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->Items(0)->Min, 0);
  EXPECT_EQ(copy->Items(0)->Max, 2);
  // From 0-2 and 5, +16380 gives 16380-16382 and 16385, past the last column 16383, so that run is
  // dropped.
  Cols().OffsetList(*copy, 16380);
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->Items(0)->Min, 16380);
  EXPECT_EQ(copy->Items(0)->Max, 16382);
  Cols().FreeList(*copy);

  // Cutting 3-4 splits the run and takes the middle out of the sheet.
  std::unique_ptr<TXwColumns> cut = Cols().CutHitList(3, 4);
  EXPECT_EQ(Runs(), "0-2:1000c 5-9:1000c 12:2000c");
  Cols().InsertList(*cut);
  // InsertList moves the runs back into the sheet, leaving the list empty, and the equal
  // neighbours merge again.
  EXPECT_EQ(cut->Count(), 0);
  EXPECT_EQ(Runs(), "0-9:1000c 12:2000c");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Rows -------------------------------------------------------------------------------------------

TEST_F(RowsColumnsTest, RowHeights) {
  // A row without a height of its own reads the sheet's default, 255 on a
  // new sheet, at which the save leaves it: given that, it stays without a
  // header; any other height, 300 too, is the row's own.
  TXLSRow* row = Rows().Items(10);
  EXPECT_EQ(row->Height(), 255);
  row->SetHeight(255);
  EXPECT_FALSE(Sheet().MMUCells().FindRow(10));
  row->SetHeight(300);
  ASSERT_TRUE(Sheet().MMUCells().FindRow(10));
  EXPECT_EQ(row->Height(), 300);
  EXPECT_TRUE(row->CustomHeight());
  EXPECT_EQ(row->Style(), Styles().XFs().DefaultXF());
  // Rows without a height of their own follow the new default; row 10's own 300 stays.
  Sheet().SetDefaultRowHeight(400);
  EXPECT_EQ(Rows().Items(11)->Height(), 400);
  EXPECT_EQ(Rows().Items(10)->Height(), 300);

  struct TCase {
    std::function<void(TXLSRow&)> Set;
    int32_t Height;
    double Points;
    int32_t Pixels;
  };
  // Twips are 20 to a point, and the pixels are four thirds of the points, as at 96 pixels an
  // inch: 12.6 pt is 252 twips and 16.8 pixels, read as 17; 20 pixels is 15 pt, 300 twips.
  const TCase cases[] = {
      {[](TXLSRow& R) { R.SetHeightPt(12.5); }, 250, 12.5, 17},
      {[](TXLSRow& R) { R.SetHeightPt(12.6); }, 252, 12.6, 17},
      {[](TXLSRow& R) { R.SetPixelHeight(20); }, 300, 15.0, 20},
      {[](TXLSRow& R) { R.SetPixelHeight(17); }, 255, 12.75, 17},
      {[](TXLSRow& R) { R.SetHeight(8190); }, 8190, 409.5, 546},
      {[](TXLSRow& R) { R.SetHeight(0); }, 0, 0.0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Height);
    // Every case writes the same row 20 over the last.
    TXLSRow* r = Rows().Items(20);
    c.Set(*r);
    EXPECT_EQ(Rows().Items(20)->Height(), c.Height);
    EXPECT_DOUBLE_EQ(Rows().Items(20)->HeightPt(), c.Points);
    EXPECT_EQ(Rows().Items(20)->PixelHeight(), c.Pixels);
  }

  // A height set on a row with cells is the row's own, as on a row without
  // a header: it gets the custom-height flag, and keeps its other options.
  Sheet().SetAsFloat(0, 30, 1);
  Rows().Items(30)->SetHidden(true);
  Rows().Items(30)->SetHeight(500);
  EXPECT_EQ(Rows().Items(30)->Height(), 500);
  EXPECT_TRUE(Rows().Items(30)->CustomHeight());
  EXPECT_TRUE(Rows().Items(30)->Hidden());
}

// --- The tallest row and the widest column ----------------------------------------------------------

// A value a setter refuses, and the text it raises.
struct TRefusal {
  double Value;
  std::string Text;
};

// The ends of a setter's range, and what the getter reads for each.
struct TEnds {
  // A read value can differ from the one set: pixels set on a column read back as a width in
  // 256ths.
  double Low, LowRead, High, HighRead;
};

// One setter's range: the ends it takes, read back before and after a
// save, and values it refuses.
template <class TItem> struct TLimitCase {
  const char* Name;
  std::function<void(TItem&, double)> Set;
  std::function<double(TItem&)> Get;
  TEnds Ends;
  std::vector<TRefusal> Refused;
};

// Gives the item at an index of a sheet, so one routine serves rows and columns.
template <class TItem> using TItemOf = std::function<TItem&(TXLSWorksheet&, int32_t)>;

// Each case on two items of its own: the low end on the first, which every
// refusal then leaves as it was, the high end on the second; both read back
// from the workbook saved and loaded.
template <class TItem>
void ExpectLimits(TXLSDocument& ADoc, const std::vector<TLimitCase<TItem>>& ACases,
                  const TItemOf<TItem>& AItem) {
  TXLSWorksheet& sheet = *ADoc.Items(0);
  for (size_t i = 0; i < ACases.size(); ++i) {
    const TLimitCase<TItem>& c = ACases[i];
    SCOPED_TRACE(c.Name);
    // Case i uses items 2i and 2i+1, so no case's values touch another's.
    const auto low = static_cast<int32_t>(2 * i), high = low + 1;
    c.Set(AItem(sheet, low), c.Ends.Low);
    EXPECT_EQ(c.Get(AItem(sheet, low)), c.Ends.LowRead);
    for (const TRefusal& r : c.Refused) {
      // Raised gives the exception's text, or nothing when the call raises none, as the later
      // checks against nullopt show.
      EXPECT_EQ(test::Raised([&] { c.Set(AItem(sheet, low), r.Value); }), r.Text) << r.Value;
      EXPECT_EQ(c.Get(AItem(sheet, low)), c.Ends.LowRead) << "kept after " << r.Value;
    }
    c.Set(AItem(sheet, high), c.Ends.High);
    EXPECT_EQ(c.Get(AItem(sheet, high)), c.Ends.HighRead);
  }
  test::TCapturingDocument back;
  // The same items are read again from a copy saved and loaded, so each end must survive the file.
  test::SaveAndLoad(ADoc, *back);
  TXLSWorksheet& copy = *back->Items(0);
  for (size_t i = 0; i < ACases.size(); ++i) {
    const TLimitCase<TItem>& c = ACases[i];
    SCOPED_TRACE(std::string(c.Name) + " saved");
    const auto low = static_cast<int32_t>(2 * i);
    EXPECT_EQ(c.Get(AItem(copy, low)), c.Ends.LowRead);
    EXPECT_EQ(c.Get(AItem(copy, low + 1)), c.Ends.HighRead);
  }
}

// Not-a-number and the infinities are refused by the point and character setters.
constexpr double KNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double KInf = std::numeric_limits<double>::infinity();

TEST_F(RowsColumnsTest, RowHeightsFromNoneToTheTallestRow) {
  Doc->SetVersion(TExcelVersion::xvExcel97);
  const std::string height = "Row Height must be from 0 to 32767";
  const std::string points = "Row HeightPt must be from 0 to 1638.35";
  const std::string pixels = "Row PixelHeight must be from 0 to 2184"; // at 96 pixels an inch
  const std::vector<TLimitCase<TXLSRow>> cases = {
      {"twips",
       [](TXLSRow& R, double V) { R.SetHeight(static_cast<int32_t>(V)); },
       [](TXLSRow& R) { return double(R.Height()); },
       {0, 0, 32767, 32767},
       {{-1, height}, {32768, height}, {65535, height}, {65536, height}}},
      {"points",
       [](TXLSRow& R, double V) { R.SetHeightPt(V); },
       [](TXLSRow& R) { return R.HeightPt(); },
       {0, 0, 1638.35, 1638.35},
       // Rounded to twips first: -0.03 is -1 twip, 1638.38 is 32768.
       {{-0.03, points},
        {1638.38, points},
        {1638.4, points},
        {3276.75, points},
        {KNaN, points},
        {KInf, points},
        {-KInf, points}}},
      {"pixels",
       [](TXLSRow& R, double V) { R.SetPixelHeight(static_cast<int32_t>(V)); },
       [](TXLSRow& R) { return double(R.PixelHeight()); },
       {0, 0, 2184, 2184},
       {{-1, pixels}, {2185, pixels}, {100000, pixels}}},
  };
  ExpectLimits<TXLSRow>(*Doc, cases,
                        [](TXLSWorksheet& S, int32_t I) -> TXLSRow& { return *S.Rows().Items(I); });
  // A refused height makes no header for a row without one.
  EXPECT_EQ(test::Raised([&] { Rows().Items(50)->SetHeight(40000); }), height);
  EXPECT_FALSE(Sheet().MMUCells().FindRow(50));
}

TEST_F(RowsColumnsTest, ColumnWidthsFromNoneToTheWidestColumn) {
  Doc->SetVersion(TExcelVersion::xvExcel97);
  static const TXLSFixedTextMeasurer measurer(7);
  Styles().SetTextMeasurer(&measurer);
  const std::string width = "Column Width must be from 0 to 65535";
  const std::string several = "ColWidth must be from 0 to 65535";
  // 255.99609375 is 65535/256, the largest width in 256ths.
  const std::string chars = "Column CharWidth must be from 0 to 255.99609375";
  const std::string pixels = "Column PixelWidth must be from 0 to 1793"; // 255 characters of 7 pixels
  // SetCharWidth refuses a value that is not a whole count of 256ths even inside the range, e.g.
  // 10.3 is 2636.8 256ths; the pixel setter's high end 1793 reads back as 65280, 255 whole
  // characters.
  const std::vector<TLimitCase<TXLSColumn>> cases = {
      {"1/256 character",
       [](TXLSColumn& C, double V) { C.SetWidth(static_cast<int32_t>(V)); },
       [](TXLSColumn& C) { return double(C.Width()); },
       {0, 0, 65535, 65535},
       {{-1, width}, {65536, width}, {70000, width}}},
      {"several columns",
       [this](TXLSColumn& C, double V) { Cols().SetColWidth(C.Index(), C.Index(), static_cast<int32_t>(V)); },
       [](TXLSColumn& C) { return double(C.Width()); },
       {0, 0, 65535, 65535},
       {{-1, several}, {65536, several}}},
      {"characters",
       [](TXLSColumn& C, double V) { C.SetCharWidth(V); },
       [](TXLSColumn& C) { return C.CharWidth(); },
       {0, 0, 65535.0 / 256, 65535.0 / 256},
       {{-1.0 / 256, chars},
        {256, chars},
        {300, chars},
        {KNaN, chars},
        {KInf, chars},
        {-KInf, chars},
        {10.3, "Column CharWidth 10.3 can not be saved: an Excel 97 file holds it in 256ths of a character"},
        {254.999,
         "Column CharWidth 254.999 can not be saved: an Excel 97 file holds it in 256ths of a character"}}},
      {"pixels",
       [](TXLSColumn& C, double V) { C.SetPixelWidth(static_cast<int32_t>(V)); },
       [](TXLSColumn& C) { return double(C.Width()); },
       {0, 0, 1793, 65280},
       {{-1, pixels}, {1794, pixels}, {100000, pixels}}},
  };
  ExpectLimits<TXLSColumn>(*Doc, cases,
                           [](TXLSWorksheet& S, int32_t I) -> TXLSColumn& { return *S.Columns().Items(I); });
  // A refused width makes no run for a column without one, nor for a range.
  EXPECT_EQ(test::Raised([&] { Cols().Items(20)->SetWidth(65536); }), width);
  EXPECT_EQ(test::Raised([&] { Cols().SetColWidth(20, 30, -1); }), several);
  // Column 20 still has no run after both refusals.
  EXPECT_EQ(Cols().Items(20)->Col(), nullptr);
  Styles().SetTextMeasurer(nullptr);
}

// At any resolution, a row of any word a file's ROW holds reads a count of
// pixels its setter takes, and its pixels, points or twips given back leave
// the word as read; at any width of the standard font, a column of any
// width COLINFO holds reads pixels its setter takes, and its width given
// back in 256ths or characters stays.
TEST_F(RowsColumnsTest, WhatAFileHoldsIsTakenBackAtAnyResolutionAndFont) {
  // The words run past 32767, up to 0xFFFF, beyond what SetHeight takes, and each must still come
  // back unchanged.
  const uint16_t words[] = {0, 1, 250, 255, 8190, 10204, 10205, 32766, 32767, 0x80FF, 0xA7DD, 0xFFFE, 0xFFFF};
  for (const int32_t perInch : {72, 96, 120, 144, 150, 192}) {
    SCOPED_TRACE(std::to_string(perInch) + " pixels an inch");
    // Only the last argument, the pixels an inch, changes from one pass to the next.
    const TXLSFixedTextMeasurer measurer(7, 16, 3, 6, perInch);
    Styles().SetTextMeasurer(&measurer);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(words)); ++i) {
      SCOPED_TRACE(words[i]);
      // The word goes straight into row i's header in the cell store, not through TXLSRow's
      // setters, so words over their limit are stored as given.
      Sheet().MMUCells().AddRow(i, 0).SetHeight(words[i]);
      TXLSRow& row = *Rows().Items(i);
      EXPECT_LE(row.PixelHeight(), row.MaxPixelHeight());
      EXPECT_EQ(test::Raised([&] { row.SetPixelHeight(row.PixelHeight()); }), std::nullopt);
      EXPECT_EQ(test::Raised([&] { row.SetHeightPt(row.HeightPt()); }), std::nullopt);
      EXPECT_EQ(test::Raised([&] { row.SetHeight(row.Height()); }), std::nullopt);
      // Reading the header back shows none of the round trips changed the stored word.
      EXPECT_EQ(Sheet().MMUCells().FindRow(i).Height(), words[i]) << "the word as read";
    }
    Styles().SetTextMeasurer(nullptr);
  }
  // The widths reach 65535, the largest SetWidth takes.
  const int32_t widths[] = {0, 256, 3000, 65280, 65462, 65504, 65505, 65535};
  for (const int32_t charWidth : {7, 11, 12, 20}) {
    SCOPED_TRACE(std::to_string(charWidth) + " pixels a character");
    const TXLSFixedTextMeasurer measurer(charWidth);
    Styles().SetTextMeasurer(&measurer);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(widths)); ++i) {
      SCOPED_TRACE(widths[i]);
      TXLSColumn& col = *Cols().Items(2 * i); // apart, so that no two runs merge
      col.SetWidth(widths[i]);
      EXPECT_EQ(test::Raised([&] { col.SetWidth(col.Width()); }), std::nullopt);
      EXPECT_EQ(test::Raised([&] { col.SetCharWidth(col.CharWidth()); }), std::nullopt);
      EXPECT_EQ(test::Raised([&] { Cols().SetColWidth(2 * i, 2 * i, Cols().GetColWidth(2 * i)); }),
                std::nullopt);
      // After the three round trips the width still reads as set.
      EXPECT_EQ(Cols().GetColWidth(2 * i), widths[i]);
      EXPECT_LE(Cols().Items(2 * i)->PixelWidth(), Cols().Items(2 * i)->MaxPixelWidth());
      // Setting the pixels read back must not raise, even for widths past 255 characters.
      EXPECT_EQ(test::Raised([&] { col.SetPixelWidth(Cols().GetColWidthPixels(2 * i)); }), std::nullopt);
    }
    Styles().SetTextMeasurer(nullptr);
  }
}

TEST_F(RowsColumnsTest, RowFlagsAndFormat) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSRow&, bool)> Set;
    std::function<bool(TXLSRow&)> Get;
  };
  const TCase cases[] = {
      {"hidden", [](TXLSRow& R, bool V) { R.SetHidden(V); }, [](TXLSRow& R) { return R.Hidden(); }},
      {"collapsed", [](TXLSRow& R, bool V) { R.SetCollapsedOutline(V); },
       [](TXLSRow& R) { return R.CollapsedOutline(); }},
      {"level", [](TXLSRow& R, bool V) { R.SetOutlineLevel(V ? 3 : 0); },
       [](TXLSRow& R) { return R.OutlineLevel() == 3; }},
  };
  // Each case gets a row of its own, 41 to 43.
  int32_t row = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ++row;
    c.Set(*Rows().Items(row), false);
    EXPECT_FALSE(Sheet().MMUCells().FindRow(row)); // clearing makes no header
    c.Set(*Rows().Items(row), true);
    ASSERT_TRUE(Sheet().MMUCells().FindRow(row));
    EXPECT_TRUE(c.Get(*Rows().Items(row)));
    EXPECT_EQ(Rows().Items(row)->Height(), 255) << "no height of its own: the sheet's default";
    EXPECT_FALSE(Rows().Items(row)->CustomHeight());
    c.Set(*Rows().Items(row), false);
    EXPECT_FALSE(c.Get(*Rows().Items(row)));
  }

  // A format keeps the row's height, flags and level.
  TXLSRow* r = Rows().Items(5);
  r->SetHeight(400);
  r->SetHidden(true);
  r->SetOutlineLevel(2);
  Rows().Items(5)->SetNumberFormat(u"0.00");
  r = Rows().Items(5);
  EXPECT_EQ(r->NumberFormat(), u"0.00");
  EXPECT_NE(r->Style()->Index(), 0);
  EXPECT_EQ(r->Height(), 400);
  EXPECT_TRUE(r->Hidden());
  EXPECT_TRUE(r->CustomHeight());
  EXPECT_EQ(r->OutlineLevel(), 2);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  // A row without a header gets one with the format.
  Rows().Items(6)->SetNumberFormat(u"0.00");
  // The same number format on row 6 resolves to row 5's format, and the new header takes the
  // default height 255.
  EXPECT_EQ(Rows().Items(6)->Style(), Rows().Items(5)->Style());
  EXPECT_EQ(Rows().Items(6)->Height(), 255);
  Rows().Items(5)->SetDefaultFormat();
  EXPECT_EQ(Rows().Items(5)->Style()->Index(), 0);
  // Back in the default format, row 5 keeps its own height.
  EXPECT_EQ(Rows().Items(5)->Height(), 400);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

// --- Outline groups ------------------------------------------------------------------------------------

TEST_F(RowsColumnsTest, ToggleGroupedRows) {
  for (int32_t r = 1; r <= 3; ++r)
    Rows().Items(r)->SetOutlineLevel(1);
  auto hidden = [&] {
    std::string s;
    for (int32_t r = 0; r <= 4; ++r)
      s += Rows().Items(r)->Hidden() ? 'h' : '.';
    return s;
  };
  Rows().ToggleGrouped(1); // row 0 is in no group
  EXPECT_EQ(hidden(), ".....");
  // Looking at row 0 made no header for it.
  EXPECT_FALSE(Sheet().MMUCells().FindRow(1 - 1));
  // Toggling at 4 collapses the group above, hiding rows 1-3 and marking row 4 collapsed; a second
  // call opens it again.
  Rows().ToggleGrouped(4);
  EXPECT_TRUE(Rows().Items(4)->CollapsedOutline());
  EXPECT_EQ(hidden(), ".hhh.");
  Rows().ToggleGrouped(4);
  EXPECT_FALSE(Rows().Items(4)->CollapsedOutline());
  EXPECT_EQ(hidden(), ".....");
  // Rows before the first and past the last are taken without an exception.
  Rows().ToggleGrouped(-1);
  Rows().ToggleGrouped(1048576);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(RowsColumnsTest, ToggleGroupedSkipsCollapsedSubgroups) {
  // Row 0 and rows 4-5 are at level 1, rows 1-3 at level 2, and row 4 marks that subgroup
  // collapsed.
  for (int32_t r = 0; r <= 5; ++r)
    Rows().Items(r)->SetOutlineLevel(r >= 1 && r <= 3 ? 2 : 1);
  Rows().Items(2)->SetHidden(true); // left as it is: inside the collapsed subgroup
  Rows().Items(4)->SetCollapsedOutline(true);
  Rows().ToggleGrouped(6);
  std::string s;
  for (int32_t r = 0; r <= 6; ++r)
    s += Rows().Items(r)->Hidden() ? 'h' : '.';
  // Collapsing the outer group hides rows 0, 4 and 5, and leaves the collapsed subgroup's rows 1
  // and 3 shown and 2 hidden, as they were.
  EXPECT_EQ(s, "h.h.hh.");
  EXPECT_TRUE(Rows().Items(6)->CollapsedOutline());
}

TEST_F(RowsColumnsTest, ToggleGroupedAllRows) {
  // Rows 0-3 have levels 1, 2, 2, 1 and row 4 none.
  const int32_t levels[] = {1, 2, 2, 1};
  for (int32_t r = 0; r < 4; ++r)
    Rows().Items(r)->SetOutlineLevel(levels[r]);
  auto state = [&] {
    std::string s;
    for (int32_t r = 0; r <= 4; ++r) {
      TXLSRow* row = Rows().Items(r);
      s += row->Hidden() ? (row->CollapsedOutline() ? 'X' : 'h') : (row->CollapsedOutline() ? 'x' : '.');
    }
    return s;
  };
  Rows().ToggleGroupedAll(2);
  // Collapsing at level 2 hides the level-2 rows 1-2 and marks row 3, below them, collapsed.
  EXPECT_EQ(state(), ".hhx.");
  Rows().ToggleGroupedAll(1);
  // At level 1 every grouped row is hidden, row 3 keeps its collapse mark, and row 4 gets one.
  EXPECT_EQ(state(), "hhhXx");
  Rows().ToggleGroupedAll(3);
  // A level above every row's opens all rows and clears each mark.
  EXPECT_EQ(state(), ".....");
}

TEST_F(RowsColumnsTest, ToggleGroupedColumns) {
  for (int32_t c = 1; c <= 3; ++c)
    Cols().Items(c)->SetOutlineLevel(1);
  // Setter-made runs start at 2304, and the three equal columns make one run.
  EXPECT_EQ(Runs(), "1-3:2304L1");
  Cols().ToggleGrouped(4);
  // Collapsing hides 1-3 and gives column 4 a run of its own with the collapse mark.
  EXPECT_EQ(Runs(), "1-3:2304hL1 4:2304x");
  Cols().ToggleGrouped(4);
  // Opening again leaves column 4's run, now with no flags.
  EXPECT_EQ(Runs(), "1-3:2304L1 4:2304");
  Cols().ToggleGrouped(1);
  // Column 0 is in no group, so toggling at 1 changes nothing.
  EXPECT_EQ(Runs(), "1-3:2304L1 4:2304");
  Cols().ToggleGroupedAll(1);
  EXPECT_EQ(Runs(), "1-3:2304hL1 4:2304x");
  Cols().ToggleGroupedAll(2);
  EXPECT_EQ(Runs(), "1-3:2304L1 4:2304");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(RowsColumnsTest, WorksheetHandsOutItsCollections) {
  // RequestObject hands out the collection asked for by its type.
  EXPECT_EQ(Sheet().RequestObject(typeid(TXLSColumns)), &Sheet().Columns());
  EXPECT_EQ(Sheet().RequestObject(typeid(TXLSRows)), &Sheet().Rows());
  // One shared accessor per collection.
  EXPECT_EQ(Cols().Items(1), Cols().Items(2));
  EXPECT_EQ(Rows().Items(1), Rows().Items(2));
  // Each Items call re-aims the one accessor, so a pointer taken earlier reads the column last
  // asked for.
  EXPECT_EQ(Cols().Items(2)->Index(), 2);
}

} // namespace
} // namespace tallyra
