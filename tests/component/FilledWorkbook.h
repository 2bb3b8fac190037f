#pragma once
// A workbook filled through the component as the Excel export fills one: the
// built-in empty workbook, renamed and added sheets, texts, numbers and dates,
// number formats, a bold header, alignment and column widths. The write tests
// read it back with our reader and with the independent ones.

#include "component/XLSDocument.h"
#include "component/XLSRange.h"
#include "component/XLSRowsColumns.h"
#include "component/XLSWorksheet.h"

#include <charconv>
#include <string>
#include <vector>

namespace tallyra::test {

enum class TFilledKind { Text, Number, Date };

struct TFilledCell {
  int32_t Sheet, Col, Row;
  TFilledKind Kind;
  std::u16string Text;   // the text of a text cell
  double Number;         // the value of a number or date cell
  std::u16string Format; // the number format given through a range; empty: none
  bool Bold;
  TXwHorizAlignment Align;
  // What a spreadsheet shows for a number under its format (empty: not
  // checked, as for dates, whose texts follow each program's locale).
  std::string Shown;
};

inline const std::u16string KKrona = uR"(#,##0.00\ "kr";\-#,##0.00\ "kr")";

inline std::vector<std::u16string> FilledSheetNames() { return {u"Values", u"Numbers"}; }

inline std::vector<TFilledCell> FilledCells() {
  using K = TFilledKind;
  const auto general = TXwHorizAlignment::chaGeneral;
  return {
      {0, 0, 0, K::Text, u"Sample", 0, u"", true, general, ""},
      {0, 1, 0, K::Text, u"Path", 0, u"", true, general, ""},
      {0, 2, 0, K::Text, u"Value", 0, u"", true, general, ""},
      {0, 3, 0, K::Text, u"When", 0, u"", true, general, ""},
      {0, 4, 0, K::Text, u"Price", 0, u"", true, general, ""},
      {0, 0, 1, K::Text, u"A-1", 0, u"", false, general, ""},
      {0, 1, 1, K::Text, u"C:\\data\\A-1.D", 0, u"", false, TXwHorizAlignment::chaRight, ""},
      {0, 2, 1, K::Number, u"", 12.3456, u"0.000", false, general, "12.346"},
      {0, 3, 1, K::Date, u"", 45000.25, u"", false, general, ""},
      {0, 4, 1, K::Number, u"", 1234.5, KKrona, false, general, "1,234.50 kr"},
      {0, 0, 2, K::Text, u"Z\u00FCrich \u00B5g \u03A9", 0, u"", false, general, ""},
      {0, 2, 2, K::Number, u"", 0.46, u"0.0", false, general, "0.5"},
      {0, 3, 2, K::Date, u"", 45000.0, u"", false, general, ""},
      {0, 4, 2, K::Number, u"", -2.25, KKrona, false, general, "-2.25 kr"},
      {0, 2, 3, K::Number, u"", 1000001, u"0", false, general, "1000001"},
      {0, 3, 3, K::Date, u"", 0.0, u"", false, general, ""},
      {1, 0, 0, K::Number, u"", 0.1 + 0.2, u"", false, general, ""},
      {1, 1, 0, K::Number, u"", 1e20, u"", false, general, ""},
      {1, 2, 0, K::Number, u"", -1.0 / 3, u"0.00000", false, general, "-0.33333"},
      {1, 0, 1, K::Number, u"", 123456.78, u"", false, general, ""},
      {1, 1, 1, K::Number, u"", 1, u"", false, general, ""},
      {1, 2, 1, K::Number, u"", 2, u"", false, general, ""},
      {1, 3, 1, K::Number, u"", 3, u"", false, general, ""},
  };
}

// The workbook: the template's sheet renamed, one sheet added, the cells, then
// the formats through ranges and the column widths, as the export does it.
inline void FillWorkbook(TXLSDocument& ADoc) {
  ADoc.SetVersion(TExcelVersion::xvExcel97);
  ADoc.Items(0)->SetName(FilledSheetNames()[0]);
  ADoc.Add()->SetName(FilledSheetNames()[1]);
  for (const TFilledCell& c : FilledCells()) {
    TXLSWorksheet& sheet = *ADoc.Items(c.Sheet);
    switch (c.Kind) {
    case TFilledKind::Text:
      sheet.SetAsString(c.Col, c.Row, c.Text);
      break;
    case TFilledKind::Number:
      sheet.SetAsFloat(c.Col, c.Row, c.Number);
      break;
    case TFilledKind::Date:
      sheet.SetAsDateTime(c.Col, c.Row, c.Number);
      break;
    }
  }
  for (const TFilledCell& c : FilledCells()) {
    TXLSRange& range = ADoc.Items(c.Sheet)->Range().Items(c.Col, c.Row, c.Col, c.Row);
    if (!c.Format.empty()) range.SetNumberFormat(c.Format);
    if (c.Align != TXwHorizAlignment::chaGeneral) range.SetHorizAlignment(c.Align);
  }
  TXLSWorksheet& values = *ADoc.Items(0);
  values.Range().Items(0, 0, 4, 0).SetFontStyle({TXwFontStyle::xfsBold});
  values.AutoWidthCol(0);
  values.Columns().SetColWidth(1, 1, 6000);
  values.AutoWidthCols(2, 4);
  ADoc.Items(1)->Columns().SetColWidth(0, 3, 3000);
}

// The shortest text that reads back as the same double, as Python's repr.
inline std::string ShortestText(double AValue) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, AValue).ptr;
  return std::string(buf, end);
}

} // namespace tallyra::test
