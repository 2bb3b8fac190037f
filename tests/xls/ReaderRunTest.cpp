// Numbers of NUMBER, RK and MULRK records reach the cell store a row's run
// at a time: whatever the order of the records, the store ends up as if each
// cell had been stored when its record was read, and a read that fails keeps
// the cells of the records before the failure.

#include "ReaderTestUtil.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tallyra;
using namespace tallyra::test;

namespace {

TBytes Rk(uint16_t ARow, uint16_t ACol, uint16_t AXF, uint32_t ARk) {
  return Cat(
      {Cell(ARow, ACol, AXF), {uint8_t(ARk), uint8_t(ARk >> 8), uint8_t(ARk >> 16), uint8_t(ARk >> 24)}});
}

// A MULRK of integer RKs from AFirst on, each with format AXF.
TBytes MulRk(uint16_t ARow, uint16_t AFirst, uint16_t AXF, std::initializer_list<int32_t> AValues) {
  TBytes b = Cat({Le16(ARow), Le16(AFirst)});
  for (const int32_t v : AValues) {
    const auto rk = static_cast<uint32_t>(v) << 2 | 2;
    b = Cat({b, Le16(AXF), {uint8_t(rk), uint8_t(rk >> 8), uint8_t(rk >> 16), uint8_t(rk >> 24)}});
  }
  return Cat({b, Le16(uint16_t(AFirst + AValues.size() - 1))});
}

TBytes NumberXF(uint16_t ARow, uint16_t ACol, uint16_t AXF, double AValue) {
  TBytes b = Number(ARow, ACol, AValue);
  b[4] = uint8_t(AXF);
  return b;
}

std::vector<std::string> Cells(const std::vector<std::string>& ADump) {
  return std::vector<std::string>(ADump.begin() + 2, ADump.end());
}

TEST(ReaderRun, StoreEndsAsIfEachCellWereStoredWhenRead) {
  TBytes s = Globals({Boundsheet("A")}, {}, 3, 1);
  AddSheet(s, {{0x0203, NumberXF(0, 0, 1, 0.5)},
               {0x027E, Rk(0, 1, 2, 0x3FF00000)}, // 1.0
               {0x00BD, MulRk(0, 2, 0, {3, 4, 5})},
               {0x0203, Number(1, 0, 10)},        // the next row
               {0x0203, Number(0, 6, 6)},         // back to the first row, past its last cell
               {0x027E, Rk(0, 3, 1, 7 << 2 | 2)}, // over a cell of the run before
               {0x0204, Cat({Cell(0, 7), {1, 0, 0, 'x'}})},
               {0x0203, Number(0, 8, 8)},
               {0x0203, Number(2, 5, 25)},
               {0x0203, Number(2, 4, 24)}, // columns falling
               {0x0203, Number(2, 6, std::numeric_limits<double>::infinity())},
               {0x0203, Number(2, 7, 27)}});
  TModelBook book;
  book.ReadBytes(CompoundOf(s));
  EXPECT_EQ(Cells(book.Dump()), (std::vector<std::string>{
                                    "cell\t0\t0\t0\tnumber\t0.5",
                                    "cell\t0\t0\t1\tnumber\t1",
                                    "cell\t0\t0\t2\tnumber\t3",
                                    "cell\t0\t0\t3\tnumber\t7",
                                    "cell\t0\t0\t4\tnumber\t5",
                                    "cell\t0\t0\t6\tnumber\t6",
                                    "cell\t0\t0\t7\ttext\t\"x\"",
                                    "cell\t0\t0\t8\tnumber\t8",
                                    "cell\t0\t1\t0\tnumber\t10",
                                    "cell\t0\t2\t4\tnumber\t24",
                                    "cell\t0\t2\t5\tnumber\t25",
                                    "cell\t0\t2\t6\terror\t#NUM!",
                                    "cell\t0\t2\t7\tnumber\t27",
                                }));
  TXLSCellMMU& cells = book.Manager.Worksheets().Items(0)->Cells();
  EXPECT_EQ(cells.GetStyle(0, 0), 2); // file XF 1 is model format 2
  EXPECT_EQ(cells.GetStyle(1, 0), 3);
  EXPECT_EQ(cells.GetStyle(3, 0), 2);
  EXPECT_EQ(cells.GetStyle(2, 0), 1);
  EXPECT_TRUE(cells.CheckIntegrity(nullptr));
}

TEST(ReaderRun, FailedReadKeepsTheCellsReadBeforeTheFailure) {
  struct TCase {
    const char* Name;
    TBytes Failing; // a MULRK whose second cell has a format the file lacks, or a cut record
    uint16_t Id;
  };
  const TCase cases[] = {
      {"FormatOfTheFile", MulRk(0, 2, 0, {3, 4}), 0x00BD},
      {"CutRecord", TBytes{0, 0, 3}, 0x0203},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes failing = c.Failing;
    if (c.Id == 0x00BD) failing[10] = 9; // the second cell's XF
    TBytes s = Globals({Boundsheet("A")}, {}, 3, 1);
    AddSheet(s, {{0x0203, Number(0, 0, 1)}, {0x027E, Rk(0, 1, 0, 2 << 2 | 2)}, {c.Id, failing}});
    TModelBook book;
    EXPECT_THROW(book.ReadBytes(CompoundOf(s)), Exception);
    std::vector<std::string> kept{"cell\t0\t0\t0\tnumber\t1", "cell\t0\t0\t1\tnumber\t2"};
    if (c.Id == 0x00BD) kept.push_back("cell\t0\t0\t2\tnumber\t3");
    EXPECT_EQ(Cells(book.Dump()), kept);
  }
}

} // namespace
