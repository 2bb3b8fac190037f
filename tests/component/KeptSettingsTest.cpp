// What a plain load and save keeps of the settings a workbook file holds,
// compared record by record with the file: the workbook's first window (with
// its autofilter date grouping) and each sheet's first view, the read-only
// recommendation (FILESHARING), the structure protection, one TABID; each
// sheet's object and scenario protection, written once, its margins as the
// file gave them (none where it had none, 0 where it had 0), the WSBOOL bits
// the model does not hold, and font colours past the palette.
//
// Every workbook of the reader's fixture folders goes through the component;
// those made for this (tests/fixtures/settings: LibreOffice's read-only
// recommended workbook, gnumeric's protected sheet with zero margins,
// python3-xlwt's structure protection, outline symbols and comment-text font
// colour) and SheetJS's, which sets no margins, are among them. Hand-made
// workbooks (commented hex) hold what no independent writer writes: two
// windows on the workbook, the second hidden, and the date grouping of
// autofilters turned off.

#include "../xls/BIFFTestUtil.h"
#include "../xls/BiffFixtureUtil.h"
#include "../xls/RecordTestUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "FixtureWorkbooks.h"
#include "KeptWindowsWorkbook.h"
#include "tests/FixtureDir.h"

#include <algorithm>
#include <filesystem>
#include <map>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::kept {
namespace {

using test::Hex;
using test::HexId;
using test::kFixtureDir;
using test::TBiffRecord;

using test::BOF_WORKSHEET_TYPE;
constexpr uint16_t BOF_CHART_TYPE = 0x0020;
constexpr uint16_t KMarginIds[] = {BIFFID_LEFTMARGIN, BIFFID_RIGHTMARGIN, BIFFID_TOPMARGIN,
                                   BIFFID_BOTTOMMARGIN};
constexpr uint16_t KProtectionIds[] = {BIFFID_PROTECT, BIFFID_SCENPROTECT, BIFFID_OBJPROTECT,
                                       BIFFID_PASSWORD};

// One substream of a workbook stream: its BOF's type and its own records,
// BOF and EOF included, those of a substream nested in it (a chart on a
// worksheet) left out.
struct TSubstream {
  uint16_t Type = 0;
  std::vector<TBiffRecord> Records;

  std::vector<TBiffRecord> With(uint16_t AId) const {
    std::vector<TBiffRecord> out;
    for (const TBiffRecord& r : Records)
      if (r.Id == AId) out.push_back(r);
    return out;
  }
  // The first word of the last record AId, as a reader that takes the last
  // sees it; ANone when there is none.
  int32_t Last(uint16_t AId, int32_t ANone = 0) const {
    const auto all = With(AId);
    return all.empty() || all.back().Body.size() < 2 ? ANone : GetWord(all.back().Body, 0);
  }
};

std::vector<TSubstream> Substreams(const TBytes& AFile) {
  auto doc = TCompoundFile::Open(AFile);
  const TCompoundEntry* stream = doc->Root().Find(u"Workbook");
  if (!stream) stream = doc->Root().Find(u"Book");
  if (!stream) throw std::runtime_error("no workbook stream");
  const TBytes& data = stream->Data();
  std::vector<TSubstream> out;
  int32_t depth = 0;
  for (size_t at = 0; at + 4 <= data.size();) {
    const uint16_t id = GetWord(data, at);
    const size_t length = GetWord(data, at + 2);
    if (at + 4 + length > data.size()) break;
    const TBytes body(data.begin() + static_cast<ptrdiff_t>(at + 4),
                      data.begin() + static_cast<ptrdiff_t>(at + 4 + length));
    at += 4 + length;
    // gnumeric begins a chart sheet with two chart BOF records and ends it
    // with one EOF: the second opens nothing.
    const bool repeated = IsBOFId(id) && depth == 1 && out.back().Records.size() == 1 &&
                          out.back().Type == BOF_CHART_TYPE && GetWord(body, 2) == BOF_CHART_TYPE;
    if (IsBOFId(id) && !repeated && depth++ == 0) out.push_back({GetWord(body, 2), {}});
    if (depth == 1 && !out.empty()) out.back().Records.push_back({id, body});
    if (id == BIFFID_EOF && depth > 0) --depth;
  }
  return out;
}

std::vector<const TSubstream*> Worksheets(const std::vector<TSubstream>& AStreams) {
  std::vector<const TSubstream*> out;
  for (const TSubstream& s : AStreams)
    if (s.Type == BOF_WORKSHEET_TYPE) out.push_back(&s);
  return out;
}

// The file loaded through the component and saved again.
TBytes LoadAndSave(const TBytes& AFile) {
  test::TCapturingDocument doc;
  TPointerMemoryStream in(AFile.data(), static_cast<int64_t>(AFile.size()));
  doc->LoadFromStream(in, true);
  TMemoryStream out;
  doc->SaveToStream(out);
  return out.Data();
}

// ---- Every fixture workbook -----------------------------------------------------

class KeptSettings : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    const TBytes file = test::ReadFileBytes(kFixtureDir / GetParam());
    In = Substreams(file);
    Out = Substreams(LoadAndSave(file));
    ASSERT_FALSE(In.empty());
    ASSERT_FALSE(Out.empty());
  }
  std::vector<TSubstream> In, Out;
};

INSTANTIATE_TEST_SUITE_P(Fixtures, KeptSettings, testing::ValuesIn(test::FixtureWorkbooks()),
                         test::FixtureCaseName);

TEST_P(KeptSettings, WorkbookWindowSharingProtectionAndTabIds) {
  const TSubstream &in = In[0], &out = Out[0];
  EXPECT_EQ(out.With(BIFFID_TABID).size(), 1u);
  // Read-only recommended, with the reservation's user, as the file had it.
  const auto sharing = [](const TSubstream& S) {
    std::vector<TBytes> bodies;
    for (const TBiffRecord& r : S.With(BIFFID_FILESHARING))
      bodies.push_back(r.Body);
    return bodies;
  };
  EXPECT_EQ(sharing(out), sharing(in));
  // The structure protection, written once.
  EXPECT_EQ(out.With(BIFFID_PROTECT).size(), 1u);
  EXPECT_EQ(out.Last(BIFFID_PROTECT), in.Last(BIFFID_PROTECT));
  // The first window: its place, size and tab bar, and its flags (hidden,
  // minimised, scroll bars, tabs, no date grouping of autofilters).
  const auto inWindows = in.With(BIFFID_WINDOW1), outWindows = out.With(BIFFID_WINDOW1);
  ASSERT_EQ(outWindows.size(), 1u);
  if (inWindows.empty()) return;
  const TBytes &w = inWindows[0].Body, &v = outWindows[0].Body;
  ASSERT_EQ(v.size(), 18u);
  for (const size_t at : {0, 2, 4, 6, 16})
    EXPECT_EQ(GetWord(v, at), GetWord(w, at)) << "WINDOW1 field at " << at;
  EXPECT_EQ(GetWord(v, 8) & 0x007B, GetWord(w, 8) & 0x007B) << "WINDOW1 flags";
}

// The actions a sheet's protection FEATHDR ([MS-XLS] FeatHdr of isf 2 with
// EnhancedProtection flags) allows; KNoFeature when the sheet has none.
constexpr uint32_t KNoFeature = 0xFFFFFFFF;
uint32_t AllowedByFeature(const TSubstream& AStream) {
  for (const TBiffRecord& r : AStream.With(BIFFID_FEATHDR))
    if (r.Body.size() >= 23 && GetWord(r.Body, 12) == 2) return GetLongWord(r.Body, 19);
  return KNoFeature;
}

TEST_P(KeptSettings, SheetMarginsProtectionAndOptions) {
  const auto in = Worksheets(In), out = Worksheets(Out);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE("worksheet " + std::to_string(i));
    // Each margin the file gave, as it gave it (0 too); none it did not give.
    std::map<uint16_t, TBytes> inMargins, outMargins;
    for (const uint16_t id : KMarginIds) {
      for (const TBiffRecord& r : in[i]->With(id))
        inMargins[id] = r.Body;
      const auto written = out[i]->With(id);
      EXPECT_LE(written.size(), 1u);
      if (!written.empty()) outMargins[id] = written[0].Body;
    }
    EXPECT_EQ(outMargins, inMargins);
    // The protection as a reader that takes the last record sees it, each
    // record written once. Where the sheet's FEATHDR says which actions stay
    // allowed (LibreOffice and gnumeric write one that may differ from their
    // OBJPROTECT and SCENPROTECT), it decides for objects and scenarios, as
    // it does for LibreOffice's reader: the records follow it.
    const uint32_t allowed = AllowedByFeature(*in[i]);
    for (const uint16_t id : KProtectionIds) {
      EXPECT_LE(out[i]->With(id).size(), 1u) << HexId(id);
      int32_t want = in[i]->Last(id);
      if (allowed != KNoFeature && (id == BIFFID_OBJPROTECT || id == BIFFID_SCENPROTECT))
        want = in[i]->Last(BIFFID_PROTECT) == 1 && !(allowed & (id == BIFFID_OBJPROTECT ? 0x01 : 0x02));
      EXPECT_EQ(out[i]->Last(id), want) << HexId(id);
    }
    // The options word, bits the model does not hold included.
    if (const int32_t wsbool = in[i]->Last(BIFFID_WSBOOL, -1); wsbool >= 0) {
      ASSERT_EQ(out[i]->With(BIFFID_WSBOOL).size(), 1u);
      EXPECT_EQ(out[i]->Last(BIFFID_WSBOOL), wsbool);
    }
  }
}

TEST_P(KeptSettings, FontColours) {
  // The reader takes the automatic colour (0x7FFF) as index 0, which the
  // writer writes as automatic again.
  const auto colours = [](const TSubstream& S) {
    std::vector<uint16_t> icv;
    for (const TBiffRecord& r : S.With(BIFFID_FONT))
      icv.push_back(GetWord(r.Body, 4) == 0 ? uint16_t{0x7FFF} : GetWord(r.Body, 4));
    return icv;
  };
  EXPECT_EQ(colours(Out[0]), colours(In[0]));
}

// ---- Workbooks no independent writer makes ---------------------------------------

using TRecordList = std::vector<std::pair<uint16_t, TBytes>>;

// The records of AIds in the substream, in order.
TRecordList Only(const TSubstream& AStream, std::initializer_list<uint16_t> AIds) {
  TRecordList out;
  for (const TBiffRecord& r : AStream.Records)
    if (std::find(AIds.begin(), AIds.end(), r.Id) != AIds.end()) out.emplace_back(r.Id, r.Body);
  return out;
}

// What the first window's records say of the sheet: its WINDOW2, SCL, PANE and
// SELECTION records, up to the second WINDOW2.
TRecordList FirstWindow(const TSubstream& AStream) {
  TRecordList out;
  for (auto& r : Only(AStream, {BIFFID_WINDOW2, BIFFID_SCL, BIFFID_PANE, BIFFID_SELECTION})) {
    if (r.first == BIFFID_WINDOW2 && !out.empty()) break;
    out.push_back(std::move(r));
  }
  return out;
}

TEST(KeptWindows, TheFirstWindowOfTheWorkbookAndOfEachSheet) {
  const TBytes file = test::TwoWindowsWorkbook();
  const auto in = Substreams(file), out = Substreams(LoadAndSave(file));
  ASSERT_EQ(out.size(), 3u);
  // One window, the first: visible, with its sheet tabs.
  const auto windows = out[0].With(BIFFID_WINDOW1);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].Body, in[0].With(BIFFID_WINDOW1)[0].Body);
  // Each sheet's first view, record for record: its window, zoom, frozen pane
  // and selection.
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i));
    const auto want = FirstWindow(in[i]);
    EXPECT_EQ(Only(out[i], {BIFFID_WINDOW2, BIFFID_SCL, BIFFID_PANE, BIFFID_SELECTION}), want);
  }
}

// The flags of WINDOW1 as the file has them; bit 6 (fNoAFDateGroup) set
// turns the date grouping of autofilters off.
struct TWindowFlags {
  const char* Name;
  uint16_t Flags;
  bool DatesGrouped; // as the component shows the workbook's first window
};
void PrintTo(const TWindowFlags& AFlags, std::ostream* AOut) { *AOut << AFlags.Name; }

class KeptWindowFlags : public testing::TestWithParam<TWindowFlags> {};

TEST_P(KeptWindowFlags, AsTheFileHasThem) {
  TBytes window = Hex(R"(
    3D 00 12 00  // WINDOW1
    00 00 00 00  //   xWn, yWn
    28 23 70 17  //   dxWn 9000, dyWn 6000
  )");
  const TBytes rest = test::Cat({test::Le16(GetParam().Flags), Hex(R"(
    00 00 00 00  //   itabCur, itabFirst
    01 00        //   ctabSel
    58 02        //   wTabRatio 600
  )")});
  window.insert(window.end(), rest.begin(), rest.end());
  const TBytes file =
      test::CompoundOf(test::Cat({test::GlobalsWith(window), test::SheetWith({}), test::SheetWith({})}));
  test::TCapturingDocument doc;
  TPointerMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  doc->LoadFromStream(in, true);
  EXPECT_EQ(doc->Manager().Workbook().BookViews()[0]->AutoFilterDateGrouping, GetParam().DatesGrouped);
  TMemoryStream saved;
  doc->SaveToStream(saved);
  const auto out = Substreams(saved.Data());
  const auto windows = out[0].With(BIFFID_WINDOW1);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(GetWord(windows[0].Body, 8), GetParam().Flags);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptWindowFlags,
                         testing::Values(TWindowFlags{"DatesGrouped", 0x0038, true},
                                         TWindowFlags{"DatesNotGrouped", 0x0078, false},
                                         TWindowFlags{"MinimisedWithoutTabsNorGrouping", 0x005A, false}),
                         [](const testing::TestParamInfo<TWindowFlags>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace tallyra::kept
