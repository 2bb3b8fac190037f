/*
 * Exercises the worksheet component's cell interface on a captured document. Each test writes
 * cells through the setters of sheet 0, then reads them back through the getters, through
 * cell-format lookups and through the model reached by Doc->Manager(). Warnings are gathered by
 * the capturing document and checked with TakeReports, which also empties the list between checks.
 * The fixture helpers share that one document: Sheet re-reads item 0 on each call, and BoldXF adds
 * a format to that document's style sheet, so the index it returns only means something there. A
 * second suite checks that view and sheet settings land in the model sheet.
 */
#include "component/XLSWorksheet.h"

#include "ComponentTestUtil.h"
#include "component/XLSDocument.h"
#include "workbook/XFEditor.h"

#include <cmath>

namespace tallyra {
namespace {

class WorksheetTest : public ::testing::Test {
protected:
  // Dereferences item 0 unchecked; every test here relies on the capturing document starting with
  // one sheet.
  TXLSWorksheet& Sheet() { return *Doc->Items(0); }
  int32_t NumFmtId(int32_t ACol, int32_t ARow) {
    // Follows the cell's format to its XF and then to its number format's index, so tests compare
    // built-in ids directly; this also works for empty cells, which report XF 0.
    return Sheet().GetCellFormat(ACol, ARow)->XF()->NumFmt()->Index();
  }
  // A format of the style sheet differing from the default by a bold font.
  int32_t BoldXF() {
    TXwXFEditor& editor = Doc->Manager().StyleSheet().XFEditor();
    editor.BeginEdit(nullptr);
    editor.SetFontStyle(TXwFontStyles{TXwFontStyle::xfsBold});
    // The returned index is what model cells and rows take as a style, as SetStyle and AddRow use
    // it below.
    return editor.EndEdit()->Index();
  }

  // Each test gets a fresh document; its arrow operator reaches the component, and Reports and
  // TakeReports hold its warnings.
  test::TCapturingDocument Doc;
};

// Every kind of cell, read through every getter.
TEST_F(WorksheetTest, GettersByKind) {
  TXLSWorksheet& s = Sheet();
  s.SetAsFloat(0, 0, 2.5);
  s.SetAsString(0, 1, u"text");
  s.SetAsBoolean(0, 2, true);
  s.SetAsError(0, 3, TXwCellError::errDiv0);
  s.SetAsBlank(0, 4, true);
  s.SetAsFormula(0, 5, u"A1*2");
  // The cached result is set on its own; the expected text "5" comes from this value, not from
  // working out A1*2.
  s.SetAsNumFormulaValue(0, 5, 5.0);

  struct TRow {
    int32_t Row;
    TXLSCellType Type;
    const char16_t* Text;
    TVariant Variant;
  };
  // Row 6 is never written, so it stands for a missing cell; blank and missing cells both read as
  // an empty string and a zero byte variant.
  const TRow rows[] = {
      {0, TXLSCellType::xctFloat, u"2.5", TVariant(2.5)},
      {1, TXLSCellType::xctString, u"text", TVariant(u"text")},
      {2, TXLSCellType::xctBoolean, u"TRUE", TVariant(true)},
      {3, TXLSCellType::xctError, u"#DIV/0!", TVariant(u"#DIV/0!")},
      {4, TXLSCellType::xctBlank, u"", TVariant(uint8_t{0})},
      {5, TXLSCellType::xctFloatFormula, u"5", TVariant(5.0)},
      {6, TXLSCellType::xctNone, u"", TVariant(uint8_t{0})},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Row);
    EXPECT_EQ(s.GetCellType(0, r.Row), r.Type);
    EXPECT_EQ(s.GetAsString(0, r.Row), r.Text);
    EXPECT_EQ(s.GetAsVariant(0, r.Row), r.Variant);
    // With no number format set, the formatted text equals the plain text for every kind listed.
    EXPECT_EQ(s.GetAsFmtString(0, r.Row), r.Text);
    EXPECT_EQ(s.GetAsBlank(0, r.Row), r.Type == TXLSCellType::xctBlank);
    EXPECT_EQ(s.GetCell(0, r.Row) != nullptr, r.Type != TXLSCellType::xctNone);
    // Only a plain number and a numeric formula accept GetAsFloat; every other kind, a missing
    // cell included, throws.
    const bool number = r.Type == TXLSCellType::xctFloat || r.Type == TXLSCellType::xctFloatFormula;
    if (number)
      EXPECT_NO_THROW(s.GetAsFloat(0, r.Row));
    else
      EXPECT_THROW(s.GetAsFloat(0, r.Row), Exception);
    if (r.Type == TXLSCellType::xctBoolean)
      EXPECT_TRUE(s.GetAsBoolean(0, r.Row));
    else
      EXPECT_THROW(s.GetAsBoolean(0, r.Row), Exception);
    if (r.Type == TXLSCellType::xctError)
      EXPECT_EQ(s.GetAsError(0, r.Row), TXwCellError::errDiv0);
    else
      EXPECT_THROW(s.GetAsError(0, r.Row), Exception);
  }
  // Checks the message text; the loop above already required row 1 to throw.
  try {
    s.GetAsFloat(0, 1);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cell is missing/is of wrong type");
  }
  // Shows that the empty-cell variant prints as "0", so it is a value and not a no-value.
  EXPECT_EQ(TVariant(uint8_t{0}).ToText(), u"0");
  EXPECT_EQ(s.GetAsFormula(0, 5), u"A1*2");
  EXPECT_THROW(s.GetAsFormula(0, 0), Exception);
  EXPECT_EQ(s.GetFormulaType(0, 5), TXLSCellFormulaType::xcftNormal);
  // Row 9 holds no cell, yet GetFormulaType answers xcftNormal, while the non-formula cell at row
  // 0 throws.
  EXPECT_EQ(s.GetFormulaType(0, 9), TXLSCellFormulaType::xcftNormal);
  EXPECT_THROW(s.GetFormulaType(0, 0), Exception);
  // With formulas shown, both string getters return the formula text, while the variant still
  // holds the cached 5.
  Doc->SetShowFormulas(true);
  EXPECT_EQ(s.GetAsString(0, 5), u"A1*2");
  EXPECT_EQ(s.GetAsFmtString(0, 5), u"A1*2");
  EXPECT_EQ(s.GetAsVariant(0, 5), TVariant(5.0));
}

TEST_F(WorksheetTest, NumbersAsText) {
  const struct {
    double Value;
    const char16_t* Text;
  } cases[] = {
      {0.1 + 0.2, u"0.3"}, {1e20, u"1E20"}, {123456789012345.0, u"123456789012345"}, {-1e-7, u"-1E-7"}};
  for (const auto& c : cases) {
    Sheet().SetAsFloat(1, 1, c.Value);
    EXPECT_EQ(Sheet().GetAsString(1, 1), c.Text);
    // the number itself is kept exactly
    EXPECT_EQ(Sheet().GetAsFloat(1, 1), c.Value);
  }
  // The settings are document-wide and apply to text produced after the change, here a decimal
  // comma.
  Doc->SetFormatSettings(TFormatSettings::German());
  Sheet().SetAsFloat(1, 1, 2.5);
  EXPECT_EQ(Sheet().GetAsString(1, 1), u"2,5");
}

TEST_F(WorksheetTest, IntegersRoundHalvesToEven) {
  const struct {
    double Value;
    int32_t Int;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {1e9, 1000000000}};
  for (const auto& c : cases) {
    Sheet().SetAsFloat(0, 0, c.Value);
    EXPECT_EQ(Sheet().GetAsInteger(0, 0), c.Int) << c.Value;
  }
  // 1e12 is beyond the int32 range, so GetAsInteger throws.
  Sheet().SetAsFloat(0, 0, 1e12);
  EXPECT_THROW(Sheet().GetAsInteger(0, 0), Exception);
  Sheet().SetAsInteger(0, 1, -7);
  // The integer is stored as a number, so the variant reads -7.0.
  EXPECT_EQ(Sheet().GetAsVariant(0, 1), TVariant(-7.0));
}

TEST_F(WorksheetTest, DatesGetABuiltInDateOrTimeFormat) {
  const struct {
    double Value;
    int32_t FormatId;
    const char16_t* Shown;
  } cases[] = {{45000.0, 14, u"3/15/2023"}, {0.5, 20, u"12:00:00"},  {45000.25, 22, u"3/15/2023 6:00:00"},
               {0.0, 14, u"12/30/1899"},    {-0.5, 20, u"########"}, {1.0, 14, u"12/31/1899"},
               {-45000.25, 22, u"########"}};
  int32_t row = 0;
  for (const auto& c : cases) {
    Sheet().SetAsDateTime(0, row, c.Value);
    EXPECT_EQ(NumFmtId(0, row), c.FormatId) << c.Value;
    EXPECT_EQ(Sheet().GetAsFloat(0, row), c.Value);
    EXPECT_TRUE(Sheet().GetIsDateTime(0, row));
    EXPECT_EQ(Sheet().GetAsFmtString(0, row), c.Shown) << c.Value;
    ++row;
  }
  // Neither an empty cell nor a plain number that is a valid serial counts as a date; the
  // difference lies in the format, not in the value.
  EXPECT_FALSE(Sheet().GetIsDateTime(5, 5));
  Sheet().SetAsFloat(5, 5, 45000);
  EXPECT_FALSE(Sheet().GetIsDateTime(5, 5));
}

TEST_F(WorksheetTest, ADateCellKeepsItsFormat) {
  Sheet().SetAsDateTime(0, 0, 45000.0);
  const TXwXF* dateXF = Sheet().GetCellFormat(0, 0)->XF();
  // Records the count so the second write can be shown to reuse the same XF without taking another
  // reference.
  const int32_t uses = dateXF->RefCount();
  Sheet().SetAsDateTime(0, 0, 45001.0);
  EXPECT_EQ(Sheet().GetCellFormat(0, 0)->XF(), dateXF);
  EXPECT_EQ(dateXF->RefCount(), uses);
  // A time on a date cell changes only the number format; the rest stays.
  const int32_t bold = BoldXF();
  Sheet().GetCell(0, 0);
  // Sets the bold XF directly in the model's cells, so the next date write must start from the
  // style the cell has now.
  Doc->Manager().Worksheets().Items(0)->Cells().SetStyle(0, 0, bold);
  Sheet().SetAsDateTime(0, 0, 0.25);
  const TXwXF* timeXF = Sheet().GetCellFormat(0, 0)->XF();
  // Id 20 is the time format; the bold font shows that the rest of the XF was carried over.
  EXPECT_EQ(timeXF->NumFmt()->Index(), 20);
  EXPECT_TRUE(timeXF->Font()->Style().contains(TXwFontStyle::xfsBold));
}

TEST_F(WorksheetTest, NewCellsTakeTheColumnOrRowFormat) {
  const int32_t bold = BoldXF();
  TXwXFs& dummy = Doc->Manager().StyleSheet().XFs();
  // The column entry is built from the bold XF and given Min/Max 2..3, so a new cell in column 3
  // takes bold.
  TXwColumn* col = Doc->Manager().Worksheets().Items(0)->Columns().Add(dummy.Items(bold));
  col->Min = 2;
  col->Max = 3;
  Sheet().SetAsString(3, 0, u"in a bold column");
  EXPECT_EQ(Sheet().GetCellFormat(3, 0)->XF()->Index(), bold);
  // The cell keeps its format when the column's changes.
  col->Style = dummy.Items(0);
  Sheet().SetAsString(3, 0, u"again");
  EXPECT_EQ(Sheet().GetCellFormat(3, 0)->XF()->Index(), bold);
  // A row's format where the column has none.
  Sheet().MMUCells().AddRow(7, bold);
  Sheet().SetAsFloat(0, 7, 1.0);
  EXPECT_EQ(Sheet().GetCellFormat(0, 7)->XF()->Index(), bold);
  Sheet().SetAsFloat(0, 8, 1.0);
  EXPECT_EQ(Sheet().GetCellFormat(0, 8)->XF()->Index(), 0);
}

TEST_F(WorksheetTest, VariantsAreStoredByKind) {
  TXLSWorksheet& s = Sheet();
  const struct {
    TVariant Value;
    TXLSCellType Type;
    const char16_t* Text;
  } cases[] = {
      {TVariant(uint32_t{0x80000000u}), TXLSCellType::xctFloat, u"2147483648"},
      {TVariant(uint32_t{0xFFFFFFFFu}), TXLSCellType::xctFloat, u"4294967295"},
      {TVariant(int8_t{-5}), TXLSCellType::xctFloat, u"-5"},
      {TVariant(int64_t{1} << 40), TXLSCellType::xctFloat, u"1099511627776"},
      {TVariant(1.5f), TXLSCellType::xctFloat, u"1.5"},
      {TVariant::FromCurrency(12345), TXLSCellType::xctFloat, u"1.2345"},
      {TVariant(true), TXLSCellType::xctBoolean, u"TRUE"},
      {TVariant(u"abc"), TXLSCellType::xctString, u"abc"},
      {TVariant(), TXLSCellType::xctString, u""},
      {TVariant::Null(), TXLSCellType::xctString, u""},
      {TVariant::FromError(TXwCellError::errNA), TXLSCellType::xctString, u"#N/A"},
      {TVariant::FromDate(45000.5), TXLSCellType::xctFloat, u"45000.5"},
  };
  int32_t row = 0;
  for (const auto& c : cases) {
    s.SetAsVariant(0, row, c.Value);
    EXPECT_EQ(s.GetCellType(0, row), c.Type) << row;
    EXPECT_EQ(s.GetAsString(0, row), c.Text) << row;
    ++row;
  }
  // row - 1 is the last case, the date variant; GetAsString still showed it as 45000.5.
  EXPECT_EQ(NumFmtId(0, row - 1), 22); // a date variant is stored as a date
  // Reading 2147483648 shows that 0x80000000 was taken as unsigned, not as a negative int32.
  EXPECT_EQ(s.GetAsFloat(0, 0), 2147483648.0);
}

TEST_F(WorksheetTest, VariantArraysFillABlock) {
  TXLSWorksheet& s = Sheet();
  // A one-dimensional array fills cells down the column from the target cell.
  s.SetAsVariant(0, 0, TVariant::CreateArray(5, {TVariant(1), TVariant(u"two"), TVariant(3.0)}));
  EXPECT_EQ(s.GetAsString(0, 0), u"1");
  EXPECT_EQ(s.GetAsString(0, 1), u"two");
  EXPECT_EQ(s.GetAsString(0, 2), u"3");
  // Each dimension is given bounds (1..2 and 0..3). Element {i, j} lands at column 3+i-1 and row
  // 4+j: for example, {2, 2} goes to (4, 6) and holds 22. Column 5 stays empty because i stops at
  // 2.
  TVariant block = TVariant::CreateArray({{1, 2}, {0, 3}});
  for (int32_t i = 1; i <= 2; ++i)
    for (int32_t j = 0; j < 3; ++j)
      block.SetElement({i, j}, TVariant(i * 10 + j));
  s.SetAsVariant(3, 4, block);
  EXPECT_EQ(s.GetAsFloat(3, 4), 10.0);
  EXPECT_EQ(s.GetAsFloat(4, 4), 20.0);
  EXPECT_EQ(s.GetAsFloat(4, 6), 22.0);
  EXPECT_EQ(s.GetCellType(5, 4), TXLSCellType::xctNone);
  // Three dimensions cannot be laid out on a sheet, so the write is refused with W3005 and no cell
  // is created.
  s.SetAsVariant(9, 9, TVariant::CreateArray({{0, 1}, {0, 1}, {0, 1}}));
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{u"W3005: Invalid cell value"});
  EXPECT_EQ(s.GetCellType(9, 9), TXLSCellType::xctNone);
  const TVariant row[] = {TVariant(1), TVariant(2)};
  // The row call lays the values across and the column call lays them down, so the second value
  // lands at (1,20) and (5,21).
  s.InsertRowValues(0, 20, row);
  s.InsertColValues(5, 20, row);
  EXPECT_EQ(s.GetAsFloat(1, 20), 2.0);
  EXPECT_EQ(s.GetAsFloat(5, 21), 2.0);
}

TEST_F(WorksheetTest, ReferenceTexts) {
  TXLSWorksheet& s = Sheet();
  // Absolute markers are accepted; C4 is column 2, row 3, both zero-based.
  s.SetAsFloatRef(u"$C$4", 1.25);
  EXPECT_EQ(s.GetAsFloat(2, 3), 1.25);
  EXPECT_EQ(s.GetAsStringRef(u"C4"), u"1.25");
  // A digit-first reference, an empty one and one with a sheet prefix each give W3004; the failed
  // read returns 0.
  s.SetAsStringRef(u"4C", u"x");
  s.SetAsFloatRef(u"", 1);
  EXPECT_EQ(s.GetAsFloatRef(u"Sheet1!A1"), 0.0);
  EXPECT_EQ(Doc.TakeReports(), (std::vector<std::u16string>{u"W3004: Invalid cell reference \"4C\"",
                                                            u"W3004: Invalid cell reference \"\"",
                                                            u"W3004: Invalid cell reference \"Sheet1!A1\""}));
}

TEST_F(WorksheetTest, WritesOutsideTheSheetAreRefused) {
  // Columns run 0..16383 and rows 0..1048575; each of these three writes is just past an edge and
  // is reported, so the sheet stays empty.
  Sheet().SetAsFloat(-1, 0, 1);
  Sheet().SetAsString(16384, 0, u"x");
  Sheet().SetAsFloat(0, 1048576, 1);
  EXPECT_EQ(Doc.TakeReports().size(), 3u);
  EXPECT_TRUE(Sheet().IsEmpty());
  Sheet().SetAsFloat(16383, 1048575, 1);
  EXPECT_EQ(Sheet().GetAsFloat(16383, 1048575), 1.0);
}

TEST_F(WorksheetTest, SheetNames) {
  TXLSWorksheet& s = Sheet();
  // A second sheet gives the duplicate check something to collide with.
  Doc->Add();
  // The name is cut to 31 characters without a report, as the report list below shows.
  s.SetName(std::u16string(40, u'x'));
  EXPECT_EQ(s.Name(), std::u16string(31, u'x'));
  // Renaming a sheet to its own name is still reported as a duplicate, and SHEET2 is refused as
  // clashing with the added sheet.
  s.SetName(s.Name());
  s.SetName(u"SHEET2");
  EXPECT_EQ(Doc.TakeReports(),
            (std::vector<std::u16string>{u"W3003: There is allready a sheet with name \"" +
                                             std::u16string(31, u'x') + u"\"",
                                         u"W3003: There is allready a sheet with name \"SHEET2\""}));
  for (const char16_t* bad : {u"", u"a:b", u"a\\b", u"a/b", u"a?b", u"a*b", u"[a", u"a]"}) {
    s.SetName(bad);
    EXPECT_EQ(s.Name(), std::u16string(31, u'x'));
  }
  EXPECT_EQ(Doc.TakeReports().size(), 8u);
  // The cut keeps a surrogate pair whole.
  const std::u16string emoji = u"\U0001F600";
  // 30 a's plus the two-unit emoji would take 32 units, so the whole pair is dropped, leaving 30.
  // With 29 a's the pair ends exactly at 31, and only the b is cut.
  s.SetName(std::u16string(30, u'a') + emoji + u"b");
  EXPECT_EQ(s.Name(), std::u16string(30, u'a'));
  s.SetName(std::u16string(29, u'a') + emoji + u"b");
  EXPECT_EQ(s.Name(), std::u16string(29, u'a') + emoji);
  // Apostrophes, spaces and parentheses are accepted without a report.
  s.SetName(u"It's fine (really)");
  EXPECT_EQ(s.Name(), u"It's fine (really)");
  EXPECT_TRUE(Doc.Reports.empty());
}

TEST_F(WorksheetTest, ArrayTextStopsAfterMaxLength) {
  TXLSWorksheet& s = Sheet();
  s.SetAsString(0, 0, u"a");
  s.SetAsString(1, 0, u"b");
  s.SetAsFloat(0, 1, 1);
  s.SetAsBoolean(1, 1, false);
  // Cells are listed row by row, each value quoted, booleans as TRUE/FALSE.
  EXPECT_EQ(s.GetAsArray(0, 0, 1, 1, 1000), u"{\"a\",\"b\",\"1\",\"FALSE\"}");
  // Lower limits drop the values past them; even at 0 the first value is written, and the cut text
  // still ends with a separator and the closing brace.
  EXPECT_EQ(s.GetAsArray(0, 0, 1, 1, 0), u"{\"a\",,}");
  EXPECT_EQ(s.GetAsArray(0, 0, 1, 1, 8), u"{\"a\",\"b\",\"1\",}");
  EXPECT_EQ(s.GetAsArray(0, 0, 1, 1, 7), u"{\"a\",\"b\",}");
}

TEST_F(WorksheetTest, SearchFindsEveryOccurrenceInACell) {
  Sheet().SetAsString(2, 2, u"xaxaxa");
  // BeginFindText resets the search before each new pattern; FindText then resumes after the last
  // hit, so one cell gives several hits.
  Sheet().BeginFindText();
  std::vector<int32_t> positions;
  while (Sheet().FindText(u"a", false)) {
    int32_t col = 0, row = 0, pos = 0;
    std::u16string text;
    Sheet().GetFindData(col, row, pos, text);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(text, u"xaxaxa");
    positions.push_back(pos);
  }
  // The a's sit at zero-based 1, 3 and 5, so the reported positions are one-based.
  EXPECT_EQ(positions, (std::vector<int32_t>{2, 4, 6}));
  Sheet().BeginFindText();
  // Only with the second argument true does "A" match lower-case text.
  EXPECT_FALSE(Sheet().FindText(u"A", false));
  Sheet().BeginFindText();
  EXPECT_TRUE(Sheet().FindText(u"A", true));
  Sheet().BeginFindText();
  // An empty pattern finds nothing.
  EXPECT_FALSE(Sheet().FindText(u"", true));
}

TEST_F(WorksheetTest, FormulaResults) {
  TXLSWorksheet& s = Sheet();
  s.SetAsFormula(0, 0, u"1+1");
  EXPECT_EQ(s.GetAsFloat(0, 0), 0.0); // the cached result starts at 0
  s.SetAsStrFormulaValue(0, 0, u"two");
  EXPECT_EQ(s.GetAsString(0, 0), u"two");
  EXPECT_EQ(s.CalculateAsString(0, 0), u"two");
  s.SetAsBoolFormulaValue(0, 0, true);
  EXPECT_TRUE(s.GetAsBoolFormulaValue(0, 0));
  s.SetAsNumFormulaValue(1, 1, 3.0); // no formula cell there: nothing
  EXPECT_EQ(s.GetCellType(1, 1), TXLSCellType::xctNone);
  // On an empty cell, CalculateAsString gives an empty string rather than throwing.
  EXPECT_EQ(s.CalculateAsString(1, 1), u"");

  // An array member refers to its parent; a member that refers to itself is a loop.
  const std::vector<uint8_t> member{0xFF, 0xB8, 0, 0, 0, 0, 0, 0};
  // Puts raw formula tokens straight into the cell store; the result, TRUE, is the cached value
  // written to (0,0) just above.
  s.MMUCells().AddFormula(0, 1, 0, member, 0.0);
  EXPECT_EQ(s.CalculateAsString(0, 1), u"TRUE");
  const std::vector<uint8_t> loop{0xFF, 0xBB, 0, 0, 2, 0, 0, 0};
  s.MMUCells().AddFormula(0, 2, 0, loop, 0.0);
  // The self-referring formula yields an empty string.
  EXPECT_EQ(s.CalculateAsString(0, 2), u"");
  // Calculate returns a variant, and the member's result comes back as the text TRUE rather than a
  // boolean.
  EXPECT_EQ(s.Calculate(0, 1), TVariant(u"TRUE"));
}

TEST_F(WorksheetTest, IterationAndUsedArea) {
  TXLSWorksheet& s = Sheet();
  EXPECT_TRUE(s.IsEmpty());
  s.SetAsBlank(4, 2, true);
  s.SetAsFloat(1, 7, 1);
  EXPECT_FALSE(s.IsEmpty());
  // CalcDimensions runs before the bounds are read; the blank at (4,2) counts towards them like
  // the number at (1,7).
  s.CalcDimensions();
  EXPECT_EQ(s.FirstCol(), 1);
  EXPECT_EQ(s.LastCol(), 4);
  EXPECT_EQ(s.FirstRow(), 2);
  EXPECT_EQ(s.LastRow(), 7);
  std::vector<std::pair<int32_t, int32_t>> cells;
  s.BeginIterate();
  // Iteration goes row by row, so (4,2) comes before (1,7) even though its column is higher.
  while (s.IterateNext()) {
    int32_t col = 0, row = 0;
    s.IteratePos(col, row);
    cells.emplace_back(col, row);
  }
  EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{{4, 2}, {1, 7}}));
}

TEST_F(WorksheetTest, CellAccessorIsReaimedByEveryLookup) {
  Sheet().SetAsFloat(0, 0, 1);
  // Later steps fetch the cell again rather than reuse this pointer, because other cells have been
  // looked up in between.
  TXLSCell* cell = Sheet().GetCell(0, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->IsFormatted());
  cell->SetNumberFormat(u"0.000");
  EXPECT_TRUE(cell->IsFormatted());
  EXPECT_EQ(Sheet().GetAsFmtString(0, 0), u"1.000");
  // An empty cell has no accessor, but GetCellFormat still answers with XF 0.
  EXPECT_EQ(Sheet().GetCell(5, 5), nullptr);
  EXPECT_EQ(Sheet().GetCellFormat(5, 5)->XF()->Index(), 0);
  const TXwXF* formatted = Sheet().GetCell(0, 0)->XF();
  const int32_t uses = formatted->RefCount();
  // Going back to the default drops the cell's reference to the custom XF, so its count falls by
  // one.
  Sheet().GetCell(0, 0)->SetDefaultFormat();
  EXPECT_EQ(Sheet().GetCellFormat(0, 0)->XF()->Index(), 0);
  EXPECT_EQ(formatted->RefCount(), uses - 1);
}

} // namespace
} // namespace tallyra

namespace tallyra {
namespace {

TEST(WorksheetPropertiesTest, ViewAndSheetSettingsGoToTheModel) {
  test::TCapturingDocument doc;
  TXLSWorksheet& s = *doc->Items(0);
  TXwDataWorksheet& data = s.XwSheet();
  EXPECT_EQ(s.Zoom(), 100);
  EXPECT_EQ(s.ZoomPreview(), 60); // the page-break preview's default
  s.SetLeftCol(3);
  s.SetTopRow(7);
  s.SetZoom(150);
  EXPECT_EQ(s.LeftCol(), 3);
  EXPECT_EQ(s.TopRow(), 7);
  EXPECT_EQ(data.SheetViews().Items(0)->ZoomScale, 150);
  // The given set replaces all options; leaving grid lines out of it turns them off in the first
  // sheet view.
  s.SetOptions({TXLSSheetOption::soShowZeros});
  EXPECT_EQ(s.Options(), TXLSSheetOptions{TXLSSheetOption::soShowZeros});
  EXPECT_FALSE(data.SheetViews().Items(0)->ShowGridLines);
  // Workspace options map onto sheet properties; with no right-sums option given, SummaryRight is
  // cleared.
  s.SetWorkspaceOptions({TWorkspaceOption::woFitToPage, TWorkspaceOption::woRowSumsBelow});
  EXPECT_TRUE(data.SheetPr().PageSetupPr.FitToPage);
  EXPECT_FALSE(data.SheetPr().OutlinePr.SummaryRight);
  EXPECT_EQ(s.WorkspaceOptions(),
            (TWorkspaceOptions{TWorkspaceOption::woFitToPage, TWorkspaceOption::woRowSumsBelow}));
  // Without a height of its own, the height a save writes.
  data.SheetFormatPr().DefaultRowHeight = 0;
  EXPECT_EQ(s.DefaultRowHeight(), 255);
  s.SetDefaultRowHeight(300);
  EXPECT_EQ(s.DefaultRowHeight(), 300);
  doc->Add(); // a workbook keeps a visible sheet
  // Visibility is stored as the model sheet's state.
  s.SetVisibility(TXwVisibility::x12vHidden);
  EXPECT_EQ(data.State(), TXwVisibility::x12vHidden);
  // The sheet gets an RGB colour, which TabColor reads back; a tab without a
  // colour reads 0xF0000000, and that value takes the colour away again.
  EXPECT_EQ(s.TabColor(), 0xF0000000u);
  s.SetTabColor(0x123456);
  EXPECT_EQ(data.SheetPr().TabColor.ColorType, TXwColorType::exctRgb);
  EXPECT_EQ(s.TabColor(), 0x123456u);
  s.SetTabColor(0xF0000000u);
  EXPECT_EQ(data.SheetPr().TabColor.ColorType, TXwColorType::exctUnassigned);
  EXPECT_EQ(s.TabColor(), 0xF0000000u);
  // Request returns the model sheet it wraps, and nullptr for a type it does not provide.
  EXPECT_EQ(s.Request<TXwDataWorksheet>(), &data);
  EXPECT_EQ(s.Request<TXLSWorkbook>(), nullptr);
}

} // namespace
} // namespace tallyra
