// The library compiles references, not formulas: it has no formula encoder
// or decoder. Where a formula given as text, or one read from a file, meets
// that, the caller hears what cannot be done and why: a name defined by a
// formula is refused saying so, a save of a cell holding a formula given as
// text is refused naming the sheet and the cell, and ShowFormulas shows a
// formula read from a file as the value the file holds with it rather than
// raising.

#include "ComponentTestUtil.h"
#include "component/XLSNames.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"
#include "xls/BIFF5.h"
#include "xls/Names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

namespace tallyra {
namespace {

namespace fs = std::filesystem;

// ---- Names --------------------------------------------------------------------------

// Each definition that does not compile is refused with the error that says
// why: a formula (only references are compiled), a sheet the workbook has
// not or none, a cell past an Excel 97 sheet's last column.
TEST(FormulaTextMessages, ANameDefinedByAFormulaIsRefusedSayingWhy) {
  struct TCase {
    const char16_t* Definition;
    const char16_t* Report;
  };
  const TCase cases[] = {
      {u"=1+2", u"E4034: The definition \"=1+2\" can not be compiled: it is no cell or area reference, and "
                u"formulas given as text are not compiled"},
      {u"=SUM(Sheet1!A1:A3)",
       u"E4034: The definition \"=SUM(Sheet1!A1:A3)\" can not be compiled: it is no cell or "
       u"area reference, and formulas given as text are not compiled"},
      {u"Sheet1!A1,2", u"E4034: The definition \"Sheet1!A1,2\" can not be compiled: it is no cell or area "
                       u"reference, and formulas given as text are not compiled"},
      {u"=Nowhere!A1", u"E4011: Invalid sheet name"},
      {u"A1", u"E4011: Invalid sheet name"}, // a workbook-level name needs a sheet
      {u"=Sheet1!A1:IW1", u"E4010: Invalid cell reference"},
  };
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  ASSERT_TRUE(doc.TakeReports().empty());
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Definition));
    EXPECT_EQ(doc->Names().Add(u"Refused", c.Definition, -1), nullptr);
    EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{c.Report});
    EXPECT_EQ(doc->Names().Find(u"Refused"), nullptr);
  }

  // A definition given to a name later says the same, and leaves the name
  // without tokens.
  TXLSName* name = doc->Names().Add(u"Kept", u"=Sheet1!$A$1", -1);
  ASSERT_NE(name, nullptr);
  name->SetDefinition(u"=1+2");
  EXPECT_EQ(doc.TakeReports(), std::vector<std::u16string>{cases[0].Report});
  EXPECT_TRUE(name->Ptgs.empty());

  // Without a handler the refusal is raised, as every numbered error is.
  doc->Errors().SetOnError(nullptr);
  try {
    doc->Names().Add(u"Raised", u"=1+2", -1);
    FAIL() << "not raised";
  } catch (const NumberedException& e) {
    EXPECT_EQ(e.ErrorNo(), XLSERR_NAME_NOT_REFERENCE);
  }
  EXPECT_EQ(doc->Names().Find(u"Raised"), nullptr);
}

// ---- ShowFormulas -------------------------------------------------------------------

const fs::path KFormulaBook = test::kFixtureDir / "robust" / "formula-ids.xls";

// A formula decoder of a program that has one; it compiles nothing.
class TTextDecoder : public TXLSFormulaCoder {
public:
  int32_t EncodeFormula(std::u16string_view, int32_t, TBytes&) override { return 0; }
  std::u16string DecodeFormula(std::span<const uint8_t> APtgs) override {
    return u"=decoded " + Utf8ToUtf16(std::to_string(APtgs.size()));
  }
  std::u16string DecodeFormulaRel(std::span<const uint8_t> APtgs, int32_t, int32_t) override {
    return DecodeFormula(APtgs);
  }
};

// The getters that never raise keep their word with ShowFormulas: a formula
// read from a file (tokens, and no decoder) shows the value the file holds
// with it, as without ShowFormulas; a formula given as text shows its text;
// with a decoder, a formula read shows the decoder's text.
TEST(FormulaTextMessages, ShowFormulasShowsAFormulaReadAsItsValueWithoutADecoder) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16(KFormulaBook.string()));
  TXLSWorksheet& s = *doc->Items(0);
  ASSERT_EQ(s.GetCellType(0, 0), TXLSCellType::xctFloatFormula);
  ASSERT_EQ(s.GetCellType(0, 2), TXLSCellType::xctStringFormula);
  s.SetAsFormula(1, 0, u"=A1*2");
  doc->SetShowFormulas(true);
  struct TCase {
    int32_t Col, Row;
    const char16_t* Text;
  };
  const TCase cases[] = {{0, 0, u"42"}, {0, 1, u"2.5"}, {0, 2, u"three"}, {1, 0, u"=A1*2"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    EXPECT_EQ(s.GetAsString(c.Col, c.Row), c.Text);
    EXPECT_EQ(s.GetAsFmtString(c.Col, c.Row), c.Text);
  }
  EXPECT_EQ(s.GetAsArray(0, 0, 0, 2, 100), u"{\"42\",\"2.5\",\"three\"}");
  EXPECT_TRUE(doc.TakeReports().empty());

  doc->BIFF()->FormulaHandler().SetFormulaCoder(std::make_unique<TTextDecoder>());
  EXPECT_EQ(s.GetAsString(0, 0), u"=decoded 3"); // PtgInt 42 after the flag byte
  EXPECT_EQ(s.GetAsFmtString(0, 0), u"=decoded 3");
  EXPECT_EQ(s.GetAsString(1, 0), u"=A1*2");
}

// ---- Saving a formula given as text ------------------------------------------------

const std::string KNotCompiled = "can not be written: formulas given as text are not compiled";

std::string SaveMessage(TXLSDocument& ADoc) {
  try {
    test::SavedWorkbookStream(ADoc);
  } catch (const Exception& e) {
    return e.what();
  }
  return "saved";
}

// A save of a workbook with a formula given as text is refused, naming the
// formula, the cell and the sheet and saying why; no file is written, the
// one there is left as it was. Once the cell holds a value, the save goes.
TEST(FormulaTextMessages, ASaveOfAFormulaGivenAsTextIsRefusedNamingTheCell) {
  test::TCapturingDocument doc;
  doc->SetVersion(TExcelVersion::xvExcel97);
  doc->Add()->SetName(u"Totals");
  doc->Items(1)->SetAsFloat(0, 0, 1.0);
  doc->Items(1)->SetAsFormula(1, 2, u"=A1*2");
  EXPECT_EQ(SaveMessage(*doc), "The formula \"=A1*2\" in cell B3 of sheet \"Totals\" " + KNotCompiled);

  const fs::path dir = fs::temp_directory_path() / ("tallyra_formula_text_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "book.xls";
  { std::ofstream(file) << "old contents"; }
  EXPECT_THROW(doc->SaveToFile(Utf8ToUtf16(file.string())), Exception);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
  fs::remove_all(dir);

  // With an encoder that cannot compile it, the cell would be a FORMULA
  // without tokens: refused too.
  doc->BIFF()->FormulaHandler().SetFormulaCoder(std::make_unique<TTextDecoder>());
  EXPECT_EQ(SaveMessage(*doc),
            "The formula \"=A1*2\" in cell B3 of sheet \"Totals\" can not be written: it does not compile");

  doc->Items(1)->ClearCell(1, 2); // the formula goes; a number takes its place
  doc->Items(1)->SetAsFloat(1, 2, 2.0);
  EXPECT_EQ(SaveMessage(*doc), "saved");
  EXPECT_TRUE(doc.TakeReports().empty());
}

// On a kept Excel 4 macro sheet, whose changes are not saved, a formula
// given as text cannot even be compared with what was read: the save is
// refused the same way, naming the macro sheet and the cell.
TEST(FormulaTextMessages, AFormulaGivenAsTextOnAKeptMacroSheetIsRefusedTheSameWay) {
  test::TCapturingDocument doc;
  doc->LoadFromFile(Utf8ToUtf16((test::kFixtureDir / "robust" / "macrosheet.xls").string()));
  ASSERT_EQ(doc->Items(1)->Name(), u"Macro1");
  doc->Items(1)->SetAsFormula(0, 5, u"=RETURN()");
  EXPECT_EQ(SaveMessage(*doc), "The formula \"=RETURN()\" in cell A6 of sheet \"Macro1\" " + KNotCompiled);
}

} // namespace
} // namespace tallyra
