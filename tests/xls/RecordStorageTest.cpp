/*
 * Tests the record storages that hold one BIFF substream: a main list in file order beside a
 * default sequence, whose records wait in a default list until a merge moves them across.
 * Parameterised merge cases run steps of three kinds (merging a file's record into its default,
 * placing a marker, appending a kept record), then check the main list's ids, chosen bodies and,
 * when a step must fail, that neither list changed. Further tests cover the typed views and
 * setters over the default records, moving all defaults at once, clearing, ownership of taken
 * records, plain list operations and a write-then-read round trip through an XLS stream.
 */
#include "xls/RecordStorage.h"

#include "CompoundTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tallyra;
using test::Hex;
using test::Ids;

namespace {

// Ids and bodies, for "the storage did not change".
std::vector<std::pair<int32_t, TBytes>> Snapshot(const TBaseRecordStorage& s) {
  // A null slot, which the default list holds once its record has moved, becomes id -1 with an
  // empty body, so both lists can be snapshotted alike.
  std::vector<std::pair<int32_t, TBytes>> out;
  for (int32_t i = 0; i < s.Count(); ++i) {
    const TRecordData* r = s.Items(i);
    out.emplace_back(r ? r->RecId : -1, r ? TBytes(r->Data().begin(), r->Data().end()) : TBytes{});
  }
  return out;
}

TBytes Body(const TRecordData* r) { return TBytes(r->Data().begin(), r->Data().end()); }

// The globals main list once every default has moved: the default records in default order, with
// marker ids from 0x8001 standing where markers go.
const std::string kGlobalsIds = "0809 005C 0042 0161 013D 009C 0019 0012 0013 01AF 003D 0040 008D 0022 000E "
                                "01B7 00DA 8001 8002 008C 01C1 "
                                "8003 8004 8005 000A";
// The same for a worksheet, whose markers start at 0x8101; an EOF merge or MoveAllDefault leaves
// exactly this when nothing was kept.
const std::string kSheetIds =
    "0809 000D 000C 000F 0011 0010 005F 002B 002A 0082 0080 0225 0081 8101 8102 8103 "
    "0083 0084 00A1 0012 0055 0200 8104 8105 023E 8106 000A";

// One step of reading a substream into a storage.
struct TOp {
  // Default calls UpdateDefault and asserts it accepted the id, Marker calls UpdateInternal, Kept
  // calls AddRec; an omitted Body gives a header length of zero.
  enum TKind { Default, Marker, Kept } Kind;
  uint16_t Id;
  TBytes Body = {};
};

struct TMergeCase {
  const char* Name;
  bool Sheet;
  std::vector<TOp> Ops;
  std::string Ids;   // the main list afterwards
  // Null when every step must succeed; otherwise the exact message the last step's exception must
  // carry.
  const char* Error; // raised by the last step, which then changes nothing
  // Bodies expected afterwards, by id.
  std::vector<std::pair<uint16_t, TBytes>> Bodies = {};
};

// Test names say what a case is; gtest need not dump its bytes.
void PrintTo(const TMergeCase& c, std::ostream* os) { *os << c.Name; }

// The header length is always taken from the body, so a failure here can only come from the
// storage's checks against its default.
void Apply(TRecordStorageDefault& s, const TOp& op) {
  switch (op.Kind) {
  case TOp::Default:
    ASSERT_TRUE(s.UpdateDefault({op.Id, uint16_t(op.Body.size())}, op.Body)) << Hex(op.Id);
    break;
  case TOp::Marker:
    s.UpdateInternal(op.Id);
    break;
  case TOp::Kept:
    s.AddRec({op.Id, uint16_t(op.Body.size())}, op.Body);
    break;
  }
}

class RecordMergeTest : public testing::TestWithParam<TMergeCase> {};

TEST_P(RecordMergeTest, Merges) {
  const auto& c = GetParam();
  TRecordStorageGlobals globals;
  TRecordStorageSheet sheet;
  TRecordStorageDefault& s = c.Sheet ? static_cast<TRecordStorageDefault&>(sheet) : globals;
  s.SetDefaultData();
  // Every case must hold at least one step; the last is applied apart so that its failure can be
  // checked on its own.
  const size_t last = c.Ops.size() - 1;
  for (size_t i = 0; i < last; ++i)
    Apply(s, c.Ops[i]);
  if (c.Error) {
    // Both lists are captured before the failing step, so the comparison after it proves the merge
    // left them as they were.
    const auto main = Snapshot(s), defaults = Snapshot(s.DefaultList());
    try {
      Apply(s, c.Ops[last]);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    EXPECT_EQ(Snapshot(s), main) << "a failed merge changes nothing";
    EXPECT_EQ(Snapshot(s.DefaultList()), defaults);
  } else {
    Apply(s, c.Ops[last]);
  }
  EXPECT_EQ(Ids(s), c.Ids);
  // FindRecord gives the first record of an id, so where an id occurs twice the expected body is
  // the first one's.
  for (const auto& [id, body] : c.Bodies)
    EXPECT_EQ(Body(s.Items(s.FindRecord(id))), body) << Hex(id);
}

// A 16-byte BOF whose bytes differ from the default BOF's, so a test can tell a merged body from
// the default one.
const TBytes kBof = {0x00, 0x06, 0x05, 0x00, 0xAA, 0xBB, 0xCD, 0x07, 1, 2, 3, 4, 5, 6, 7, 8};
// An 18-byte WINDOW1 body holding the words 1 to 9, each field distinct.
const TBytes kWindow1 = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0};

// A merge with earlier defaults still pending pulls them ahead of it, after any record already
// kept, as MissingDefaultsBeforeTheFirstMerge shows. A second merge of an id must keep the length
// of the record it overwrites, else it throws and changes nothing, while a first merge may be
// shorter (SheetWindow2Shorter). A marker of the other storage, or an id below 0x8000 given as a
// marker, leaves the list empty.
const TMergeCase kMergeCases[] = {
    {"OnlyBofAndEof",
     false,
     {{TOp::Default, 0x0809, kBof}, {TOp::Default, 0x000A}},
     kGlobalsIds,
     nullptr,
     {{0x0809, kBof}, {0x0042, {0xB0, 0x04}}}},
    {"BookboolBeforeWindow1",
     false,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Default, 0x00DA, {1, 0}},
      {TOp::Default, 0x003D, kWindow1},
      {TOp::Default, 0x000A}},
     kGlobalsIds,
     nullptr,
     {{0x00DA, {1, 0}}, {0x003D, kWindow1}}},
    {"KeptRecordsKeepTheirPlaces",
     false,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Kept, 0x00E1},
      {TOp::Default, 0x005C, TBytes(112, 0x20)},
      {TOp::Kept, 0x00E2},
      {TOp::Default, 0x0042, {0xE4, 0x04}},
      {TOp::Kept, 0x1234, {9}},
      {TOp::Default, 0x000A}},
     "0809 00E1 005C 00E2 0042 1234 0161 013D 009C 0019 0012 0013 01AF 003D 0040 008D 0022 000E 01B7 00DA "
     "8001 "
     "8002 008C 01C1 8003 8004 8005 000A",
     nullptr,
     {{0x0042, {0xE4, 0x04}}, {0x005C, TBytes(112, 0x20)}}},
    {"MissingDefaultsBeforeTheFirstMerge",
     false,
     {{TOp::Kept, 0x00E1}, {TOp::Default, 0x0042, {0xE4, 0x04}}},
     "00E1 0809 005C 0042",
     nullptr,
     {{0x0809, {0x00, 0x06, 0x05, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 0x06, 0x01, 0, 0}}}},
    {"SecondCodepageOverwrites",
     false,
     {{TOp::Default, 0x0042, {0xE4, 0x04}}, {TOp::Kept, 0x00E1}, {TOp::Default, 0x0042, {0xB5, 0x01}}},
     "0809 005C 0042 00E1",
     nullptr,
     {{0x0042, {0xB5, 0x01}}}},
    {"SecondCodepageOfAnotherLength",
     false,
     {{TOp::Default, 0x0042, {0xE4, 0x04}}, {TOp::Default, 0x0042, {0xB5, 0x01, 0, 0}}},
     "0809 005C 0042",
     "Size missmatch on default record 0042",
     {{0x0042, {0xE4, 0x04}}}},
    {"MergeAfterEofOfAnotherLength",
     false,
     {{TOp::Default, 0x000A}, {TOp::Default, 0x003D, {1, 2}}},
     kGlobalsIds,
     "Size missmatch on default record 003D"},
    {"MarkerTwiceLeavesOne",
     false,
     {{TOp::Marker, 0x8001}, {TOp::Kept, 0x0031}, {TOp::Marker, 0x8001}},
     "0809 005C 0042 0161 013D 009C 0019 0012 0013 01AF 003D 0040 008D 0022 000E 01B7 00DA 8001 0031",
     nullptr},
    {"MarkerAtTheFilesPlace",
     false,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Kept, 0x0031},
      {TOp::Marker, 0x8001},
      {TOp::Kept, 0x0031},
      {TOp::Marker, 0x8002},
      {TOp::Marker, 0x8005},
      {TOp::Default, 0x000A}},
     "0809 0031 005C 0042 0161 013D 009C 0019 0012 0013 01AF 003D 0040 008D 0022 000E 01B7 00DA 8001 0031 "
     "8002 "
     "008C 01C1 8003 8004 8005 000A",
     nullptr},
    {"MarkerOfTheOtherStorageIgnored", false, {{TOp::Marker, 0x8105}}, "", nullptr},
    {"NonMarkerIdIgnoredAsMarker", false, {{TOp::Marker, 0x0042}}, "", nullptr},
    {"SheetBofOfOlderId",
     true,
     {{TOp::Default, 0x0409, kBof}, {TOp::Default, 0x000A}},
     kSheetIds,
     nullptr,
     {{0x0809, kBof}}},
    {"SheetCellsAndView",
     true,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Default, 0x0055, {10, 0}},
      {TOp::Default, 0x0200, TBytes(14, 1)},
      {TOp::Marker, 0x8104},
      {TOp::Marker, 0x8105},
      {TOp::Kept, 0x0867, {1}},
      {TOp::Default, 0x023E, TBytes(18, 2)},
      {TOp::Marker, 0x8106},
      {TOp::Kept, 0x0862, {2}},
      {TOp::Default, 0x000A}},
     "0809 000D 000C 000F 0011 0010 005F 002B 002A 0082 0080 0225 0081 8101 8102 8103 0083 0084 00A1 0012 "
     "0055 "
     "0200 8104 8105 0867 023E 8106 0862 000A",
     nullptr,
     {{0x0055, {10, 0}}, {0x0200, TBytes(14, 1)}}},
    // A chart embedded in the sheet is kept from its BOF through its EOF: its
    // own EOF and settings records are not the sheet's, which merge in the
    // default order after it, the sheet's EOF last.
    {"SheetEofAfterAnEmbeddedChart",
     true,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Marker, 0x8105},
      {TOp::Kept, 0x00EC, {1}},
      {TOp::Kept, 0x0809, {0x00, 0x06, 0x20, 0x00}},
      {TOp::Kept, 0x00A1, TBytes(34, 5)},
      {TOp::Kept, 0x1009, TBytes(20, 6)},
      {TOp::Kept, 0x000A},
      {TOp::Default, 0x023E, TBytes(18, 2)},
      {TOp::Default, 0x000A}},
     "0809 000D 000C 000F 0011 0010 005F 002B 002A 0082 0080 0225 0081 8101 8102 8103 0083 0084 00A1 0012 "
     "0055 0200 8104 8105 00EC 0809 00A1 1009 000A 023E 8106 000A",
     nullptr,
     {{0x0809, kBof}, {0x023E, TBytes(18, 2)}}},
    {"SheetRecordsAfterAChartThatHoldsThemToo",
     true,
     {{TOp::Default, 0x0809, kBof},
      {TOp::Kept, 0x0809, {0x00, 0x06, 0x20, 0x00}},
      {TOp::Kept, 0x0083, {1, 0}},
      {TOp::Kept, 0x0012, {1, 0}},
      {TOp::Kept, 0x000A},
      {TOp::Default, 0x0083, {0, 0}},
      {TOp::Default, 0x0012, {0, 0}},
      {TOp::Default, 0x000A}},
     "0809 0809 0083 0012 000A 000D 000C 000F 0011 0010 005F 002B 002A 0082 0080 0225 0081 8101 8102 8103 "
     "0083 0084 00A1 0012 0055 0200 8104 8105 023E 8106 000A",
     nullptr,
     // The first of each id is the chart's, as it was kept.
     {{0x0083, {1, 0}}, {0x0012, {1, 0}}}},
    {"KeptRecordsBeforeTheBofAndAChartAfterIt",
     true,
     {{TOp::Kept, 0x00E1},
      {TOp::Default, 0x0809, kBof},
      {TOp::Kept, 0x0809, {0x00, 0x06, 0x20, 0x00}},
      {TOp::Kept, 0x000A},
      {TOp::Default, 0x000A}},
     "00E1 0809 0809 000A 000D 000C 000F 0011 0010 005F 002B 002A 0082 0080 0225 0081 8101 8102 8103 0083 "
     "0084 00A1 0012 0055 0200 8104 8105 023E 8106 000A",
     nullptr,
     {{0x0809, kBof}}},
    {"SheetWindow2Shorter",
     true,
     {{TOp::Default, 0x023E, TBytes(10, 3)}, {TOp::Default, 0x000A}},
     kSheetIds,
     nullptr,
     {{0x023E, TBytes(10, 3)}}},
};

// In the chart cases only UpdateDefault merges: a chart's own BOF, EOF, SETUP or PROTECT added as
// kept stays where it was kept, and the sheet's defaults still follow in default order, the
// sheet's EOF last.
INSTANTIATE_TEST_SUITE_P(Table, RecordMergeTest, testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RecordMergeTest, UnknownDefaultIsRefusedOrReported) {
  TRecordStorageGlobals s;
  s.SetDefaultData();
  // Ids without a default in this storage, markers included, return false and add nothing.
  EXPECT_FALSE(s.UpdateDefault({0x023E, 2}, TBytes{0, 0})) << "WINDOW2 has no default in the globals";
  EXPECT_FALSE(s.UpdateDefault({0x8001, 0}, {})) << "markers are not records of a file";
  EXPECT_EQ(s.Count(), 0);
  // UpdateRec, unlike UpdateDefault, reports a missing default by throwing rather than by
  // returning false.
  try {
    s.UpdateRec({0x8101, 0}, {});
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Excpected default record 8101 not found.");
  }
  // The header says 4 bytes but the body holds 2; this throws even though CODEPAGE has a default.
  EXPECT_THROW(s.UpdateDefault({0x0042, 4}, TBytes{0xE4, 0x04}), Exception)
      << "the header's length is checked";
}

// ---- Typed views -------------------------------------------------------------

TEST(RecordStorageTypedTest, DefaultValues) {
  TRecordStorageGlobals g;
  // Nothing is merged, so every getter reads the default sequence's own records.
  g.SetDefaultData();
  EXPECT_EQ(g.BOF().VersionNumber, 0x0600);
  EXPECT_EQ(g.BOF().SubstreamType, 0x0005);
  EXPECT_EQ(g.BOF().BuildIdentifier, 6319);
  EXPECT_EQ(g.BOF().FileHistoryFlags, 0x000080C9u);
  EXPECT_EQ(g.CODEPAGE(), 1200);
  EXPECT_EQ(g.WRITEACCESS(), u"");
  EXPECT_EQ(g.WINDOW1().Width, 10000);
  EXPECT_EQ(g.WINDOW1().Options, 0x0038);
  EXPECT_EQ(g.WINDOW1().TabRatio, 600);
  EXPECT_TRUE(g.PRECISION());
  EXPECT_FALSE(g.DATE1904());
  EXPECT_EQ(g.PASSWORD(), 0);
  EXPECT_EQ(g.COUNTRY().WinIniCountry, 46);
  EXPECT_EQ(g.RECALCID().RecalcEngineId, 0x00FFFFFFu);
  // The default WRITEACCESS has the full 112-byte form; TABID's default has no body at all.
  EXPECT_EQ(g.Pointer(TGlobalsDefault::PWRITEACCESS)->Length(), 112);
  EXPECT_EQ(g.Pointer(TGlobalsDefault::PTABID)->Length(), 0);

  TRecordStorageSheet s;
  s.SetDefaultData();
  EXPECT_EQ(s.BOF().SubstreamType, 0x0010);
  EXPECT_EQ(s.CALCMODE(), 1);
  EXPECT_EQ(s.CALCCOUNT(), 100);
  EXPECT_EQ(s.DELTA(), 0.001);
  EXPECT_TRUE(s.SAVERECALC());
  EXPECT_EQ(s.WSBOOL(), 0x04C1);
  EXPECT_EQ(s.DEFCOLWIDTH(), 8);
  EXPECT_EQ(s.DEFAULTROWHEIGHT().Height, 255);
  EXPECT_EQ(s.SETUP().Options, 0x06B6);
  EXPECT_EQ(s.SETUP().FooterMargin, 0.5);
  EXPECT_EQ(s.SETUP().Resolution, 600);
  EXPECT_EQ(s.WINDOW2().Options, 0x04B6);
  EXPECT_EQ(s.WINDOW2().HeaderColorIndex, 64u);
  EXPECT_EQ(s.DIMENSIONS().LastRow, 0u);
}

TEST(RecordStorageTypedTest, SettersWriteTheRecordThatIsWritten) {
  TRecordStorageSheet s;
  s.SetDefaultData();
  // BOF and WINDOW2 are merged into the main list, while CALCCOUNT, ITERATION and DELTA still wait
  // in the default list.
  s.UpdateDefault({0x0809, 16}, kBof);
  s.UpdateDefault({0x023E, 18}, TBytes(18, 0));
  TRecWINDOW2_8 w = s.WINDOW2();
  w.Zoom = 150;
  s.SetWINDOW2(w);
  s.SetCALCCOUNT(7); // still in the default list
  s.SetITERATION(true);
  s.SetDELTA(0.25);
  EXPECT_EQ(s.WINDOW2().Zoom, 150);
  // Zoom is the word at byte offset 12 of WINDOW2, read here straight from the main list's record.
  EXPECT_EQ(GetWord(s.Items(s.FindRecord(0x023E))->Data(), 12), 150) << "the main list's WINDOW2 changed";
  // The EOF merge moves the waiting defaults with the edits made to them: CALCCOUNT 7 (0x000C),
  // ITERATION 1 (0x0011), DELTA 0.25 (0x0010).
  s.UpdateDefault({0x000A, 0}, {});
  EXPECT_EQ(GetWord(s.Items(s.FindRecord(0x000C))->Data(), 0), 7) << "an edited default moves as edited";
  EXPECT_EQ(GetWord(s.Items(s.FindRecord(0x0011))->Data(), 0), 1);
  EXPECT_EQ(GetDouble(s.Items(s.FindRecord(0x0010))->Data(), 0), 0.25);
}

TEST(RecordStorageTypedTest, ShortRecordsAreReadWithinTheirLength) {
  // An Excel 5 BOF is 8 bytes, its WINDOW2 10; a CODEPAGE may come empty.
  TRecordStorageSheet s;
  s.SetDefaultData();
  const TBytes bof5 = {0x00, 0x05, 0x10, 0x00, 0xBB, 0x0D, 0xCC, 0x07};
  // Getters read the first eight bytes from the file's record and any field past them, such as
  // FileHistoryFlags, from the default layout.
  s.UpdateDefault({0x0809, 8}, bof5);
  s.UpdateDefault({0x023E, 10}, TBytes{0xB6, 0x06, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(s.BOF().VersionNumber, 0x0500);
  EXPECT_EQ(s.BOF().BuildYear, 0x07CC);
  EXPECT_EQ(s.BOF().FileHistoryFlags, 0x000080C9u) << "bytes past the record come from the default";
  EXPECT_EQ(s.WINDOW2().Options, 0x06B6);
  EXPECT_EQ(s.WINDOW2().Zoom, 0);
  EXPECT_EQ(s.Pointer(TSheetDefault::PBOF)->Length(), 8) << "reading never grows a record";
  // A setter grows the record to the whole layout, keeping the file's bytes.
  TRecBOF8 b = s.BOF();
  b.LowBIFF = 0x0106;
  s.SetBOF(b);
  // The setter writes all 16 bytes of the layout, and the first eight still equal the file's.
  ASSERT_EQ(s.Pointer(TSheetDefault::PBOF)->Length(), 16);
  EXPECT_EQ(TBytes(s.Pointer(TSheetDefault::PBOF)->Data().begin(),
                   s.Pointer(TSheetDefault::PBOF)->Data().begin() + 8),
            bof5);

  TRecordStorageGlobals g;
  g.SetDefaultData();
  // An empty CODEPAGE reads wholly from the default, 1200; the one-byte PASSWORD takes 0x77 as its
  // low byte and the default's 0x00 as its high byte.
  g.UpdateDefault({0x0042, 0}, {});
  g.UpdateDefault({0x0013, 1}, TBytes{0x77});
  EXPECT_EQ(g.CODEPAGE(), 1200);
  EXPECT_EQ(g.PASSWORD(), 0x0077) << "one byte of the file, the other from the default";
  g.SetCODEPAGE(1252);
  // Setting grows the empty record to the two bytes of its layout.
  EXPECT_EQ(g.Pointer(TGlobalsDefault::PCODEPAGE)->Length(), 2);
  EXPECT_EQ(g.CODEPAGE(), 1252);
}

TEST(RecordStorageTypedTest, WriteAccessUserName) {
  TRecordStorageGlobals g;
  g.SetDefaultData();
  // 4 + 6 + 1 + 49 gives 60 characters, two of them outside ASCII.
  const std::u16string sixty = u"Ann \u00C5str\u00F6m " + std::u16string(49, u'x');
  ASSERT_EQ(sixty.size(), 60u);
  g.SetWRITEACCESS(sixty);
  // The name is cut to 52 characters, which at two bytes each after the 3-byte header fill bytes 3
  // to 106; the last five bytes are checked below.
  EXPECT_EQ(g.WRITEACCESS(), sixty.substr(0, 52));
  const TRecordData* r = g.Pointer(TGlobalsDefault::PWRITEACCESS);
  ASSERT_EQ(r->Length(), 112);
  EXPECT_EQ(r->Data()[0], 52);
  EXPECT_EQ(r->Data()[1], 0);
  // Count 52 in bytes 0 and 1, and flag 1 in byte 2 marks 16-bit characters.
  EXPECT_EQ(r->Data()[2], 1);
  EXPECT_EQ(TBytes(r->Data().begin() + 107, r->Data().end()), (TBytes{'5', '2', '3', '9', 0}));

  // A file's own WRITEACCESS: 8-bit characters, padded with blanks.
  TBytes body(112, 0x20);
  // Count 9 and flag 0 mean nine 8-bit characters from byte 3; the copy writes the name's nine
  // bytes, its closing zero included, over the blanks.
  body[0] = 9, body[1] = 0, body[2] = 0;
  const char name[] = " J\xF6rg   ";
  std::copy(name, name + 9, body.begin() + 3);
  g.SetDefaultData();
  g.UpdateDefault({0x005C, 112}, body);
  EXPECT_EQ(g.WRITEACCESS(), u"J\u00F6rg") << "trimmed";
  // Counts beyond the body are cut to it; an unknown width flag gives nothing.
  TBytes wide(20, 0);
  // A count of 0xFFFF is cut to the 17 bytes after the header: 8 whole 16-bit characters, the odd
  // last byte unread.
  wide[0] = 0xFF, wide[1] = 0xFF, wide[2] = 1;
  for (size_t i = 3; i + 1 < wide.size(); i += 2)
    wide[i] = 'w';
  g.SetDefaultData();
  g.UpdateDefault({0x005C, 20}, wide);
  EXPECT_EQ(g.WRITEACCESS(), std::u16string(8, u'w'));
  // Flag 7 is neither 0 nor 1, so the getter gives an empty name.
  g.Pointer(TGlobalsDefault::PWRITEACCESS)->Data()[2] = 7;
  EXPECT_EQ(g.WRITEACCESS(), u"");
}

// ---- Lifecycle ---------------------------------------------------------------

TEST(RecordStorageLifecycleTest, MoveAllDefault) {
  TRecordStorageSheet never;
  // SetDefaultData was never called, so there is no default sequence to move.
  never.MoveAllDefault();
  EXPECT_EQ(never.Count(), 0) << "defaults never set: nothing to move";

  TRecordStorageSheet s;
  s.SetDefaultData();
  // PROTECT (0x0012) is edited while its record still waits in the default list.
  s.SetPROTECT(1); // an edit before the write...
  s.MoveAllDefault();
  EXPECT_EQ(Ids(s), kSheetIds);
  EXPECT_EQ(GetWord(s.Items(s.FindRecord(0x0012))->Data(), 0), 1);
  for (int32_t i = 0; i < s.DefaultList().Count(); ++i)
    EXPECT_EQ(s.DefaultList().Items(i), nullptr);
  // After the move the setter reaches the record now in the main list.
  s.SetPROTECT(0); // ...and one after it reach what the next write writes
  EXPECT_EQ(GetWord(s.Items(s.FindRecord(0x0012))->Data(), 0), 0);

  // On a storage already partly filled, every default still ends up once.
  TRecordStorageGlobals g;
  g.SetDefaultData();
  // CODEPAGE is merged first with 1252; the move must keep that body and bring no second CODEPAGE.
  g.UpdateDefault({0x0042, 2}, TBytes{0xE4, 0x04});
  g.AddRec({0x00E1, 0}, {});
  g.MoveAllDefault();
  EXPECT_EQ(Ids(g), kGlobalsIds);
  EXPECT_EQ(g.CODEPAGE(), 1252);
}

TEST(RecordStorageLifecycleTest, ClearEmptiesBothListsAndTheViews) {
  TRecordStorageGlobals g;
  g.SetDefaultData();
  g.UpdateDefault({0x0042, 2}, TBytes{0xE4, 0x04});
  // Clear drops the records of both lists and the typed views' pointers.
  g.Clear();
  EXPECT_EQ(g.Count(), 0);
  EXPECT_EQ(g.DefaultList().Count(), 0);
  EXPECT_EQ(g.Pointer(TGlobalsDefault::PCODEPAGE), nullptr);
  // With no record the getters fall back to the default layout's values, but the setters throw,
  // having no record to write into.
  EXPECT_EQ(g.CODEPAGE(), 1200) << "an empty storage reads the defaults";
  EXPECT_EQ(g.PASSWORD(), 0);
  EXPECT_EQ(g.WRITEACCESS(), u"");
  try {
    g.SetCODEPAGE(1252);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Default record 0042 is not in the storage");
  }
  EXPECT_THROW(g.SetWRITEACCESS(u"x"), Exception);
}

TEST(RecordStorageLifecycleTest, DefaultRecordsOutliveTheirStorage) {
  // A storage makes its default records together; each must stay whole for
  // as long as it is held, whoever holds it and whatever was freed before.
  TRecordPtr bof, writeaccess, codepage;
  TBytes writeaccessBody;
  {
    TRecordStorageGlobals g;
    g.SetDefaultData();
    g.UpdateDefault({0x0042, 2}, TBytes{0xE4, 0x04}); // BOF, WRITEACCESS move to the main list
    g.Items(0)->SetData(TBytes(40, 7));               // a moved record can still grow
    // The body is copied out while the storage still owns the record.
    const TRecordData copy = *g.Items(1);
    writeaccessBody = Body(&copy);
    // Take hands out each record by index; the later indices still name WRITEACCESS and CODEPAGE,
    // so taking does not shift the list.
    bof = g.Take(0);
    writeaccess = g.Take(1);
    codepage = g.Take(2);
    g.SetDefaultData(); // frees the rest of the first sequence
  }
  EXPECT_EQ(writeaccessBody.size(), 112u);
  // Freeing the grown BOF first must leave the other two records whole.
  bof.reset();
  EXPECT_EQ(writeaccess->RecId, 0x005C);
  EXPECT_EQ(Body(writeaccess.get()), writeaccessBody);
  EXPECT_EQ(codepage->RecId, 0x0042);
  EXPECT_EQ(Body(codepage.get()), (TBytes{0xE4, 0x04}));
}

TEST(RecordStorageLifecycleTest, AMergedRecordIsTheOneTheTypedViewsReach) {
  // A file's record takes its default's room when it fits, or a record of
  // its own when it does not: either way the main list, the typed view and
  // a later setter all reach the one record with the file's body.
  const TBytes shortBof(kBof.begin(), kBof.begin() + 8);
  TBytes longBof = kBof;
  longBof.resize(40, 0x5A);
  for (const TBytes& body : {kBof, shortBof, longBof}) {
    SCOPED_TRACE(body.size());
    TRecordStorageSheet s;
    s.SetDefaultData();
    s.UpdateDefault({0x0809, static_cast<uint16_t>(body.size())}, body);
    ASSERT_EQ(s.Count(), 1);
    TRecordData* rec = s.Items(0);
    EXPECT_EQ(s.Pointer(TSheetDefault::PBOF), rec);
    EXPECT_EQ(Body(rec), body);
    // The default's slot is emptied whichever way the merge went.
    EXPECT_EQ(s.DefaultList().Items(0), nullptr);
    TRecBOF8 bof = s.BOF();
    bof.BuildYear = 2001;
    s.SetBOF(bof);
    // BuildYear is the little-endian word at bytes 6 and 7, where the setter writes 2001.
    EXPECT_EQ(s.Items(0)->Data()[6] | s.Items(0)->Data()[7] << 8, 2001);
    // A short record grows to the 16-byte layout, a long one keeps its length: 8 to 16, 16 stays
    // 16, 40 stays 40.
    EXPECT_EQ(s.Items(0)->Length(), std::max<size_t>(body.size(), 16));
  }
}

TEST(RecordStorageLifecycleTest, BasicListOperations) {
  TBaseRecordStorage s;
  const TBytes body = {1, 2, 3};
  // The header's 4 exceeds the 3-byte body; a smaller header length keeps only that many bytes, as
  // the 2 below shows.
  EXPECT_THROW(s.AddRec({0x0031, 4}, body), Exception) << "the body must hold what the header says";
  s.AddRec({0x0031, 2}, body);
  s.AddRec({0x0031, 3}, body);
  s.AddRec({0x00E0, 0}, {});
  EXPECT_EQ(s.FindRecord(0x0031), 0);
  EXPECT_EQ(s.FindRecord(0x1234), -1);
  EXPECT_EQ(Body(s.Items(0)), (TBytes{1, 2}));
  // Size counts a 4-byte header per record: 4 + 2, 4 + 3 and 4 + 0.
  EXPECT_EQ(s.Size(), 6 + 7 + 4);
  TRecordData* before = s.Items(1);
  // UpdateRec returns the record it changed, the same object even when its body grows to 300
  // bytes.
  EXPECT_EQ(s.UpdateRec(1, TBytes(300, 9)), before) << "a resized record stays where it is";
  EXPECT_EQ(s.Items(1)->Length(), 300);
  // Index 3 is past the three records, and an index out of range throws.
  EXPECT_THROW(s.Items(3), Exception);

  TBaseRecordStorage copy;
  copy.AddRec({0x0001, 0}, {});
  // After s.Assign(copy), copy holds its own record followed by copies of s's three, each a new
  // object.
  s.Assign(copy);
  EXPECT_EQ(Ids(copy), "0001 0031 0031 00E0");
  EXPECT_NE(copy.Items(1), s.Items(0)) << "copies, not shared records";
}

TEST(RecordStorageLifecycleTest, WritesAndReadsRecordsThroughTheStream) {
  TRecordStorageGlobals g;
  g.SetDefaultData();
  // A merged BOF, one kept record and an EOF merge, which moves every remaining default into the
  // main list.
  g.UpdateDefault({0x0809, 16}, kBof);
  g.AddRec({0x00E1, 2}, TBytes{0xB0, 0x04});
  g.UpdateDefault({0x000A, 0}, {});

  TMemoryStream target;
  TXLSStream out;
  out.SetTargetStream(&target);
  out.OpenStorageWrite(u"", TExcelVersion::xvExcel97);
  g.WriteAllRecs(out);
  // The stream wrote exactly Size bytes for the records.
  EXPECT_EQ(out.WrittenBytes(), g.Size());
  // Records after the EOF are not read by ReadUntilEOF.
  out.WriteWord(0x0042, 1252);
  out.CloseStorage();

  target.SetPosition(0);
  TXLSStream in;
  in.SetSourceStream(&target);
  in.OpenStorageRead(u"");
  in.Seek(0, 0);
  TBaseRecordStorage back;
  back.ReadUntilEOF(in);
  // The reread records equal the written ones, id for id and byte for byte.
  EXPECT_EQ(Snapshot(back), Snapshot(g));
  // The stream ends: reading stops without an error.
  TBaseRecordStorage rest;
  // The second read starts after the EOF and takes the trailing CODEPAGE; reaching the end of the
  // stream ends it without an error and without an EOF.
  rest.ReadUntilEOF(in);
  EXPECT_EQ(Ids(rest), "0042");
}

} // namespace
