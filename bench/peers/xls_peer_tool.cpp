// Our side of the comparison with python3-xlrd and python3-xlwt: one command
// per process, so that bench_peers can time the whole process and read its
// peak memory. The same commands, done by the peers, are in xlrd_xlwt_tool.py.
//
//   xls_peer_tool read FILE             load the workbook through the component
//   xls_peer_tool check FILE            load it and print a checksum of its cells
//   xls_peer_tool loads N FILE          load it N times; prints the seconds per load
//   xls_peer_tool write KIND ROWS FILE  write a sheet of ROWS x 10 (KIND numeric or mixed)
//
// Every command prints one line on success and exits 0; a failure prints the
// error on stderr and exits 1.

#include "component/XLSDocument.h"
#include "component/XLSWorksheet.h"
#include "workbook/CellStore.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/Types.h"
#include "workbook/Worksheet.h"
#include "xls/BIFF5.h"

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

using namespace tallyra;

namespace {

std::u16string Path(const char* AText) { return Utf8ToUtf16(AText); }

// The cell values both sides write: integers in even columns, sevenths in odd
// ones (no compact form), and in the mixed sheet text in the first five.
double NumberAt(int32_t ARow, int32_t ACol) {
  const double v = ARow * 10.0 + ACol;
  return ACol % 2 == 0 ? v : v / 7.0;
}
std::u16string TextAt(int32_t ARow, int32_t ACol) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Item %d of column %d", ARow, ACol);
  return Utf8ToUtf16(buf);
}

int Read(const char* AFile) {
  TXLSDocument doc;
  doc.LoadFromFile(Path(AFile));
  int64_t cells = 0;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TXLSWorksheet& sheet = *doc.Items(i);
    sheet.CalcDimensions();
    if (sheet.LastRow() >= sheet.FirstRow() && sheet.FirstRow() >= 0)
      cells += int64_t{sheet.LastRow() - sheet.FirstRow() + 1} * (sheet.LastCol() - sheet.FirstCol() + 1);
  }
  std::printf("sheets %d used-area cells %lld\n", doc.Count(), static_cast<long long>(cells));
  return 0;
}

// Sum of the numbers and count of the texts, compared with the peers' line.
int Check(const char* AFile) {
  TXLSDocument doc;
  doc.LoadFromFile(Path(AFile));
  double sum = 0;
  int64_t numbers = 0, texts = 0;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TXLSWorksheet& sheet = *doc.Items(i);
    sheet.CalcDimensions();
    if (sheet.FirstRow() < 0) continue;
    for (int32_t r = sheet.FirstRow(); r <= sheet.LastRow(); ++r)
      for (int32_t c = sheet.FirstCol(); c <= sheet.LastCol(); ++c)
        switch (sheet.GetCellType(c, r)) {
        case TXLSCellType::xctFloat:
        case TXLSCellType::xctFloatFormula:
          sum += sheet.GetAsFloat(c, r);
          ++numbers;
          break;
        case TXLSCellType::xctString:
        case TXLSCellType::xctStringFormula:
          ++texts;
          break;
        default:
          break;
        }
  }
  std::printf("numbers %lld sum %.6e texts %lld\n", static_cast<long long>(numbers), sum,
              static_cast<long long>(texts));
  return 0;
}

int Loads(int ACount, const char* AFile) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ACount; ++i) {
    TXLSDocument doc;
    doc.LoadFromFile(Path(AFile));
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.9f\n", s / ACount);
  return 0;
}

// The sheet is built in the workbook model and written by the BIFF object,
// the road the component's SaveToFile takes after its own checks.
int Write(const char* AKind, int32_t ARows, const char* AFile) {
  const bool mixed = std::strcmp(AKind, "mixed") == 0;
  if (!mixed && std::strcmp(AKind, "numeric") != 0) throw Exception("Unknown kind of sheet");
  TXwPlainClassFactory factory;
  TXLSErrorManager errors;
  TXwManager manager(factory, errors);
  TBIFF5 xls(manager);
  if (xls.Sheets().Count() == 0) xls.Sheets().Add(TWorksheetType::wtSheet);
  manager.Worksheets().Add(1)->SetName(u"Sheet1");
  TXLSCellMMU& cells = manager.Worksheets().Items(0)->Cells();
  for (int32_t r = 0; r < ARows; ++r)
    for (int32_t c = 0; c < 10; ++c)
      if (mixed && c < 5)
        cells.StoreString(c, r, 0, TextAt(r, c));
      else
        cells.StoreFloat(c, r, 0, NumberAt(r, c));
  xls.SetFilename(Path(AFile));
  xls.Write();
  std::printf("written\n");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "read" && argc == 3) return Read(argv[2]);
    if (cmd == "check" && argc == 3) return Check(argv[2]);
    if (cmd == "loads" && argc == 4) return Loads(std::max(1, std::atoi(argv[2])), argv[3]);
    if (cmd == "write" && argc == 5) return Write(argv[2], std::atoi(argv[3]), argv[4]);
    std::fprintf(stderr, "usage: %s read|check FILE | loads N FILE | write numeric|mixed ROWS FILE\n",
                 argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}
