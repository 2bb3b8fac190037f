/*
 * Tests for the workbook level of the document component: a new document's defaults, paper size
 * from the locale, default sheet names, Clear and SheetByName, inserting and deleting sheets along
 * with the names that refer to them, text search over all sheets, and refusals of a zip stream and
 * of writing outside Excel 97 mode. Every test that calls SheetNames also checks that the
 * component's sheet list and the manager's worksheet list stay in step. The SheetEditTest fixture
 * starts each case from sheets A, B and C, with text in A1 of B.
 */
#include "component/XLSDocument.h"

#include "ComponentTestUtil.h"

namespace tallyra {
namespace {

// Collects the sheet names in order and checks, as side expectations, that each sheet's Index
// equals its position and that its XwSheet is the manager's worksheet at the same position. A
// mismatch fails the calling test; it does not stop the collection.
std::vector<std::u16string> SheetNames(const TXLSWorkbook& ABook) {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < ABook.Count(); ++i) {
    EXPECT_EQ(ABook.Items(i)->Index(), i);
    EXPECT_EQ(&ABook.Items(i)->XwSheet(), ABook.Manager().Worksheets().Items(i));
    names.push_back(ABook.Items(i)->Name());
  }
  EXPECT_EQ(ABook.Manager().Worksheets().Count(), ABook.Count());
  return names;
}

using TNames = std::vector<std::u16string>;

TEST(WorkbookTest, NewComponent) {
  test::TCapturingDocument doc;
  EXPECT_EQ(doc->Version(), TExcelVersion::xvExcel2007);
  EXPECT_EQ(SheetNames(*doc), TNames{u"Sheet1"});
  EXPECT_EQ(TXLSDocument::ComponentVersion(), u"5.20.39");
  // A new document has no BIFF object; loading a BIFF file gives it one.
  EXPECT_EQ(doc->BIFF(), nullptr);
  EXPECT_EQ(doc->MaxColCount(), 16384);
  EXPECT_EQ(doc->MaxRowCount(), 1048576);
  EXPECT_EQ(doc->DefaultPaperSize(), TXwPaperSize::psLetter);
  EXPECT_EQ(doc->Add()->Name(), u"Sheet2");
  EXPECT_TRUE(doc.Reports.empty());
}

TEST(WorkbookTest, PaperSizeFromTheLocale) {
  // The locale's paper code picks the size: 1, 5, 8 and 9 give Letter, Legal, A3 and A4, and both
  // the unlisted code 7 and the empty code fall back to A4.
  const struct {
    const char16_t* Code;
    TXwPaperSize Size;
  } cases[] = {{u"1", TXwPaperSize::psLetter}, {u"5", TXwPaperSize::psLegal}, {u"8", TXwPaperSize::psA3},
               {u"9", TXwPaperSize::psA4},     {u"7", TXwPaperSize::psA4},    {u"", TXwPaperSize::psA4}};
  for (const auto& c : cases) {
    // The locale is declared before the document it is passed to by pointer, so it outlives the
    // document in each iteration.
    test::TFixedLocale locale;
    locale.PaperCode = c.Code;
    TXLSDocument doc(&locale);
    EXPECT_EQ(doc.DefaultPaperSize(), c.Size) << Utf16ToUtf8(c.Code);
  }
}

TEST(WorkbookTest, DefaultNamesStartFromTheSheetCount) {
  test::TCapturingDocument doc;
  // Clear(0) leaves no sheets, so the count grows from zero as sheets are added below.
  doc->Clear(0);
  doc->Add()->SetName(u"Sheet2");
  doc->Add()->SetName(u"Sheet3");
  // The candidates start at the new count 3, and Sheet3 is taken.
  EXPECT_EQ(doc->Add()->Name(), u"Sheet4");
  // The default name is a prefix: the next candidate is Data4, numbered from the new count of 4.
  doc->SetDefaultName(u"Data");
  EXPECT_EQ(doc->Add()->Name(), u"Data4");
  // An empty default name goes back to Sheet, and numbering resumes from the new count of 5.
  doc->SetDefaultName(u"");
  EXPECT_EQ(doc->DefaultName(), u"Sheet");
  EXPECT_EQ(doc->Add()->Name(), u"Sheet5");
}

TEST(WorkbookTest, ClearKeepsTheAskedNumberOfSheets) {
  test::TCapturingDocument doc;
  // Asking for 300 sheets is capped at 255, named Sheet1 to Sheet255, and a negative count leaves
  // no sheets.
  doc->Clear(300);
  EXPECT_EQ(doc->Count(), 255);
  EXPECT_EQ(doc->Items(254)->Name(), u"Sheet255");
  doc->Clear(-1);
  EXPECT_EQ(doc->Count(), 0);
  doc->Clear(2);
  EXPECT_EQ(SheetNames(*doc), (TNames{u"Sheet1", u"Sheet2"}));
}

TEST(WorkbookTest, SheetByNameIgnoresTheCaseOfAsciiLetters) {
  test::TCapturingDocument doc;
  doc->Add()->SetName(u"\u00c4rger");
  // SHEET1 finds Sheet1 because letters A to Z compare without case; a bare prefix or an empty
  // name finds nothing.
  EXPECT_EQ(doc->SheetByName(u"SHEET1"), doc->Items(0));
  EXPECT_EQ(doc->SheetByName(u"\u00c4RGER"), doc->Items(1));
  EXPECT_EQ(doc->SheetByName(u"\u00e4rger"), nullptr); // only A to Z compare without case
  EXPECT_EQ(doc->SheetByName(u"Sheet"), nullptr);
  EXPECT_EQ(doc->SheetByName(u""), nullptr);
}

class SheetEditTest : public ::testing::Test {
protected:
  // Builds sheets A, B and C with text in A1 of B, so moves of sheet data can be followed. The
  // capturing document must have reported nothing while this ran.
  void SetUp() override {
    Doc->Items(0)->SetName(u"A");
    Doc->Add()->SetName(u"B");
    Doc->Add()->SetName(u"C");
    Doc->Items(1)->SetAsString(0, 0, u"on B");
    ASSERT_TRUE(Doc.Reports.empty());
  }
  test::TCapturingDocument Doc;
};

TEST_F(SheetEditTest, DeleteRemovesTheSheetsAndTheirData) {
  Doc->Delete(0, 2);
  EXPECT_EQ(SheetNames(*Doc), TNames{u"C"});
}

TEST_F(SheetEditTest, ArgumentsAreCheckedBeforeAnythingChanges) {
  const struct {
    int32_t Index, Count;
  } deletes[] = {{-1, 1}, {3, 1}, {0, 0}, {2, 2}, {1, -1}, {0, INT32_MAX}};
  for (const auto& d : deletes) {
    Doc->Delete(d.Index, d.Count);
    EXPECT_EQ(SheetNames(*Doc), (TNames{u"A", u"B", u"C"})) << d.Index << "," << d.Count;
  }
  // Insert takes an index up to the count, where it appends, so 4 is refused, as are a negative
  // index and counts below 1.
  const struct { int32_t Index, Count; } inserts[] = {{-1, 1}, {4, 1}, {0, 0}, {1, -3}};
  for (const auto& i : inserts) {
    Doc->Insert(i.Index, i.Count);
    EXPECT_EQ(SheetNames(*Doc), (TNames{u"A", u"B", u"C"})) << i.Index << "," << i.Count;
  }
}

TEST_F(SheetEditTest, TheLastSheetIsNeverDeleted) {
  // Deleting all three sheets would leave none, so the call throws and removes nothing; the same
  // holds later for the single remaining sheet.
  EXPECT_THROW(Doc->Delete(0, 3), Exception);
  EXPECT_EQ(SheetNames(*Doc), (TNames{u"A", u"B", u"C"}));
  Doc->Delete(0, 2);
  EXPECT_THROW(Doc->Delete(0, 1), Exception);
  EXPECT_EQ(SheetNames(*Doc), TNames{u"C"});
}

TEST_F(SheetEditTest, InsertedSheetsGetDefaultNamesAndTheIndexesFollow) {
  // Each inserted sheet takes the default name numbered by the count it brings the workbook to,
  // here 4 and then 5. B's text moves with B to index 3.
  Doc->Insert(1, 2);
  EXPECT_EQ(SheetNames(*Doc), (TNames{u"A", u"Sheet4", u"Sheet5", u"B", u"C"}));
  EXPECT_EQ(Doc->Items(3)->GetAsString(0, 0), u"on B");
  Doc->Insert(5, 1);
  EXPECT_EQ(Doc->Items(5)->Name(), u"Sheet6");
}

TEST_F(SheetEditTest, NamesFollowTheSheets) {
  // OnB is a workbook-level name (sheet -1) pointing at B; LocalC belongs to sheet C and points at
  // it.
  TXLSName* onB = Doc->Names().Add(u"OnB", u"B!A1", -1);
  TXLSName* localC = Doc->Names().Add(u"LocalC", u"C!A1", u"C");
  ASSERT_TRUE(onB && localC);
  // Inserting at the front raises the area's sheet index and the local sheet id by one, while the
  // definition text still names B.
  Doc->Insert(0, 1);
  EXPECT_EQ(onB->Definition(), u"B!A1");
  EXPECT_EQ(onB->Area.SheetIndex, 2);
  EXPECT_EQ(localC->LocalSheetId, 3);
  EXPECT_EQ(Doc->GetNameAsString(u"OnB"), u"on B");
  // Deleting B turns its definition into #REF! and makes the lookup of OnB empty, while C's local
  // id drops back to 2.
  Doc->Delete(2, 1); // B
  EXPECT_EQ(onB->Definition(), u"#REF!");
  EXPECT_EQ(localC->LocalSheetId, 2);
  EXPECT_EQ(localC->Definition(), u"'C'!A1"); // a lone C would read as an R1C1 column
  EXPECT_EQ(Doc->GetNameAsString(u"OnB"), u"");
}

TEST_F(SheetEditTest, TextSearchOverAllSheets) {
  // With sheet B's on B, this gives three hits. With the flag true, ON matches as well, at 1-based
  // positions 1 and 7.
  Doc->Items(2)->SetAsString(1, 1, u"on C, ON c");
  Doc->BeginFindText();
  struct THit {
    int32_t Sheet, Col, Row, Pos;
  };
  std::vector<THit> hits;
  // After BeginFindText, each FindText call moves to the next hit over the sheets in order and
  // returns false once none is left; GetFindData reads the current hit.
  while (Doc->FindText(u"on", true)) {
    THit h{};
    std::u16string text;
    Doc->GetFindData(h.Sheet, h.Col, h.Row, h.Pos, text);
    hits.push_back(h);
  }
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].Sheet, 1);
  EXPECT_EQ(hits[1].Sheet, 2);
  EXPECT_EQ(hits[1].Pos, 1);
  EXPECT_EQ(hits[2].Pos, 7);
  std::u16string text;
  // Sheet A had no hit in the document-wide search, and asking it for find data throws.
  EXPECT_THROW(Doc->Items(0)->GetFindData(hits[0].Col, hits[0].Row, hits[0].Pos, text), Exception);
  // An empty text is found nowhere.
  Doc->BeginFindText();
  EXPECT_FALSE(Doc->FindText(u"", false));
}

TEST(WorkbookTest, ZipStreamsAreRefusedWithoutChangingTheWorkbook) {
  test::TCapturingDocument doc;
  doc->Items(0)->SetAsFloat(0, 0, 1.5);
  const uint8_t zip[] = {'x', 'P', 'K', 3, 4, 0, 0};
  TPointerMemoryStream stream(zip, sizeof zip);
  // The stream starts one byte in, so the check must read from the current position and put the
  // position back at 1 after refusing.
  stream.SetPosition(1);
  try {
    doc->LoadFromStream(stream, true);
    FAIL() << "a zip stream was accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Zip-packaged workbooks can not be read");
  }
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(doc->Items(0)->GetAsFloat(0, 0), 1.5);
  EXPECT_THROW(doc->LoadFromStream(stream, false), Exception);
}

TEST(WorkbookTest, WritingOutsideExcel97ModeIsRefused) {
  test::TCapturingDocument doc;
  TMemoryStream out;
  // A new document is in Excel 2007 mode, so saving to a stream throws before writing any byte.
  EXPECT_THROW(doc->SaveToStream(out), Exception);
  EXPECT_EQ(out.Size(), 0);
}

TEST(WorkbookTest, BooleanTextsAreProgramWide) {
  test::TCapturingDocument a, b;
  b->Items(0)->SetAsBoolean(0, 0, true);
  // The true and false texts are shared across documents: setting one on a changes what b shows.
  // The last line sets it back to TRUE for later tests.
  a->SetStrTRUE(u"WAHR");
  EXPECT_EQ(b->Items(0)->GetAsString(0, 0), u"WAHR");
  a->SetStrTRUE(u"TRUE");
  EXPECT_EQ(b->Items(0)->GetAsString(0, 0), u"TRUE");
}

} // namespace
} // namespace tallyra
