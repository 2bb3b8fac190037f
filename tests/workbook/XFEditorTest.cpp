#include "workbook/StyleAudit.h"
#include "workbook/StyleSheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tallyra;

namespace {

class XFEditorTest : public ::testing::Test {
protected:
  TXwXFEditor& Editor() { return FSheet.XFEditor(); }
  TXwXFs& XFs() { return FSheet.XFs(); }

  TXwXF* Edit(TXwXF* ASource, const std::function<void(TXwXFEditor&)>& AChange) {
    Editor().BeginEdit(ASource);
    AChange(Editor());
    return Editor().EndEdit();
  }
  // A format some holder uses, as a cell would.
  TXwXF* Held(TXwXF* AXF) {
    Editor().UseStyle(AXF);
    FCensus.AddXF(AXF->Index());
    return AXF;
  }
  void ExpectAudit() {
    const auto problems = AuditStyleUses(FSheet, nullptr, FCensus);
    for (const auto& p : problems)
      ADD_FAILURE() << p;
  }

  TXwDataStyleSheet FSheet;
  TXwUseCensus FCensus;
};

TEST_F(XFEditorTest, EditWithoutChangesReturnsTheSource) {
  EXPECT_EQ(Edit(nullptr, [](TXwXFEditor&) {}), XFs().DefaultXF());
  TXwXF* bold = Held(Edit(nullptr, [](TXwXFEditor& e) { e.SetFontStyle({TXwFontStyle::xfsBold}); }));
  ASSERT_NE(bold, XFs().DefaultXF());
  EXPECT_EQ(Edit(bold, [](TXwXFEditor& e) { e.SetFontName(u"CALIBRI"); }), bold);
  EXPECT_EQ(Edit(bold, [](TXwXFEditor& e) { e.SetFontSize(11); }), bold);
  EXPECT_EQ(Edit(bold, [](TXwXFEditor& e) { e.SetNumberFormat(u"  \t"); }), bold);
  EXPECT_EQ(Edit(bold, [](TXwXFEditor& e) { e.SetProtectionLocked(true); }), bold);
  EXPECT_EQ(Edit(bold, [](TXwXFEditor& e) { e.SetAlignVert(TXwVertAlignment::cvaBottom); }), bold);

  // A copy of bold with the same content: an unchanged edit of the copy
  // returns the copy, not the first equal format.
  TXwXF* copy = Held(XFs().CopyAndAdd(*bold));
  ASSERT_NE(copy, bold);
  ASSERT_TRUE(copy->Equal(*bold));
  EXPECT_EQ(Edit(copy, [](TXwXFEditor& e) { e.SetFontName(u"Calibri"); }), copy);
  ExpectAudit();
}

TEST_F(XFEditorTest, EqualEditsShareOneFormatAndItsParts) {
  const int32_t numFmts = FSheet.NumFmts().Count();
  TXwXF* a = Held(Edit(nullptr, [](TXwXFEditor& e) {
    e.SetNumberFormat(u"0.00");
    e.SetFontName(u"Arial");
    e.SetFontSize(10);
  }));
  EXPECT_EQ(a->NumFmt(), FSheet.NumFmts().Items(2));
  EXPECT_EQ(FSheet.NumFmts().Count(), numFmts);
  EXPECT_EQ(a->Apply(), (TXwApplyFormats{TXwApplyFormat::eafNumberFormat, TXwApplyFormat::eafFont}));
  TXwXF* b = Edit(nullptr, [](TXwXFEditor& e) {
    e.SetFontSize(10);
    e.SetFontName(u"arial");
    e.SetNumberFormat(u"0.00");
  });
  EXPECT_EQ(b, a);
  EXPECT_EQ(FSheet.Fonts().Count(), 2);
  // Another format with the same font shares the font object.
  TXwXF* c = Held(Edit(a, [](TXwXFEditor& e) { e.SetAlignHoriz(TXwHorizAlignment::chaRight); }));
  EXPECT_NE(c, a);
  EXPECT_EQ(c->Font(), a->Font());
  EXPECT_EQ(c->Alignment().HorizAlignment(), TXwHorizAlignment::chaRight);
  EXPECT_EQ(FSheet.Fonts().Count(), 2);
  EXPECT_EQ(a->Font()->RefCount(), 2);
  ExpectAudit();
}

TEST_F(XFEditorTest, FillColourMakesTheFillSolid) {
  const TXwColor red = MakeRGBColor(0xFF0000);
  TXwXF* solid = Edit(nullptr, [&](TXwXFEditor& e) { e.SetFillColor(red); });
  EXPECT_EQ(solid->Fill()->PatternType(), TXwFillPattern::efpSolid);
  EXPECT_TRUE(SameXwColor(solid->Fill()->FgColor(), red));
  TXwXF* gray = Edit(nullptr, [&](TXwXFEditor& e) {
    e.SetFillColor(red);
    e.SetFillPattern(TXwFillPattern::efpLightGray);
  });
  EXPECT_EQ(gray->Fill()->PatternType(), TXwFillPattern::efpLightGray);
  // RGB setters compare in the RGB byte order.
  TXwXF* held = Held(solid);
  EXPECT_EQ(Edit(held, [](TXwXFEditor& e) { e.SetFillColorRGB(0xFF0000); }), held);
  TXwXF* border = Edit(held, [](TXwXFEditor& e) {
    e.SetBorderLeftColorRGB(0x00FF00);
    e.SetBorderLeftStyle(TXwCellBorderStyle::cbsThin);
    e.SetBorderDiagStyle(TXwCellBorderStyle::cbsDouble);
  });
  EXPECT_EQ(border->Fill(), held->Fill());
  EXPECT_EQ(border->Border()->Left().Style(), TXwCellBorderStyle::cbsThin);
  EXPECT_EQ(border->Border()->Diagonal().Style(), TXwCellBorderStyle::cbsDouble);
  EXPECT_TRUE(SameXwColorRGB(border->Border()->Left().Color(), 0x00FF00));
}

// A diagonal is drawn only in the directions its border names: a line given
// to a border without one runs top left to bottom right; a direction the
// border has stays; taking the line away takes the directions, so the format
// is the one the line was added to.
TEST_F(XFEditorTest, DiagonalLineTakesADirection) {
  using O = TXwCellBorderOption;
  using S = TXwCellBorderStyle;
  TXwXF* down = Held(Edit(nullptr, [](TXwXFEditor& e) { e.SetBorderDiagStyle(S::cbsThin); }));
  EXPECT_EQ(down->Border()->Options(), TXwCellBorderOptions{O::ecboDiagonalDown});
  EXPECT_EQ(down->Border()->Diagonal().Style(), S::cbsThin);
  EXPECT_TRUE(XFs().DefaultXF()->Border()->Options().empty());

  // Colour first, line after: the same direction.
  TXwXF* red = Edit(nullptr, [](TXwXFEditor& e) {
    e.SetBorderDiagColorRGB(0xFF0000);
    e.SetBorderDiagStyle(S::cbsThin);
  });
  EXPECT_EQ(red->Border()->Options(), TXwCellBorderOptions{O::ecboDiagonalDown});
  // A colour alone draws nothing and names no direction.
  TXwXF* colour = Edit(nullptr, [](TXwXFEditor& e) { e.SetBorderDiagColorRGB(0xFF0000); });
  EXPECT_TRUE(colour->Border()->Options().empty());

  // A border whose diagonal runs up keeps that direction alone.
  TXwXF* up = Held(XFs().CopyAndAdd(*down));
  TXwBorder upBorder;
  upBorder.Assign(*down->Border());
  upBorder.SetOptions({O::ecboDiagonalUp});
  up->SetBorder(FSheet.Borders().FindOrAdd(upBorder));
  TXwXF* thick = Edit(up, [](TXwXFEditor& e) { e.SetBorderDiagStyle(S::cbsThick); });
  EXPECT_EQ(thick->Border()->Options(), TXwCellBorderOptions{O::ecboDiagonalUp});
  EXPECT_EQ(thick->Border()->Diagonal().Style(), S::cbsThick);

  EXPECT_EQ(Edit(down, [](TXwXFEditor& e) { e.SetBorderDiagStyle(S::cbsNone); }), XFs().DefaultXF());
  // None on a border without a line changes nothing, the directions neither.
  TXwXF* bare = Held(XFs().CopyAndAdd(*XFs().DefaultXF()));
  TXwBorder bareBorder;
  bareBorder.SetOptions({O::ecboDiagonalDown});
  bare->SetBorder(FSheet.Borders().FindOrAdd(bareBorder));
  EXPECT_EQ(Edit(bare, [](TXwXFEditor& e) { e.SetBorderDiagStyle(S::cbsNone); }), bare);
}

TEST_F(XFEditorTest, BuiltInFormatWithEmptyTextKeepsItsId) {
  // A format with the locale currency format 5 (empty text, as General) gets
  // a new font: the result must keep format 5, not merge with a General
  // format that has that font.
  TXwXF* generalBold = Held(Edit(nullptr, [](TXwXFEditor& e) { e.SetFontStyle({TXwFontStyle::xfsBold}); }));
  TXwXF* currency = Held(XFs().AddOrGetFree());
  currency->SetNumFmt(FSheet.NumFmts().Items(5));
  TXwXF* currencyBold = Edit(currency, [](TXwXFEditor& e) { e.SetFontStyle({TXwFontStyle::xfsBold}); });
  EXPECT_NE(currencyBold, generalBold);
  EXPECT_EQ(currencyBold->NumFmt()->Index(), 5);
  EXPECT_EQ(currencyBold->Font(), generalBold->Font());
}

TEST_F(XFEditorTest, NeverMatchesAStyleFormat) {
  // A file's style format (fStyle set) with exactly the content an edit
  // produces: cells must get a cell format instead.
  TXwXF* style = XFs().AddOrGetFree();
  style->SetE97XfData1(0xFFF4);
  style->SetLocked(true);
  Held(style);
  style->Alignment().SetHorizAlignment(TXwHorizAlignment::chaCenter);
  TXwXF* result = Edit(nullptr, [](TXwXFEditor& e) { e.SetAlignHoriz(TXwHorizAlignment::chaCenter); });
  EXPECT_NE(result, style);
  EXPECT_FALSE(result->IsStyleFormat());
  EXPECT_EQ(result->Alignment().HorizAlignment(), TXwHorizAlignment::chaCenter);
  // The style list itself is not restricted.
  EXPECT_EQ(FSheet.StyleXFs().Find(*FSheet.StyleXFs().DefaultXF()), FSheet.StyleXFs().DefaultXF());
}

TEST_F(XFEditorTest, BeginEditPinsTheSourceThroughCompactionAndSlotReuse) {
  // bold: an edit's result that no holder took yet (count 0), the first
  // free slot, and compaction due at the next BeginEdit.
  TXwXF* bold = Edit(nullptr, [](TXwXFEditor& e) {
    e.SetFontStyle({TXwFontStyle::xfsBold});
    e.SetFontName(u"Arial");
  });
  const int32_t index = bold->Index();
  ASSERT_EQ(bold->RefCount(), 0);
  TXwFont* font = bold->Font();
  Editor().SetCompactCount(TXwXFEditor::KCompactInterval - 1);
  Editor().BeginEdit(bold);
  EXPECT_EQ(XFs().Items(index), bold);
  EXPECT_EQ(Editor().CompactCount(), 0);
  Editor().SetFillPattern(TXwFillPattern::efpSolid);
  TXwXF* result = Editor().EndEdit();
  // The new format kept the source's font: the source's slot was not taken
  // (and its parts reset) while it was being read.
  EXPECT_NE(result, bold);
  EXPECT_EQ(result->Font(), font);
  EXPECT_EQ(result->Fill()->PatternType(), TXwFillPattern::efpSolid);
  EXPECT_EQ(bold->RefCount(), 0);
  EXPECT_EQ(bold->Font(), font);
  ExpectAudit();
  // An edit left open is closed by the next BeginEdit: its pin goes.
  Editor().BeginEdit(result);
  Editor().BeginEdit(nullptr);
  EXPECT_EQ(result->RefCount(), 0);
  EXPECT_EQ(Editor().EndEdit(), XFs().DefaultXF());
  EXPECT_THROW(Editor().EndEdit(), Exception);
  ExpectAudit();
}

TEST_F(XFEditorTest, CompactionOnTheTwentyFifthEdit) {
  TXwXF* kept = Held(Edit(nullptr, [](TXwXFEditor& e) { e.SetAlignRotation(45); }));
  TXwXF* lost = Edit(nullptr, [](TXwXFEditor& e) { e.SetAlignRotation(90); });
  Editor().UseStyle(lost); // held for a while, so the next result does not take its slot
  TXwXF* last = Held(Edit(nullptr, [](TXwXFEditor& e) { e.SetAlignIndent(2); }));
  Editor().FreeStyle(lost);
  const int32_t lostIndex = lost->Index(), keptIndex = kept->Index(), lastIndex = last->Index();
  ASSERT_LT(lostIndex, lastIndex);
  while (Editor().CompactCount() < TXwXFEditor::KCompactInterval - 1) {
    Editor().BeginEdit(nullptr);
    Editor().EndEdit();
  }
  EXPECT_EQ(XFs().Items(lostIndex), lost);
  Editor().BeginEdit(nullptr); // the 25th
  Editor().EndEdit();
  EXPECT_EQ(XFs().Items(lostIndex), nullptr);
  EXPECT_EQ(XFs().Items(keptIndex), kept);
  EXPECT_EQ(XFs().Items(lastIndex), last);
  // The empty slot is the next one handed out, with the default parts.
  TXwXF* reused = XFs().AddOrGetFree();
  EXPECT_EQ(reused->Index(), lostIndex);
  EXPECT_EQ(reused->Font(), FSheet.Fonts().DefaultFont());
  EXPECT_EQ(reused->NumFmt(), FSheet.NumFmts().DefaultNumFmt());
  // Unused formats at the end are deleted, not left empty.
  FCensus = {};
  Editor().FreeStyle(kept);
  Editor().FreeStyle(last);
  FSheet.BeforeWrite();
  EXPECT_EQ(XFs().Count(), 1);
  ExpectAudit();
}

TEST_F(XFEditorTest, CompactionKeepsIdsAndTheFirstFiveFonts) {
  TXwNumberFormats& formats = FSheet.NumFmts();
  TXwFonts& fonts = FSheet.Fonts();
  TXwNumberFormat* used164 = formats.AddCustom(u"0.0");
  TXwNumberFormat* unused165 = formats.AddCustom(u"0.000");
  TXwNumberFormat* used166 = formats.AddCustom(u"0.0000");
  formats.AddCustom(u"0.00000");                        // unused, last: goes
  TXwNumberFormat* file = formats.Add(u"#,##0.0", 180); // a file's id: stays
  for (int i = 0; i < 8; ++i)
    fonts.Add()->SetSize(8 + i);
  TXwFont* font6 = fonts.Items(6);
  TXwXF* a = Held(XFs().AddOrGetFree());
  a->SetNumFmt(used164);
  TXwXF* b = Held(XFs().AddOrGetFree());
  b->SetNumFmt(used166);
  b->SetFont(fonts.Items(7));
  FSheet.BeforeWrite();
  EXPECT_EQ(formats.Items(164), used164);
  EXPECT_EQ(formats.Items(165), unused165);
  EXPECT_EQ(formats.Items(166), used166);
  EXPECT_EQ(formats.Items(180), file);
  EXPECT_EQ(formats.Count(), 181);
  // Fonts 1 to 4 stay in place although no one uses them; 5 and 6 go; the
  // used font 7 moves up to 5; the last font (8) stays although unused.
  EXPECT_EQ(fonts.Count(), 7);
  EXPECT_EQ(fonts.Items(6)->Size(), 15);
  EXPECT_EQ(fonts.Items(4)->Size(), 11);
  EXPECT_EQ(b->Font(), fonts.Items(5));
  EXPECT_NE(fonts.Items(5), font6);
  ExpectAudit();
  // Without the kept id, the unused formats at the end go, down to the
  // built-in ones.
  file->SetKeepId(false);
  Editor().FreeStyle(a);
  Editor().FreeStyle(b);
  FCensus = {};
  FSheet.BeforeWrite();
  EXPECT_EQ(formats.Count(), 50);
  ExpectAudit();
}

TEST_F(XFEditorTest, LockedItemsAreNeverReusedOrRemoved) {
  TXwXF* locked = XFs().AddOrGetFree();
  locked->SetLocked(true);
  TXwFill* fill = FSheet.Fills().Add();
  fill->SetLocked(true);
  FSheet.Fills().Add(); // keeps the locked one off the last place
  FSheet.BeforeWrite();
  EXPECT_EQ(XFs().Items(locked->Index()), locked);
  EXPECT_EQ(FSheet.Fills().Items(2), fill);
  EXPECT_NE(XFs().AddOrGetFree(), locked);
  // Slot 0 is never handed out, even when it is unused.
  EXPECT_EQ(XFs().DefaultXF()->RefCount(), 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(XFs().AddOrGetFree()->Index(), 0);
  XFs().FreeAndNil(XFs().DefaultXF());
  EXPECT_NE(XFs().Items(0), nullptr);
}

TEST_F(XFEditorTest, ParentsAndCellStyleFormatsAreNotFreed) {
  TXwXF* parent = XFs().AddOrGetFree();
  TXwXF* child = Held(XFs().AddOrGetFree());
  child->SetXF(parent);
  TXwXF* styleFormat = XFs().AddOrGetFree();
  FSheet.Styles().AddOrGet(u"Heading")->SetXF(styleFormat);
  FSheet.BeforeWrite();
  EXPECT_EQ(XFs().Items(parent->Index()), parent);
  EXPECT_EQ(XFs().Items(styleFormat->Index()), styleFormat);
  EXPECT_NE(XFs().AddOrGetFree(), parent);
  ExpectAudit();
}

TEST_F(XFEditorTest, AddOrGetFreeAndCopyAndAdd) {
  for (int i = 0; i < 4; ++i)
    Held(XFs().AddOrGetFree());
  Editor().FreeStyle(3);
  FCensus.XFs.erase(3);
  XFs().FreeAndNil(XFs().Items(3));
  ASSERT_EQ(XFs().Items(3), nullptr);
  TXwXF* fresh = XFs().AddOrGetFree();
  EXPECT_EQ(fresh->Index(), 3);
  EXPECT_EQ(fresh->Border(), FSheet.Borders().DefaultBorder());
  EXPECT_EQ(fresh->Fill(), FSheet.Fills().DefaultFill());

  TXwDataStyleSheet other;
  other.XFEditor().BeginEdit(nullptr);
  other.XFEditor().SetAlignHoriz(TXwHorizAlignment::chaCenter);
  other.XFEditor().SetAlignOptions({TXwAlignmentOption::foWrapText});
  other.XFEditor().SetFontName(u"Courier New");
  other.XFEditor().SetNumberFormat(u"0.0%");
  TXwXF* source = other.XFEditor().EndEdit();
  TXwXF* copy = XFs().CopyAndAdd(*source);
  EXPECT_EQ(copy->Alignment().HorizAlignment(), TXwHorizAlignment::chaCenter);
  EXPECT_TRUE(copy->Alignment().IsWrapText());
  EXPECT_EQ(copy->Font()->Name(), u"Courier New");
  EXPECT_EQ(copy->Font()->Owner(), &FSheet.Fonts());
  EXPECT_EQ(copy->NumFmt()->Value(), u"0.0%");
  EXPECT_GE(copy->NumFmt()->Index(), 164);
  EXPECT_EQ(copy->Fill(), FSheet.Fills().DefaultFill());
  ExpectAudit();
}

TEST_F(XFEditorTest, FontUsesAndRelease) {
  TXwFonts& fonts = FSheet.Fonts();
  for (int i = 0; i < 5; ++i)
    fonts.Add()->SetSize(20 + i);
  TXwFont* early = fonts.Items(2);
  TXwFont* run = fonts.Add();
  run->SetName(u"Run");
  TXwFont* shown = fonts.Add();
  shown->SetName(u"Shown");
  TXwXF* xf = XFs().AddOrGetFree(); // unused, but points to the font
  xf->SetFont(shown);
  TXwDynFontRunArray runs{{0, run}, {3, early}, {5, shown}, {7, nullptr}};
  Editor().UseFonts(runs);
  EXPECT_EQ(run->RefCount(), 1);
  Editor().FreeFonts(runs);
  // The run's own font goes at once; a font of the first five stays, and so
  // does a font a format points to.
  EXPECT_EQ(fonts.IndexOf(run), -1);
  EXPECT_EQ(fonts.Items(2), early);
  EXPECT_EQ(xf->Font(), shown);
  EXPECT_GE(fonts.IndexOf(shown), 0);

  TXwFont* locked = fonts.Add();
  locked->SetLocked(true);
  Editor().UseFont(locked);
  Editor().FreeFont(locked);
  EXPECT_EQ(locked->RefCount(), 0);
  EXPECT_GE(fonts.IndexOf(locked), 0);

  TXwFont key;
  key.Assign(*shown);
  EXPECT_EQ(Editor().UseRequiredFont(key), shown);
  EXPECT_EQ(shown->RefCount(), 1);
  key.SetName(u"Nowhere");
  try {
    Editor().UseRequiredFont(key);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find font");
  }
}

TEST_F(XFEditorTest, UseCountsByIndex) {
  TXwXF* a = XFs().AddOrGetFree();
  Editor().UseStyle(a->Index());
  TXwXF* b = XFs().AddOrGetFree();
  Editor().ReplaceStyle(a->Index(), b->Index());
  EXPECT_EQ(a->RefCount(), 0);
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(b->Font()->RefCount(), 1);
  Editor().ReplaceStyle(b->Index(), b->Index());
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(Editor().UseDefault(), XFs().DefaultXF());
  Editor().DecStyle(0);
  Editor().UseStyleStyle(0);
  EXPECT_EQ(FSheet.StyleXFs().DefaultXF()->RefCount(), 1);
  FCensus.AddXF(b->Index());
  FCensus.AddStyleXF(0);
  ExpectAudit();
  Editor().FreeStyle(b);
  XFs().FreeAndNil(b);
  EXPECT_THROW(Editor().UseStyle(2), Exception);
  EXPECT_THROW(Editor().UseStyle(99), Exception);
}

TEST_F(XFEditorTest, SettingAPartMovesTheFormatsUses) {
  TXwXF* xf = Held(XFs().AddOrGetFree());
  Held(xf);
  TXwFont* font = FSheet.Fonts().Add();
  xf->SetFont(font);
  EXPECT_EQ(font->RefCount(), 2);
  EXPECT_EQ(FSheet.Fonts().DefaultFont()->RefCount(), 0);
  ExpectAudit();
}

} // namespace
