/*
 * Tests for the component's defined names and cell hyperlinks, run on a document the fixture gives
 * five sheets. A name is added by sheet name and zero-based coordinates, by definition text, or
 * local to a sheet given by index or name. The tests then read its definition text, its SimpleName
 * kind and Hit by sheet index, and check refusals as reports through the capturing document's
 * handler. They also check that definitions follow sheets inserted or deleted, and that cells can
 * be read and written through a name. The hyperlink tests check how SetAsHyperlink classifies and
 * stores each kind of address.
 */
#include "component/XLSNames.h"

#include "ComponentTestUtil.h"

namespace tallyra {
namespace {

class NamesTest : public ::testing::Test {
protected:
  // The document already holds one sheet, so four adds make five: Sheet1, Sheet2, "Two words",
  // Sheet4, Sheet5. The third is renamed, yet the later defaults still count on to Sheet4 and
  // Sheet5, as the assert on index 4 checks.
  void SetUp() override {
    Doc->Add();
    Doc->Add()->SetName(u"Two words");
    Doc->Add();
    Doc->Add();
    ASSERT_EQ(Doc->Items(4)->Name(), u"Sheet5");
    ASSERT_TRUE(Doc.Reports.empty());
  }
  TXLSNames& Names() { return Doc->Names(); }
  // Count() also counts entries whose Deleted flag is set, so only the live ones show whether a
  // refused add left a name behind.
  int32_t LiveCount() {
    int32_t n = 0;
    for (int32_t i = 0; i < Names().Count(); ++i)
      n += Names().Items(i)->Deleted ? 0 : 1;
    return n;
  }

  test::TCapturingDocument Doc;
};

// Column 1 and row 2 are zero-based, so the definition is $B$3. LocalSheetId -1 marks a
// workbook-level name, and Hit takes the sheet index first.
TEST_F(NamesTest, CellNameDefinitionAndHit) {
  TXLSName* name = Names().Add(u"Total", u"Sheet1", 1, 2);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->LocalSheetId, -1);
  EXPECT_EQ(name->Definition(), u"Sheet1!$B$3");
  EXPECT_EQ(name->Content(), u"Sheet1!$B$3");
  EXPECT_EQ(name->SimpleName, TXwSimpleNameType::xsntRef);
  EXPECT_TRUE(name->Hit(0, 1, 2));
  EXPECT_FALSE(name->Hit(0, 1, 3));
  EXPECT_FALSE(name->Hit(1, 1, 2));
  // Find matches names in any letter case.
  EXPECT_EQ(Names().Find(u"TOTAL"), name);
  EXPECT_EQ(Names().Hit(0, 1, 2), name);
}

TEST_F(NamesTest, AreaNameHitsItsRectangleOnItsSheet) {
  // The leading "=" of the definition text is accepted, and -1 makes the name workbook-level.
  TXLSName* name = Names().Add(u"Block", u"=Sheet1!$A$1:$C$5", -1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->SimpleName, TXwSimpleNameType::xsntArea);
  EXPECT_TRUE(name->Hit(0, 2, 4));
  EXPECT_FALSE(name->Hit(0, 3, 0));
  EXPECT_FALSE(name->Hit(1, 0, 0));
  ASSERT_NE(name->GetArea(), nullptr);
  // Col2 and Row2 are the zero-based far corner: C5 gives 2 and 4.
  EXPECT_EQ(name->Col2(), 2);
  EXPECT_EQ(name->Row2(), 4);
}

TEST_F(NamesTest, SheetNamesAreQuotedWhereAReferenceNeedsIt) {
  // The four numbers give A1:B2 on "Two words". The space in the sheet name forces the quotes, and
  // SheetIndex 2 is that sheet's position.
  TXLSName* name = Names().Add(u"Spaced", u"Two words", 0, 0, 1, 1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Definition(), u"'Two words'!$A$1:$B$2");
  EXPECT_EQ(name->Area.SheetIndex, 2);
}

TEST_F(NamesTest, RefusedNamesAreReportedAndNotKept) {
  ASSERT_NE(Names().Add(u"Total", u"Sheet1", 1, 2), nullptr);
  const struct {
    const char16_t* Name;
    const char16_t* Definition;
    int32_t Local;
    int32_t Error;
  } cases[] = {
      {u"total", u"Sheet1!A1", -1, XLSERR_NAME_EXISTS},  // exists at workbook level, in any case
      {u"Total", u"Sheet1!A1", 2, XLSERR_NAME_EXISTS},   // a local name may not hide it either
      {u"   ", u"Sheet1!A1", -1, XLSERR_NAME_EMPTY},     // empty once trimmed
      {u"Rate", u"0.05", -1, XLSERR_NAME_NOT_REFERENCE}, // a formula: not compiled
      {u"Far", u"Nowhere!A1", -1, XLSERR_FMLA_INVALID_SHEET_NAME},
  };
  // Each case must be refused without raising: the handler records the error number and one
  // error-level report, and the live count is unchanged.
  for (const auto& c : cases) {
    const int32_t before = LiveCount();
    EXPECT_EQ(Names().Add(c.Name, c.Definition, c.Local), nullptr) << Utf16ToUtf8(c.Name);
    EXPECT_EQ(test::LastError(*Doc), c.Error); // the handler took it: nothing raised
    ASSERT_EQ(Doc.Reports.size(), 1u);
    EXPECT_EQ(Doc.Reports.back().Level, TXLSErrorLevel::xelError);
    // Report texts start with a one-letter level, then the number, as in "E4016", so characters 1
    // to 4 are the number.
    EXPECT_EQ(Doc.Reports.back().Text.substr(1, 4), Utf8ToUtf16(std::to_string(c.Error)));
    Doc.Reports.clear();
    EXPECT_EQ(LiveCount(), before);
  }
  EXPECT_EQ(Names().Find(u"Rate"), nullptr);
  // With the local sheet given by name, an unknown sheet is refused with its own report.
  EXPECT_EQ(Names().Add(u"X", u"Sheet1!A1", u"No such sheet"), nullptr);
  EXPECT_EQ(Doc.TakeReports(), std::vector<std::u16string>{u"E4016: Uknown sheet name \"No such sheet\""});
  // A slot freed by a refused name is taken by the next one.
  ASSERT_NE(Names().Add(u"Kept", u"Sheet1!A1", -1), nullptr);
}

TEST_F(NamesTest, WithoutAHandlerAnErrorIsRaised) {
  Doc->Errors().SetOnError(nullptr);
  // Without the handler, the same refusal raises NumberedException, and the name is still not
  // kept.
  EXPECT_THROW(Names().Add(u"Rate", u"0.05", -1), NumberedException);
  EXPECT_EQ(Names().Find(u"Rate"), nullptr);
  EXPECT_EQ(LiveCount(), 0);
}

TEST_F(NamesTest, LocalNamesAreSeparatePerSheet) {
  // The same name may be local to two different sheets. On one sheet, a second one differing only
  // in letter case is refused.
  ASSERT_NE(Names().Add(u"Here", u"Sheet2!A1", u"Sheet2"), nullptr);
  ASSERT_NE(Names().Add(u"Here", u"Sheet4!A1", u"Sheet4"), nullptr);
  EXPECT_EQ(Names().Add(u"HERE", u"Sheet4!B1", u"Sheet4"), nullptr);
  EXPECT_EQ(Names().Find(u"Here"), nullptr); // no workbook-level one
  std::vector<std::pair<std::u16string, TXLSName*>> list;
  // Sheet index 3 is Sheet4, so only the second "Here" is listed.
  Names().ToStrings(3, list, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second->LocalSheetId, 3);
}

TEST_F(NamesTest, RenamingChecksTheWorkbookLevelNames) {
  TXLSName* a = Names().Add(u"A", u"Sheet1!A1", -1);
  TXLSName* b = Names().Add(u"B", u"Sheet1!A2", -1);
  // "a" clashes with "A" in any letter case, so the rename is refused, the old name stays and one
  // report is made.
  b->SetName(u"a");
  EXPECT_EQ(b->Name(), u"B");
  EXPECT_EQ(Doc.TakeReports().size(), 1u);
  b->SetName(u"C");
  EXPECT_EQ(Names().Find(u"c"), b);
  EXPECT_EQ(Names().Find(u"b"), nullptr);
  // Renaming a name to its own name is no clash and reports nothing.
  a->SetName(u"A"); // its own name again
  EXPECT_TRUE(Doc.Reports.empty());
}

TEST_F(NamesTest, DefinitionsFollowInsertedAndDeletedSheets) {
  // Sheets: Sheet1, Sheet2, Two words, Sheet4, Sheet5
  TXLSName* onTwo = Names().Add(u"OnTwo", u"'Two words'!A1:B2", -1);
  TXLSName* onFour = Names().Add(u"OnFour", u"Sheet5!C3", -1);
  TXLSName* local = Names().Add(u"Local", u"Sheet1!A1", 3);
  ASSERT_TRUE(onTwo && onFour && local);

  // Two sheets inserted at index 1 move every index of 1 or more up by two: 2 becomes 4, 4 becomes
  // 6 and the local 3 becomes 5. Index 0 stays.
  Names().AdjustSheetIndex(1, 2);
  EXPECT_EQ(onTwo->Area.SheetIndex, 4);
  EXPECT_EQ(onFour->Area.SheetIndex, 6);
  EXPECT_EQ(local->LocalSheetId, 5); // a local name stays with its sheet
  EXPECT_EQ(local->Area.SheetIndex, 0);

  Names().AdjustSheetIndex(1, -2); // the two inserted sheets go again
  EXPECT_EQ(onTwo->Area.SheetIndex, 2);
  EXPECT_EQ(onTwo->Definition(), u"'Two words'!A1:B2");

  // Deleting indices 2 and 3 turns the reference to 2 into #REF!. It moves 4 down to 2, and marks
  // the name local to 3 as deleted.
  Names().AdjustSheetIndex(2, -2); // "Two words" and Sheet4 deleted
  EXPECT_EQ(onTwo->SimpleName, TXwSimpleNameType::xsntError);
  EXPECT_EQ(onTwo->Definition(), u"#REF!");
  // A #REF! name hits no cell, even when Hit is given a sheet index of -1.
  EXPECT_FALSE(onTwo->Hit(-1, 0, 0));
  EXPECT_EQ(onFour->Area.SheetIndex, 2);
  EXPECT_TRUE(local->Deleted); // local to a deleted sheet
}

TEST_F(NamesTest, DumpNamesQuotesEveryField) {
  Names().Add(u"N", u"Sheet1!$A$1", -1);
  Names().Add(u"L", u"Sheet1!$A$2", u"Sheet2");
  std::vector<std::u16string> lines;
  // Each line holds the name, its definition and its scope, each quoted: "Workbook" for a
  // workbook-level name, otherwise the sheet's name.
  Names().DumpNames(lines);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"\"N\",\"Sheet1!$A$1\",\"Workbook\"",
                                                u"\"L\",\"Sheet1!$A$2\",\"Sheet2\""}));
}

TEST_F(NamesTest, NamesAsCellValues) {
  ASSERT_NE(Names().Add(u"Total", u"Sheet2", 1, 2), nullptr);
  // Six numbers give an area: C4:E6 on Sheet1. Writing through it reaches its top-left cell (2,
  // 3).
  ASSERT_NE(Names().Add(u"Block", u"Sheet1", 2, 3, 4, 5), nullptr);
  ASSERT_NE(Names().Add(u"Here", u"Sheet1!A1", u"Sheet1"), nullptr);
  EXPECT_TRUE(Doc->GetNameIsSimpeName(u"total"));
  // Only a workbook-level name counts here: "Here" is local, and "None" does not exist.
  EXPECT_FALSE(Doc->GetNameIsSimpeName(u"Here")); // only workbook-level names
  EXPECT_FALSE(Doc->GetNameIsSimpeName(u"None"));

  Doc->SetNameAsFloat(u"TOTAL", 2.5);
  EXPECT_EQ(Doc->Items(1)->GetAsFloat(1, 2), 2.5);
  EXPECT_EQ(Doc->GetNameAsFloat(u"Total"), 2.5);
  Doc->SetNameAsString(u"Block", u"top left");
  EXPECT_EQ(Doc->Items(0)->GetAsString(2, 3), u"top left");
  EXPECT_EQ(Doc->GetNameAsStrFormulaValue(u"Block"), u"top left");
  Doc->SetNameAsBoolean(u"Total", true);
  EXPECT_TRUE(Doc->GetNameAsBoolean(u"Total"));
  Doc->SetNameAsError(u"Total", TXwCellError::errNA);
  EXPECT_EQ(Doc->GetNameAsError(u"Total"), TXwCellError::errNA);
  EXPECT_EQ(Doc->GetNameAsFmtString(u"Total"), u"#N/A");

  // Through an unknown name the setter changes nothing, and each getter gives its type's default.
  Doc->SetNameAsFloat(u"None", 1);
  EXPECT_EQ(Doc->GetNameAsFloat(u"None"), 0.0);
  EXPECT_EQ(Doc->GetNameAsString(u"None"), u"");
  EXPECT_FALSE(Doc->GetNameAsBoolean(u"None"));
  EXPECT_EQ(Doc->GetNameAsError(u"None"), TXwCellError::errUnknown);
}

TEST_F(NamesTest, HyperlinksSortTheirAddress) {
  TXLSWorksheet& sheet = *Doc->Items(0);
  const struct {
    const char16_t* Text;
    TXLSHyperlinkType Type;
    const char16_t* Stored;
  } cases[] = {
      {u"http://x.org/a b?q=1&r=2#s", TXLSHyperlinkType::xhltURL, u"http://x.org/a%20b?q=1&r=2#s"},
      {u"www.x.org", TXLSHyperlinkType::xhltURL, u"http://www.x.org"}, // the cell setter adds the scheme
      {u"WwW.x.org", TXLSHyperlinkType::xhltURL, u"http://WwW.x.org"},
      {u"ww.x.org", TXLSHyperlinkType::xhltFile, u"ww.x.org"},
      {u"\\\\srv\\share", TXLSHyperlinkType::xhltUNC, u"file:///\\\\srv\\share"},
      {u"D:\\a b.xls", TXLSHyperlinkType::xhltFile, u"file:///D:\\a%20b.xls"},
      {u"mailto:a@b.org", TXLSHyperlinkType::xhltURL, u"mailto:a@b.org"},
      {u"Sheet2!A1", TXLSHyperlinkType::xhltWorkbook, u"Sheet2!A1"},
      {u"'Two words'!C7", TXLSHyperlinkType::xhltWorkbook, u"'Two words'!C7"},
      {u"Nowhere!A1", TXLSHyperlinkType::xhltFile, u"Nowhere!A1"},
  };
  // Each case is set on its own row of column 0, so the Find by row below reaches the link just
  // stored.
  int32_t row = 0;
  for (const auto& c : cases) {
    sheet.SetAsHyperlink(0, row, c.Text);
    const TXLSHyperlink* link = sheet.Hyperlinks().Find(0, row);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->HyperlinkEnc, c.Type) << Utf16ToUtf8(c.Text);
    EXPECT_EQ(link->Address(), c.Stored);
    EXPECT_EQ(sheet.GetAsHyperlink(0, row), c.Stored);
    ++row;
  }
  // Row 7 holds the "Sheet2!A1" case. Its tooltip is the address after "#", and its target A1
  // gives column 0, row 0.
  const TXLSHyperlink* location = sheet.Hyperlinks().Find(0, 7);
  EXPECT_EQ(location->ToolTip(), u"#Sheet2!A1");
  int32_t col = -1, targetRow = -1;
  EXPECT_TRUE(location->GetWorkbookTarget(col, targetRow));
  EXPECT_EQ(col, 0);
  EXPECT_EQ(targetRow, 0);
  // A web address on row 0 has no target in the workbook, so GetWorkbookTarget returns false.
  EXPECT_FALSE(sheet.Hyperlinks().Find(0, 0)->GetWorkbookTarget(col, targetRow));
  EXPECT_EQ(sheet.GetAsHyperlink(1, 0), u"");
  // A second address for the same cell replaces the first.
  sheet.SetAsHyperlink(0, 0, u"mailto:x@y.org");
  // The count stays at the ten cases, since the second address replaced the first rather than
  // being added.
  EXPECT_EQ(sheet.Hyperlinks().Count(), 10);
  EXPECT_EQ(sheet.GetAsHyperlink(0, 0), u"mailto:x@y.org");
}

TEST_F(NamesTest, MakeHyperlinkWritesTextTooltipAndLinkFont) {
  TXLSWorksheet& sheet = *Doc->Items(0);
  // Besides the link, this sets the cell's text and the link's tooltip, and gives the cell a
  // single underline and an RGB font colour.
  sheet.MakeHyperlink(2, 3, u"http://x.org", u"Click", u"Go there");
  EXPECT_EQ(sheet.GetAsString(2, 3), u"Click");
  EXPECT_EQ(sheet.Hyperlinks().Find(2, 3)->ToolTip(), u"Go there");
  const TXLSFormattedCell* format = sheet.GetCellFormat(2, 3);
  EXPECT_EQ(format->FontUnderline(), TXwUnderline::xulSingle);
  EXPECT_EQ(format->FontColor().ColorType, TXwColorType::exctRgb);
  EXPECT_EQ(sheet.GetCell(2, 3)->FontColor(), 0xFF0000u); // blue, in the Windows byte order
}

} // namespace
} // namespace tallyra
