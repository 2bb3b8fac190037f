/*
 * Checks the style lists that hold number formats, fonts, fills, borders, cell formats and their
 * kin, and the style objects in them. The first group covers what every list shares: indexes that
 * follow positions, reference counts the list never acts on, and a hash index that must keep
 * finding items changed in place, checked against a plain scan. The rest covers the defaults a new
 * or cleared style sheet holds, the number format list's id rules and shared built-in storage,
 * each object's equality, assignment, clearing and measuring, the twinned default font, and the
 * palette pass after reading.
 */
#include "workbook/StyleSheet.h"
#include "workbook/StyleAudit.h"

#include "ThemeColor.h"

#include <gtest/gtest.h>

#include <random>

using namespace tallyra;

namespace {

using test::Theme;

// --- the list base -----------------------------------------------------------

TEST(StyleObjectList, KeepsIndexesAndCountsWithoutFreeing) {
  TXwFills fills;
  // Four fills, each given the pattern whose enum value is its loop counter.
  for (int i = 0; i < 4; ++i)
    fills.Add()->SetPatternType(static_cast<TXwFillPattern>(i));
  // Deleting the first item renumbers the rest, so each remaining item's Index equals its new
  // position 0, 1 or 2.
  fills.Delete(0);
  for (int32_t i = 0; i < fills.Count(); ++i)
    EXPECT_EQ(fills.Items(i)->Index(), i);
  TXwFill* fill = fills.Items(0);
  // The fill starts with no references, so one release takes it to -1; the list still holds all
  // three items, because a reference count never removes or frees an item.
  fill->DecRefCount();
  EXPECT_EQ(fill->RefCount(), -1);
  EXPECT_EQ(fills.Count(), 3);
  // Every dump line ends in a carriage return, so the first nine characters are the pattern
  // heading and its separator.
  EXPECT_EQ(fill->AsString(0).substr(0, 9), u"Pattern:\r");
  // Only three items remain, so position 3 is past the end and throws rather than giving null.
  EXPECT_THROW(fills.Items(3), Exception);
}

TEST(StyleObjectList, FindOnEmptyListAndAfterAdd) {
  TXwFonts fonts;
  TXwFont key;
  key.SetName(u"Arial");
  // An empty list has no index entries, and Find gives null rather than failing.
  EXPECT_EQ(fonts.Find(key), nullptr);
  TXwFont* added = fonts.Add();
  // The new item only matches once it has been given the key's content; Find then returns that
  // same object.
  added->Assign(key);
  EXPECT_EQ(fonts.Find(key), added);
}

TEST(StyleObjectList, ContentChangeAfterIndexingIsFound) {
  // A font changed after the index was built must still be found under its
  // new content, and no longer under its old one.
  TXwFonts fonts;
  TXwFont* a = fonts.Add();
  a->SetName(u"Arial");
  TXwFont key;
  key.SetName(u"Arial");
  ASSERT_EQ(fonts.Find(key), a);
  // The size changes after the font went into the index, so the list must rehash it: the old key
  // no longer matches and a key with the new size does.
  a->SetSize(12);
  EXPECT_EQ(fonts.Find(key), nullptr);
  key.SetSize(12);
  EXPECT_EQ(fonts.Find(key), a);
  // A border line changed in place reaches its border's list.
  TXwBorders borders;
  // A new border has no lines drawn, so it equals a default-constructed border.
  TXwBorder* b = borders.Add();
  TXwBorder plain;
  ASSERT_EQ(borders.Find(plain), b);
  // Only a line inside the border changes, yet the border must leave its old index slot.
  b->Left().SetStyle(TXwCellBorderStyle::cbsThin);
  EXPECT_EQ(borders.Find(plain), nullptr);
}

TEST(StyleObjectList, FormatIndexFollowsItsPartsAndAlignment) {
  TXwDataStyleSheet sheet;
  // AddOrGetFree gives a format the test can change; the font is then set on it by pointer.
  TXwXF* xf = sheet.XFs().AddOrGetFree();
  TXwFont* font = sheet.Fonts().Add();
  font->SetName(u"Arial");
  xf->SetFont(font);
  TXwXF key;
  // The key copies the format, including its pointer to the same font object.
  key.Assign(*xf);
  ASSERT_EQ(sheet.XFs().Find(key), xf);
  // The font changes in place (a reader filling it late): the format's
  // place in the index follows.
  font->SetSize(20);
  TXwXF key2;
  key2.Assign(*xf);
  EXPECT_EQ(sheet.XFs().Find(key2), xf);
  // The alignment is held inside the format; the key gets the same rotation so that both still
  // agree.
  xf->Alignment().SetRotation(90);
  key2.Alignment().SetRotation(90);
  EXPECT_EQ(sheet.XFs().Find(key2), xf);
}

// Random items whose equal pairs must hash alike and be found through the
// index exactly as a scan finds them.
TEST(StyleObjectList, HashAgreesWithEqual) {
  // A fixed seed makes every run build the same 300 items.
  std::mt19937 rng(11);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Names that differ only in letter case, including non-ASCII letters, so that case-insensitive
  // equality is mixed into the pairs.
  const std::u16string names[] = {u"Arial", u"ARIAL", u"arial", u"Times", u"Ärial", u"äRIAL"};
  TXwFonts fonts;
  TXwFills fills;
  TXwBorders borders;
  for (int i = 0; i < 300; ++i) {
    TXwFont* f = fonts.Add();
    f->SetName(names[pick(6)]);
    // Sizes 10 and 10.0000001 are not equal fonts, as the font test shows, so both equal and
    // unequal pairs arise.
    f->SetSize(pick(2) ? 10 : 10.0000001);
    f->SetStyle(TXwFontStyles::fromBits(static_cast<uint64_t>(pick(4))));
    // Theme tints 0.00004 and 0.00006 are the same colour but would round
    // to different hundredths of a percent.
    f->SetColor(pick(2) ? Theme(TXwClrSchemeColor::cscAccent1, pick(2) ? 0.00004 : 0.00006)
                        : MakeRGBColor(0xFF));
    TXwFill* fill = fills.Add();
    fill->SetPatternType(pick(2) ? TXwFillPattern::efpSolid : TXwFillPattern::efpNone);
    // Tints of 0, 0.00003 and 0.00006: values close enough to test that hashing never splits what
    // Equal treats as the same.
    fill->SetFgColor(Theme(TXwClrSchemeColor::cscDk1, pick(3) * 0.00003));
    if (pick(5) == 0) {
      fill->SetIsGradientFill(true);
      // Gradient degrees 0 and 0.0000005 are a tiny gap for the same kind of check.
      fill->GradientFill()->SetDegree(pick(2) ? 0 : 0.0000005);
    }
    TXwBorder* b = borders.Add();
    // Two random lines get random styles; both picks may hit the same line, in which case the
    // second style wins.
    b->Line(static_cast<TXwBorderLine>(pick(7))).SetStyle(static_cast<TXwCellBorderStyle>(pick(3)));
    b->Line(static_cast<TXwBorderLine>(pick(7))).SetStyle(static_cast<TXwCellBorderStyle>(pick(3)));
  }
  TXwDataStyleSheet sheet;
  TXwUseCensus none;
  // An untouched style sheet is expected to give an empty audit with an empty census.
  EXPECT_TRUE(AuditStyleUses(sheet, nullptr, none).empty());
  auto check = [](const TXLSStyleObjectList& AList) {
    int32_t equalPairs = 0;
    for (int32_t i = 0; i < AList.Count(); ++i) {
      // The indexed Find and a full scan must return the same item for every member, including the
      // first of several equal ones.
      EXPECT_EQ(AList.Find(*AList.Items(i)), AList.FindByScan(*AList.Items(i))) << i;
      for (int32_t j = i + 1; j < AList.Count(); ++j)
        if (AList.Items(i)->Equal(*AList.Items(j))) {
          ++equalPairs;
          // Equal items must hash alike, or the index would miss matches that a scan finds.
          EXPECT_EQ(AList.Items(i)->Hash(), AList.Items(j)->Hash()) << i << " " << j;
        }
    }
    // At least one equal pair must exist, so the hash check is never vacuous; 300 items drawn from
    // few choices make pairs certain.
    EXPECT_GT(equalPairs, 0);
  };
  check(fonts);
  check(fills);
  check(borders);
}

TEST(StyleObjectList, ReplaceUsesMovesAllUsesAndIgnoresSelf) {
  TXwFonts fonts;
  TXwFont* a = fonts.Add();
  TXwFont* b = fonts.Add();
  // Font a is given three references to move.
  a->ChangeRefCount(3);
  TXwFont* slot = a;
  // Moving three uses takes a from 3 to 0, gives b 3, and points the slot at b.
  ReplaceUses(slot, b, 3);
  EXPECT_EQ(a->RefCount(), 0);
  EXPECT_EQ(b->RefCount(), 3);
  // The slot already holds b, so replacing b by b must leave the counts and the slot unchanged.
  ReplaceUses(slot, b, 3);
  EXPECT_EQ(b->RefCount(), 3);
  EXPECT_EQ(slot, b);
}

// --- the style sheet -----------------------------------------------------------

TEST(StyleSheet, DefaultsAfterCreation) {
  TXwDataStyleSheet sheet;
  // A new sheet holds 50 built-in number formats, one font, two fills, one border, one cell style
  // and one format in each format list, and nothing in the other lists.
  EXPECT_EQ(sheet.NumFmts().Count(), 50);
  EXPECT_EQ(sheet.Fonts().Count(), 1);
  EXPECT_EQ(sheet.Fills().Count(), 2);
  EXPECT_EQ(sheet.Borders().Count(), 1);
  EXPECT_EQ(sheet.Styles().Count(), 1);
  EXPECT_EQ(sheet.XFs().Count(), 1);
  EXPECT_EQ(sheet.StyleXFs().Count(), 1);
  EXPECT_EQ(sheet.DXFs().Count(), 0);
  EXPECT_EQ(sheet.TableStyles().Count(), 0);
  EXPECT_EQ(sheet.MruColors().Count(), 0);
  EXPECT_EQ(sheet.InxColors().Count(), 0);
  // On a new sheet every item of these lists is a default item, so each list's DefaultCount equals
  // its Count.
  for (const TXLSStyleObjectList* list : {static_cast<const TXLSStyleObjectList*>(&sheet.NumFmts()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Fonts()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Fills()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Borders()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Styles()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.XFs()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.StyleXFs())})
    EXPECT_EQ(list->DefaultCount(), list->Count());

  const TXwFont* font = sheet.Fonts().DefaultFont();
  EXPECT_EQ(font->Name(), u"Calibri");
  EXPECT_EQ(font->Size(), 11);
  EXPECT_EQ(font->Family(), 2);
  EXPECT_EQ(font->Scheme(), TXwFontScheme::efsMinor);
  EXPECT_EQ(font->Color().ColorType, TXwColorType::exctTheme);
  EXPECT_EQ(font->Color().Theme, TXwClrSchemeColor::cscDk1);
  // The second default fill is the Gray125 pattern; the first has no pattern.
  EXPECT_EQ(sheet.Fills().Items(1)->PatternType(), TXwFillPattern::efpGray125);
  EXPECT_EQ(sheet.Styles().Items(0)->Name(), u"Normal");
  EXPECT_EQ(sheet.Styles().Items(0)->XF(), nullptr);
  // Both the cell formats and the style formats start with a default format pointing at item 0 of
  // each part list and at the default font, locked, bottom-aligned and without a parent.
  for (const TXwXFs* list : {&sheet.XFs(), &sheet.StyleXFs()}) {
    const TXwXF* xf = list->DefaultXF();
    EXPECT_EQ(xf->NumFmt(), sheet.NumFmts().Items(0));
    EXPECT_EQ(xf->Font(), font);
    EXPECT_EQ(xf->Fill(), sheet.Fills().Items(0));
    EXPECT_EQ(xf->Border(), sheet.Borders().Items(0));
    EXPECT_EQ(xf->XF(), nullptr);
    EXPECT_EQ(xf->Protection(), TXwCellProtections{TXwCellProtection::cpLocked});
    EXPECT_EQ(xf->Alignment().VertAlignment(), TXwVertAlignment::cvaBottom);
    EXPECT_TRUE(xf->IsDefault());
  }
  struct TFormat {
    int32_t Id;
    const char16_t* Text;
  };
  const TFormat texts[] = {{0, u""},
                           {1, u"0"},
                           {5, u""},
                           {12, u"# ?/?"},
                           {13, u"# ?\?/??"},
                           {15, u"d-mmm-y"},
                           {21, u"h:mm:SS"},
                           {22, u"m/d/yy h:mm"},
                           {37, u"_(#,##0_);(#,##0)"},
                           {48, u"# #0.0E+0"},
                           {49, u"@"}};
  for (const TFormat& t : texts)
    EXPECT_EQ(sheet.NumFmts().Items(t.Id)->Value(), t.Text) << t.Id;
  TXwUseCensus none;
  // A new sheet must pass the audit with an empty census.
  EXPECT_TRUE(AuditStyleUses(sheet, nullptr, none).empty());
}

TEST(StyleSheet, ClearRestoresDefaults) {
  TXwDataStyleSheet sheet;
  sheet.Fonts().Add()->SetName(u"Arial");
  sheet.NumFmts().Add(u"0.000", 170);
  sheet.XFs().AddOrGetFree();
  sheet.TableStyles().Add();
  sheet.TableStyles().SetDefaultTableStyle(u"T");
  sheet.InxColors().Add(0x123456);
  // An edit is left open so that Clear must be shown to end it.
  sheet.XFEditor().BeginEdit(nullptr);
  sheet.Clear();
  EXPECT_FALSE(sheet.XFEditor().Editing());
  // Clear puts each list back to its default items and empties the lists that start empty,
  // including the default table style name.
  EXPECT_EQ(sheet.Fonts().Count(), 1);
  EXPECT_EQ(sheet.NumFmts().Count(), 50);
  EXPECT_EQ(sheet.XFs().Count(), 1);
  EXPECT_EQ(sheet.TableStyles().Count(), 0);
  EXPECT_EQ(sheet.TableStyles().DefaultTableStyle(), u"");
  EXPECT_EQ(sheet.InxColors().Count(), 0);
  // The default format has no references after Clear, whatever was added before.
  EXPECT_EQ(sheet.XFs().DefaultXF()->RefCount(), 0);
}

TEST(NumberFormats, AddByIdPadsRedefinesAndKeepsIds) {
  TXwDataStyleSheet sheet;
  TXwNumberFormats& formats = sheet.NumFmts();
  // Adding at id 164 to a list of 50 pads ids 50 to 163 with empty formats, giving 165 items, and
  // marks the new one as keeping its id.
  TXwNumberFormat* custom = formats.Add(u"0.000", 164);
  EXPECT_EQ(formats.Count(), 165);
  EXPECT_EQ(custom->Index(), 164);
  EXPECT_TRUE(custom->KeepId());
  for (int32_t id = 50; id < 164; ++id)
    EXPECT_EQ(formats.Items(id)->Value(), u"") << id;
  // A second add at the same id redefines the existing object in place, so the count stays 165 and
  // the earlier pointer sees the new text.
  formats.Add(u"0.0000", 164);
  EXPECT_EQ(formats.Count(), 165);
  EXPECT_EQ(custom->Value(), u"0.0000");

  // Adding at a built-in id replaces its text and marks it as a redefined standard format, with no
  // new item.
  TXwNumberFormat* two = formats.Add(u"0.0", 2);
  EXPECT_EQ(two->Index(), 2);
  EXPECT_TRUE(two->StdRedefined());
  EXPECT_EQ(two->Value(), u"0.0");
  EXPECT_EQ(formats.Count(), 165);
  // Ids -1 and 65536 are refused with an exception.
  EXPECT_THROW(formats.Add(u"x", -1), Exception);
  EXPECT_THROW(formats.Add(u"x", 65536), Exception);

  // The workbook's own formats start at 164 whatever the list holds.
  TXwDataStyleSheet fresh;
  // On a fresh list of 50, the first custom format still gets id 164, a text matching a built-in
  // format returns that one (id 2), and asking again for the first custom text finds it at 164.
  EXPECT_EQ(fresh.NumFmts().FindOrAddCustom(u"0.000")->Index(), 164);
  EXPECT_EQ(fresh.NumFmts().FindOrAddCustom(u"0.00")->Index(), 2);
  EXPECT_EQ(fresh.NumFmts().FindOrAddCustom(u"0.000")->Index(), 164);
}

TEST(NumberFormats, BuiltInFormatsOutliveTheirListInAnyOrder) {
  // The built-in formats share one allocation: each stays whole for as long
  // as it is held, whatever went before it.
  std::unique_ptr<TXLSStyleObject> kept;
  {
    // The list is cleared while already in its built-in state, which must leave it there.
    TXwNumberFormats formats;
    formats.Clear();
    ASSERT_TRUE(formats.IsBuiltInState());
    formats.Delete(10);
    formats.Delete(0);
    // Two earlier items were deleted, so position 20 now holds built-in id 22, whose text is
    // checked after the list is gone.
    kept = formats.Extract(20);
    formats.AddCustom(u"0.000");
    // Clear after a custom add restores the built-in state, and a later delete must not harm the
    // extracted item.
    formats.Clear();
    EXPECT_TRUE(formats.IsBuiltInState());
    formats.Delete(49);
  }
  EXPECT_EQ(static_cast<const TXwNumberFormat&>(*kept).Value(), u"m/d/yy h:mm");
}

TEST(NumberFormats, LockingDateKindsAndAssigned) {
  TXwDataStyleSheet sheet;
  TXwNumberFormats& formats = sheet.NumFmts();
  TXwNumberFormat source;
  source.SetValue(u"0.000");
  // Assigning onto a built-in format leaves its text unchanged, while SetValue does change it.
  formats.Items(2)->Assign(source);
  EXPECT_EQ(formats.Items(2)->Value(), u"0.00");
  formats.Items(2)->SetValue(u"0.000");
  EXPECT_EQ(formats.Items(2)->Value(), u"0.000");
  // Id 2 counts as assigned only after its text was set; untouched id 3 does not.
  EXPECT_TRUE(formats.Items(2)->Assigned());
  EXPECT_FALSE(formats.Items(3)->Assigned());

  // Ids 14 and 22 are date or time formats, 13 and 23 are not; 14 is a date alone, 21 a time
  // alone, and 22 holds both, so it is neither IsDate nor IsTime.
  EXPECT_TRUE(formats.Items(14)->IsDateTime());
  EXPECT_TRUE(formats.Items(22)->IsDateTime());
  EXPECT_FALSE(formats.Items(13)->IsDateTime());
  EXPECT_FALSE(formats.Items(23)->IsDateTime());
  EXPECT_TRUE(formats.Items(14)->IsDate());
  EXPECT_FALSE(formats.Items(22)->IsDate());
  EXPECT_TRUE(formats.Items(21)->IsTime());
  EXPECT_FALSE(formats.Items(22)->IsTime());
  // A custom format with empty text is neither assigned nor a date or time format.
  TXwNumberFormat* empty = formats.Add(u"", 170);
  EXPECT_FALSE(empty->Assigned());
  EXPECT_FALSE(empty->IsDateTime());

  // Empty texts stand for the built-in format of their id: General and the
  // locale currency format 5 are different formats.
  EXPECT_FALSE(formats.Items(0)->Equal(*formats.Items(5)));
  EXPECT_TRUE(formats.Items(5)->Equal(*formats.Items(5)));
  // DefaultCount stays at the 50 built-in formats after the custom add at id 170.
  EXPECT_EQ(formats.DefaultCount(), 50);
}

TEST(Fonts, EqualityAndStandardWidth) {
  TXwFont a, b;
  a.SetName(u"Arial");
  b.SetName(u"ARIAL");
  a.SetSize(10);
  b.SetSize(10);
  // Names compare without regard to letter case, and equal fonts must hash alike.
  EXPECT_TRUE(a.Equal(b));
  EXPECT_EQ(a.Hash(), b.Hash());
  // A size difference of 1e-7 already makes the fonts unequal.
  b.SetSize(10.0000001);
  EXPECT_FALSE(a.Equal(b));
  b.SetSize(10);
  b.SetColor(MakeRGBColor(0xFF0000));
  EXPECT_FALSE(a.Equal(b));

  TXwDataStyleSheet sheet;
  TXwFont* font0 = sheet.Fonts().DefaultFont();
  font0->SetName(u"Arial");
  font0->SetSize(10);
  // Liberation Sans digits are 1139/2048 em; at 13 pixels per em that is 7.
  EXPECT_EQ(sheet.StdFontWidth(), 7);
  // The standard height is a negative logical font height: 13 pixels for the default font at 10
  // points.
  EXPECT_EQ(sheet.StdFontHeight(), -13);
  EXPECT_EQ(font0->Width(), 7);
  TXwFont* font1 = sheet.Fonts().Add();
  font1->SetName(u"Arial");
  font1->SetSize(40);
  // Only the default font sets the standard width; a large second font has no effect on it.
  EXPECT_EQ(sheet.StdFontWidth(), 7);
  EXPECT_GT(font1->Width(), 20);
  font0->SetSize(20);
  EXPECT_EQ(sheet.StdFontWidth(), 15); // 27 pixels per em

  // A fixed measurer replaces font measuring; with it the standard width is 9.
  TXLSFixedTextMeasurer fixed(9, 20, 4, 8);
  sheet.SetTextMeasurer(&fixed);
  EXPECT_EQ(sheet.StdFontWidth(), 9);
  // The callback sets both resolutions; the standard height is then derived from the default
  // font's 20 points at 120 pixels per inch.
  sheet.SetOnPixelsPerInch([](int32_t& AX, int32_t& AY) { AX = AY = 120; });
  int32_t x = 0, y = 0;
  sheet.PixelsPerInchXY(x, y);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(sheet.StdFontHeight(), PointsToLogFontHeight(20, 120));
  // Passing null restores the shared default measurer.
  sheet.SetTextMeasurer(nullptr);
  EXPECT_EQ(&sheet.TextMeasurer(), &DefaultTextMeasurer());
}

TEST(Fonts, LogFontAndHandle) {
  TXwFont font;
  font.SetName(u"A very long font face name that goes on and on");
  font.SetSize(10.5);
  font.SetStyle({TXwFontStyle::xfsBold, TXwFontStyle::xfsItalic});
  font.SetUnderline(TXwUnderline::xulDouble);
  font.SetColor(MakeRGBColor(0x112233));
  TXLSLogFont lf;
  uint32_t color = 0;
  font.CopyToLOGFONT(lf, color);
  // The LOGFONT height here is in twentieths of a point: 10.5 points give 210.
  EXPECT_EQ(lf.Height, 210);
  // Bold gives weight 700, and italic sets the italic flag.
  EXPECT_EQ(lf.Weight, 700);
  EXPECT_TRUE(lf.Italic);
  // Only a single underline sets the LOGFONT underline flag; a double underline does not.
  EXPECT_FALSE(lf.Underline);
  // The face name is cut to 31 characters.
  EXPECT_EQ(lf.FaceName.size(), 31u);
  EXPECT_EQ(color, 0x112233u);
  // At 96 pixels per inch the handle's height is a negative pixel height.
  EXPECT_EQ(font.GetHandle(96).Height, -13);
  EXPECT_EQ(font.GetHandle(96).OutPrecision, 7);
  // Another resolution is measured again, not served from the cache.
  EXPECT_EQ(font.GetHandle(144).Height, -20);
  // A resolution of 0 gives the same twentieths-of-a-point height as CopyToLOGFONT.
  EXPECT_EQ(font.GetHandle(0).Height, 210);
}

TEST(Fonts, TwinOfTheDefaultFontFollowsEitherWay) {
  TXwDataStyleSheet sheet;
  TXwFonts& fonts = sheet.Fonts();
  TXwFont* first = fonts.Add(); // a file's first font, after the list's own default
  first->SetName(u"Arial");
  first->SetSize(10);
  TXwFont* other = fonts.Add();
  other->SetName(u"Arial");
  other->SetSize(10);
  // Twinning links the list's default font with the file's first font, which the default then
  // takes its values from.
  fonts.TwinDefaultFont();
  ASSERT_TRUE(fonts.DefaultFontTwinned());
  TXwFont* def = fonts.DefaultFont();
  EXPECT_TRUE(def->Equal(*first)) << "the default font takes the twin's values";
  EXPECT_EQ(sheet.StdFontWidth(), 7) << "and is measured as Arial 10";

  // Changes made through the default font reach its twin, but no other font.
  def->SetName(u"Tahoma");
  def->SetSize(12);
  def->SetStyle({TXwFontStyle::xfsItalic});
  EXPECT_EQ(first->Name(), u"Tahoma");
  EXPECT_EQ(first->Size(), 12.0);
  EXPECT_EQ(first->Style(), TXwFontStyles{TXwFontStyle::xfsItalic});
  EXPECT_EQ(other->Name(), u"Arial") << "other fonts stay";
  // Equal fonts are found at the lowest position: the twins hold the new
  // values, so the old default font is a font of its own.
  EXPECT_EQ(fonts.Find(*other), other);

  // Changes to the twin reach the default font as well.
  first->SetColor(MakeRGBColor(0xFF0000));
  EXPECT_TRUE(SameXwColor(def->Color(), first->Color())) << "the other way too";
  const int32_t width = sheet.StdFontWidth();
  // A new size on the twin is picked up when the standard width is measured again.
  first->SetSize(24);
  EXPECT_EQ(def->Size(), 24.0);
  EXPECT_GT(sheet.StdFontWidth(), width) << "the default font is measured again";

  // Clear removes the twinning.
  fonts.Clear();
  EXPECT_FALSE(fonts.DefaultFontTwinned());
}

TEST(Fonts, CommentFontAndClear) {
  TXwDataStyleSheet sheet;
  // A bold comment font is made locked in Tahoma; asking again returns the same font, while the
  // regular one is a separate font.
  TXwFont* bold = sheet.Fonts().MakeCommentFont(true);
  EXPECT_TRUE(bold->Locked());
  EXPECT_EQ(bold->Name(), u"Tahoma");
  EXPECT_EQ(sheet.Fonts().MakeCommentFont(true), bold);
  EXPECT_NE(sheet.Fonts().MakeCommentFont(false), bold);
  // Default font plus two comment fonts.
  EXPECT_EQ(sheet.Fonts().Count(), 3);
  // Clearing a font empties its name, zeroes its size and sets an automatic colour.
  bold->Clear();
  EXPECT_EQ(bold->Name(), u"");
  EXPECT_EQ(bold->Size(), 0);
  EXPECT_EQ(bold->Color().ColorType, TXwColorType::exctAuto);
}

TEST(FillsAndBorders, EqualAssignClear) {
  TXwFill a, b;
  a.SetPatternType(TXwFillPattern::efpSolid);
  a.SetFgColor(MakeRGBColor(0xFF0000));
  // Assign copies pattern and colours, so the fills compare equal until one colour differs.
  b.Assign(a);
  EXPECT_TRUE(a.Equal(b));
  b.SetBgColor(MakeRGBColor(1));
  EXPECT_FALSE(a.Equal(b));
  // Unassigned colours are never the same, so such fills never match.
  TXwColor unassigned;
  unassigned.ColorType = TXwColorType::exctUnassigned;
  a.SetFgColor(unassigned);
  b.Assign(a);
  EXPECT_FALSE(a.Equal(b));

  // A gradient source makes a gradient copy; a pattern source makes a
  // pattern copy even of a fill that had a gradient.
  TXwFill g;
  // Setting the gradient flag makes a gradient object available to change.
  g.SetIsGradientFill(true);
  g.GradientFill()->SetGradientType(TXwGradientFillType::gftPath);
  g.GradientFill()->Stops().Add(MakeRGBColor(1), 0.5);
  TXwFill copy;
  copy.Assign(g);
  ASSERT_TRUE(copy.IsGradientFill());
  EXPECT_EQ(copy.GradientFill()->GradientType(), TXwGradientFillType::gftPath);
  EXPECT_TRUE(copy.Equal(g));
  // b has no gradient, so this copy drops the gradient that copy held.
  copy.Assign(b);
  EXPECT_FALSE(copy.IsGradientFill());
  copy.Clear();
  EXPECT_EQ(copy.PatternType(), TXwFillPattern::efpNone);

  TXwBorder x, y;
  x.Diagonal().SetStyle(TXwCellBorderStyle::cbsDashDot);
  // Diagonal lines and options both take part in equality and hashing.
  x.SetOptions({TXwCellBorderOption::ecboDiagonalUp});
  EXPECT_FALSE(x.Equal(y));
  y.Assign(x);
  EXPECT_TRUE(x.Equal(y));
  EXPECT_EQ(x.Hash(), y.Hash());
  y.Clear();
  // A cleared border equals a default-constructed one.
  EXPECT_TRUE(y.Equal(TXwBorder()));
  y.Top().SetColorRGB(0x00FF00);
  TXwPalette palette;
  EXPECT_EQ(y.Top().ColorRGB(palette), 0x00FF00u); // green reads the same in both byte orders
  y.Top().SetColorRGB(0xFF0000);
  // Red written with SetColorRGB reads back with its outer bytes swapped, while green in the
  // middle byte reads the same.
  EXPECT_EQ(y.Top().ColorRGB(palette), 0x0000FFu);
}

TEST(Gradients, CornersToleranceAndCopy) {
  TXwGradientFill a;
  a.SetLeft(0.25);
  // Setting the left corner sets only that corner's flag.
  EXPECT_TRUE(a.GetCorners(TXwGradientFillCorners::gfcLeft));
  EXPECT_FALSE(a.GetCorners(TXwGradientFillCorners::gfcTop));
  TXwGradientFill b;
  // After Assign all four corner flags are set, though the source had only the left one.
  b.Assign(a);
  for (auto c : {TXwGradientFillCorners::gfcLeft, TXwGradientFillCorners::gfcRight,
                 TXwGradientFillCorners::gfcTop, TXwGradientFillCorners::gfcBottom})
    EXPECT_TRUE(b.GetCorners(c));
  // A left corner 0.0000005 away still compares equal.
  b.SetLeft(0.2500005);
  EXPECT_TRUE(a.Equal(b));
  a.Stops().Add(MakeRGBColor(0), 0.5);
  // Stops 0.002 apart make the gradients unequal.
  b.Stops().Add(MakeRGBColor(0), 0.502);
  EXPECT_FALSE(a.Equal(b));
  // Clear removes the stops and the corner flags.
  a.Clear();
  EXPECT_EQ(a.Stops().Count(), 0);
  EXPECT_FALSE(a.GetCorners(TXwGradientFillCorners::gfcLeft));
}

TEST(StyleSheetLists, CellStylesDxfsAndTableStyles) {
  TXwDataStyleSheet sheet;
  // Cell style names compare without regard to case, so "normal" finds the default "Normal" style
  // and adds nothing.
  EXPECT_EQ(sheet.Styles().AddOrGet(u"normal"), sheet.Styles().Items(0));
  EXPECT_EQ(sheet.Styles().Count(), 1);
  TXwCellStyle* style = sheet.Styles().AddOrGet(u"Heading");
  EXPECT_EQ(style->Name(), u"Heading");
  EXPECT_EQ(sheet.Styles().Count(), 2);

  // Find on an empty DXF list gives null.
  EXPECT_EQ(sheet.DXFs().Find(TXwDXF()), nullptr);
  TXwDXF* dxf = sheet.DXFs().Add();
  TXwFont* font = dxf->AddFont();
  try {
    // A DXF takes one font only; a second AddFont throws with this message and keeps the first
    // font.
    dxf->AddFont();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "DXF->Font is allready set");
  }
  EXPECT_EQ(dxf->Font(), font);
  dxf->AddAlignment();
  // Alignment may be added once only as well.
  EXPECT_THROW(dxf->AddAlignment(), Exception);
  // Once the list holds a DXF, Find throws instead of comparing.
  EXPECT_THROW(sheet.DXFs().Find(TXwDXF()), Exception);

  TXwTableStyle* table = sheet.TableStyles().Add();
  EXPECT_EQ(table->Name(), u"");
  // A new table style has an empty name and applies to both pivots and tables.
  EXPECT_TRUE(table->Pivot());
  EXPECT_TRUE(table->Table());
  TXwTableStyleElement* element = table->TableStyleElements().Add();
  EXPECT_EQ(element->Type_(), TXwTableStyleType::sttstNone);
  EXPECT_EQ(element->Size(), 1);
  EXPECT_EQ(element->DXF(), nullptr);
  // Table style elements cannot be compared; Equal throws even on the element itself.
  EXPECT_THROW(element->Equal(*element), Exception);
}

TEST(StyleSheet, AfterReadTakesIndexedColoursFromThePalette) {
  TXwDataStyleSheet sheet;
  sheet.Palette().SetColor(10, 0x00ABCDEF);
  TXwFill* fill = sheet.Fills().Add();
  // The colour is made from the default palette, so its ARGB is stale once the sheet's palette
  // changed entry 10.
  TXwColor red = MakeIndexedColor(10, TXwPalette());
  fill->SetFgColor(red);
  TXwFont* font = sheet.Fonts().Add();
  font->SetColor(red);
  sheet.MruColors().Add(red);
  // AfterRead resolves indexed colours in fills, fonts and recent colours from the sheet's own
  // palette.
  sheet.AfterRead();
  EXPECT_EQ(fill->FgColor().ARGB, 0x00ABCDEFu);
  EXPECT_EQ(font->Color().ARGB, 0x00ABCDEFu);
  EXPECT_EQ(sheet.MruColors().Items(0)->Color().ARGB, 0x00ABCDEFu);
}

TEST(StyleSheet, LockAllLocksPartsNotFormats) {
  TXwDataStyleSheet sheet;
  sheet.Fonts().Add();
  sheet.Fills().Add();
  sheet.Borders().Add();
  sheet.NumFmts().AddCustom(u"0.0");
  TXwXF* xf = sheet.XFs().AddOrGetFree();
  // LockAll locks fonts, fills, borders and number formats so that they count as defaults, but
  // leaves formats unlocked.
  sheet.XFEditor().LockAll();
  for (const TXLSStyleObjectList* list : {static_cast<const TXLSStyleObjectList*>(&sheet.NumFmts()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Fonts()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Fills()),
                                          static_cast<const TXLSStyleObjectList*>(&sheet.Borders())})
    EXPECT_EQ(list->DefaultCount(), list->Count());
  EXPECT_FALSE(xf->Locked());
}

} // namespace
