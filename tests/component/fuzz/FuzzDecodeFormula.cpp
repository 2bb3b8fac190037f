// libFuzzer target of the component's formula decoding: any token bytes as a
// defined name holds them (first byte 0xFF: Excel 97 tokens read from a file,
// 0x01: the component's own form, anything else: neither) are decoded to text,
// analysed as a cell, an area or a list of them, and moved with inserted and
// deleted sheets, in a workbook of three sheets whose EXTERNSHEET table has
// entries on this workbook (one and several sheets, a deleted sheet) and on
// another. Nothing may crash, read out of bounds or raise.

#include "component/FormulaHandler.h"
#include "component/XLSDocument.h"
#include "workbook/Manager.h"
#include "xls/ExternalNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tallyra;

namespace {

struct TWorkbook {
  TXLSDocument Doc;
  TExternalNames Ext;
  TWorkbook() {
    Doc.Add();
    Doc.Add();
    Doc.Items(1)->SetName(u"Two words");
    // This workbook with 3 sheets; another workbook with a sheet.
    Ext.SetSUPBOOK(std::vector<uint8_t>{3, 0, 0x01, 0x04});
    Ext.SetSUPBOOK(std::vector<uint8_t>{1, 0, 4, 0, 0, 'a', '.', 'x', 's', 1, 0, 0, 'S'});
    // Entries: (0, 0, 0), (0, 1, 2), (0, 0xFFFF, 0xFFFF), (1, 0, 0).
    Ext.SetEXTERNSHEET(std::vector<uint8_t>{4, 0, 0, 0,    0,    0,    0,    0, 0, 0, 1, 0, 2,
                                            0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0});
    Doc.Manager().SetExtNames97(&Ext);
  }
};

TWorkbook* Book = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Book = new TWorkbook; // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> ptgs(data, data + size);
  const TXLSFormulaHandler& formulas = Book->Doc.Formulas();
  (void)formulas.DecodeFormula(ptgs);
  TXLS3dCellArea area;
  (void)formulas.Analyze(ptgs, area);
  std::vector<TXLS3dCellArea> areas;
  (void)formulas.AnalyzeAreas(ptgs, areas);
  std::vector<uint8_t> moved = ptgs;
  formulas.AdjustSheetIndex(moved, 1, 2);
  formulas.AdjustSheetIndex(moved, 0, -2);
  (void)formulas.DecodeFormula(moved);
  return 0;
}
