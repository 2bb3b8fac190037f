// The settings handlers of the BIFF reader on their bulkiest records: a
// workbook's formatting tables (FONT and XF records) and a sheet's merged
// areas (MERGEDCELLS records of 1,000 areas each).

#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "workbook/StyleSheet.h"
#include "workbook/Worksheet.h"
#include "xls/BIFFIds.h"
#include "xls/ReaderSettings.h"

#include <benchmark/benchmark.h>

using namespace tallyra;

namespace {

// Appends the low byte first. For example, 400 (0x0190) pushes 0x90 and then 0x01.
void PutWord(TBytes& ABody, uint16_t AValue) {
  ABody.push_back(static_cast<uint8_t>(AValue));
  ABody.push_back(static_cast<uint8_t>(AValue >> 8));
}

// Factory and Errors are declared before Manager, so they are built before Manager is initialised
// from them.
struct TBook {
  TXwPlainClassFactory Factory;
  TXLSErrorManager Errors;
  TXwManager Manager{Factory, Errors};
  TReaderSettingsContext Ctx;
  // Points the context at this manager's style sheet, workbook and worksheets. Ctx.Sheet is left
  // unset; BM_MergedCells sets it itself.
  TBook() {
    Ctx.StyleSheet = &Manager.StyleSheet();
    Ctx.Workbook = &Manager.Workbook();
    Ctx.Worksheets = &Manager.Worksheets();
  }
  // ABody is taken by value, so each Read copies the body.
  void Read(uint16_t AId, TBytes ABody) { ReadSettingsRecord(Ctx, AId, ABody); }
};

// 200 fonts and 4,000 cell formats.
void BM_FormattingTables(benchmark::State& AState) {
  TBytes font;
  for (uint16_t w : {200, 0, 8, 400, 0, 0, 0})
    PutWord(font, w);
  // The length byte 5 matches the five characters of the name that follows.
  font.push_back(5);
  font.push_back(0);
  for (char c : std::string("Arial"))
    font.push_back(static_cast<uint8_t>(c));
  for (auto _ : AState) {
    // A new book per iteration, so the font and format tables start empty every time.
    TBook book;
    for (int i = 0; i < 200; ++i)
      book.Read(BIFFID_FONT, font);
    for (int i = 0; i < 4000; ++i) {
      TBytes xf;
      PutWord(xf, static_cast<uint16_t>(i % 150));
      PutWord(xf, static_cast<uint16_t>(i % 40));
      PutWord(xf, 1);
      // Pads to 20 bytes with zeros; byte 18 then varies with i. For example, i = 300 writes words
      // 0, 20, 1 and byte 18 = 44.
      xf.resize(20, 0);
      xf[18] = static_cast<uint8_t>(i);
      book.Read(BIFFID_XF, xf);
    }
    benchmark::DoNotOptimize(book.Manager.StyleSheet().XFs().Count());
  }
  AState.SetItemsProcessed(AState.iterations() * 4200);
}
BENCHMARK(BM_FormattingTables)->Unit(benchmark::kMillisecond);

// AState.range(0) merged areas of 1 x 2 cells, down the rows, in records of 1,000.
void BM_MergedCells(benchmark::State& AState) {
  const int32_t areas = static_cast<int32_t>(AState.range(0));
  std::vector<TBytes> records;
  for (int32_t first = 0; first < areas; first += 1000) {
    // Each record holds at most 1,000 areas. For example, 2,500 areas would give records of 1,000,
    // 1,000 and 500.
    const int32_t n = std::min(1000, areas - first);
    TBytes body;
    PutWord(body, static_cast<uint16_t>(n));
    for (int32_t i = first; i < first + n; ++i)
      for (uint16_t w : {uint16_t(i % 65536), uint16_t(i % 65536), uint16_t(2 * (i / 65536)),
                         uint16_t(2 * (i / 65536) + 1)})
        PutWord(body, w);
    records.push_back(std::move(body));
  }
  for (auto _ : AState) {
    // Building the book and the sheet is left out of the timing.
    AState.PauseTiming();
    TBook book;
    // The BOUNDSHEET read comes before sheet 0 is fetched; that sheet then becomes Ctx.Sheet for
    // the MERGEDCELLS reads.
    book.Read(BIFFID_BOUNDSHEET, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
    book.Ctx.Sheet = book.Manager.Worksheets()[0];
    AState.ResumeTiming();
    for (const TBytes& r : records)
      book.Read(BIFFID_MERGEDCELLS, r);
    // Timed along with the records, after the last of them.
    EndSheetSettings(book.Ctx);
    benchmark::DoNotOptimize(book.Ctx.Sheet->MergedCells().Count());
  }
  // One item per merged area.
  AState.SetItemsProcessed(AState.iterations() * areas);
}
BENCHMARK(BM_MergedCells)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
