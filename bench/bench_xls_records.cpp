// Record storage, dispatch and the BIFF helpers on the paths a read takes for
// every record: one sheet substream merged into a fresh sheet storage, the
// dispatch look-up, RK encoding of a row of numbers and the expansion of a
// shared formula.
#include "xls/BIFFUtils.h"
#include "xls/RecordDispatch.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tallyra;

namespace {

// The record order of a worksheet substream written by Excel 97, with 200
// records nobody interprets among them.
std::vector<std::pair<uint16_t, TBytes>> SheetRecords() {
  // Two zero bytes, shared by every record below whose body is a single word.
  const TBytes w = {0, 0};
  std::vector<std::pair<uint16_t, TBytes>> r = {{0x0809, TBytes(16, 0)},
                                                {0x020B, TBytes(16, 0)},
                                                {0x000D, w},
                                                {0x000C, w},
                                                {0x000F, w},
                                                {0x0011, w},
                                                {0x0010, TBytes(8, 0)},
                                                {0x005F, w},
                                                {0x002A, w},
                                                {0x002B, w},
                                                {0x0082, w},
                                                {0x0080, TBytes(8, 0)},
                                                {0x0225, TBytes(4, 0)},
                                                {0x0081, w},
                                                {0x0014, TBytes(3, 0)},
                                                {0x0015, TBytes(3, 0)},
                                                {0x0083, w},
                                                {0x0084, w},
                                                {0x00A1, TBytes(34, 0)},
                                                {0x0055, w},
                                                {0x0200, TBytes(14, 0)}};
  // The id cycles through 0x1000 to 0x1006 by i % 7, and every byte of the 20-byte body is the low
  // byte of i. For example, i = 9 gives id 0x1002 with a body of twenty 9s.
  for (int i = 0; i < 200; ++i)
    r.emplace_back(0x1000 + i % 7, TBytes(20, uint8_t(i)));
  // Three records are appended after the filler. The last has an empty body, so a header with
  // length 0 is also stored.
  r.insert(r.end(), {{0x023E, TBytes(18, 0)}, {0x001D, TBytes(15, 0)}, {0x000A, {}}});
  return r;
}

void BM_SheetSubstreamIntoStorage(benchmark::State& state) {
  // The records are built once, outside the timed loop, so only storage and dispatch are measured.
  const auto records = SheetRecords();
  for (auto _ : state) {
    // A fresh storage is made on every iteration so that Count never adds up across iterations.
    // SetDefaultData runs before any record arrives.
    TRecordStorageSheet s;
    s.SetDefaultData();
    for (const auto& [id, body] : records) {
      // The length comes from the body size cut to 16 bits. No body here is longer than 34 bytes.
      const TBIFFHeader h{id, uint16_t(body.size())};
      // Records for which IsBOFId holds go to UpdateDefault instead of through the dispatch.
      if (IsBOFId(id))
        s.UpdateDefault(h, body);
      else
        StoreRecord(s, RecordDisposition(id, {TExcelVersion::xvExcel97, true, false}), h, body);
    }
    benchmark::DoNotOptimize(s.Count());
  }
  // 21 listed, 200 filler and 3 trailing records make 224 items per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_SheetSubstreamIntoStorage);

void BM_RecordDisposition(benchmark::State& state) {
  // Eight ids, which must match the 8 in SetItemsProcessed below.
  const uint16_t ids[] = {0x0203, 0x00FD, 0x027E, 0x0208, 0x0006, 0x00BD, 0x0201, 0x1234};
  // The same context the storage benchmark passes to RecordDisposition.
  const TRecordDispatchContext ctx{TExcelVersion::xvExcel97, true, false};
  for (auto _ : state)
    for (uint16_t id : ids)
      benchmark::DoNotOptimize(RecordDisposition(id, ctx));
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_RecordDisposition);

void BM_DoubleToRK(benchmark::State& state) {
  // Retention times, areas and amounts as a results sheet holds them.
  const double values[] = {1.0, 2.5, 12.345, 1234.56, 0.1, 1e-3, 98765.4321, 3.3, 42.0, 1.0 / 3};
  for (auto _ : state) {
    for (double v : values) {
      uint32_t rk;
      // Both the return value and rk are kept observable, so neither the call nor its output can
      // be dropped.
      benchmark::DoNotOptimize(DoubleToRK(v, rk));
      benchmark::DoNotOptimize(rk);
    }
  }
  // The 10 is the length of values and must follow it if values change.
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_DoubleToRK);

void BM_ExpandSharedFormula(benchmark::State& state) {
  // =SUM(A1:B2)+C3*2+IF(D4>0,"yes","no"), relative: 8 tokens with 3 to rewrite.
  const TBytes formula = {0x2D, 0,    0,    1, 0,    0,    0xC0, 1, 0xC0, 0x19, 0x10, 0,   0,
                          0x2C, 2,    0,    2, 0xC0, 0x1E, 2,    0, 0x05, 0x03, 0x2C, 3,   0,
                          3,    0xC0, 0x1E, 0, 0,    0x0D, 0x17, 3, 0,    'y',  'e',  's', 0x03};
  TBytes work = formula;
  int32_t row = 0;
  for (auto _ : state) {
    // The tokens are restored before each call, so every expansion starts from the same formula
    // whatever the previous one rewrote in work.
    work = formula;
    // The row advances each iteration and is masked to 16 bits. After 65,536 iterations, row++
    // yields 65536 & 0xFFFF = 0.
    ExpandSharedFormula(true, work, 4, row++ & 0xFFFF);
    benchmark::DoNotOptimize(work.data());
  }
  // One item per expansion.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpandSharedFormula);

} // namespace
