// The texts of label and rich-text cells are decoded one after the other
// into one buffer of the reader: each cell must get exactly its own text and
// runs, whatever the length, width and runs of the one before.

#include "ReaderTestUtil.h"

#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

TBytes Chars8(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

TEST(ReaderLabelText, EachCellGetsItsOwnTextFromTheSharedBuffer) {
  TBytes s = Globals({Boundsheet("A")}, {}, 1, 1);
  const TBytes rich = Cat({Le16(6), {0}, Chars8("styled"), Le16(1), Le16(2), Le16(0)});
  AddSheet(s, {
                  {0x0204, Cat({Cell(0, 0), Le16(20), {0}, Chars8("a long label of text")})},
                  // 16-bit, shorter: nothing of the text before may remain
                  {0x0204, Cat({Cell(1, 0), Le16(2), {1}, {0xA9, 0x03, 'x', 0}})},
                  // empty, without its option byte
                  {0x0204, Cat({Cell(2, 0), Le16(0)})},
                  {0x0204, Cat({Cell(3, 0), Le16(1), {0}, Chars8("z")})},
                  // a formatted text, then one whose runs are none
                  {0x00D6, Cat({Cell(4, 0), rich})},
                  {0x00D6, Cat({Cell(5, 0), Le16(5), {0}, Chars8("plain"), Le16(0)})},
                  // split over a CONTINUE record, then a short one again
                  {0x0204, Cat({Cell(6, 0), Le16(12), {0}, Chars8("hello")})},
                  {0x003C, Cat({{0}, Chars8(" world!")})},
                  {0x0204, Cat({Cell(7, 0), Le16(2), {0}, Chars8("ok")})},
              });
  TDumpTarget target;
  TXLSReader reader(target);
  ReadBytes(reader, CompoundOf(s));
  const std::vector<std::u16string> expected = {
      u"a long label of text", u"\u03A9x", u"", u"z", u"styled", u"plain", u"hello world!", u"ok"};
  for (uint16_t row = 0; row < expected.size(); ++row)
    EXPECT_EQ(target.Sheets[0].Cells.at({row, 0}).Value, DumpText(expected[row])) << "row " << row;
  // Only the text with runs became a formatted shared string.
  ASSERT_EQ(target.SST().TotalCount(), 1);
  EXPECT_EQ(TXwDataSST::GetFontRunsCount(target.SST().GetItems(0)), 1);
  EXPECT_TRUE(target.Warnings.empty());
}

} // namespace
