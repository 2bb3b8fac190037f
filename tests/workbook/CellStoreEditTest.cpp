// The cell store's structure edits: rows inserted, deleted and shifted,
// row headers cleared and copied, columns inserted and removed, cells copied
// out, stored again, moved and exchanged. Every case ends with the use audit.

#include "CellStoreFixture.h"

#include "workbook/Exception.h"
#include "workbook/References.h"
#include "workbook/Types.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tallyra;
using tallyra::test::CellStoreTest;

namespace {

// The store as text: each row with a header other than the default as
// "R<n>{F<style>,h<height>,o<options>,l<level>}" (the last three where the
// row has them), each cell as "<ref>=<value>" with "#<style>"
// for a style other than 0; a number as written by %g, a text in quotes, a
// blank as "_", a boolean as T or F, a formula as "f<cached number>".
std::string Dump(TXLSCellMMU& ACells) {
  // Items are joined by single spaces, so an empty store gives the empty text and the expected
  // texts can be compared whole.
  std::string text;
  auto add = [&](const std::string& AItem) {
    if (!text.empty()) text += ' ';
    text += AItem;
  };
  // Each row the walk visits gives its header first and then its cells through the column walk, so
  // a row's header text always comes before that row's cells.
  ACells.BeginIterateRow(-1);
  while (ACells.IterateNextRow()) {
    const TXLSMMURowHeader header = ACells.IterRow().Value();
    // Only a header that differs from the default is printed, so a row holding just cells shows
    // nothing but its cells.
    if (!(header == ACells.DefaultRowHdr()))
      add("R" + std::to_string(ACells.IterCellRow()) + "{F" + std::to_string(header.Style) +
          (header.Height ? ",h" + std::to_string(*header.Height) : "") +
          (header.Options.bits() ? ",o" + std::to_string(header.Options.bits()) : "") +
          (header.OutlineLevel ? ",l" + std::to_string(header.OutlineLevel) : "") + "}");
    ACells.BeginIterateCol();
    while (ACells.IterateNextCol()) {
      const TXLSCellItem& cell = *ACells.IterCell();
      std::string value;
      char buf[32];
      // Kinds with no case here (an error, a string formula and so on) print as "?", so a test
      // expecting one of them cannot pass by accident.
      switch (TXLSCellMMU::CellType(cell)) {
      case TXLSCellType::xctBlank:
        value = "_";
        break;
      case TXLSCellType::xctFloat:
        std::snprintf(buf, sizeof buf, "%g", TXLSCellMMU::GetFloat(cell));
        value = buf;
        break;
      case TXLSCellType::xctString:
        value = "'" + Utf16ToUtf8(ACells.GetString(cell)) + "'";
        break;
      case TXLSCellType::xctBoolean:
        value = TXLSCellMMU::GetBoolean(cell) ? "T" : "F";
        break;
      case TXLSCellType::xctFloatFormula:
        std::snprintf(buf, sizeof buf, "f%g", TXLSCellMMU::GetFormulaValFloat(cell));
        value = buf;
        break;
      default:
        value = "?";
      }
      // Style 0 adds nothing. In the expected texts XF[0] prints as 1, XF[1] as 2 and XF[2] as 3.
      const int32_t style = TXLSCellMMU::GetStyle(cell);
      add(Utf16ToUtf8(CellRefText(ACells.IterCellCol(), ACells.IterCellRow())) + "=" + value +
          (style ? "#" + std::to_string(style) : ""));
    }
  }
  return text;
}

class CellStoreEditTest : public CellStoreTest {
protected:
  // Numbers in a column down a range of rows, the row number as the value.
  void Column(int32_t ACol, int32_t ARow1, int32_t ARow2) {
    for (int32_t r = ARow1; r <= ARow2; ++r)
      Cells.StoreFloat(ACol, r, 0, r);
  }
  // Walks every cell from the start and counts what the walk visits.
  int32_t CellCount() {
    int32_t n = 0;
    Cells.BeginIterate(0);
    while (Cells.IterateNext())
      ++n;
    return n;
  }
};

// One table row: Fill builds the store after a Clear, Edit changes it, and Want is the Dump text
// expected afterwards.
struct TEditCase {
  const char* Name;
  std::function<void()> Fill;
  std::function<void(TXLSCellMMU&)> Edit;
  const char* Want;
};

// --- Rows ----------------------------------------------------------------------------------

TEST_F(CellStoreEditTest, RowAndColumnEditsFollowTheirRules) {
  const TEditCase cases[] = {
      {"insert at the top crosses into the next block",
       [&] {
         // Row 255 is the last row before the boundary the case name crosses; after inserting one
         // row it becomes row 256 (A257).
         Cells.StoreFloat(0, 0, 0, 1);
         Cells.StoreFloat(0, 255, 0, 2);
       },
       [](TXLSCellMMU& C) { C.InsertRows(0, 1); }, "A2=1 A257=2"},
      {"insert moves a row header with its row",
       [&] {
         Cells.AddRow(3, XF[0]).SetHeight(400);
         Cells.StoreFloat(1, 3, 0, 7);
       },
       [](TXLSCellMMU& C) { C.InsertRows(2, 300); }, "R303{F1,h400} B304=7"},
      {"insert below the last row changes nothing", [&] { Cells.StoreFloat(0, 5, 0, 1); },
       [](TXLSCellMMU& C) { C.InsertRows(6, 1); }, "A6=1"},
      {"an empty source row empties its destination in the next block",
       [&] {
         // Rows 254, 256, 257 and 258 move by two to 256, 258, 259 and 260. Empty row 255 lands on
         // row 257, whose old value 3 must be cleared and not kept.
         Cells.StoreFloat(0, 254, 0, 1);
         Cells.StoreFloat(0, 256, 0, 2);
         Cells.StoreFloat(0, 257, 0, 3);
         Cells.StoreFloat(0, 258, 0, 4);
       },
       [](TXLSCellMMU& C) { C.InsertRows(254, 2); }, "A257=1 A259=2 A260=3 A261=4"},
      {"rows pushed past the last row leave the sheet",
       [&] {
         // Rows XLS_MAXROW - 1 and XLS_MAXROW would move beyond XLS_MAXROW, so they are dropped
         // together with their string and number.
         Cells.StoreFloat(0, 0, 0, 1);
         Cells.StoreString(0, XLS_MAXROW - 1, 0, u"gone");
         Cells.StoreFloat(1, XLS_MAXROW, 0, 3);
       },
       [](TXLSCellMMU& C) { C.InsertRows(1, 2); }, "A1=1"},
      {"delete and shift over two blocks", [&] { Column(0, 0, 511); },
       [](TXLSCellMMU& C) {
         // The first call leaves values 200..511 on rows 0..311. The second removes rows 2..310,
         // so row 311 (value 511) rises to row 2.
         C.DeleteAndShiftRows(0, 199);
         C.DeleteAndShiftRows(2, 310); // rows 0..311 hold 200..511; keep two
       },
       "A1=200 A2=201 A3=511"},
      {"delete rows frees the rows only",
       [&] {
         Cells.StoreFloat(0, 99, 0, 1);
         Column(1, 100, 511);
         // DeleteRows frees rows 100..600 without moving anything below them; the header on row
         // 300 goes too, and row 99 keeps its cell.
         Cells.AddRow(300, 0).SetHeight(500);
       },
       [](TXLSCellMMU& C) { C.DeleteRows(100, 600); }, "A100=1"},
      {"delete rows past the store", [&] { Cells.StoreFloat(0, 0, 0, 1); },
       [](TXLSCellMMU& C) { C.DeleteRows(5000, 9000); }, "A1=1"},
      {"invalid row ranges change nothing", [&] { Column(0, 0, 2); },
       [](TXLSCellMMU& C) {
         // Each call is refused: a first row after the last, a negative row, a negative insert
         // row, a count of zero, and a last row past XLS_MAXROW.
         C.DeleteRows(2, 1);
         C.DeleteAndShiftRows(-1, 0);
         C.InsertRows(-1, 1);
         C.InsertRows(0, 0);
         C.DeleteRows(0, XLS_MAXROW + 1);
       },
       "A1=0 A2=1 A3=2"},
      // --- Columns
      {"delete column 0 in both blocks",
       [&] {
         Cells.StoreFloat(0, 3, 0, 1);
         Cells.StoreFloat(1, 3, 0, 2);
         Cells.StoreFloat(0, 300, 0, 3);
       },
       [](TXLSCellMMU& C) { C.DeleteColumns(0, 0); }, "B4=2"},
      {"delete and shift columns",
       [&] {
         // A1..F1 hold 0..5 and C2 holds 9. Removing columns B and C moves D, E and F to B, C and
         // D, and row 2 is left with no cells.
         for (int32_t c = 0; c < 6; ++c)
           Cells.StoreFloat(c, 0, 0, c);
         Cells.StoreFloat(2, 1, 0, 9);
       },
       [](TXLSCellMMU& C) { C.DeleteAndShiftColumns(1, 2); }, "A1=0 B1=3 C1=4 D1=5"},
      {"insert columns drops what passes the last column",
       [&] {
         Cells.StoreFloat(2, 0, 0, 1);
         Cells.StoreFloat(XLS_MAXCOL, 0, 0, 2);
         Cells.StoreFloat(XLS_MAXCOL - 1, 1, 0, 3);
         Cells.StoreFloat(4, 2, 0, 4);
       },
       [](TXLSCellMMU& C) { C.InsertColumns(5, 1); }, "C1=1 XFD2=3 E3=4"},
      {"insert two columns drops the cell in the last column",
       [&] {
         Cells.StoreFloat(6, 0, 0, 1);
         Cells.StoreString(XLS_MAXCOL, 0, 0, u"x");
       },
       [](TXLSCellMMU& C) { C.InsertColumns(5, 2); }, "I1=1"},
      {"a row whose only cell is pushed out loses its header", [&] { Cells.StoreFloat(XLS_MAXCOL, 4, 0, 1); },
       [](TXLSCellMMU& C) { C.InsertColumns(0, 1); }, ""},
      {"a formatted row without cells keeps its header", [&] { Cells.AddRow(2, XF[1]); },
       [](TXLSCellMMU& C) {
         // No column edit touches a header that has no cells under it: row 2 keeps XF[1] (F2)
         // through all three calls.
         C.DeleteColumns(0, 5);
         C.DeleteAndShiftColumns(0, 5);
         C.InsertColumns(0, 3);
       },
       "R2{F2}"},
      // --- Row headers
      {"clear row headers",
       [&] {
         Cells.AddRow(0, XF[0]);
         Cells.AddRow(1, XF[1]);
         Cells.StoreFloat(0, 1, 0, 1);
       },
       [](TXLSCellMMU& C) { C.ClearRowHeaders(0, 5); }, "A2=1"},
      {"copy row headers onto overlapping rows",
       [&] {
         Cells.AddRow(0, XF[0]).SetHeight(400);
         Cells.AddRow(1, XF[1]);
         Cells.StoreFloat(0, 2, 0, 1);
         Cells.AddRow(3, XF[2]);
       },
       [](TXLSCellMMU& C) { C.CopyRowHeaders(0, 2, 1); }, "R0{F1,h400} R1{F1,h400} R2{F2} A3=1"},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing first keeps the cases apart. The audit and the integrity check then confirm that
    // every edit leaves the use counts and the store's structure consistent.
    Cells.Clear();
    c.Fill();
    c.Edit(Cells);
    EXPECT_EQ(Dump(Cells), c.Want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
    EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  }
}

// A row whose header holds anything of its own (a height, options, a
// level, a format) keeps it when its last cell goes, by whatever edit; one
// that holds nothing of its own goes with the cell. The kept header keeps
// its format's use.
TEST_F(CellStoreEditTest, ARowKeepsAHeaderOfItsOwnWhenItsLastCellGoes) {
  // The header of row R prints as "R5", since header numbers are zero-based.
  constexpr int32_t R = 5; // the row, "6" in the texts
  const struct {
    const char* Name;
    std::function<void()> Make; // the header of row R
    const char* Header;         // the row's text once it holds no cell
  } headers[] = {
      {"nothing of its own", [] {}, ""},
      {"a height", [&] { Cells.AddRow(R, 0).SetHeight(500); }, "R5{F0,h500}"},
      {"hidden", [&] { Cells.AddRow(R, 0).SetOptions({TXLSRowOption::xroHidden}); }, "R5{F0,o1}"},
      {"collapsed", [&] { Cells.AddRow(R, 0).SetOptions({TXLSRowOption::xroCollapsed}); }, "R5{F0,o4}"},
      {"an outline level", [&] { Cells.AddRow(R, 0).SetOutlineLevel(2); }, "R5{F0,l2}"},
      {"a format", [&] { Cells.AddRow(R, XF[1]); }, "R5{F2}"},
  };
  const struct {
    const char* Name;
    std::function<void(TXLSCellMMU&)> Edit;
    // The expected header texts: xroHidden prints as option bits 1 and xroCollapsed as 4.
    const char* Cells; // what the edit leaves besides the row's header
  } roads[] = {
      {"delete the cell", [](TXLSCellMMU& C) { C.DeleteCell(0, R); }, "A1=1"},
      {"delete its column", [](TXLSCellMMU& C) { C.DeleteColumns(0, 0); }, ""},
      {"delete its column and shift", [](TXLSCellMMU& C) { C.DeleteAndShiftColumns(0, 0); }, ""},
      {"push it past the last column", [](TXLSCellMMU& C) { C.InsertColumns(0, XLS_MAXCOL + 1); }, ""},
      {"move it to another row", [](TXLSCellMMU& C) { C.MoveCell(0, R, 2, R + 2); }, "A1=1 C8=6#3"},
      {"exchange it with an empty place", [](TXLSCellMMU& C) { C.ExchangeCells(0, R, 2, 0); }, "A1=1 C1=6#3"},
  };
  for (const auto& h : headers)
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(h.Name) + ", " + road.Name);
      Cells.Clear();
      // A1 keeps the store from becoming empty under the cell edits, and it shows that those edits
      // leave other rows alone.
      Cells.StoreFloat(0, 0, 0, 1);
      h.Make();
      Cells.StoreFloat(0, R, XF[2], R + 1);
      road.Edit(Cells);
      // The row's text comes before the cells of the rows below it.
      std::string want = road.Cells;
      // A header text is spliced into the expected text at the position the dump would use. Before
      // " C8" (row 7 comes after row 5) when the cell moved down; otherwise it goes at the end,
      // after row 0's cells.
      if (*h.Header) {
        const size_t at = want.find(" C8");
        const std::string row = h.Header;
        want = at == std::string::npos ? (want.empty() ? row : want + " " + row) : want.insert(at, " " + row);
      }
      EXPECT_EQ(Dump(Cells), want);
      EXPECT_EQ(Audit(), std::vector<std::string>{});
      EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
    }
}

TEST_F(CellStoreEditTest, DeletingEveryRowRemovesEveryBlock) {
  // Rows 0..600 need more than one block, so removing every row has to release several blocks.
  Column(0, 0, 600);
  Cells.DeleteRows(0, XLS_MAXROW);
  EXPECT_EQ(Cells.BlockCount(), 0);
  Cells.CalcDimensions();
  // An empty store reports all four bounds as -1.
  EXPECT_EQ(Cells.Dimension(), MakeCellArea(-1, -1, -1, -1));
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));
  // A store emptied of all its blocks still accepts a new cell.
  Cells.StoreFloat(1, 2, 0, 5); // the store takes cells again
  EXPECT_EQ(Dump(Cells), "B3=5");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(CellStoreEditTest, RowsMovedWithinABlockKeepTheirBytes) {
  Column(0, 0, 9);
  Cells.SelectBlock(0);
  // The byte size of block 0 with rows 0..9 in it, to compare after the round trip.
  const int32_t size = Cells.BlockManager().Block()->MemSize();
  // Rows 0..9 move down to 5..14 and then come back up to 0..9. The size check shows that shifting
  // within one block neither grows nor shrinks its memory.
  Cells.InsertRows(0, 5);
  Cells.DeleteAndShiftRows(0, 4);
  Cells.SelectBlock(0);
  EXPECT_EQ(Cells.BlockManager().Block()->MemSize(), size);
  EXPECT_EQ(Dump(Cells), "A1=0 A2=1 A3=2 A4=3 A5=4 A6=5 A7=6 A8=7 A9=8 A10=9");
}

TEST_F(CellStoreEditTest, RowHeadersReadAndSetAsValues) {
  Cells.AddRow(4, XF[0]).SetHeight(600);
  // One entry per row from 3 to 5. An empty entry means the row has no header; row 4's entry
  // carries its height and style as a value.
  const auto headers = Cells.RowHeaders(3, 5);
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_FALSE(headers[0]);
  ASSERT_TRUE(headers[1]);
  EXPECT_EQ(headers[1]->Height, 600);
  EXPECT_EQ(headers[1]->Style, XF[0]);
  // The entries are written from row 10 on: row 4's header lands on row 11, and the empty entries
  // leave rows 10 and 12 without a header.
  Cells.SetRowHeaders(10, headers);
  EXPECT_EQ(Dump(Cells), "R4{F1,h600} R11{F1,h600}");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(CellStoreEditTest, PermutedRowsKeepTheirHeadersInPlace) {
  Cells.AddRow(0, XF[0]).SetHeight(400);
  Cells.StoreFloat(0, 0, 0, 1);
  Cells.StoreFloat(0, 2, 0, 3);
  Cells.StoreString(1, 2, XF[1], u"x");
  Cells.AddRow(3, XF[1]);
  Cells.StoreFloat(0, 300, 0, 9);
  // Row i of the range takes the cells of row from[i]: row 0 gets row 2's cells (A1=3, B1='x'),
  // row 1 gets row 0's (A2=1), and rows 2 and 3 get the empty rows 3 and 1.
  const int32_t from[] = {2, 0, 3, 1};
  EXPECT_TRUE(Cells.PermuteRows(0, from));
  // Row 2 had only a default header: without cells it goes; row 3 keeps its own.
  EXPECT_EQ(Dump(Cells), "R0{F1,h400} A1=3 B1='x'#2 A2=1 R3{F2} A301=9");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));

  // Across a block boundary, in reverse.
  Cells.Clear();
  Column(0, 250, 259);
  std::vector<int32_t> reverse;
  for (int32_t r = 259; r >= 250; --r)
    reverse.push_back(r);
  EXPECT_TRUE(Cells.PermuteRows(250, reverse));
  for (int32_t r = 250; r <= 259; ++r)
    EXPECT_EQ(Cells.GetFloat(0, r), 509 - r);
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  EXPECT_TRUE(Cells.CheckIntegrity(nullptr));

  const std::string before = Dump(Cells);
  // A repeated source row, a source outside the two-row range 250..251, and an empty list are each
  // rejected. The dump check shows that a rejected call moves nothing.
  const std::vector<int32_t> twice = {250, 250}, outside = {251, 252}, none;
  EXPECT_FALSE(Cells.PermuteRows(250, twice));
  EXPECT_FALSE(Cells.PermuteRows(250, outside));
  EXPECT_FALSE(Cells.PermuteRows(250, none));
  EXPECT_EQ(Dump(Cells), before);
}

// --- Cells -------------------------------------------------------------------------------------

TEST_F(CellStoreEditTest, CopiedCellsHoldTheirUsesUntilFreed) {
  Cells.StoreString(0, 0, XF[0], u"text");
  const int32_t sst = Cells.GetStringSST(Cells.FindCell(0, 0));
  {
    TXLSCellCopy copy = Cells.CopyCell(0, 0);
    EXPECT_FALSE(copy.Empty());
    // The copy holds its own use of the shared string and of XF[0] next to the cell's use.
    EXPECT_EQ(StringUses(sst), 2);
    EXPECT_EQ(XFUses(XF[0]), 2);
    Cells.DeleteCell(0, 0);
    EXPECT_EQ(StringUses(sst), 1); // the copy keeps the text alive
    // Inserting the copy at D8 gives the new cell uses of its own, while the copy still holds its
    // own.
    Cells.InsertCell(3, 7, copy);
    // The fixture's audit counts only cells and pinned formats, so this census adds the copy's
    // format and string uses by hand.
    TXwUseCensus census;
    census.AddCells(Cells);
    for (const int32_t x : XF)
      census.AddXF(x);
    census.AddXF(XF[0]); // the copy's own
    census.AddString(sst);
    EXPECT_EQ(AuditStyleUses(Styles, &SST, census), std::vector<std::string>{});
    TXLSCellCopy moved = std::move(copy);
    // Moving from a copy leaves the source empty, so only the moved copy holds the uses.
    EXPECT_TRUE(copy.Empty());
    TXLSCellMMU::FreeCell(moved);
    TXLSCellMMU::FreeCell(moved); // a second free gives nothing back
  }
  // After the copy's uses are given back, D8 is the only holder of the text and of XF[0].
  EXPECT_EQ(Dump(Cells), "D8='text'#1");
  EXPECT_EQ(Audit(), std::vector<std::string>{});
  // A copy of an empty place is empty, and its item has no data.
  EXPECT_TRUE(Cells.CopyCell(9, 9).Empty());
  EXPECT_EQ(Cells.CopyCell(9, 9).Item().Data, nullptr);
}

TEST_F(CellStoreEditTest, ACopiedFormulaHoldsItsSizeWordAndBytesOnly) {
  const uint8_t tokens[] = {0x1E, 0x05, 0x00}; // ptgInt 5
  Cells.AddFormula97(1, 1, tokens, XF[1]);
  // A neighbour stored right after the formula shows the copy takes only the formula's own bytes.
  Cells.StoreFloat(2, 1, 0, 3); // a neighbour after it
  const TXLSCellItem stored = Cells.FindCell(1, 1);
  TXLSCellCopy copy = Cells.CopyCell(1, 1);
  const TXLSCellItem item = copy.Item();
  EXPECT_EQ(item.XLate, stored.XLate);
  // The stored item starts with a 16-bit size word, followed by that many bytes. The comparison
  // covers exactly 2 + size bytes.
  const int32_t size = MMUGetU16(stored.Data);
  EXPECT_EQ(MMUGetU16(item.Data), size);
  EXPECT_EQ(std::vector<uint8_t>(item.Data, item.Data + 2 + size),
            std::vector<uint8_t>(stored.Data, stored.Data + 2 + size));
  EXPECT_EQ(TXLSCellMMU::GetStyle(item), XF[1]);
  Cells.InsertCell(0, 300, copy);
  const uint8_t* ptgs = nullptr;
  // Three token bytes plus a leading byte give 4, which puts the first token (0x1E) at index 1.
  EXPECT_EQ(TXLSCellMMU::GetFormulaPtgs(Cells.FindCell(0, 300), ptgs), 4);
  EXPECT_EQ(ptgs[1], 0x1E);
  copy.Free();
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(CellStoreEditTest, MoveAndExchangeCells) {
  struct TCase {
    const char* Name;
    std::function<void(TXLSCellMMU&)> Edit;
    const char* Want;
  };
  // Every case starts from A1=1, B1='b' with XF[0] (#1) and a row 1 header of XF[1] (F2).
  const TCase cases[] = {
      {"move onto the same place", [](TXLSCellMMU& C) { C.MoveCell(0, 0, 0, 0); }, "A1=1 B1='b'#1 R1{F2}"},
      {"move onto a cell", [](TXLSCellMMU& C) { C.MoveCell(0, 0, 1, 0); }, "B1=1 R1{F2}"},
      {"move into a new row", [](TXLSCellMMU& C) { C.MoveCell(1, 0, 2, 500); }, "A1=1 C501='b'#1 R1{F2}"},
      {"moving an empty place changes nothing", [](TXLSCellMMU& C) { C.MoveCell(0, 1, 0, 0); },
       "A1=1 B1='b'#1 R1{F2}"},
      {"exchange two cells", [](TXLSCellMMU& C) { C.ExchangeCells(0, 0, 1, 0); }, "A1='b'#1 B1=1 R1{F2}"},
      {"exchange with an empty place moves the cell", [](TXLSCellMMU& C) { C.ExchangeCells(1, 0, 4, 2); },
       "A1=1 E3='b'#1 R1{F2}"},
      {"exchange the other way round", [](TXLSCellMMU& C) { C.ExchangeCells(4, 2, 1, 0); },
       "A1=1 E3='b'#1 R1{F2}"},
      {"a row keeps its header when its only cell is exchanged within it",
       [](TXLSCellMMU& C) {
         // B1 is removed and row 0 gets a header with style 2, so exchanging A1 with F1 inside row
         // 0 must keep that header.
         C.DeleteCell(1, 0);
         C.AddRow(0, 2);
         C.ExchangeCells(0, 0, 5, 0);
       },
       "F1=1 R0{F2} R1{F2}"},
      {"two empty places", [](TXLSCellMMU& C) { C.ExchangeCells(7, 7, 8, 8); }, "A1=1 B1='b'#1 R1{F2}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Cells.Clear();
    Cells.StoreFloat(0, 0, 0, 1);
    Cells.StoreString(1, 0, XF[0], u"b");
    Cells.AddRow(1, XF[1]);
    c.Edit(Cells);
    // The dump lists a row's header before its cells; order the words.
    std::string got = Dump(Cells);
    // Splits the dump at each space; an empty dump gives no words. Sorting puts cell references
    // before "R" headers, independent of where the dump put each header.
    std::vector<std::string> words;
    for (size_t p = 0; p < got.size();) {
      const size_t q = got.find(' ', p);
      words.push_back(got.substr(p, q - p));
      p = q == std::string::npos ? got.size() : q + 1;
    }
    std::sort(words.begin(), words.end());
    std::string sorted;
    for (const auto& w : words)
      sorted += (sorted.empty() ? "" : " ") + w;
    EXPECT_EQ(sorted, c.Want);
    EXPECT_EQ(Audit(), std::vector<std::string>{});
  }
}

TEST_F(CellStoreEditTest, CopiesStayInTheirWorkbook) {
  TXwDataStyleSheet otherStyles;
  TXwDataSST otherSST{otherStyles};
  // A second store with its own style sheet and shared-string table.
  TXLSCellMMU other{0, otherSST, otherStyles};
  Cells.StoreFloat(0, 0, 0, 1);
  TXLSCellCopy copy = Cells.CopyCell(0, 0);
  // Both calls take data belonging to Cells and throw. The dump check shows that neither left
  // anything in the other store.
  EXPECT_THROW(other.InsertCell(0, 0, copy), Exception);
  EXPECT_THROW(other.CopyRowHeaders(Cells, 0, 0, 0), Exception);
  EXPECT_EQ(Dump(other), "");
  // Freeing the copy gives back the uses it holds, so Cells' audit balances.
  copy.Free();
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(CellStoreEditTest, AnUnknownCodeCanNotBeCopied) {
  Cells.SelectBlock(0);
  // 84 has an item size but is no cell: formulas are extended items.
  Cells.BlockManager().AllocMem(0, 0, 84);
  try {
    Cells.CopyCell(0, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid XLate value \"84\"");
  }
}

} // namespace
