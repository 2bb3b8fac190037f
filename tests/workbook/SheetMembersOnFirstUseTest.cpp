// A sheet makes most of its class-factory members and its rarely filled
// lists when they are first asked for: the factory still decides their
// class, a const accessor makes them as well, a refused member leaves
// nothing half made, and a cleared sheet that never made them gives what a
// fresh one gives.

#include "workbook/CellStore.h"
#include "workbook/SST.h"
#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"

#include "TestClassFactory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tallyra;
using tallyra::test::TTestClassFactory;

namespace {

class SheetMembersOnFirstUse : public testing::Test {
protected:
  TTestClassFactory Factory;
  TXwDataStyleSheet Styles;
  TXwDataSST SST{Styles};
  TXwDataWorksheets Sheets{Factory, SST, Styles};
};

// The members the factory is asked for on first access, each reached
// through a const sheet.
struct TLazyMember {
  const char* Name;
  TXLSClassFactoryType Kind;
  std::function<const void*(const TXwDataWorksheet&)> Get;
};

const TLazyMember LazyMembers[] = {
    {"Hyperlinks", TXLSClassFactoryType::xcftHyperlinks,
     [](const TXwDataWorksheet& S) -> const void* { return &S.Hyperlinks(); }},
    {"MergedCells", TXLSClassFactoryType::xcftMergedCells,
     [](const TXwDataWorksheet& S) -> const void* { return &S.MergedCells(); }},
    {"ConditionalFormatting", TXLSClassFactoryType::xcftConditionalFormats,
     [](const TXwDataWorksheet& S) -> const void* { return &S.ConditionalFormatting(); }},
    {"DataValidations", TXLSClassFactoryType::xcftDataValidations,
     [](const TXwDataWorksheet& S) -> const void* { return &S.DataValidations(); }},
    {"Drawing", TXLSClassFactoryType::xcftDrawing,
     [](const TXwDataWorksheet& S) -> const void* { return &S.Drawing(); }},
};

TEST_F(SheetMembersOnFirstUse, FactoryAskedOnceOnFirstAccess) {
  const TXwDataWorksheet& sheet = *Sheets.Add(-1);
  // Made with the sheet: the factory is tried at once.
  EXPECT_EQ(Factory.Calls[TXLSClassFactoryType::xcftAutofilter], 1);
  for (const TLazyMember& m : LazyMembers) {
    SCOPED_TRACE(m.Name);
    EXPECT_EQ(Factory.Calls[m.Kind], 0);
    const void* first = m.Get(sheet);
    EXPECT_EQ(Factory.Calls[m.Kind], 1);
    EXPECT_EQ(m.Get(sheet), first);
    EXPECT_EQ(Factory.Calls[m.Kind], 1);
  }
  // The factory's classes where it makes them; the conditional formats know
  // their sheet however late they were made.
  EXPECT_NE(dynamic_cast<const test::TTestHyperlinks*>(&sheet.Hyperlinks()), nullptr);
  EXPECT_NE(dynamic_cast<const test::TTestMergedCells*>(&sheet.MergedCells()), nullptr);
  EXPECT_EQ(sheet.ConditionalFormatting().XwSheet(), &sheet);
}

TEST_F(SheetMembersOnFirstUse, RefusedMemberIsMadeOnTheNextAccess) {
  const TXwDataWorksheet& sheet = *Sheets.Add(-1);
  Factory.WrongClass = true;
  for (const TLazyMember& m : LazyMembers) {
    SCOPED_TRACE(m.Name);
    EXPECT_THROW(m.Get(sheet), Exception);
    EXPECT_THROW(m.Get(sheet), Exception); // nothing half made is handed out
  }
  Factory.WrongClass = false;
  for (const TLazyMember& m : LazyMembers) {
    SCOPED_TRACE(m.Name);
    EXPECT_NE(m.Get(sheet), nullptr);
  }
  EXPECT_NE(dynamic_cast<const test::TTestHyperlinks*>(&sheet.Hyperlinks()), nullptr);
}

TEST_F(SheetMembersOnFirstUse, ClearedSheetThatNeverMadeThemGivesFreshOnes) {
  TXwDataWorksheet& untouched = *Sheets.Add(-1);
  untouched.Cells().StoreFloat(1, 1, 0, 2.5);
  untouched.Clear();
  for (const TLazyMember& m : LazyMembers)
    EXPECT_EQ(Factory.Calls[m.Kind], 0) << m.Name; // clearing makes nothing

  // A sheet whose members were filled and cleared, for comparison.
  TXwDataWorksheet& used = *Sheets.Add(-1);
  used.Scenarios().Current = 3;
  used.Scenarios().Show = 2;
  used.DataConsolidate().Function_ = TXwDataConsolidateFunction::x12dcfMax;
  used.DataConsolidate().TopLabels = true;
  used.PhoneticPr().FontId = 9;
  used.CellWatches().Add(u"C3");
  used.IgnoredErrors().Add();
  used.Tables().Add(u"T1");
  used.ProtectedRanges().Add();
  used.Hyperlinks().Add();
  used.MergedCells().Add(MakeCellArea(0, 0, 1, 1));
  used.Clear();

  for (TXwDataWorksheet* s : {&untouched, &used}) {
    EXPECT_EQ(s->Scenarios().Current + s->Scenarios().Show + s->Scenarios().Count(), 0);
    EXPECT_EQ(s->DataConsolidate().Function_, TXwDataConsolidate().Function_);
    EXPECT_EQ(s->DataConsolidate().TopLabels, TXwDataConsolidate().TopLabels);
    EXPECT_EQ(s->PhoneticPr().FontId, TXwPhoneticPr().FontId);
    EXPECT_EQ(s->CellWatches().Count() + s->IgnoredErrors().Count() + s->Tables().Count() +
                  s->ProtectedRanges().Count() + s->CustomProperties().Count() + s->SmartTags().Count() +
                  s->OleObjects().Count() + s->Controls().Count() + s->WebPublishItems().Count(),
              0);
    EXPECT_EQ(s->Hyperlinks().Count() + s->MergedCells().Count() + s->DataValidations().Count() +
                  s->ConditionalFormatting().Count(),
              0);
    EXPECT_EQ(s->SheetViews().Count(), 1);
    EXPECT_TRUE(s->Cells().IsEmpty());
  }
}

TEST_F(SheetMembersOnFirstUse, FormulaOnASheetThatHadNone) {
  TXwDataWorksheet& sheet = *Sheets.Add(-1);
  sheet.Cells().StoreFloat(0, 0, 0, 1);
  sheet.Cells().AddFormula(1, 0, u"A1+1", 2.0);
  EXPECT_EQ(sheet.Cells().GetFormula(1, 0), u"A1+1");
  double value = 0;
  ASSERT_TRUE(sheet.Cells().GetFormulaValFloat(1, 0, value));
  EXPECT_EQ(value, 2.0);
  // A sheet that never stored a formula hands out a cleared helper.
  TXwDataWorksheet& other = *Sheets.Add(-1);
  EXPECT_EQ(other.Cells().FormulaHelper().Col(), -1);
}

} // namespace
