// The worksheet's other lists and the sheet view's pivot selections:
// defaults, Clear, the lists' operations, and a worksheet whose every list
// holds data being cleared and freed without a leak (the sanitizer build
// checks that part).

#include "workbook/CellStore.h"
#include "workbook/SST.h"
#include "workbook/SheetSettings.h"
#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"

#include "TestClassFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tallyra;

namespace {

// This is the all -1 area that every unset Offset or Ref field is expected to hold.
const TXLSCellArea KNotSet{-1, -1, -1, -1};

TEST(PivotSelection, DefaultsAndClear) {
  TXwPivotSelections list;
  TXwPivotSelection& s = *list.Add();
  // A freshly added selection shows the list's per-item defaults.
  EXPECT_EQ(s.Pane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(s.Axis, TXwAxis::x12aUnknown);
  EXPECT_FALSE(s.ShowHeader || s.Label_ || s.Data || s.Extendable);
  EXPECT_EQ(s.Count + s.Dimension + s.Start + s.Min + s.Max + s.ActiveRow + s.ActiveCol + s.PreviousRow +
                s.PreviousCol + s.Click,
            0);
  EXPECT_EQ(s.RId, u"");
  TXwPivotArea& a = s.PivotArea();
  EXPECT_EQ(a.Type_, TXwPivotAreaType::x12patNormal);
  // DataOnly and Outline start true, while the other flags start false.
  EXPECT_TRUE(a.DataOnly && a.Outline);
  EXPECT_FALSE(a.LabelOnly || a.GrandRow || a.GrandCol || a.CacheIndex || a.CollapsedLevelsAreSubtotals);
  EXPECT_EQ(a.Offset, KNotSet);
  EXPECT_EQ(a.Axis, TXwAxis::x12aUnknown);
  EXPECT_EQ(a.Field + a.FieldPosition, 0);
  TXwPivotAreaReference& r = *a.References().Add();
  EXPECT_TRUE(r.Selected);
  EXPECT_FALSE(r.ByPosition || r.Relative || r.DefaultSubtotal || r.SumSubtotal || r.CountASubtotal ||
               r.AvgSubtotal || r.MaxSubtotal || r.MinSubtotal || r.ProductSubtotal || r.CountSubtotal ||
               r.StdDevSubtotal || r.StdDevPSubtotal || r.VarSubtotal || r.VarPSubtotal);
  EXPECT_EQ(r.Field, 0);
  r.Values().Add(3);
  r.Selected = false;
  r.VarPSubtotal = true;
  // Clear restores the reference's defaults: Selected goes back to true, the subtotal turns off
  // and the values list is emptied.
  r.Clear();
  EXPECT_TRUE(r.Selected);
  EXPECT_FALSE(r.VarPSubtotal);
  EXPECT_EQ(r.Values().Count(), 0);

  a.References().Add()->Values().Add(1);
  a.Type_ = TXwPivotAreaType::x12patButton;
  SetCellArea(a.Offset, 1, 2, 3, 4);
  s.Count = 7;
  s.Pane = TXwPaneEnum::x12pBottomRight;
  s.Click = 2;
  s.RId = u"rId3";
  // Clear resets the selection and its pivot area, including the area's references and offset.
  // Count is the one field kept.
  s.Clear();
  EXPECT_EQ(s.Count, 7); // Clear keeps the count
  EXPECT_EQ(s.Pane, TXwPaneEnum::x12pTopLeft);
  EXPECT_EQ(s.Click, 0);
  EXPECT_EQ(s.RId, u"");
  EXPECT_EQ(a.Type_, TXwPivotAreaType::x12patNormal);
  EXPECT_EQ(a.Offset, KNotSet);
  EXPECT_EQ(a.References().Count(), 0);
  // The list holds one selection, so index 1 is out of range and throws.
  EXPECT_THROW(list.Items(1), Exception);
}

TEST(SheetExtras, RecordDefaults) {
  TXwProtectedRange range;
  EXPECT_EQ(range.Password, 0);
  EXPECT_EQ(range.Sqref.Count(), 0);
  EXPECT_TRUE(range.Name.empty() && range.SecurityDescriptor.empty());

  TXwDataConsolidate consolidate;
  EXPECT_EQ(consolidate.Function_, TXwDataConsolidateFunction::x12dcfSum);
  EXPECT_FALSE(consolidate.LeftLabels || consolidate.TopLabels || consolidate.Link);
  TXwDataRef& ref = *consolidate.DataRefs().Add();
  EXPECT_EQ(ref.Ref, KNotSet);
  EXPECT_TRUE(ref.Name.empty() && ref.Sheet.empty() && ref.RId.empty());

  TXwPhoneticPr phonetic;
  EXPECT_EQ(phonetic.FontId, 0);
  EXPECT_EQ(phonetic.Type_, TXwPhoneticType::x12ptFullwidthKatakana);
  EXPECT_EQ(phonetic.Alignment, TXwPhoneticAlignment::x12paLeft);

  TXwIgnoredError ignored;
  EXPECT_EQ(ignored.Sqref().Count(), 0);
  EXPECT_FALSE(ignored.EvalError || ignored.TwoDigitTextYear || ignored.NumberStoredAsText ||
               ignored.Formula || ignored.FormulaRange || ignored.UnlockedFormula ||
               ignored.EmptyCellReference || ignored.ListDataValidation || ignored.CalculatedColumn);

  TXwOleObject ole;
  EXPECT_EQ(ole.DvAspect, TXwDvAspect::x12daDVASPECT_CONTENT);
  EXPECT_EQ(ole.OleUpdate, TXwOleUpdate::x12ouOLEUPDATE_ALWAYS);
  EXPECT_FALSE(ole.AutoLoad);
  EXPECT_EQ(ole.ShapeId, 0);
  EXPECT_TRUE(ole.ProgId.empty() && ole.Link.empty() && ole.RId.empty());

  TXwControl control;
  EXPECT_EQ(control.ShapeId, 0);
  EXPECT_TRUE(control.RId.empty() && control.Name.empty());

  TXwWebPublishItem web;
  EXPECT_EQ(web.Id, 0);
  EXPECT_EQ(web.SourceType, TXwWebSourceType::x12wstSheet);
  // A new source reference points at column 0, row 0, which is A1.
  EXPECT_EQ(web.SourceRef().Col() + web.SourceRef().Row(), 0);
  EXPECT_FALSE(web.AutoRepublish);
  web.SourceRef().SetAsString(u"D9");
  web.Title = u"t";
  // Clear puts the source reference back to A1 and empties the title.
  web.Clear();
  EXPECT_EQ(web.SourceRef().AsString(), u"A1");
  EXPECT_TRUE(web.Title.empty());

  TXwCustomProperty property;
  EXPECT_TRUE(property.Name.empty() && property.RId.empty());
}

TEST(SheetExtras, ScenariosAndInputCells) {
  TXwScenarios scenarios;
  EXPECT_EQ(scenarios.Current + scenarios.Show, 0);
  // The range is added before any scenario to show that Clear on the list leaves it alone.
  scenarios._Sqref().Add(u"B2:B4");
  TXwScenario& s = *scenarios.Add();
  EXPECT_TRUE(s.Name.empty() && s.User.empty() && s.Comment.empty());
  EXPECT_FALSE(s.Locked || s.Hidden);
  EXPECT_EQ(s.Count, 0);
  struct TCase {
    const char16_t* Ref;
    int32_t Col;
    int32_t Row;
  } cases[] = {{u"C5", 2, 4}, {u"$AA$100", 26, 99}, {u"A1", 0, 0}, {u"not a cell", 0, 0}, {u"", 0, 0}};
  for (const TCase& c : cases) {
    TXwInputCell* cell = s.InputCells().Add(c.Ref);
    EXPECT_EQ(cell->Col, c.Col)
        << std::string(c.Ref, c.Ref + std::char_traits<char16_t>::length(c.Ref)).size();
    EXPECT_EQ(cell->Row, c.Row);
    EXPECT_FALSE(cell->Deleted || cell->Undone);
    EXPECT_EQ(cell->NumFmtId, 0);
  }
  EXPECT_EQ(s.InputCells().Count(), 5);
  // An input cell can also be added without a reference and given a value afterwards.
  s.InputCells().Add()->Val = u"12";
  s.Count = 3;
  s.Name = u"Best case";
  // As with pivot selections, Clear keeps Count but empties the name and the input cells.
  s.Clear();
  EXPECT_EQ(s.Count, 3);
  EXPECT_TRUE(s.Name.empty());
  EXPECT_EQ(s.InputCells().Count(), 0);

  scenarios.Current = 1;
  scenarios.Show = 2;
  // The list's Clear drops every scenario and zeroes Current and Show.
  scenarios.Clear();
  EXPECT_EQ(scenarios.Count(), 0);
  EXPECT_EQ(scenarios.Current + scenarios.Show, 0);
  EXPECT_EQ(scenarios._Sqref().DelimitedText(), u"B2:B4"); // kept
}

TEST(SheetExtras, SmartTags) {
  TXwSmartTags tags;
  TXwCellSmartTags& cell = *tags.Add();
  // A new cell's reference starts at A1.
  EXPECT_EQ(cell.Ref().AsString(), u"A1");
  cell.Ref().SetAsString(u"B7");
  TXwCellSmartTag& tag = *cell.Add();
  EXPECT_EQ(tag.Type_, 0);
  EXPECT_FALSE(tag.Deleted || tag.XmlBased);
  TXwCellSmartTagPr& pr = *tag.Add();
  EXPECT_TRUE(pr.Key.empty() && pr.Val.empty());
  pr.Key = u"k";
  tag.Type_ = 4;
  tag.XmlBased = true;
  // Clear on a tag drops its properties and resets Type_ and XmlBased.
  tag.Clear();
  EXPECT_EQ(tag.Count(), 0);
  EXPECT_EQ(tag.Type_, 0);
  EXPECT_FALSE(tag.XmlBased);
  tag.Add();
  // Clear on a cell drops its tags and resets its reference to A1.
  cell.Clear();
  EXPECT_EQ(cell.Count(), 0);
  EXPECT_EQ(cell.Ref().AsString(), u"A1");
}

TEST(PageSetup, PrinterSettingsAreCopiedWholeFromTheStart) {
  TXwPageSetup p;
  // This builds a memory stream holding the text and leaves it at the given position. That
  // position is where the setter finds the stream.
  auto stream = [](const char* AText, int64_t APosition) {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(AText, static_cast<int64_t>(std::strlen(AText)));
    s->SetPosition(APosition);
    return s;
  };
  // This reads the whole held copy. It expects the copy to sit at position 0, then rewinds it so
  // the next call can read it again.
  auto held = [&] {
    TStream* s = p.PrinterSettings();
    std::string text(static_cast<size_t>(s->Size()), '\0');
    EXPECT_EQ(s->Position(), 0);
    s->ReadBuffer(text.data(), s->Size());
    s->SetPosition(0);
    return text;
  };
  p.SetPrinterSettings(stream("first", 0));
  EXPECT_EQ(held(), "first");
  // A stream left at its end (as a writer leaves it) still gives all of it.
  p.SetPrinterSettings(stream("second", 6));
  EXPECT_EQ(held(), "second");
  // A stream left mid-way is still copied from its first byte.
  p.SetPrinterSettings(stream("third", 2));
  EXPECT_EQ(held(), "third");
  // An empty stream gives an empty copy rather than no copy.
  p.SetPrinterSettings(std::make_unique<TMemoryStream>());
  EXPECT_EQ(held(), "");
  // A null stream removes the held copy altogether.
  p.SetPrinterSettings(nullptr);
  EXPECT_EQ(p.PrinterSettings(), nullptr);

  // A stream that claims more than it gives: an error, the old copy stays.
  class TShortStream : public TStream {
  public:
    int64_t Read(void* ABuffer, int64_t ACount) override {
      // n is the smaller of the bytes asked for and what remains of the three. After three bytes
      // it is 0.
      const int64_t n = std::min<int64_t>(ACount, FGiven < 3 ? 3 - FGiven : 0);
      std::memset(ABuffer, 'x', static_cast<size_t>(n));
      FGiven += n;
      return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t AOffset, TSeekOrigin) override { return AOffset; }
    int64_t Size() const override { return 1 << 20; }

  private:
    int64_t FGiven = 0;
  };
  p.SetPrinterSettings(stream("kept", 0));
  auto shorter = std::make_unique<TShortStream>();
  // The setter throws when fewer bytes arrive than Size promised, and it leaves the previous copy
  // in place.
  EXPECT_THROW(p.SetPrinterSettings(std::move(shorter)), Exception);
  EXPECT_EQ(held(), "kept");
}

// Every member of a worksheet and of its sheet view holding data, then the
// sheet cleared, filled again and freed.
TEST(SheetExtras, WorksheetCreatesClearsAndFreesEveryList) {
  TXwDataStyleSheet styles;
  TXwDataSST sst(styles);
  // The worksheet list needs the factory, the shared strings and the styles.
  test::TTestClassFactory factory;
  // This puts data into every list of the sheet and into its first sheet view, so that clearing
  // and freeing touch all of them.
  auto fill = [](TXwDataWorksheet& s) {
    TXwProtectedRange& range = *s.ProtectedRanges().Add();
    range.Sqref.Add(u"A1:B2");
    range.Name = u"r";
    TXwScenario& scenario = *s.Scenarios().Add();
    scenario.InputCells().Add(u"C3")->Val = u"1";
    s.Scenarios()._Sqref().Add(u"C3");
    s.DataConsolidate().DataRefs().Add()->Name = u"d";
    s.DataConsolidate().Link = true;
    s.PhoneticPr().FontId = 3;
    s.CustomProperties().Add()->Name = u"p";
    s.IgnoredErrors().Add()->Sqref().Add(u"D4");
    TXwCellSmartTags& tags = *s.SmartTags().Add();
    tags.Add()->Add()->Key = u"k";
    s.OleObjects().Add()->ProgId = u"Package";
    s.Controls().Add()->Name = u"Button 1";
    s.WebPublishItems().Add()->Title = u"w";
    // A new sheet already has a sheet view at index 0.
    TXwPivotSelection& sel = *s.SheetViews().Items(0)->PivotSelection.Add();
    sel.PivotArea().References().Add()->Values().Add(1);
    TXwConditionalFormatting& cf = *s.ConditionalFormatting().AddCF();
    cf.SQRef().Add(u"A1:A9");
    TXwCfRule& rule = *cf.CfRules().Add();
    // The rule takes ownership of the token list passed in the unique pointer, as does the
    // colour-scale value below.
    rule.SetPtgs(0, std::make_unique<TXLSPtgs>(TXLSPtgs{1, 2, 3}));
    rule.IconSet().Cfvos().Add()->SetPtgs(std::make_unique<TXLSPtgs>(TXLSPtgs{4}));
    rule.ColorScale().Colors().Add(0xFF);
    rule.SetValuesCount(10);
    TXwDataValidation& dv = *s.DataValidations().AddDV();
    dv.Sqref().Add(u"B1:B9");
    dv.SetPrompt(u"p");
    s.DataValidations().SetXWindow(3);
  };
  {
    TXwDataWorksheets sheets(factory, sst, styles);
    TXwDataWorksheet& s = *sheets.Add(-1);
    fill(s);
    // Clear empties every list and resets Link, FontId and XWindow. It keeps a single sheet view,
    // with no pivot selections left.
    s.Clear();
    EXPECT_EQ(s.ProtectedRanges().Count() + s.Scenarios().Count() + s.DataConsolidate().DataRefs().Count() +
                  s.CustomProperties().Count() + s.IgnoredErrors().Count() + s.SmartTags().Count() +
                  s.OleObjects().Count() + s.Controls().Count() + s.WebPublishItems().Count() +
                  s.ConditionalFormatting().Count() + s.DataValidations().Count(),
              0);
    EXPECT_FALSE(s.DataConsolidate().Link);
    EXPECT_EQ(s.PhoneticPr().FontId, 0);
    EXPECT_EQ(s.DataValidations().XWindow(), 0);
    ASSERT_EQ(s.SheetViews().Count(), 1);
    EXPECT_EQ(s.SheetViews().Items(0)->PivotSelection.Count(), 0);
    // After Clear, the conditional formats still point back at their own sheet.
    EXPECT_EQ(s.ConditionalFormatting().XwSheet(), &s);
    // The sheet is filled again so that its data is freed when the list is destroyed at the end of
    // the scope.
    fill(s); // and freed with the sheets
    sheets.Add(-1);
    fill(*sheets.Items(1));
    // The second sheet is deleted while full, so the data is released on the delete path as well
    // as on destruction.
    sheets.Delete(1);
  }
}

} // namespace
