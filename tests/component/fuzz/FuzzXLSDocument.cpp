// libFuzzer target of the application's road into a workbook file: any bytes
// handed to TXLSDocument::LoadFromStream with format detection (compound
// document, workbook stream, records, names), then every cell of every sheet
// read through the worksheet API as the results readers read them. A load
// ends in a read or in our Exception, never in another exception, a crash, a
// hang or a leak; an Exception holding another kind (RaiseAsException keeps
// what it caught) is a finding too, since it means a check is missing.

#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/CellStore.h"
#include "workbook/Exception.h"
#include "workbook/Manager.h"
#include "workbook/Worksheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tallyra;

namespace {

// What the results readers ask of a loaded workbook: each sheet by name,
// each stored cell's type and value through the worksheet API (the cells are
// found through the cell store, so a file's lying dimensions cost nothing).
void WalkCells(TXLSDocument& ADoc) {
  for (int32_t s = 0; s < ADoc.Count(); ++s) {
    TXLSWorksheet& sheet = *ADoc.Items(s);
    (void)ADoc.SheetByName(sheet.Name());
    TXLSCellMMU& cells = ADoc.Manager().Worksheets().Items(s)->Cells();
    cells.BeginIterate(0);
    while (cells.IterateNext()) {
      const int32_t c = cells.IterCellCol(), r = cells.IterCellRow();
      try {
        if (sheet.GetCellType(c, r) == TXLSCellType::xctBlank) continue;
        (void)sheet.GetAsString(c, r);
        (void)sheet.GetAsFloat(c, r);
      } catch (const Exception&) {
        // A getter may refuse a value of another kind; it must not crash.
      }
    }
  }
}

} // namespace

// One workbook for every input, as each load starts by clearing it: making
// a workbook costs more than most loads.
TXLSDocument* Doc = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Doc = new TXLSDocument; // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXLSDocument& doc = *Doc;
  TPointerMemoryStream stream(data, static_cast<int64_t>(size));
  try {
    doc.LoadFromStream(stream, true);
  } catch (const Exception& e) {
    const std::string foreign = ForeignCause(e);
    if (!foreign.empty()) {
      std::fprintf(stderr, "a load let another exception through: %s\n", foreign.c_str());
      std::abort();
    }
    return 0;
  }
  WalkCells(doc);
  return 0;
}
