// Conditional formats and data validations as data: defaults, operations,
// copies, and their cells following the sheet's structure edits.

#include "workbook/ConditionalFormats.h"
#include "workbook/DataValidations.h"

#include "TestClassFactory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

using namespace tallyra;

namespace {

// Gives an area list as the space-separated text the assertions compare against. Coordinates are
// zero-based, so areas added as (1,1,2,2) and (4,4) read "B2:C3 E5".
std::u16string Cells(const TCellAreas& AAreas) { return AAreas.DelimitedText(); }

// Builds an owned token block from a byte list. It is passed as a temporary to SetPtgs, so the
// rule or threshold holds it afterwards.
PXLSPtgs Block(std::initializer_list<uint8_t> ABytes) { return std::make_unique<TXLSPtgs>(ABytes); }

// --- rules and their parts -------------------------------------------------------------------

TEST(CfRule, NewRuleDefaults) {
  TXwCfRule rule;
  // The three enumerations are compared as integers, so the check holds whatever name the raw
  // value 255 carries.
  EXPECT_EQ(static_cast<int>(rule.Type_()), 255);
  EXPECT_EQ(static_cast<int>(rule.Operator_()), 255);
  EXPECT_EQ(static_cast<int>(rule.TimePeriod()), 255);
  // AboveAverage is the only one of the five flags checked here that starts true.
  EXPECT_TRUE(rule.AboveAverage());
  EXPECT_FALSE(rule.StopIfTrue() || rule.Percent() || rule.Bottom() || rule.EqualAverage());
  EXPECT_EQ(rule.Priority(), 0);
  EXPECT_EQ(rule.Rank(), 0);
  EXPECT_EQ(rule.StdDev(), 0);
  EXPECT_EQ(rule.DXF(), nullptr);
  EXPECT_EQ(rule.Text(), u"");
  // Every formula slot up to FormulaMaxCount starts with empty text, no token block and a size of
  // zero.
  for (int32_t i = 0; i < TXwCfRule::FormulaMaxCount(); ++i) {
    EXPECT_EQ(rule.Formulas(i), u"");
    EXPECT_EQ(rule.Ptgs(i), nullptr);
    EXPECT_EQ(rule.PtgsSz(i), 0);
  }
  // One sum covers all three statistics at once.
  EXPECT_EQ(rule.ValAverage() + rule.ValMin() + rule.ValMax(), 0);
  EXPECT_EQ(rule.ValuesCount(), 0);

  // The nested data bar, icon set and colour scale exist from construction and are reached by
  // reference, so no null check is needed before reading them.
  const TXwDataBar& bar = rule.DataBar();
  EXPECT_EQ(bar.MinLength(), 10);
  EXPECT_EQ(bar.MaxLength(), 90);
  EXPECT_TRUE(bar.ShowValue());
  EXPECT_EQ(bar.Color().ColorType, TXwColorType::exctUnassigned);
  EXPECT_EQ(bar.Cfvo1().Type_(), TXwCfvoType::x12ctNum);
  EXPECT_TRUE(bar.Cfvo2().Gte());
  const TXwIconSet& icons = rule.IconSet();
  EXPECT_EQ(icons.IconSet(), TXwIconSetType::x12ist3TrafficLights1);
  EXPECT_TRUE(icons.ShowValue());
  EXPECT_TRUE(icons.Percent());
  EXPECT_FALSE(icons.Reverse());
  EXPECT_EQ(icons.Cfvos().Count(), 0);
  EXPECT_EQ(rule.ColorScale().Cfvos().Count(), 0);
  EXPECT_EQ(rule.ColorScale().Colors().Count(), 0);
}

TEST(CfRule, SlotsOutsideZeroToTwoRaiseAndChangeNothing) {
  TXwCfRule rule;
  rule.SetFormulas(0, u"A1>0");
  // -1, 3 and 100 lie below, just past and far past the valid slots 0..2. Every accessor and
  // setter must throw for each of them.
  for (int32_t index : {-1, 3, 100}) {
    EXPECT_THROW(rule.Formulas(index), Exception);
    EXPECT_THROW(rule.SetFormulas(index, u"x"), Exception);
    EXPECT_THROW(rule.Ptgs(index), Exception);
    EXPECT_THROW(rule.SetPtgs(index, Block({1})), Exception);
    EXPECT_THROW(rule.PtgsSz(index), Exception);
    EXPECT_THROW(rule.SetPtgsSz(index, 9), Exception);
  }
  // This block checks only the message text. If Formulas(3) did not throw, the catch would be
  // skipped and nothing here would be asserted.
  try {
    rule.Formulas(3);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Index out of range");
  }
  // Slot 0 keeps its text through the failed writes. Its size is still zero because only SetPtgsSz
  // sets it.
  EXPECT_EQ(rule.Formulas(0), u"A1>0");
  EXPECT_EQ(rule.PtgsSz(0), 0);
}

TEST(CfRule, WritingAFormulaDropsItsTokensOnly) {
  TXwCfRule rule;
  for (int32_t i = 0; i < 3; ++i) {
    rule.SetFormulas(i, u"A1>" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    rule.SetPtgs(i, Block({0x1E, static_cast<uint8_t>(i)}));
    rule.SetPtgsSz(i, 2);
  }
  // Rewriting slot 1's text nulls that slot's token block but leaves its size at 2. A reader of
  // PtgsSz must therefore also check Ptgs.
  rule.SetFormulas(1, u"B1<5");
  EXPECT_EQ(rule.Ptgs(1), nullptr);
  EXPECT_EQ(rule.PtgsSz(1), 2);
  // Slots 0 and 2 keep their blocks; only the written slot changes.
  ASSERT_NE(rule.Ptgs(0), nullptr);
  EXPECT_EQ(*rule.Ptgs(2), (TXLSPtgs{0x1E, 2}));
  // A block written over another frees the first (the sanitizer build
  // would report it otherwise).
  rule.SetPtgs(0, Block({7, 7, 7}));
  EXPECT_EQ(rule.Ptgs(0)->size(), 3u);
  // Writing nullptr empties a slot.
  rule.SetPtgs(2, nullptr);
  EXPECT_EQ(rule.Ptgs(2), nullptr);
}

TEST(CfRule, WorkingValues) {
  TXwCfRule rule;
  rule.SetValuesCount(3);
  const double values[] = {5, 1, 3};
  for (int32_t i = 0; i < 3; ++i)
    rule.SetValues(i, values[i]);
  // SortValues orders the working values ascending, so 5, 1, 3 becomes 1, 3, 5.
  rule.SortValues();
  EXPECT_EQ(rule.Values(0), 1);
  EXPECT_EQ(rule.Values(1), 3);
  EXPECT_EQ(rule.Values(2), 5);
  // Growing the count from 3 to 5 keeps the sorted values and zero-fills slots 3 and 4.
  rule.SetValuesCount(5);
  EXPECT_EQ(rule.Values(2), 5);
  EXPECT_EQ(rule.Values(3), 0);
  EXPECT_EQ(rule.Values(4), 0);
  // Outside the array: an error, not memory of someone else.
  for (int32_t index : {-1, 5, 1 << 30}) {
    // 1 << 30 shows that a huge index is caught by the bounds check instead of reaching the array.
    EXPECT_THROW(rule.Values(index), Exception);
    EXPECT_THROW(rule.SetValues(index, 1), Exception);
  }
  EXPECT_THROW(rule.SetValuesCount(-1), Exception);
  // Shrinking to one keeps the first sorted value, 1.
  rule.SetValuesCount(1);
  EXPECT_EQ(rule.ValuesCount(), 1);
  EXPECT_EQ(rule.Values(0), 1);
}

TEST(CfRule, ClearKeepsFormulasAndWorkingValues) {
  TXwCfRule rule;
  rule.SetFormulas(2, u"TRUE");
  rule.SetPtgs(2, Block({0x1D, 1}));
  rule.SetValMax(9);
  rule.SetValuesCount(2);
  rule.SetType_(TXwCfType::x12ctDataBar);
  rule.SetOperator_(TXwConditionalFormattingOperator::x12cfoBetween);
  rule.SetAboveAverage(false);
  rule.SetText(u"abc");
  rule.DataBar().SetMinLength(0);
  rule.DataBar().SetColor(MakeRGBColor(0x638EC6));
  rule.DataBar().Cfvo1().Clear(TXwCfvoType::x12ctMin, u"", false);
  rule.IconSet().SetReverse(true);
  rule.IconSet().Cfvos().Add();
  rule.ColorScale().Cfvos().Add();
  rule.ColorScale().Colors().Add(0xFF0000);
  // Clear resets type, operator, flags, text and the nested data bar, icon set and colour scale.
  // It leaves formulas, token blocks, ValMax and the values count as they were.
  rule.Clear();
  EXPECT_EQ(rule.Type_(), TXwCfType::x12ctNone);
  EXPECT_EQ(rule.Operator_(), TXwConditionalFormattingOperator::x12cfoNone);
  EXPECT_TRUE(rule.AboveAverage());
  EXPECT_EQ(rule.Text(), u"");
  EXPECT_EQ(rule.Formulas(2), u"TRUE");
  EXPECT_NE(rule.Ptgs(2), nullptr);
  EXPECT_EQ(rule.ValMax(), 9);
  EXPECT_EQ(rule.ValuesCount(), 2);
  EXPECT_EQ(rule.DataBar().MinLength(), 10);
  // The bar's colour is unassigned; its value stays.
  EXPECT_EQ(rule.DataBar().Color().ColorType, TXwColorType::exctUnassigned);
  // Only ColorType changes, so OrigRGB still reads 0x638EC6. Code that skips ColorType would see
  // the old colour.
  EXPECT_EQ(rule.DataBar().Color().OrigRGB, 0x638EC6u);
  EXPECT_EQ(rule.DataBar().Cfvo1().Type_(), TXwCfvoType::x12ctNum);
  EXPECT_FALSE(rule.IconSet().Reverse());
  EXPECT_EQ(rule.IconSet().Cfvos().Count(), 1); // an icon set keeps its thresholds
  // Unlike the icon set, the colour scale loses both its thresholds and its colours.
  EXPECT_EQ(rule.ColorScale().Cfvos().Count(), 0);
  EXPECT_EQ(rule.ColorScale().Colors().Count(), 0);
}

TEST(Cfvo, ValuesAsNumbers) {
  struct TCase {
    const char16_t* Val;
    double Expected;
  } cases[] = {{u"12.5", 12.5}, {u"", 0}, {u"abc", 0}, {u"12,5", 0}, {u"-1E3", -1000}, {u"50", 50}};
  TXwCfvo cfvo;
  for (const TCase& c : cases) {
    cfvo.SetVal(c.Val);
    EXPECT_EQ(cfvo.AsFloat(), c.Expected);
    EXPECT_EQ(cfvo.AsPercent(), c.Expected / 100);
  }
  // Writing drops trailing zeros and keeps at most 15 significant digits, so 1/3 gives
  // 0.333333333333333. 1e20 is written "1E20" with an upper-case exponent, and -2 has no point at
  // all.
  cfvo.SetAsFloat(0.1);
  EXPECT_EQ(cfvo.Val(), u"0.1");
  cfvo.SetAsFloat(1.0 / 3);
  EXPECT_EQ(cfvo.Val(), u"0.333333333333333");
  cfvo.SetAsFloat(1e20);
  EXPECT_EQ(cfvo.Val(), u"1E20");
  cfvo.SetAsFloat(-2);
  EXPECT_EQ(cfvo.Val(), u"-2");
}

// A decimal comma for the C++ global locale and, where one is installed, a
// German C locale: thresholds still read and write a point, and the locales
// are as they were.
struct TCommaPunct : std::numpunct<char> {
  // Only the decimal separator is overridden; everything else comes from the classic locale it is
  // combined with.
  char do_decimal_point() const override { return ','; }
};

TEST(Cfvo, NumbersIgnoreTheLocale) {
  // Installs the comma locale globally and keeps the previous one so it can be restored at the
  // end.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
  const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
  // Tries common spellings of a German locale. If none is installed, LC_NUMERIC stays as it was
  // and the test runs with the C++ locale alone.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name)) break;
  // Records whichever LC_NUMERIC is now active, so the checks below can show that conversions
  // leave it unchanged.
  const std::string during = std::setlocale(LC_NUMERIC, nullptr);
  TXwCfvo cfvo;
  cfvo.SetVal(u"12.5");
  EXPECT_EQ(cfvo.AsFloat(), 12.5);
  EXPECT_EQ(cfvo.AsPercent(), 0.125);
  cfvo.SetAsFloat(0.25);
  EXPECT_EQ(cfvo.Val(), u"0.25");
  // The C locale after the conversions must be exactly the one set before them.
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), during);
  std::setlocale(LC_NUMERIC, oldNumeric.c_str());
  // Confirms the comma locale is still global after the threshold calls, so the code under test
  // did not replace it.
  std::ostringstream out;
  out << 0.5;
  EXPECT_EQ(out.str(), "0,5");
  // EXPECT rather than ASSERT is used above so that this restore always runs, even when a check
  // fails.
  std::locale::global(previous);
}

TEST(Cfvo, ListsAndColours) {
  TXwCfvos cfvos;
  // Add with no arguments gives a numeric threshold with an empty value and Gte true.
  TXwCfvo* plain = cfvos.Add();
  EXPECT_EQ(plain->Type_(), TXwCfvoType::x12ctNum);
  EXPECT_EQ(plain->Val(), u"");
  EXPECT_TRUE(plain->Gte());
  // A token block is attached so the checks below can show that both Clear forms keep it.
  plain->SetPtgs(Block({1, 2}));
  TXwCfvo* given = cfvos.Add(TXwCfvoType::x12ctPercentile, u"90", false);
  EXPECT_EQ(given->Type_(), TXwCfvoType::x12ctPercentile);
  EXPECT_EQ(given->Val(), u"90");
  EXPECT_FALSE(given->Gte());
  // Items returns the same pointer Add handed out; the list owns its thresholds.
  EXPECT_EQ(cfvos.Items(1), given);
  // Index 2 is one past the two entries added.
  EXPECT_THROW(cfvos.Items(2), Exception);
  // Clear with values touches only the three values.
  plain->Clear(TXwCfvoType::x12ctFormula, u"$A$1", false);
  EXPECT_NE(plain->Ptgs(), nullptr);
  // Clear with no arguments sets Gte back to true but, like the three-value form, keeps the token
  // block.
  plain->Clear();
  EXPECT_NE(plain->Ptgs(), nullptr);
  EXPECT_TRUE(plain->Gte());

  TXwColors colors;
  // A plain integer is stored as an RGB colour with zero tint.
  colors.Add(0xFF0000);
  TXwColor theme;
  SetThemeColor(theme, TXwClrSchemeColor::cscAccent2, 0.5);
  colors.Add(theme);
  const TXwColor red = colors.Items(0);
  EXPECT_EQ(red.ColorType, TXwColorType::exctRgb);
  EXPECT_EQ(red.OrigRGB, 0xFF0000u);
  EXPECT_EQ(red.Tint, 0);
  // The theme colour keeps its scheme slot and tint through the list.
  EXPECT_TRUE(SameXwColor(colors.Items(1), theme));
  EXPECT_THROW(colors.Items(2), Exception);
  EXPECT_THROW(colors.Items(-1), Exception);
  colors.Clear();
  EXPECT_EQ(colors.Count(), 0);
}

// --- the lists ---------------------------------------------------------------------------------

// A conditional format with two rules over B2:C3 and E5.
void Fill(TXwConditionalFormatting& ACF) {
  ACF.SetPivot(true);
  // (1,1,2,2) is B2:C3 and (4,4) is E5 in zero-based column and row terms.
  ACF.SQRef().Add(1, 1, 2, 2);
  ACF.SQRef().Add(4, 4);
  TXwCfRule* rule = ACF.CfRules().Add();
  rule->SetType_(TXwCfType::x12ctCellIs);
  rule->SetOperator_(TXwConditionalFormattingOperator::x12cfoGreaterThan);
  rule->SetFormulas(0, u"10");
  rule->SetPtgs(0, Block({0x1E, 10, 0}));
  rule->SetPtgsSz(0, 3);
  TXwCfRule* scale = ACF.CfRules().Add();
  scale->SetType_(TXwCfType::x12ctColorScale);
  scale->ColorScale().Cfvos().Add(TXwCfvoType::x12ctMin, u"", true);
  scale->ColorScale().Cfvos().Add(TXwCfvoType::x12ctMax, u"", true);
  scale->ColorScale().Colors().Add(0xF8696B);
  scale->ColorScale().Colors().Add(0x63BE7B);
  // A token block on a threshold, so copying and freeing must reach this deepest level too.
  scale->ColorScale().Cfvos().Items(1)->SetPtgs(Block({9}));
}

TEST(ConditionalFormattings, AddClearAndFree) {
  TXwPlainClassFactory factory;
  TXwConditionalFormattings list(factory);
  EXPECT_EQ(list.Count(), 0);
  // A list built from a factory alone reports no sheet.
  EXPECT_EQ(list.XwSheet(), nullptr);
  TXwConditionalFormatting* cf = list.AddCF();
  EXPECT_FALSE(cf->Pivot());
  EXPECT_EQ(cf->SQRef().Count(), 0);
  EXPECT_EQ(cf->CfRules().Count(), 0);
  Fill(*cf);
  EXPECT_EQ(list.Items(0), cf);
  // Add uses the same factory as AddCF but returns the base type, so the cast checks the item's
  // real class.
  EXPECT_NE(dynamic_cast<TXwConditionalFormatting*>(list.Add()), nullptr);
  EXPECT_THROW(list.Items(2), Exception);

  // Clearing a single format empties its cells and rules but keeps the Pivot flag.
  cf->Clear();
  EXPECT_TRUE(cf->Pivot());
  EXPECT_EQ(cf->SQRef().Count(), 0);
  EXPECT_EQ(cf->CfRules().Count(), 0);
  Fill(*cf);
  list.Clear(); // everything with its rules, thresholds and token blocks
  EXPECT_EQ(list.Count(), 0);
  Fill(*list.AddCF()); // and freed with the list
}

TEST(ConditionalFormattings, CopiesAreDeep) {
  TXwPlainClassFactory factory;
  TXwConditionalFormattings list(factory);
  Fill(*list.AddCF());
  TXwConditionalFormatting* copy = list.AddCF();
  // Assign copies cells, rules, thresholds, colours and token blocks. Deleting the source next
  // shows that nothing is shared.
  copy->Assign(*list.Items(0));
  list.Delete(0);
  EXPECT_TRUE(copy->Pivot());
  EXPECT_EQ(Cells(copy->SQRef()), u"B2:C3 E5");
  ASSERT_EQ(copy->CfRules().Count(), 2);
  const TXwCfRule& rule = *copy->CfRules().Items(0);
  EXPECT_EQ(rule.Operator_(), TXwConditionalFormattingOperator::x12cfoGreaterThan);
  EXPECT_EQ(rule.Formulas(0), u"10");
  EXPECT_EQ(*rule.Ptgs(0), (TXLSPtgs{0x1E, 10, 0}));
  EXPECT_EQ(rule.PtgsSz(0), 3);
  const TXwColorScale& scale = copy->CfRules().Items(1)->ColorScale();
  EXPECT_EQ(scale.Cfvos().Items(1)->Type_(), TXwCfvoType::x12ctMax);
  EXPECT_EQ(*scale.Cfvos().Items(1)->Ptgs(), (TXLSPtgs{9}));
  EXPECT_EQ(scale.Colors().Items(1).OrigRGB, 0x63BE7Bu);

  TXwDataValidation dv;
  // Assigning from a data validation, a different kind of item, throws instead of copying.
  EXPECT_THROW(copy->Assign(dv), Exception);
}

// The cells of conditional formats and validations follow the sheet's
// structure edits through the list's move-and-copy operations.
TEST(ConditionalFormattings, CellsFollowStructureEdits) {
  TXwPlainClassFactory factory;
  TXwConditionalFormattings cfs(factory);
  TXwDataValidations dvs(factory);
  Fill(*cfs.AddCF());
  TXwDataValidation* dv = dvs.AddDV();
  dv->Sqref().Add(1, 1, 2, 2);
  dv->Sqref().Add(4, 4);

  // Both lists derive from TXLSMoveCopyList, so the same edits run on each and must give the same
  // areas.
  const std::vector<TXLSMoveCopyList*> lists{&cfs, &dvs};
  auto areas = [&](TXLSMoveCopyList& AList, int32_t AIndex) {
    TXLSMoveCopyItem* item = AList.Items(AIndex);
    if (auto* cf = dynamic_cast<TXwConditionalFormatting*>(item)) return Cells(cf->SQRef());
    return Cells(dynamic_cast<TXwDataValidation*>(item)->Sqref());
  };
  for (TXLSMoveCopyList* list : lists) {
    // Two rows inserted above row 3: everything from row 3 down moves, so
    // an area across the insertion falls into its two parts.
    list->MoveLocal(0, 2, XLS_MAXCOL, XLS_MAXROW - 2, 0, 2);
    EXPECT_EQ(areas(*list, 0), u"B2:C2 B5:C5 E7") << "rows inserted";
    // Column B deleted: its cells go, the rest shifts left.
    list->DeleteLocal(1, 0, 1, XLS_MAXROW);
    list->MoveLocal(2, 0, XLS_MAXCOL, XLS_MAXROW, -1, 0);
    // The expected text lists D7 first, so the comparison also pins down the order the areas end
    // up in.
    EXPECT_EQ(areas(*list, 0), u"D7 B2 B5") << "column deleted";
    // B1:B5 copied to H1.
    std::vector<TXLSMoveCopyItem*> hit;
    // CopyList collects items with cells in B1:B5, given as zero-based column 1, rows 0 to 4. Only
    // the single entry is hit.
    list->CopyList(hit, 1, 0, 1, 4);
    ASSERT_EQ(hit.size(), 1u);
    // The copy's source rectangle is placed with its top-left at column 7, row 0 (H1). Only cells
    // inside the source are carried, so B2 and B5 become H2 and H5.
    list->InsertList(hit, 1, 0, 1, 4, 7, 0);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(areas(*list, 1), u"H2 H5") << "copied";
    // The source item keeps its areas unchanged.
    EXPECT_EQ(areas(*list, 0), u"D7 B2 B5");
  }
  // The copy carries the rules.
  EXPECT_EQ(cfs.Items(1)->CfRules().Count(), 2);
  EXPECT_EQ(cfs.Items(1)->CfRules().Items(0)->Formulas(0), u"10");
}

TEST(DataValidations, DefaultsAndClear) {
  TXwPlainClassFactory factory;
  TXwDataValidations list(factory);
  EXPECT_FALSE(list.DisablePrompts());
  EXPECT_EQ(list.XWindow() + list.YWindow(), 0);
  TXwDataValidation* dv = list.AddDV();
  EXPECT_EQ(dv->Type_(), TXwDataValidationType::x12dvtNone);
  EXPECT_EQ(dv->ErrorStyle(), TXwDataValidationErrorStyle::x12dvesStop);
  EXPECT_EQ(dv->ImeMode(), TXwDataValidationImeMode::x12dvimNoControl);
  EXPECT_EQ(dv->Operator_(), TXwDataValidationOperator::x12dvoBetween);
  EXPECT_FALSE(dv->AllowBlank() || dv->ShowDropDown() || dv->ShowInputMessage() || dv->ShowErrorMessage());
  // The six texts are concatenated, so a single comparison shows each of them is empty.
  EXPECT_EQ(dv->ErrorTitle() + dv->Error() + dv->PromptTitle() + dv->Prompt() + dv->Formula1() +
                dv->Formula2(),
            u"");
  EXPECT_EQ(dv->Sqref().Count(), 0);

  dv->SetType_(TXwDataValidationType::x12dvtList);
  dv->SetFormula1(u"\"a,b,c\"");
  dv->SetShowDropDown(true);
  dv->SetPrompt(u"Pick one");
  dv->Sqref().Add(u"A1:A10");
  TXwDataValidation* copy = list.AddDV();
  // Assign copies every field, including the area list.
  copy->Assign(*dv);
  EXPECT_EQ(copy->Type_(), TXwDataValidationType::x12dvtList);
  EXPECT_EQ(copy->Formula1(), u"\"a,b,c\"");
  EXPECT_TRUE(copy->ShowDropDown());
  EXPECT_EQ(copy->Prompt(), u"Pick one");
  EXPECT_EQ(Cells(copy->Sqref()), u"A1:A10");
  dv->Clear();
  EXPECT_EQ(dv->Type_(), TXwDataValidationType::x12dvtNone);
  EXPECT_EQ(dv->Formula1(), u"");
  EXPECT_EQ(dv->Sqref().Count(), 0);
  // Assigning across kinds throws, as it does for conditional formats.
  EXPECT_THROW(dv->Assign(TXwConditionalFormatting()), Exception);

  list.SetDisablePrompts(true);
  list.SetXWindow(100);
  list.SetYWindow(-5);
  // Clearing the list also resets its own prompt flag and window position, not just its items.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.DisablePrompts());
  EXPECT_EQ(list.XWindow(), 0);
  EXPECT_EQ(list.YWindow(), 0);
  EXPECT_NE(list.AddDV(), nullptr); // the factory is kept
}

// The component's factory hands out its own subclasses.
class TFactoryCF : public TXwConditionalFormatting {};
class TFactoryDV : public TXwDataValidation {};
// Hands out subclasses for the two list kinds, a bare TXLSObject for hyperlinks, and null for
// every other type; only the first two are checked.
class TItemFactory : public TXLSClassFactory {
public:
  // The second argument is ignored; the type alone picks the class.
  std::unique_ptr<TXLSObject> CreateAClass(TXLSClassFactoryType AType, TXLSObject*) override {
    if (AType == TXLSClassFactoryType::xcftConditionalFormat) return std::make_unique<TFactoryCF>();
    if (AType == TXLSClassFactoryType::xcftDataValidationsMember) return std::make_unique<TFactoryDV>();
    if (AType == TXLSClassFactoryType::xcftHyperlinksMember) return std::make_unique<TXLSObject>();
    return nullptr;
  }
};

TEST(ConditionalFormattings, ItemsComeFromTheClassFactory) {
  TItemFactory factory;
  TXwConditionalFormattings cfs(factory);
  TXwDataValidations dvs(factory);
  // AddCF, AddDV and the generic Add all build their items through the factory given to the
  // constructor.
  EXPECT_NE(dynamic_cast<TFactoryCF*>(cfs.AddCF()), nullptr);
  EXPECT_NE(dynamic_cast<TFactoryCF*>(cfs.Add()), nullptr);
  EXPECT_NE(dynamic_cast<TFactoryDV*>(dvs.AddDV()), nullptr);
  EXPECT_NE(dynamic_cast<TFactoryDV*>(dvs.Add()), nullptr);
}

} // namespace
