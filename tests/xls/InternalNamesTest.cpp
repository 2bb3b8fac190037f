/*
 * Tests of the internal defined names: how built-in names are matched and spelled, the checks on
 * adding and defining names, and how deletes report and EndUpdate sorts. They also cover how
 * TFormulaHandler moves name definitions when rows or columns of a sheet are inserted or deleted,
 * and how it answers a formula encoder's lookups of sheets, external references and names. The
 * external sheets are made through ExternalNames first, so that later cell and area definitions
 * have an index to refer to.
 */
#include "xls/Names.h"

#include "BIFFTestUtil.h"
#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// A coder that needs no real formula parser: encoding writes the formula text as bytes, and
// decoding depends only on the byte count or on the column passed.
class TFakeCoder : public TXLSFormulaCoder {
public:
  int32_t EncodeFormula(std::u16string_view AFormula, int32_t, TBytes& ABuf) override {
    // Each UTF-16 unit is narrowed to one byte, so "1+1" gives 3 bytes and a returned length of 3.
    ABuf.assign(AFormula.begin(), AFormula.end());
    return static_cast<int32_t>(ABuf.size());
  }
  std::u16string DecodeFormula(std::span<const uint8_t> APtgs) override {
    return std::u16string(APtgs.size(), u'x');
  }
  std::u16string DecodeFormulaRel(std::span<const uint8_t>, int32_t ACol, int32_t) override {
    return std::u16string(static_cast<size_t>(ACol), u'r');
  }
};

} // namespace

// Codes match whatever the letter case and with or without the "_xlnm." prefix, but only the whole
// name: "_xlnm.Print" is only the start of Print_Area and gives -1. Text for a code past the table
// is empty.
TEST(InternalNames, BuiltInNameTextsInAnyCase) {
  EXPECT_EQ(BuiltInNameCode(u"_xlnm.Print_Area"), 6);
  EXPECT_EQ(BuiltInNameCode(u"_XLNM.print_titles"), 7);
  EXPECT_EQ(BuiltInNameCode(u"Sheet_Title"), 12);
  EXPECT_EQ(BuiltInNameCode(u"_xlnm._FilterDatabase"), 13);
  EXPECT_EQ(BuiltInNameCode(u"_xlnm.Print"), -1);
  EXPECT_EQ(BuiltInNameText(1), u"Auto_Open");
  EXPECT_EQ(BuiltInNameText(14), u"");

  TInternalNames names;
  // A built-in name added in any case is stored with its standard spelling.
  EXPECT_EQ(names.Add(u"_XLNM.print_area", 0).BuiltIn(), 6);
  EXPECT_EQ(names.Items(0).Name(), u"_xlnm.Print_Area");
  // An unknown "_xlnm." name is kept as it was written.
  TInternalName& odd = names.Add(u"_xlnm.Something", 0);
  EXPECT_EQ(odd.BuiltIn(), -1);
  EXPECT_EQ(odd.Name(), u"_xlnm.Something");
  // The lookup is per sheet: the same code on sheet 1 finds nothing.
  EXPECT_EQ(names.FindBuiltInName(6, 0), 0);
  EXPECT_EQ(names.FindBuiltInName(6, 1), -1);
}

TEST(InternalNames, NamesAndDefinitionsAreChecked) {
  TInternalNames names;
  // Duplicates are refused ignoring letter case, but only on the same sheet. Between BeginUpdate
  // and EndUpdate no check is made, so "total" is accepted and the count reaches 3.
  EXPECT_EQ(MessageOf([&] { names.Add(u""); }), "Name is empty");
  names.Add(u"Total");
  EXPECT_EQ(MessageOf([&] { names.Add(u"TOTAL"); }), "There is allready an area named TOTAL");
  names.Add(u"Total", 1); // another sheet's own name
  names.BeginUpdate();
  names.Add(u"total"); // not checked while updating
  names.EndUpdate();
  EXPECT_EQ(names.Count(), 3);

  TInternalName& blank = names.Add();
  // A name added without text cannot be given a definition until it has one.
  EXPECT_EQ(MessageOf([&] { blank.SetCell(0, 0, 0); }), "Name must be set before definition.");
  blank.SetName(u"Cell");
  blank.SetCell(1, 2, 3);
  int32_t ext = 0, col = 0, row = 0, c2 = 0, r2 = 0;
  blank.GetCell(ext, col, row);
  EXPECT_EQ((std::array{ext, col, row}), (std::array{1, 2, 3}));
  EXPECT_EQ(MessageOf([&] { blank.GetArea(ext, col, row, c2, r2); }), "Name is not of requested type.");
  // Column 256 is one past the last column, 255.
  EXPECT_EQ(MessageOf([&] { blank.SetArea(0, 0, 0, 256, 0); }), "Range is outside sheet limits");

  TInternalName& area = names.AddBuiltInName(BUILTIN_PRINT_AREA, 0);
  EXPECT_EQ(MessageOf([&] { area.SetCell(0, 0, 0); }), "Name definition must be an area");
  area.SetArea(0, 1, 2, 3, 4);
  // The area's rows 2 and 4 are stored before its columns 1 and 3, after the sheet index 0.
  EXPECT_EQ(area.Definition(), Hex("3B 00 00 02 00 04 00 01 00 03 00"));
  EXPECT_EQ(MessageOf([&] { area.GetCell(ext, col, row); }), "Name is not of requested type.");
  // Adding the print area again replaces its definition in the same entry.
  const int32_t count = names.Count();
  // Adding the same built-in name for the same sheet returns the existing entry and clears its
  // definition instead of adding a second one.
  EXPECT_EQ(&names.AddBuiltInName(BUILTIN_PRINT_AREA, 0), &area);
  EXPECT_EQ(names.Count(), count);
  EXPECT_TRUE(area.Definition().empty());
}

TEST(InternalNames, DeletingTellsAndEndUpdateSorts) {
  TInternalNames names;
  std::vector<std::pair<int32_t, int32_t>> told;
  names.SetOnNameDeleted([&](int32_t i, int32_t d) { told.emplace_back(i, d); });
  names.BeginUpdate();
  for (const char16_t* n : {u"beta", u"Alpha", u"gamma"})
    names.Add(n);
  names.AddBuiltInName(BUILTIN_PRINT_TITLES, 2);
  names.EndUpdate();
  std::u16string order;
  for (int32_t i = 0; i < names.Count(); ++i)
    order += names.Items(i).Name() + u" ";
  // Neither a plain comparison nor a lowercase one would put "_xlnm.Print_Titles" after "beta".
  // Sorting therefore places built-in names after the user's names.
  EXPECT_EQ(order, u"Alpha beta gamma _xlnm.Print_Titles ");
  EXPECT_EQ(names.FindName(u"GAMMA"), 2);
  names.DeleteBuiltInName(BUILTIN_PRINT_TITLES, 2);
  names.Delete(0);
  // Each delete calls back with the index it removed, here the built-in at 3 and then index 0,
  // each paired with -1.
  EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{3, -1}, {0, -1}}));
  EXPECT_THROW(names.Delete(7), Exception);
}

TEST(FormulaHandler, NamesFollowInsertedAndDeletedRows) {
  struct TCase {
    const char* Name;
    bool Insert;
    // Deletes give an inclusive first and last row, so 1..2 removes two rows.
    int32_t A, B; // insert: at, count; delete: first, last
    int32_t R1, R2;
    int32_t Out1, Out2; // -1: the name becomes #REF!
  };
  const TCase cases[] = {
      {"InsertBefore", true, 2, 3, 5, 8, 8, 11},
      {"InsertAfter", true, 9, 3, 5, 8, 5, 8},
      {"InsertSpanning", true, 6, 3, 5, 8, 5, 11},
      {"InsertCapped", true, 0, 10, 65520, 65535, 65530, 65535},
      {"InsertPushedOut", true, 0, 100, 65530, 65535, -1, -1},
      {"DeleteBefore", false, 1, 2, 5, 8, 3, 6},
      {"DeleteAfter", false, 9, 12, 5, 8, 5, 8},
      {"DeleteInside", false, 6, 7, 5, 8, 5, 6},
      {"DeleteStartInside", false, 4, 6, 5, 8, 4, 5},
      {"DeleteEndInside", false, 7, 9, 5, 8, 5, 6},
      {"DeleteWhole", false, 5, 8, 5, 8, -1, -1},
      {"DeleteCovering", false, 0, 20, 5, 8, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormulaHandler h(nullptr);
    // AddSelf returns the external-sheet index that names then use. Rows are changed on sheet 1,
    // so only names through sheet1 move and the "Other" area stays put.
    const int32_t sheet1 = h.ExternalNames().AddSelf(1, 3);
    const int32_t sheet2 = h.ExternalNames().AddSelf(2, 3);
    TInternalName& area = h.InternalNames().Add(u"Area");
    area.SetArea(sheet1, 0, c.R1, 3, c.R2);
    TInternalName& cell = h.InternalNames().Add(u"Cell");
    cell.SetCell(sheet1, 1, c.R1);
    TInternalName& other = h.InternalNames().Add(u"Other");
    other.SetArea(sheet2, 0, c.R1, 3, c.R2);
    if (c.Insert)
      h.InsertRows(1, c.A, c.B);
    else
      h.DeleteRows(1, c.A, c.B);

    int32_t ext = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (c.Out1 < 0) {
      // A name pushed off the sheet keeps its 11-byte length with a new token id and every field
      // zero.
      EXPECT_EQ(area.Definition(), Hex("3D 00 00 00 00 00 00 00 00 00 00"));
    } else {
      area.GetArea(ext, c1, r1, c2, r2);
      EXPECT_EQ((std::array{ext, r1, r2, c1, c2}), (std::array{sheet1, c.Out1, c.Out2, 0, 3}));
    }
    other.GetArea(ext, c1, r1, c2, r2);
    EXPECT_EQ((std::array{r1, r2}), (std::array{c.R1, c.R2})); // another sheet: unchanged
    (void)cell;
  }
}

TEST(FormulaHandler, NamesFollowColumnsKeepingTheirFlags) {
  TFormulaHandler h(nullptr);
  const int32_t sheet0 = h.ExternalNames().AddSelf(0, 1);
  TInternalName& cell = h.InternalNames().Add(u"Cell");
  // Column 2 sits in the low byte of the column word and the relative flags in its top bits.
  cell.SetDefinition(Hex("5A 00 00 04 00 02 C0")); // value class, row 4, column 2, both relative
  h.InsertColumns(0, 1, 250);
  // 2 + 250 = 252 (0xFC), and the C0 flags are kept.
  EXPECT_EQ(cell.Definition(), Hex("5A 00 00 04 00 FC C0"));
  h.DeleteColumns(0, 250, 255);
  // Deleting columns 250..255 removes column 252, so the name becomes the #REF! token of the same
  // class.
  EXPECT_EQ(cell.Definition(), Hex("5C 00 00 00 00 00 00")); // #REF! of the same class
  // A negative insert count and a delete whose first column is past its last leave the definition
  // as it was.
  h.InsertColumns(0, 0, -5);
  h.DeleteColumns(0, 5, 1);
  EXPECT_EQ(cell.Definition(), Hex("5C 00 00 00 00 00 00"));
  (void)sheet0;
}

TEST(FormulaHandler, AnswersToTheEncoder) {
  TFormulaHandler h(nullptr);
  // Without the sheet-name callback no sheet is found.
  EXPECT_EQ(h.SheetIndexOfName(u"Sheet1"), -1);
  h.SetOnSheetName([](std::u16string_view AName, int32_t& AIndex, int32_t& ACount) {
    AIndex = AName == u"Two" ? 1 : -1;
    ACount = 3;
  });
  int32_t index = -1, nameIndex = 0;
  // A reference to this workbook's own sheet makes external sheet 0, and its SUPBOOK takes the tab
  // count 3 that the callback reports. Another file's reference adds a second SUPBOOK, at index 1.
  EXPECT_TRUE(h.ExternalRef(u"", u"", true, u"Two", index, nameIndex));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(h.ExternalNames().SupBook(0).TabCount(), 3);
  EXPECT_FALSE(h.ExternalRef(u"", u"", true, u"Nine", index, nameIndex));
  EXPECT_TRUE(h.ExternalRef(u"C:\\", u"b.xls", true, u"S", index, nameIndex));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(h.ExternalNames().SupBookCount(), 2);
  EXPECT_FALSE(h.ExternalRef(u"C:\\", u"b.xls", false, u"Name", index, nameIndex));

  TInternalName& cell = h.InternalNames().Add(u"Here");
  cell.SetCell(0, 4, 5);
  h.InternalNames().Add(u"There").SetArea(0, 0, 0, 1, 1);
  h.InternalNames().Add(u"Away").SetCell(1, 0, 0);
  h.InternalNames().Add(u"Text").SetDefinition(Hex("17 01 00 41"));
  // NameIndexOfName is 0-based and ignores case, while GetName takes 1-based numbers.
  EXPECT_EQ(h.NameIndexOfName(u"there"), 1);
  EXPECT_EQ(h.GetName(2), u"There");
  EXPECT_EQ(MessageOf([&] { h.GetName(9); }), "Can not find name \"9\"");
  int32_t sheet = 0, col = 0, row = 0;
  // "Here" was defined through external sheet 0, which was made for "Two", so the sheet reported
  // is 1.
  h.GetNameRef(u"HERE", sheet, col, row);
  EXPECT_EQ((std::array{sheet, col, row}), (std::array{1, 4, 5}));
  EXPECT_EQ(MessageOf([&] { h.GetNameRef(u"Nowhere", sheet, col, row); }), "Can not find name \"Nowhere\"");
  EXPECT_EQ(MessageOf([&] { h.GetNameRef(u"There", sheet, col, row); }), "Name \"There\" is an area");
  // "Away" goes through the external file's sheet, and "Text" is a constant rather than a cell
  // reference.
  EXPECT_EQ(MessageOf([&] { h.GetNameRef(u"Away", sheet, col, row); }),
            "Name \"Away\" is not an internal name");
  EXPECT_EQ(MessageOf([&] { h.GetNameRef(u"Text", sheet, col, row); }), "Name \"Text\" is not valid");

  TBytes buf;
  EXPECT_EQ(MessageOf([&] { h.EncodeFormula(u"1+1", 0, buf); }), "No formula encoder");
  h.SetFormulaCoder(std::make_unique<TFakeCoder>());
  // With the coder set, the handler passes calls through: 3 bytes encode to "xxx", and a column of
  // 2 gives "rr".
  EXPECT_EQ(h.EncodeFormula(u"1+1", 0, buf), 3);
  EXPECT_EQ(h.DecodeFormula(buf), u"xxx");
  EXPECT_EQ(h.DecodeFormulaRel(buf, 2, 0), u"rr");

  // Clear removes both the internal names and every SUPBOOK.
  h.Clear();
  EXPECT_EQ(h.InternalNames().Count(), 0);
  EXPECT_FALSE(h.ExternalNames().HasSUPBOOK());
}
