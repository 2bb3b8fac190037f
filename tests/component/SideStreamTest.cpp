// Streams of a file that the read does not need (property sets and the like)
// are damaged: the workbook still loads whole, as other readers read it, and
// a later write leaves the damaged streams out and says so through the error
// manager, keeping every other stream as it was.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"

#include <functional>
#include <unistd.h>

namespace tallyra {
namespace {

using test::DirEntry;
using test::kBiffDir;
using test::Put32;

uint32_t StartOf(const TBytes& b, std::u16string_view name) {
  const size_t at = DirEntry(b, name) + 0x74;
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
void SetStart(TBytes& b, std::u16string_view name, uint32_t sector) {
  Put32(b, DirEntry(b, name) + 0x74, sector);
}

struct TDamage {
  const char* Name;
  std::function<void(TBytes&)> Break;
  // The streams a write must leave out, without their leading control
  // character, in the directory's order.
  std::vector<std::u16string> Lost;
};

void PrintTo(const TDamage& d, std::ostream* os) { *os << d.Name; }

class SideStreams : public ::testing::TestWithParam<TDamage> {};

TEST_P(SideStreams, ADamagedSideStreamLosesNeitherTheWorkbookNorTheWrite) {
  const TBytes intact = test::ReadFileBytes(kBiffDir / "libreoffice.xls");
  TBytes damaged = intact;
  GetParam().Break(damaged);
  const auto dir =
      std::filesystem::temp_directory_path() / ("tallyra-sidestreams-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::WriteFileBytes(dir / "damaged.xls", damaged);
  const auto expected = test::ReadDumpLines(kBiffDir / "libreoffice.xlrd.txt");

  // Both roads of a load: by file name, and the application's stream.
  test::TCapturingDocument doc;
  ASSERT_NO_THROW(doc->LoadFromFile(Utf8ToUtf16((dir / "damaged.xls").string())));
  test::ExpectSameLines(expected, test::ComponentDump(*doc));
  EXPECT_TRUE(doc.TakeReports().empty()) << "the read has nothing to report";
  {
    test::TCapturingDocument byStream;
    const auto stream = test::FileStream(dir / "damaged.xls");
    ASSERT_NO_THROW(byStream->LoadFromStream(*stream, true));
    test::ExpectSameLines(expected, test::ComponentDump(*byStream));
  }

  doc->SaveToFile(Utf8ToUtf16((dir / "out.xls").string()));
  const std::vector<std::u16string> reports = doc.TakeReports();
  ASSERT_EQ(reports.size(), GetParam().Lost.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_NE(reports[i].find(u"1008"), std::u16string::npos) << Utf16ToUtf8(reports[i]);
    EXPECT_NE(reports[i].find(u"\"" + GetParam().Lost[i] + u"\""), std::u16string::npos)
        << Utf16ToUtf8(reports[i]);
  }

  // The written file: the damaged streams are gone, the others are the
  // source's, and the workbook reads as before.
  const auto source = TCompoundFile::Open(intact);
  const auto written = TCompoundFile::OpenFile(dir / "out.xls");
  for (size_t i = 0; i < source->Root().Count(); ++i) {
    const TCompoundEntry& e = source->Root().Item(i);
    if (e.Name() == u"Workbook") continue;
    const std::u16string plain = e.Name()[0] < u' ' ? e.Name().substr(1) : e.Name();
    const bool lost =
        std::find(GetParam().Lost.begin(), GetParam().Lost.end(), plain) != GetParam().Lost.end();
    const TCompoundEntry* w = written->Root().Find(e.Name());
    if (lost) {
      EXPECT_EQ(w, nullptr) << Utf16ToUtf8(e.Name());
    } else {
      ASSERT_NE(w, nullptr) << Utf16ToUtf8(e.Name());
      EXPECT_EQ(w->Data(), e.Data()) << Utf16ToUtf8(e.Name());
    }
  }
  test::TCapturingDocument back;
  back->LoadFromFile(Utf8ToUtf16((dir / "out.xls").string()));
  test::ExpectSameLines(expected, test::ComponentDump(*back));
  std::filesystem::remove_all(dir);
}

const TDamage kDamages[] = {
    {"ChainOutOfTheFile",
     [](TBytes& b) { SetStart(b, u"\u0005SummaryInformation", 0x00FFFF00); },
     {u"SummaryInformation"}},
    // The workbook's sectors are the workbook's: the side stream that runs
    // into them is the damaged one, whatever the order of reading.
    {"ChainIntoTheWorkbook",
     [](TBytes& b) { SetStart(b, u"\u0005SummaryInformation", StartOf(b, u"Workbook")); },
     {u"SummaryInformation"}},
    {"BothPropertySets",
     [](TBytes& b) {
       SetStart(b, u"\u0005SummaryInformation", 0x00FFFF00);
       SetStart(b, u"\u0005DocumentSummaryInformation", 0xFFFFFFFE);
     },
     {u"SummaryInformation", u"DocumentSummaryInformation"}},
};

INSTANTIATE_TEST_SUITE_P(Damage, SideStreams, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tallyra
