#include "xls/RecordDispatch.h"
#include "tests/Samples.h"

#include "xls/BIFFUtils.h"

#include "CompoundTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace tallyra;
using test::Hex;
using test::Ids;

namespace {

using F = TRecordFate;
constexpr auto v4 = TExcelVersion::xvExcel40;
constexpr auto v5 = TExcelVersion::xvExcel50;
constexpr auto v8 = TExcelVersion::xvExcel97;

struct TDispatchCase {
  const char* Name;
  uint16_t Id;
  TRecordDispatchContext Context;
  TRecordDisposition Expected;
};

// Test names say what a case is; gtest need not dump its bytes.
void PrintTo(const TDispatchCase& c, std::ostream* os) { *os << c.Name; }

class RecordDispatchTest : public testing::TestWithParam<TDispatchCase> {};

TEST_P(RecordDispatchTest, Decides) {
  const auto& c = GetParam();
  const TRecordDisposition d = RecordDisposition(c.Id, c.Context);
  EXPECT_EQ(d.Fate, c.Expected.Fate);
  EXPECT_EQ(d.Marker, c.Expected.Marker);
  EXPECT_EQ(d.Interpreted, c.Expected.Interpreted);
}

// One or two rows of every class of the table, each in the contexts that
// change its outcome.
const TDispatchCase kDispatchCases[] = {
    // Kept unchanged: unknown ids, and ids kept on purpose.
    {"UnknownKept", 0x00E1, {v8, false, false}, {F::rfKept, 0, false}},
    {"ContinueAloneKept", 0x003C, {v8, true, false}, {F::rfKept, 0, false}},
    {"ObjProtectGlobalsKept", 0x0063, {v8, false, false}, {F::rfKept, 0, false}},
    {"ObjProtectSheetRead", 0x0063, {v8, true, false}, {F::rfDropped, 0, true}},
    {"ScenProtectSheetRead", 0x00DD, {v5, true, false}, {F::rfDropped, 0, true}},
    {"SclSheetToItsHandler", 0x00A0, {v8, true, false}, {F::rfHandler, 0, true}},
    {"PlvGlobalsKept", 0x088B, {v8, false, false}, {F::rfKept, 0, false}},
    {"SheetExtKeptAndRead", 0x0862, {v8, true, false}, {F::rfKept, 0, true}},
    {"UncalcedKeptAndRead", 0x005E, {v8, true, false}, {F::rfKept, 0, true}},
    {"Biff4XfKept", 0x0443, {v8, false, false}, {F::rfKept, 0, true}},
    // Dropped: cells and what the writer regenerates.
    {"NumberDropped", 0x0203, {v8, true, false}, {F::rfDropped, 0, true}},
    {"LabelSstDropped", 0x00FD, {v8, true, false}, {F::rfDropped, 0, true}},
    {"DbCellDroppedUnread", 0x00D7, {v8, true, false}, {F::rfDropped, 0, false}},
    {"Excel2007RecordDropped", 0x0896, {v8, false, false}, {F::rfDropped, 0, false}},
    {"DefColWidthReadFromBiff5", 0x0055, {v5, true, false}, {F::rfDropped, 0, true}},
    {"DefColWidthUnreadBelow", 0x0055, {v4, true, false}, {F::rfDropped, 0, false}},
    {"NameReadInBiff8", 0x0018, {v8, false, false}, {F::rfDropped, 0, true}},
    {"NameReadInBiff5", 0x0018, {v5, false, false}, {F::rfDropped, 0, true}},
    {"NameDroppedUnreadInBiff4", 0x0018, {v4, false, false}, {F::rfDropped, 0, false}},
    // Default from a version on, dropped below it.
    {"CalcCountDefaultInBiff5", 0x000C, {v5, true, false}, {F::rfDefault, 0, true}},
    {"CalcCountDroppedInBiff4", 0x000C, {v4, true, false}, {F::rfDropped, 0, false}},
    {"CountryDefaultInBiff8", 0x008C, {v8, false, false}, {F::rfDefault, 0, true}},
    {"CountryDroppedInBiff5", 0x008C, {v5, false, false}, {F::rfDropped, 0, false}},
    {"ProtectDefaultAnyVersion", 0x0012, {v4, true, false}, {F::rfDefault, 0, true}},
    {"SetupReadBelowItsDefault", 0x00A1, {v4, true, false}, {F::rfDropped, 0, true}},
    {"EofDefault", 0x000A, {v8, true, false}, {F::rfDefault, 0, true}},
    // Scoped rows.
    {"PasswordGlobalsDefault", 0x0013, {v8, false, false}, {F::rfDefault, 0, true}},
    {"PasswordSheetKept", 0x0013, {v8, true, false}, {F::rfKept, 0, true}},
    {"WsBoolSheetDefault", 0x0081, {v8, true, false}, {F::rfDefault, 0, true}},
    {"WsBoolSheetKeptInBiff4", 0x0081, {v4, true, false}, {F::rfKept, 0, false}},
    {"WsBoolGlobalsKept", 0x0081, {v8, false, false}, {F::rfKept, 0, false}},
    {"Window1GlobalsDefault", 0x003D, {v8, false, false}, {F::rfDefault, 0, true}},
    {"Window1GlobalsBiff5Dropped", 0x003D, {v5, false, false}, {F::rfDropped, 0, false}},
    {"Window1SheetDropped", 0x003D, {v8, true, false}, {F::rfDropped, 0, false}},
    // Markers.
    {"BoundSheetMarker", 0x0085, {v5, false, false}, {F::rfDropped, INTERNAL_BOUNDSHEETS, true}},
    {"BookBoolDefaultAndMarker", 0x00DA, {v8, false, false}, {F::rfDefault, INTERNAL_FORMATS, true}},
    {"HeaderMarkerTextInBiff8", 0x0014, {v8, true, false}, {F::rfDropped, INTERNAL_HEADER, true}},
    {"FooterMarkerTextUnreadInBiff5", 0x0015, {v5, true, false}, {F::rfDropped, INTERNAL_HEADER, false}},
    {"FooterDroppedInBiff4", 0x0015, {v4, true, false}, {F::rfDropped, 0, false}},
    {"MarginMarker", 0x0028, {v8, true, false}, {F::rfDropped, INTERNAL_MARGINS, true}},
    {"PageBreakMarker", 0x001B, {v4, true, false}, {F::rfDropped, INTERNAL_PAGEBREAKES, true}},
    {"MergedCellsMarker", 0x00E5, {v8, true, false}, {F::rfDropped, INTERNAL_SUFFIXDATA, true}},
    {"SupBookMarkerInBiff8", 0x01AE, {v8, false, false}, {F::rfDropped, INTERNAL_NAMES, true}},
    {"SupBookKeptInBiff5", 0x01AE, {v5, false, false}, {F::rfKept, 0, false}},
    {"ExternSheetKeptInBiff5", 0x0017, {v5, false, false}, {F::rfKept, 0, false}},
    {"ExternNameOldIdMarker", 0x0223, {v8, false, false}, {F::rfDropped, INTERNAL_NAMES, true}},
    // Drawing records, decoded or kept raw.
    {"DrawingGroupMarker", 0x00EB, {v8, false, false}, {F::rfDropped, INTERNAL_MSODRWGRP, true}},
    {"DrawingGroupRaw", 0x00EB, {v8, false, true}, {F::rfHandler, 0, false}},
    {"DrawingMarker", 0x00EC, {v8, true, false}, {F::rfDropped, INTERNAL_SUFFIXDATA, true}},
    {"DrawingRaw", 0x00EC, {v8, true, true}, {F::rfHandler, 0, false}},
    {"NoteMarker", 0x001C, {v8, true, false}, {F::rfDropped, INTERNAL_SUFFIXDATA, true}},
    {"NoteRawKept", 0x001C, {v8, true, true}, {F::rfKept, 0, false}},
    {"NoteDroppedInBiff4", 0x001C, {v4, true, false}, {F::rfDropped, 0, false}},
    {"DrawingSelectionRawKept", 0x00ED, {v8, true, true}, {F::rfKept, 0, false}},
    {"DrawingSelectionDropped", 0x00ED, {v8, true, false}, {F::rfDropped, 0, false}},
    {"DataValidationRead", 0x01BE, {v8, true, false}, {F::rfDropped, 0, true}},
    {"DataValidationRawDropped", 0x01BE, {v8, true, true}, {F::rfDropped, 0, false}},
    // Left to a handler.
    {"Bof8", 0x0809, {v8, false, false}, {F::rfHandler, 0, true}},
    {"Bof2", 0x0009, {v4, true, false}, {F::rfHandler, 0, true}},
    {"FeatHdr", 0x0867, {v8, true, false}, {F::rfHandler, 0, true}},
    // The BIFF2 DIMENSIONS id.
    {"Dimensions2InBiff5Dropped", 0x0000, {v5, true, false}, {F::rfDropped, 0, false}},
    {"Dimensions2InBiff8AsDimensions", 0x0000, {v8, true, false}, {F::rfDefault, 0, true}},
};

INSTANTIATE_TEST_SUITE_P(Table, RecordDispatchTest, testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The dispatch table and the default sequences must agree: every record that
// goes to a default in an Excel 97 file has one in the storage it is read
// into, every default record of a file is sent there, and every marker of the
// table stands in a default sequence.
TEST(RecordDispatchTableTest, AgreesWithTheDefaultSequences) {
  TRecordStorageGlobals globals;
  TRecordStorageSheet sheet;
  std::set<uint16_t> globalIds, sheetIds;
  for (const auto& d : globals.DefaultSequence())
    globalIds.insert(d.RecId);
  for (const auto& d : sheet.DefaultSequence())
    sheetIds.insert(d.RecId);

  for (const auto& row : RecordDispatchTable()) {
    if (row.Marker != 0) {
      EXPECT_TRUE(globalIds.count(row.Marker) || sheetIds.count(row.Marker)) << row.Name;
    }
    if (row.Fate == F::rfDefault) {
      EXPECT_TRUE(globalIds.count(row.RecId) || sheetIds.count(row.RecId)) << row.Name << " has no default";
    }
  }
  for (const auto& [ids, inSheet] : {std::pair{globalIds, false}, std::pair{sheetIds, true}}) {
    for (uint16_t id : ids) {
      // Markers; a file's TABID is kept beside the default; DEFCOLWIDTH and
      // DEFAULTROWHEIGHT go to the model and are regenerated in their defaults' places.
      if (id >= 0x8000 || id == BIFFID_TABID || id == BIFFID_DEFCOLWIDTH || id == BIFFID_DEFAULTROWHEIGHT)
        continue;
      const auto d = RecordDisposition(id, {v8, inSheet, false});
      EXPECT_TRUE(d.Fate == F::rfDefault || (id == BIFFID_BOF && d.Fate == F::rfHandler))
          << Hex(id) << (inSheet ? " in a sheet" : " in the globals");
    }
  }
  // Sorted by id, each id's rows in a distinct scope.
  const auto table = RecordDispatchTable();
  for (size_t i = 1; i < table.size(); ++i) {
    ASSERT_LE(table[i - 1].RecId, table[i].RecId) << table[i].Name;
    if (table[i - 1].RecId == table[i].RecId) {
      EXPECT_NE(table[i - 1].Scope, table[i].Scope) << table[i].Name;
    }
  }
}

// ---- Storing whole substreams ------------------------------------------------

// Stores a substream's records as the reader does; BOF records merge into the
// BOF default.
void StoreAll(TRecordStorageDefault& s, const TRecordDispatchContext& ctx,
              const std::vector<std::pair<uint16_t, TBytes>>& records) {
  for (const auto& [id, body] : records) {
    const TBIFFHeader h{id, uint16_t(body.size())};
    const auto d = RecordDisposition(id, ctx);
    if (IsBOFId(id))
      s.UpdateDefault(h, body);
    else
      StoreRecord(s, d, h, body);
  }
}

TEST(StoreRecordTest, GlobalsOfAnExcel97File) {
  TRecordStorageGlobals g;
  g.SetDefaultData();
  const TBytes w = {0, 0};
  // The globals order of a file written by Excel, abridged.
  StoreAll(g, {v8, false, false},
           {{0x0809, TBytes(16, 0)},
            {0x00E1, {0xB0, 0x04}},
            {0x00C1, w},
            {0x00E2, {}},
            {0x005C, TBytes(112, 0x20)},
            {0x0042, {0xB0, 0x04}},
            {0x0161, w},
            {0x01C0, {}},
            {0x013D, {1, 0}},
            {0x009C, {0x0E, 0}},
            {0x0019, w},
            {0x0012, w},
            {0x0013, w},
            {0x01AF, w},
            {0x01BC, w},
            {0x003D, TBytes(18, 0)},
            {0x0040, w},
            {0x008D, w},
            {0x0022, w},
            {0x000E, {1, 0}},
            {0x01B7, w},
            {0x00DA, w},
            {0x0031, TBytes(20, 0)},
            {0x041E, TBytes(8, 0)},
            {0x00E0, TBytes(20, 0)},
            {0x0293, TBytes(4, 0)},
            {0x0092, TBytes(226, 0)},
            {0x0085, TBytes(14, 0)},
            {0x0085, TBytes(14, 0)},
            {0x008C, {1, 0, 0x2E, 0}},
            {0x01AE, {2, 0, 1, 4}},
            {0x0017, TBytes(8, 0)},
            {0x0018, TBytes(27, 0)},
            {0x00FC, TBytes(8, 0)},
            {0x00FF, {8, 0}},
            {0x000A, {}}});
  EXPECT_EQ(Ids(g),
            "0809 00E1 00C1 00E2 005C 0042 0161 01C0 013D 013D 009C 0019 0012 0013 01AF 01BC 003D 0040 008D "
            "0022 000E 01B7 00DA 8001 8002 008C 01C1 8003 8004 8005 000A");
  EXPECT_EQ(g.CODEPAGE(), 1200);
}

TEST(StoreRecordTest, RecordsWithoutADefaultHereAreKeptNotLost) {
  // A sheet-level record met in the globals goes to the globals storage as it is.
  TRecordStorageGlobals g;
  g.SetDefaultData();
  StoreAll(g, {v8, false, false}, {{0x0809, TBytes(16, 0)}, {0x023E, TBytes(18, 7)}, {0x000A, {}}});
  EXPECT_EQ(g.Items(1)->RecId, 0x023E);
  EXPECT_EQ(g.Count(), 26);
}

// ---- The ChemStation sample workbooks ----------------------------------------

// Reads every substream of a workbook into storages, as the reader will, and
// checks what the storages promise: each default once and in default order,
// every kept record unchanged and in file order, nothing left in a default
// list. Also decodes the sheet names and checks the RK numbers.
TEST(RecordStorageSampleTest, ChemStationWorkbooks) {
  const auto files = test::FindReportWorkbooks(TALLYRA_SAMPLES_DIR);
  if (files.empty()) TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation samples in " << TALLYRA_SAMPLES_DIR);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    TXLSStream stream;
    const TExcelVersion version = stream.OpenStorageRead(Utf8ToUtf16(file.string()));
    stream.Seek(0, 0);
    TRecordStorageGlobals globals;
    globals.SetDefaultData();
    std::vector<std::unique_ptr<TRecordStorageSheet>> sheets;
    TRecordStorageDefault* current = nullptr;
    std::vector<std::vector<std::pair<uint16_t, TBytes>>> kept; // per storage, in file order
    std::vector<std::u16string> names;
    TRecordFate lastFate = F::rfKept;
    size_t rks = 0; // numbers with an RK form
    TBIFFHeader h;
    TBytes body;
    while (stream.ReadRecord(h, body)) {
      if (IsBOFId(h.RecID)) {
        const uint16_t type = GetWord(body, 2);
        if (type == BOF_GLOBALS) {
          current = &globals;
        } else if (type == BOF_WORKSHEET) {
          sheets.push_back(std::make_unique<TRecordStorageSheet>());
          sheets.back()->SetDefaultData();
          current = sheets.back().get();
        } else {
          // Charts and other substreams are not stored here: skip to their EOF.
          while (stream.ReadRecord(h, body) && h.RecID != BIFFID_EOF) {
          }
          continue;
        }
        kept.emplace_back();
        ASSERT_TRUE(current->UpdateDefault(h, body));
        continue;
      }
      ASSERT_NE(current, nullptr) << "record before the first BOF";
      const TRecordDispatchContext ctx{version, current != &globals, false};
      TRecordDisposition d = RecordDisposition(h.RecID, ctx);
      // What follows a record and belongs to it shares its fate.
      if (h.RecID == BIFFID_CONTINUE || h.RecID == BIFFID_STRING || h.RecID == BIFFID_SHRFMLA ||
          h.RecID == BIFFID_ARRAY || h.RecID == BIFFID_CRN)
        d = {lastFate == F::rfKept ? F::rfKept : F::rfDropped, 0, false};
      if (d.Fate == F::rfHandler) d.Fate = F::rfKept; // FEATHDR and the like: kept in this walk
      const bool hasDefault =
          std::any_of(current->DefaultSequence().begin(), current->DefaultSequence().end(),
                      [&](const auto& def) { return def.RecId == h.RecID; });
      if (d.Fate == F::rfKept || (d.Fate == F::rfDefault && !hasDefault))
        kept.back().emplace_back(h.RecID, body);
      StoreRecord(*current, d, h, body);
      lastFate = d.Fate;

      if (h.RecID == BIFFID_BOUNDSHEET)
        names.push_back(ReadStringWithOption(std::span(body).subspan(7), body[6]));
      if (h.RecID == BIFFID_NUMBER) {
        // ChemStation writes its numbers as NUMBER records: peak areas,
        // retention times and amounts. Those given an RK form must keep every bit.
        const double v = GetDouble(body, 6);
        uint32_t rk;
        if (DoubleToRK(v, rk)) {
          EXPECT_EQ(std::bit_cast<uint64_t>(RKToDouble(rk)), std::bit_cast<uint64_t>(v)) << v;
          ++rks;
        }
      }
    }
    ASSERT_EQ(sheets.size(), names.size()) << "one worksheet substream per BOUNDSHEET";
    EXPECT_NE(std::find(names.begin(), names.end(), u"Sheet1"), names.end());
    EXPECT_GT(rks, 0u);

    std::vector<TRecordStorageDefault*> all = {&globals};
    for (auto& s : sheets)
      all.push_back(s.get());
    for (size_t k = 0; k < all.size(); ++k) {
      TRecordStorageDefault& s = *all[k];
      SCOPED_TRACE(k == 0 ? std::string("globals") : "sheet " + std::to_string(k));
      for (int32_t i = 0; i < s.DefaultList().Count(); ++i)
        EXPECT_EQ(s.DefaultList().Items(i), nullptr);
      // The default records, once each, in default order.
      std::vector<uint16_t> defaults, expected;
      std::vector<std::pair<uint16_t, TBytes>> others;
      for (const auto& def : s.DefaultSequence())
        expected.push_back(def.RecId);
      for (int32_t i = 0; i < s.Count(); ++i) {
        const TRecordData* r = s.Items(i);
        if (s.DefaultPointer(0) && std::any_of(expected.begin(), expected.end(), [&](uint16_t id) {
              return id == r->RecId && s.Items(s.FindRecord(id)) == r;
            }))
          defaults.push_back(r->RecId);
        else
          others.emplace_back(r->RecId, TBytes(r->Data().begin(), r->Data().end()));
      }
      EXPECT_EQ(defaults, expected);
      EXPECT_EQ(others, kept[k]) << "kept records, unchanged and in file order";
      EXPECT_EQ(s.Items(s.Count() - 1)->RecId, BIFFID_EOF);
    }
  }
}

} // namespace
