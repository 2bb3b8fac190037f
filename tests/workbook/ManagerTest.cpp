/*
 * Checks the workbook data model and TXwManager. It covers built-in defined names, slot reuse and
 * scoped lookup of names, and the defaults the workbook restores on Clear. For the manager it
 * covers paper size and array separators taken from the locale, filename formatting, progress and
 * read callbacks, and the event cell's walk over a target area and its value types. The last tests
 * cover table lookup and a repeated create/fill/clear/destroy cycle whose style uses are audited.
 * TFakeLocale gives fixed locale answers, so results do not depend on the machine, and
 * TTestClassFactory makes the test subclasses that the dynamic_casts look for.
 */
#include "workbook/Manager.h"
#include "workbook/CellStore.h"
#include "workbook/DataWorkbook.h"
#include "workbook/Exception.h"
#include "workbook/StyleAudit.h"

#include "TestClassFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tallyra;
using tallyra::test::TTestClassFactory;

namespace {

// A locale whose answers are set by public fields. PaperSizeCode writes Paper and returns Known,
// so a test can make the paper code unknown.
class TFakeLocale : public TXwSystemLocale {
public:
  bool Known = true;
  std::u16string Paper = u"9";
  char16_t Decimal = u'.';
  char16_t List = u',';
  bool PaperSizeCode(std::u16string& ACode) const override {
    ACode = Paper;
    return Known;
  }
  char16_t DecimalSeparator() const override { return Decimal; }
  char16_t ListSeparator() const override { return List; }
};

// --- Defined names ----------------------------------------------------------------

TEST(DefinedNames, BuiltInNamesAreKnownByKind) {
  TTestClassFactory factory;
  TXwDataWorkbook wb(factory);
  TXwDefinedNames& names = wb.DefinedNames();
  EXPECT_NE(dynamic_cast<test::TTestDefinedNames*>(&names), nullptr);
  // An "_xlnm." name is stored by kind: BuiltIn is set, Name() is empty, FindBuiltIn finds it only
  // for its own sheet, and FindId by text does not find it.
  TXwDefinedName* n = names.Add(u"_xlnm.Print_Area", 0);
  EXPECT_NE(dynamic_cast<test::TTestDefinedName*>(n), nullptr);
  EXPECT_EQ(n->BuiltIn, TXwBuiltInName::bnPrintArea);
  EXPECT_TRUE(n->Name().empty());
  EXPECT_EQ(names.FindBuiltIn(TXwBuiltInName::bnPrintArea, 0), n);
  EXPECT_EQ(names.FindBuiltIn(TXwBuiltInName::bnPrintArea, 1), nullptr);
  EXPECT_EQ(names.FindId(u"_xlnm.Print_Area", 0), -1);

  struct TCase {
    std::u16string_view Text;
    TXwBuiltInName Kind;
  };
  // Both the prefix and the built-in name are compared without case. Without the prefix,
  // "Print_Area" is an ordinary name.
  for (const TCase& c : {TCase{u"_xlnm.Print_Titles", TXwBuiltInName::bnPrintTitles},
                         TCase{u"_xlnm._FilterDatabase", TXwBuiltInName::bnFilterDatabase},
                         TCase{u"_xlnm.Sheet_Title", TXwBuiltInName::bnSheetTitle},
                         TCase{u"_XLNM.print_area", TXwBuiltInName::bnPrintArea}, // compared without case
                         TCase{u"Print_Area", TXwBuiltInName::bnNone}}) {
    TXwDefinedName d;
    d.SetName(c.Text);
    EXPECT_EQ(d.BuiltIn, c.Kind) << std::string(c.Text.begin(), c.Text.end());
  }
  // An unknown built-in name is kept as it was written.
  TXwDefinedName keep;
  // A preset kind is reset to bnNone by SetName when the text is an unknown built-in name or a
  // plain name. The text is kept as written.
  keep.BuiltIn = TXwBuiltInName::bnExtract;
  keep.SetName(u"_xlnm.Auto_Open");
  EXPECT_EQ(keep.BuiltIn, TXwBuiltInName::bnNone);
  EXPECT_EQ(keep.Name(), u"_xlnm.Auto_Open");
  keep.SetName(u"Total");
  EXPECT_EQ(keep.BuiltIn, TXwBuiltInName::bnNone);
  // Row1 and Col1 are given with high bits set, yet they read back as 5 and 3, so the accessors
  // mask those bits off.
  keep.Area = {2, 5 | int32_t(0x80000000u), 7, 3 | 0x8000, 4};
  EXPECT_EQ(keep.Row1(), 5);
  EXPECT_EQ(keep.Col1(), 3);
  EXPECT_EQ(keep.SheetIndex(), 2);
}

// Formulas name a name by its slot: a deleted name keeps its slot, however
// it was deleted, and Add appends. Only a withdrawn name (refused as it was
// added) gives its slot back, the first such slot first.
TEST(DefinedNames, AddTakesOnlyTheSlotsOfWithdrawnNames) {
  TXwPlainClassFactory factory;
  TXwDataWorkbook wb(factory);
  TXwDefinedNames& names = wb.DefinedNames();
  // The slot a new name takes.
  auto slotOf = [&](const char16_t* AName) {
    // Sheet -1 makes the name workbook-wide. The slot is found by scanning Items for the pointer
    // Add returned.
    const TXwDefinedName* n = names.Add(AName, -1);
    for (int32_t i = 0; i < names.Count(); ++i)
      if (names.Items(i) == n) return i;
    return -1;
  };
  for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E"})
    names.Add(n, -1);
  names.Delete(u"D");
  names.Delete(u"B");
  EXPECT_EQ(slotOf(u"F"), 5);
  names.Items(2)->Deleted = true; // as the component marks a name of a deleted sheet
  EXPECT_EQ(slotOf(u"G"), 6);
  names.Add(TXwBuiltInName::bnPrintArea, 0);
  names.Delete(TXwBuiltInName::bnPrintArea, 0);
  EXPECT_EQ(slotOf(u"H"), 8);
  names.Withdraw(names.Items(8));
  names.Withdraw(names.Items(5));
  EXPECT_EQ(names.FindId(u"F", -1), -1);
  EXPECT_EQ(slotOf(u"I"), 5);
  EXPECT_EQ(slotOf(u"J"), 8);
  EXPECT_EQ(slotOf(u"K"), 9);
  EXPECT_EQ(names.FindId(u"I", -1), 5);
  names.Clear();
  EXPECT_EQ(slotOf(u"L"), 0);
  EXPECT_EQ(names.Count(), 1);
}

// Lookup ignores case and prefers a name local to the given sheet, then falls back to the
// workbook-wide one. FindIdInSheet looks only at the sheet's own names.
TEST(DefinedNames, FindAndDelete) {
  TXwPlainClassFactory factory;
  TXwDataWorkbook wb(factory);
  TXwDefinedNames& names = wb.DefinedNames();
  names.Add(u"Total", -1);
  names.Add(u"Rate", -1);
  names.Add(u"Rate", 2); // local to sheet 2
  EXPECT_EQ(names.FindId(u"RATE", -1), 1);
  EXPECT_EQ(names.FindId(u"rate", 2), 2);  // the local name first
  EXPECT_EQ(names.FindId(u"total", 2), 0); // then the workbook's
  EXPECT_EQ(names.FindId(u"Other", -1), -1);
  EXPECT_EQ(names.FindIdInSheet(u"Total", 2), -1);

  names.Delete(u"TOTAL");
  EXPECT_TRUE(names.Items(0)->Deleted);
  EXPECT_EQ(names.FindId(u"Total", -1), -1);
  TXwDefinedName* other = names.Add(u"Other", -1);
  // Other is appended at 3 because the deleted Total keeps slot 0.
  EXPECT_EQ(other, names.Items(3)); // the deleted name keeps its slot
  EXPECT_TRUE(names.Items(0)->Deleted);
  EXPECT_FALSE(other->Deleted);
  EXPECT_EQ(names.FindId(u"other", -1), 3);

  // A name renamed behind the hash's back is found after it is marked stale.
  names.Items(1)->SetName(u"Interest");
  // Renaming an item directly does not update the collection's lookup. Once marked stale, lookups
  // see "Interest" and no longer find "rate".
  names.SetHashValid(false);
  EXPECT_EQ(names.FindId(u"interest", -1), 1);
  EXPECT_EQ(names.FindId(u"rate", -1), -1);

  names.Delete(u"Rate", 2);
  EXPECT_EQ(names.FindId(u"Rate", 2), -1);
  names.Add(TXwBuiltInName::bnPrintTitles, 1);
  names.Delete(TXwBuiltInName::bnPrintTitles, 1);
  EXPECT_EQ(names.FindBuiltIn(TXwBuiltInName::bnPrintTitles, 1), nullptr);
  // Five items remain because deleted names keep their slots: Total, Interest, the sheet-2 Rate,
  // Other and the print titles.
  EXPECT_EQ(names.Count(), 5);
  names.Clear();
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(names.FindId(u"Other", -1), -1);
}

// Clear restores the default settings, leaves exactly one book view and no sheets or names, but
// keeps Date1904, ShowObjects and OleSize as they were set.
TEST(DataWorkbook, ClearGivesTheDefaults) {
  TXwPlainClassFactory factory;
  TXwDataWorkbook wb(factory);
  wb.WorkbookPr().Date1904 = true;
  wb.WorkbookPr().ShowObjects = TXwObjects::x12oNone;
  wb.WorkbookPr().BackupFile = true;
  wb.CalcPr().IterateCount = 3;
  wb.BookViews().Add();
  wb.Sheets().Add();
  wb.FileVersion().AppName = u"other";
  wb.OleSize() = MakeCellArea(1, 2, 3, 4);
  wb.DefinedNames().Add(u"X", -1);
  wb.Clear();
  EXPECT_TRUE(wb.WorkbookPr().Date1904); // kept
  EXPECT_EQ(wb.WorkbookPr().ShowObjects, TXwObjects::x12oNone);
  EXPECT_FALSE(wb.WorkbookPr().BackupFile);
  EXPECT_EQ(wb.WorkbookPr().DefaultThemeVersion, 124226);
  EXPECT_EQ(wb.CalcPr().IterateCount, 100);
  EXPECT_EQ(wb.CalcPr().CalcId, 125725);
  EXPECT_EQ(wb.CalcPr().IterateDelta, 0.001);
  EXPECT_EQ(wb.CalcPr().CalcMode, TXwCalcMode::cmAutomatic);
  ASSERT_EQ(wb.BookViews().Count(), 1);
  EXPECT_EQ(wb.BookViews().Last()->TabRatio, 600);
  EXPECT_TRUE(wb.BookViews().Last()->ShowSheetTabs);
  EXPECT_EQ(wb.Sheets().Count(), 0);
  EXPECT_EQ(wb.FileVersion().AppName, u"xl");
  EXPECT_EQ(wb.FileVersion().RupBuild, u"5239");
  EXPECT_EQ(wb.FunctionGroups().BuiltInGroupCount, 16);
  EXPECT_EQ(wb.OleSize(), MakeCellArea(1, 2, 3, 4)); // kept
  EXPECT_EQ(wb.DefinedNames().Count(), 0);
}

// --- The data container ---------------------------------------------------------------

class ManagerTest : public testing::Test {
protected:
  // Each test passes Errors and Locale to the managers it builds, so they live as long as the
  // fixture.
  TTestClassFactory Factory;
  TXLSErrorManager Errors;
  TFakeLocale Locale;
};

// With the fake locale, paper code 1 gives Letter, 5 Legal, 8 A3, 9 A4, an empty code A4 and an
// unknown code psNone. A comma decimal separator switches the column separator to a backslash and
// the row separator to the list separator.
TEST_F(ManagerTest, LocaleGivesPaperSizeAndArraySeparators) {
  struct TCase {
    bool Known;
    std::u16string Paper;
    TXwPaperSize Size;
  };
  for (const TCase& c : {TCase{true, u"1", TXwPaperSize::psLetter}, TCase{true, u"5", TXwPaperSize::psLegal},
                         TCase{true, u"8", TXwPaperSize::psA3}, TCase{true, u"9", TXwPaperSize::psA4},
                         TCase{true, u"", TXwPaperSize::psA4}, TCase{false, u"1", TXwPaperSize::psNone}}) {
    Locale.Known = c.Known;
    Locale.Paper = c.Paper;
    // A new manager is built after every change to the fake locale, so each row checks a fresh
    // reading.
    TXwManager m(Factory, Errors, &Locale);
    EXPECT_EQ(m.DefaultPaperSz(), c.Size);
  }
  TXwManager en(Factory, Errors, &Locale);
  EXPECT_EQ(en.ColSeparator(), u',');
  EXPECT_EQ(en.RowSeparator(), u',');
  Locale.Decimal = u',';
  Locale.List = u';';
  TXwManager de(Factory, Errors, &Locale);
  EXPECT_EQ(de.ColSeparator(), u'\\');
  EXPECT_EQ(de.RowSeparator(), u';');
  EXPECT_EQ(de.StrSERIES(), u"Series");

  // The environment's locale: whatever it is, it answers within the codes.
  TXwManager env(Factory, Errors);
  const TXwPaperSize p = env.DefaultPaperSz();
  EXPECT_TRUE(p == TXwPaperSize::psNone || p == TXwPaperSize::psLetter || p == TXwPaperSize::psLegal ||
              p == TXwPaperSize::psA3 || p == TXwPaperSize::psA4);
}

// Only the file name after the last backslash or slash goes in brackets. A bare name is bracketed
// whole and an empty name stays empty.
TEST_F(ManagerTest, FilenameAsXLS) {
  TXwManager m(Factory, Errors, &Locale);
  EXPECT_EQ(m.FilenameAsXLS(), u"");
  m.SetFilename(u"C:\\Data\\Book.xls");
  EXPECT_EQ(m.FilenameAsXLS(), u"C:\\Data\\[Book.xls]");
  m.SetFilename(u"/tmp/x/DA01.XLS");
  EXPECT_EQ(m.FilenameAsXLS(), u"/tmp/x/[DA01.XLS]");
  m.SetFilename(u"Book.xls");
  EXPECT_EQ(m.FilenameAsXLS(), u"[Book.xls]");
}

TEST_F(ManagerTest, VersionSetsTheSharedStringMode) {
  TXwManager m(Factory, Errors, &Locale);
  m.SetVersion(TExcelVersion::xvExcel97);
  EXPECT_TRUE(m.SST().IsExcel97());
  m.SetVersion(TExcelVersion::xvExcel2007);
  EXPECT_FALSE(m.SST().IsExcel97());
}

// Firing with no handler set does nothing. BeginProgress fires Begin even with a count of 0, but
// work against a count of 0 sends nothing; with a count of 4, one unit reports 0.25, and
// EndProgress reports 1.0. BeforeRead sets IsUpdating and AfterRead clears it, then fires the
// after-read handler with the manager as sender.
TEST_F(ManagerTest, ReadAndProgressEvents) {
  TXwManager m(Factory, Errors, &Locale);
  m.FireReadCellEvent(); // no handler: nothing
  m.WorkProgress(1);
  int reads = 0;
  m.SetOnReadCell([&](TXLSEventCell& c) {
    ++reads;
    EXPECT_EQ(&c, &m.EventCell());
  });
  m.FireReadCellEvent();
  EXPECT_EQ(reads, 1);

  std::vector<std::pair<TXLSProgressState, double>> calls;
  m.SetOnProgress([&](TXLSProgressType t, TXLSProgressState s, double v) {
    EXPECT_EQ(t, TXLSProgressType::xptWriteFile);
    calls.emplace_back(s, v);
  });
  m.BeginProgress(TXLSProgressType::xptWriteFile, 0);
  m.WorkProgress(5); // a count of 0: no call
  m.BeginProgress(TXLSProgressType::xptWriteFile, 4);
  m.WorkProgress(1);
  m.EndProgress();
  EXPECT_EQ(calls, (std::vector<std::pair<TXLSProgressState, double>>{{TXLSProgressState::xpsBegin, 0},
                                                                      {TXLSProgressState::xpsBegin, 0},
                                                                      {TXLSProgressState::xpsWork, 0.25},
                                                                      {TXLSProgressState::xpsEnd, 1.0}}));

  int afterRead = 0;
  m.SetOnXSSAfterRead([&](TXwManager& ASender) { afterRead += &ASender == &m; });
  m.BeforeRead();
  EXPECT_TRUE(m.IsUpdating());
  m.AfterRead();
  EXPECT_FALSE(m.IsUpdating());
  EXPECT_EQ(afterRead, 1);
}

// The default target area spans columns 0–255 and rows 0–65535. SetTargetArea(2, 0, 0, 2, 1)
// limits the walk to sheet 2, columns 0–2 and rows 0–1. Clear places the cell at column -1 so the
// first fire moves to (0, 0). Each row of three cells is followed by one inactive fire, and once
// the area is used up the cell stays inactive with no handler call.
TEST_F(ManagerTest, WriteEventWalksTheTargetArea) {
  TXwManager m(Factory, Errors, &Locale);
  TXLSEventCell& c = m.EventCell();
  EXPECT_EQ(c.TargetArea(), MakeCellArea(0, 0, 255, 65535));
  std::vector<std::pair<int32_t, int32_t>> cells;
  m.SetOnWriteCell([&](TXLSEventCell& e) { cells.emplace_back(e.Col(), e.Row()); });
  c.SetTargetArea(2, 0, 0, 2, 1);
  c.Clear();
  EXPECT_EQ(c.Col(), -1);
  EXPECT_EQ(c.Row(), 0);
  std::vector<bool> active;
  for (int i = 0; i < 9; ++i) {
    m.FireWriteCellEvent(false);
    active.push_back(c.Active());
  }
  EXPECT_EQ(cells,
            (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(active, (std::vector<bool>{true, true, true, false, true, true, true, false, false}));
  EXPECT_EQ(c.SheetIndex(), 2);

  // A row change without a call; an aborted cell is never active.
  c.Clear();
  cells.clear();
  m.FireWriteCellEvent(true);
  EXPECT_TRUE(cells.empty());
  c.Abort();
  m.FireWriteCellEvent(false);
  EXPECT_TRUE(cells.empty());
  EXPECT_FALSE(c.Active());
}

// A float or string set after a formula turns the cell into a formula cell of that result type.
// ClearValues drops the formula, so Boolean is plain. SetRef reads C7 as zero-based column 2, row
// 6, and a bad reference throws and leaves the position unchanged.
TEST_F(ManagerTest, EventCellValuesAndDirectWrite) {
  TXwManager m(Factory, Errors, &Locale);
  TXLSEventCell& c = m.EventCell();
  c.SetAsFloat(1.5);
  EXPECT_EQ(c.CellType(), TXLSCellType::xctFloat);
  c.SetAsFormula(u"A1+1");
  c.SetAsFloat(2);
  EXPECT_EQ(c.CellType(), TXLSCellType::xctFloatFormula);
  c.SetAsString(u"x");
  EXPECT_EQ(c.CellType(), TXLSCellType::xctStringFormula);
  c.ClearValues();
  c.SetAsBoolean(true);
  EXPECT_EQ(c.CellType(), TXLSCellType::xctBoolean);
  c.SetAsError(TXwCellError::errNA);
  EXPECT_EQ(c.CellType(), TXLSCellType::xctError);
  c.SetRef(u"C7");
  EXPECT_EQ(c.Col(), 2);
  EXPECT_EQ(c.Row(), 6);
  EXPECT_THROW(c.SetRef(u"7C"), Exception);
  EXPECT_EQ(c.Col(), 2);

  c.Clear();
  c.SetCol(1);
  c.SetRow(1);
  // CheckDirectWrite accepts a position once. Asking again for the same cell returns false, and
  // moving to another cell makes it true again.
  EXPECT_TRUE(m.CheckDirectWrite());
  EXPECT_FALSE(m.CheckDirectWrite()); // the same cell again
  c.SetCol(0);
  c.SetRow(2);
  EXPECT_TRUE(m.CheckDirectWrite());
}

// FindTable searches every sheet without case. It returns the table's index in that sheet's
// collection and reports the sheet and collection through the reference arguments, or returns -1.
TEST_F(ManagerTest, FindTable) {
  TXwManager m(Factory, Errors, &Locale);
  m.Worksheets().Add(-1);
  m.Worksheets().Add(-1)->Tables().Add(u"Results");
  TXwTables* tables = nullptr;
  int32_t sheet = -1;
  EXPECT_EQ(m.FindTable(u"results", tables, sheet), 0);
  EXPECT_EQ(sheet, 1);
  EXPECT_EQ(tables, &m.Worksheets().Items(1)->Tables());
  EXPECT_EQ(m.FindTable(u"Other", tables, sheet), -1);
}

// A whole workbook built, cleared, built again and freed: under the sanitizer
// build nothing may leak or touch freed data, whatever order the members go.
TEST_F(ManagerTest, CreateFillClearDestroyCycle) {
  // Round 0 only builds and frees the manager, round 1 also clears and refills it, and round 2
  // removes sheets from a live workbook. After each step AuditStyleUses must report no problems
  // for the uses counted from the sheets' cells.
  for (int round = 0; round < 3; ++round) {
    auto m = std::make_unique<TXwManager>(Factory, Errors, &Locale);
    m->SetVersion(TExcelVersion::xvExcel97);
    for (int s = 0; s < 3; ++s) {
      TXwDataWorksheet* sheet = m->Worksheets().Add(-1);
      sheet->SetName(u"Sheet" + std::u16string(1, char16_t(u'1' + s)));
      sheet->MergedCells().Add(MakeCellArea(0, 0, 2, 1));
      TXwHyperlink* link = sheet->Hyperlinks().Add();
      link->SetAsRecArea(MakeCellArea(1, 1, 1, 1));
      sheet->Columns().Add(m->StyleSheet().XFs().Items(0))->Width = 10;
      sheet->CustomSheetViews().Add();
      sheet->SheetViews().Items(0)->Selection.Add()->SQRef.Add(u"B2:C3");
      sheet->Cells().StoreFloat(1, 1, 0, 1.0 / 3);
      sheet->Cells().StoreString(2, 1, 0, u"text");
    }
    m->EventCell().SetXF(m->StyleSheet().XFs().Items(0));
    m->Workbook().DefinedNames().Add(u"Total", -1);
    auto audit = [&] {
      TXwUseCensus census;
      for (const auto& sheet : m->Worksheets())
        if (sheet) census.AddCells(sheet->Cells());
      return AuditStyleUses(m->StyleSheet(), &m->SST(), census);
    };
    EXPECT_EQ(audit(), std::vector<std::string>{});
    if (round == 1) {
      m->Clear();
      EXPECT_EQ(m->Worksheets().Count(), 0);
      EXPECT_EQ(m->SST().TotalCount(), 0);
      EXPECT_EQ(m->Workbook().DefinedNames().Count(), 0);
      EXPECT_EQ(m->Workbook().BookViews().Count(), 1);
      m->Worksheets().Add(-1)->Cells().StoreString(0, 0, 0, u"again");
      EXPECT_EQ(audit(), std::vector<std::string>{});
    }
    if (round == 2) {
      // One sheet leaves a workbook that lives on: its cells give their
      // uses back.
      m->Worksheets().Delete(1);
      EXPECT_EQ(audit(), std::vector<std::string>{});
      // Remove followed by SetItems(0, nullptr) leaves an empty slot, which is why the audit skips
      // null sheets.
      m->Worksheets().Remove(m->Worksheets().Items(0));
      m->Worksheets().SetItems(0, nullptr);
      EXPECT_EQ(audit(), std::vector<std::string>{});
      EXPECT_EQ(m->SST().FindString(u"text"), -1);
    }
    // The manager is destroyed explicitly while the fixture's factory, error manager and locale
    // still exist.
    m.reset();
  }
}

} // namespace
