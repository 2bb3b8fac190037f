// Every settings record of the fixture workbooks, cut short at every length
// and with each byte in turn set to 0xFF and to 0x00, either reads or ends in
// Exception: never a crash, an out-of-range access (the sanitizer build
// watches) or a huge allocation.

#include "xls/ReaderSettings.h"

#include "BiffFixtureUtil.h"

#include <gtest/gtest.h>

using namespace tallyra;
using namespace tallyra::test;

namespace {

class ReaderSettingsRobust : public testing::TestWithParam<std::string> {};

TEST_P(ReaderSettingsRobust, DamagedRecordsReadOrRaise) {
  TBookReader book(TExcelVersion::xvExcel97, false);
  size_t tried = 0, raised = 0;
  auto attempt = [&](uint16_t AId, TBytes ABody) {
    const auto following = book.Ctx.ReadNextIf;
    book.Ctx.ReadNextIf = nullptr;
    ++tried;
    try {
      ReadSettingsRecord(book.Ctx, AId, ABody);
    } catch (const Exception&) {
      ++raised;
    }
    book.Ctx.ReadNextIf = following;
  };
  book.ReadRecords(ReadBiffRecords(BiffFixture(GetParam() + ".xls")), [&](const TBiffRecord& ARec) {
    // Records that refuse the whole file or add a sheet are left whole.
    if (ARec.Id == BIFFID_FILEPASS || ARec.Id == BIFFID_BOUNDSHEET) return;
    for (size_t n = 0; n < ARec.Body.size(); ++n)
      attempt(ARec.Id, TBytes(ARec.Body.begin(), ARec.Body.begin() + static_cast<ptrdiff_t>(n)));
    for (size_t at = 0; at < ARec.Body.size(); ++at)
      for (uint8_t value : {uint8_t{0xFF}, uint8_t{0x00}}) {
        TBytes body = ARec.Body;
        body[at] = value;
        attempt(ARec.Id, body);
      }
  });
  EXPECT_GT(tried, 0u);
  EXPECT_GT(raised, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderSettingsRobust,
                         testing::Values("libreoffice", "gnumeric", "sheetjs", "xlwt", "sst-runs"),
                         BiffFixtureTestName);

} // namespace
