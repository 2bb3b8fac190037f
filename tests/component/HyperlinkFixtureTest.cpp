// Hyperlinks of files other programs wrote (tests/fixtures/hyperlinks), read
// through the component as python3-xlrd reads them, and loaded and saved
// without change: a place in the workbook stays one, a URL keeps its anchor
// and a file its location (each as hlstmfHasLocationStr), and a link gets a
// tooltip only when the file gave it one.

#include "../xls/WriterTestUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "HyperlinkDump.h"
#include "tests/FixtureDir.h"
#include "xls/BIFFIds.h"
#include "xls/CompoundFile.h"

#include <gtest/gtest.h>

namespace tallyra {
namespace {

using test::kFixtureDir;

const std::filesystem::path KHyperlinks = kFixtureDir / "hyperlinks";

std::vector<test::TWrittenRecord> WorkbookRecords(const TBytes& AFile) {
  return test::SplitRecords(TCompoundFile::Open(AFile)->Root().Find(u"Workbook")->Data());
}

std::vector<TBytes> Bodies(const std::vector<test::TWrittenRecord>& ARecs, uint16_t AId) {
  std::vector<TBytes> out;
  for (const auto& r : test::RecordsWithId(ARecs, AId))
    out.push_back(r.Body);
  return out;
}

class HyperlinkFixture : public testing::TestWithParam<std::string> {};

TEST_P(HyperlinkFixture, ReadAsXlrdReadsThemAndSavedAsTheyWere) {
  const std::filesystem::path file = KHyperlinks / (GetParam() + ".xls");
  const auto want = test::HyperlinkLines(test::ReadDumpLines(KHyperlinks / (GetParam() + ".extra.xlrd.txt")));
  ASSERT_FALSE(want.empty());
  test::TCapturingDocument doc;
  doc->LoadFromStream(*test::FileStream(file), true);
  EXPECT_EQ(test::HyperlinkDump(*doc), want);

  TMemoryStream saved;
  doc->SaveToStream(saved);
  const auto original = WorkbookRecords(test::ReadFileBytes(file));
  const auto copy = WorkbookRecords(saved.Data());
  EXPECT_EQ(test::RecordsWithId(copy, BIFFID_HLINK).size(),
            test::RecordsWithId(original, BIFFID_HLINK).size());
  EXPECT_EQ(Bodies(copy, BIFFID_HLINKTOOLTIP), Bodies(original, BIFFID_HLINKTOOLTIP));

  test::TCapturingDocument back;
  saved.SetPosition(0);
  back->LoadFromStream(saved, true);
  EXPECT_EQ(test::HyperlinkDump(*back), want);
  EXPECT_EQ(test::ComponentDump(*back), test::ReadDumpLines(KHyperlinks / (GetParam() + ".xlrd.txt")));
  EXPECT_TRUE(doc.Reports.empty());
  EXPECT_TRUE(back.Reports.empty());
}

// LibreOffice: display texts on every link; the URL's anchor and the other
// workbook's cell as locations (the file path holds the cell too, after a
// "#"); no tooltips. gnumeric: no display texts, the anchor and the cell
// inside the address, tooltips on the place in the workbook and on a URL.
INSTANTIATE_TEST_SUITE_P(Fixtures, HyperlinkFixture, testing::Values("libreoffice-links", "gnumeric-links"),
                         [](const testing::TestParamInfo<std::string>& AInfo) {
                           std::string name = AInfo.param;
                           std::erase(name, '-');
                           return name;
                         });

// A link read with a location, given a new address: the location was a place
// inside the old target, and goes with it.
TEST(HyperlinkLocation, ANewAddressDropsTheOldLocation) {
  test::TCapturingDocument doc;
  doc->LoadFromStream(*test::FileStream(KHyperlinks / "libreoffice-links.xls"), true);
  TXLSHyperlink& link = *doc->Items(0)->Hyperlinks().Find(0, 1);
  ASSERT_EQ(link.Location, u"setup");
  link.SetAddress(u"http://example.org/other.html");
  EXPECT_EQ(link.Location, u"");

  TMemoryStream saved;
  doc->SaveToStream(saved);
  saved.SetPosition(0);
  test::TCapturingDocument back;
  back->LoadFromStream(saved, true);
  const TXLSHyperlink& read = *back->Items(0)->Hyperlinks().Find(0, 1);
  EXPECT_EQ(read.Address(), u"http://example.org/other.html");
  EXPECT_EQ(read.Location, u"");
}

} // namespace
} // namespace tallyra
