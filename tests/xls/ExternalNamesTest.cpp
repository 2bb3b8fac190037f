/*
 * Tests of the external-name tables: SUPBOOK, EXTERNNAME, XCT with its CRN records, and
 * EXTERNSHEET are read from hex streams or fixture workbooks into TExternalNames and written back.
 * ReadTables returns exactly the bytes of the records it handed over, so comparing its result with
 * WriteTables checks a byte-for-byte round trip. Other tests build the tables through AddSelf and
 * AddRef, move sheets, and query cached values, names and reference text. Malformed bodies must
 * raise an Exception with a known message, and random bodies must either raise or round-trip.
 */
#include "xls/ExternalNames.h"

#include "BIFFTestUtil.h"
#include "CompoundTestUtil.h"
#include "xls/BIFFIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// Hands the external-name records of a workbook stream to ANames as the
// reader does, and returns the bytes of those records as they stand in the
// stream (the XCT with the CRN records it reads itself).
TBytes ReadTables(TExternalNames& ANames, const TBytes& AWorkbook) {
  TRecordSource src(AWorkbook);
  TBytes kept;
  TBIFFHeader h;
  TBytes body;
  while (true) {
    // The position is taken before ReadRecord so that the kept slice starts at the record's
    // header, not its body.
    const int32_t start = src.Stream.Pos();
    if (!src.Stream.ReadRecord(h, body)) break;
    switch (h.RecID) {
    case BIFFID_SUPBOOK:
      ANames.SetSUPBOOK(body);
      break;
    case BIFFID_EXTERNNAME:
      ANames.SetEXTERNNAME(body);
      break;
    case BIFFID_XCT:
      // SetXCT is given the stream itself and reads the CRN records that follow, so the slice
      // taken below runs over the XCT and all of its CRNs.
      ANames.SetXCT(src.Stream, body);
      break;
    case BIFFID_EXTERNSHEET:
      ANames.SetEXTERNSHEET(body);
      break;
    // Records of any other kind skip the copy, so only the four table kinds end up in the result.
    default:
      continue;
    }
    kept.insert(kept.end(), AWorkbook.begin() + start, AWorkbook.begin() + src.Stream.Pos());
  }
  return kept;
}

// Serializes the tables through a fresh sink, in the form ReadTables keeps them.
TBytes WriteTables(const TExternalNames& ANames) {
  TRecordSink sink;
  ANames.WriteRecords(sink.Stream);
  return sink.Bytes();
}

TBytes WorkbookStream(const std::filesystem::path& AFile) {
  const auto doc = TCompoundFile::Open(ReadFileBytes(AFile));
  const TCompoundEntry* wb = doc->Root().Find(u"Workbook");
  // Raised rather than returning empty data, so a fixture without the stream fails loudly.
  if (!wb) throw Exception("no Workbook stream in " + AFile.string());
  return wb->Data();
}

// Records of every kind, as the hex of a workbook stream.
const char* const kAllKinds = R"(
  AE 01 04 00  03 00 01 04                  // SUPBOOK: this workbook, 3 sheets
  AE 01 1C 00                               // SUPBOOK: another workbook
    02 00                                   //   ctab 2
    09 00 00 01 01 43 62 2E 78 6C 73 00     //   virtual path "\1\1Cb.xls", 8-bit, and a NUL
    02 00 00 41 42                          //   sheet "AB", 8-bit
    03 00 01 D0 00 32 00 33 00              //   sheet "Ð23", 16-bit
  23 00 0F 00                               // EXTERNNAME of that workbook
    00 00  01 00 00 00                      //   options 0; sheet index 1, reserved 0
    03 00 52 61 74                          //   name "Rat"
    02 00 1C 17                             //   formula: PtgErr #REF!
  59 00 04 00  FE FF 01 00                  // XCT: two CRN, count stored negative, sheet 1
  5A 00 16 00  01 00 05 00                  // CRN: columns 0..1 of row 5
    04 01 00 00 00 00 00 00 00              //   TRUE
    10 07 00 00 00 00 00 00 00              //   #DIV/0!
  5A 00 0B 00  00 00 06 00                  // CRN: column 0 of row 6
    02 03 00 00 61 62 63                    //   text "abc"
  AE 01 04 00  01 00 01 3A                  // SUPBOOK: add-in functions
  23 00 0D 00  00 00 00 00 00 00 05 00 45 44 41 54 45  // EXTERNNAME "EDATE", no formula size
  AE 01 0E 00  00 00 09 00 00 61 70 70 03 74 6F 70 69 63  // SUPBOOK: DDE "app|topic"
  23 00 0E 00  E2 7F 00 00 00 00 02 00 41 31 AA BB CC DD  // EXTERNNAME DDE "A1" with cached bytes
  23 00 0A 00  12 00 78 56 34 12 02 00 4F 4C  // EXTERNNAME OLE, storage id 0x12345678, name "OL"
  17 00 14 00  03 00                        // EXTERNSHEET, 3 entries
    00 00 01 00 01 00                       //   this workbook, sheet 1
    01 00 01 00 01 00                       //   the other workbook, sheet 1
    03 00 FE FF FE FF                       //   the DDE link
)";

} // namespace

TEST(ExternalNames, EveryKindOfRecordIsWrittenBackByteForByte) {
  TExternalNames names;
  const TBytes in = Hex(kAllKinds);
  // Equality with the input shows that every record in kAllKinds was taken, including the CRNs
  // that SetXCT consumed.
  EXPECT_EQ(ReadTables(names, in), in);
  EXPECT_EQ(WriteTables(names), in);

  // Internal, other workbook, add-in and DDE; the EXTERNNAME records are expected on the SUPBOOK
  // read just before them, which is why the DDE and OLE names are on SupBook(3).
  ASSERT_EQ(names.SupBookCount(), 4);
  const TSupBook& other = names.SupBook(1);
  EXPECT_EQ(other.SheetName(0), u"AB");
  EXPECT_EQ(other.SheetName(1), u"\u00D023");
  // The XCT stored its count as FE FF (-2); the flag keeps that form so the write-back matches.
  EXPECT_TRUE(other.Sheet(1).NegXCT);
  ASSERT_EQ(other.Sheet(1).CRN.size(), 2u);
  EXPECT_EQ(other.Sheet(1).CRN[0].Col1, 0);
  EXPECT_EQ(other.Sheet(1).CRN[0].Col2, 1);
  EXPECT_EQ(other.ExtName(0).NameType(), TExtNameType::entName);
  EXPECT_EQ(names.SupBook(3).ExtName(0).NameType(), TExtNameType::entDDE);
  EXPECT_EQ(names.SupBook(3).ExtName(1).NameType(), TExtNameType::entOLE);
  EXPECT_EQ(static_cast<const TExtNameOLE&>(names.SupBook(3).ExtName(1)).OLE2Id(), 0x12345678u);
  // The DDE link's entry keeps 0xFFFE as both its first and last sheet.
  EXPECT_EQ(names.ExtSheet(2), (TExtSheet{3, 0xFFFE, 0xFFFE}));
}

TEST(ExternalNames, LibreOfficeTablesAreWrittenBackByteForByte) {
  // Internal, external with cached values, add-in and DDE SUPBOOKs (names.xls),
  // and a book with only the internal SUPBOOK (libreoffice.xls).
  for (const char* file : {"names/names.xls", "biff/libreoffice.xls", "biff/gnumeric.xls"}) {
    SCOPED_TRACE(file);
    TExternalNames names;
    const TBytes kept = ReadTables(names, WorkbookStream(std::filesystem::path(TALLYRA_FIXTURE_DIR) / file));
    // Guards against a vacuous comparison when a fixture holds none of the four kinds.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(WriteTables(names), kept);
  }

  TExternalNames names;
  ReadTables(names, WorkbookStream(std::filesystem::path(TALLYRA_FIXTURE_DIR) / "names/names.xls"));
  ASSERT_EQ(names.SupBookCount(), 4);
  EXPECT_TRUE(names.SupBook(0).IsInternal());
  EXPECT_EQ(names.SupBook(0).TabCount(), 2);
  EXPECT_EQ(names.SupBook(1).PathText(false), u"\\tmp\\tallyra-names\\ext.ods");
  EXPECT_EQ(names.SupBook(2).Encoded(), SUPBOOK_ADDIN);
  EXPECT_EQ(names.SupBook(2).ExtName(0).Name(), u"EDATE");
  EXPECT_EQ(names.SupBook(3).PathText(false), u"soffice|/tmp/tallyra-names/ext.ods");
  ASSERT_EQ(names.ExtSheetCount(), 6);
  // The cached values LibreOffice wrote: Prices!A1 = 12.5, B1 = "Kilo", A2 = 7.
  int32_t prices = -1;
  // The sheet is asked for as "PRICES" and found as "Prices", so the sheet-name match ignores
  // case.
  ASSERT_TRUE(names.RefIndexByName(u"\\tmp\\tallyra-names\\", u"ext.ods", u"PRICES", prices));
  EXPECT_EQ(names.GetValue(prices, 0, 0).Number, 12.5);
  EXPECT_EQ(names.GetValue(prices, 1, 0).Text, u"Kilo");
  EXPECT_EQ(names.GetValue(prices, 0, 1).Number, 7);
  // A name index of -1 gives only the quoted sheet prefix, ending in "!".
  EXPECT_EQ(names.GetAsString(prices, -1), u"'\\tmp\\tallyra-names\\[ext.ods]Prices'!");
}

TEST(ExternalNames, XctReadsNoMoreCrnThanFollow) {
  // Three announced, two there: both are kept and the record after them is
  // the next one read.
  TExternalNames names;
  // One sheet, "S", for the XCT below to attach its CRNs to.
  names.SetSUPBOOK(Hex("01 00 03 00 00 61 62 63 01 00 00 53"));
  const TBytes stream = Hex(R"(
    5A 00 0D 00 00 00 01 00 01 00 00 00 00 00 00 F0 3F
    5A 00 0D 00 00 00 02 00 01 00 00 00 00 00 00 00 40
    0A 00 00 00)");
  TRecordSource src(stream);
  // The count 3 announces one more CRN than the stream holds.
  names.SetXCT(src.Stream, Hex("03 00 00 00"));
  EXPECT_EQ(names.SupBook(0).Sheet(0).CRN.size(), 2u);
  // The EOF record after the two CRNs is still unread, so SetXCT stops at the first record that is
  // not a CRN.
  EXPECT_EQ(src.Stream.PeekHeader(), BIFFID_EOF);
}

TEST(ExternalNames, MalformedRecordsRaise) {
  struct TCase {
    const char* Name;
    uint16_t RecId; // 0: a CRN for sheet 0
    const char* Body;
    const char* Message;
  };
  const TCase cases[] = {
      {"SupbookShort", BIFFID_SUPBOOK, "02 00", "Record data too short"},
      {"SupbookPathPastEnd", BIFFID_SUPBOOK, "00 00 10 00 00 41 42", "Record data too short"},
      {"SupbookFewerSheetsThanCounted", BIFFID_SUPBOOK, "05 00 01 00 00 41 01 00 00 53",
       "Record data too short"},
      {"SupbookSheetNamePastEnd", BIFFID_SUPBOOK, "01 00 01 00 00 41 FF FF 01 53 00",
       "Record data too short"},
      {"ExternnameNamePastEnd", BIFFID_EXTERNNAME, "00 00 00 00 00 00 09 00 41", "Record data too short"},
      {"ExternnameFormulaPastEnd", BIFFID_EXTERNNAME, "00 00 00 00 00 00 01 00 41 05 00 1C",
       "Record data too short"},
      {"ExternsheetCountPastEnd", BIFFID_EXTERNSHEET, "02 00 00 00 00 00 00 00", "Record data too short"},
      {"CrnShort", 0, "00 00 01", "Record data too short"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExternalNames names;
    // A valid one-sheet SUPBOOK comes first, so EXTERNNAME and CRN failures come from their own
    // bodies and not from a missing SUPBOOK.
    names.SetSUPBOOK(Hex("01 00 01 00 00 41 01 00 00 53"));
    try {
      switch (c.RecId) {
      case BIFFID_SUPBOOK:
        names.SetSUPBOOK(Hex(c.Body));
        break;
      case BIFFID_EXTERNNAME:
        names.SetEXTERNNAME(Hex(c.Body));
        break;
      case BIFFID_EXTERNSHEET:
        names.SetEXTERNSHEET(Hex(c.Body));
        break;
      default:
        names.SetCRN(0, Hex(c.Body));
      }
      // Reached only when the call above did not raise.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }

  TExternalNames empty;
  // The inner catch checks the exact message and rethrows, so EXPECT_THROW still sees the
  // exception.
  EXPECT_THROW(
      try { empty.SetEXTERNNAME(Hex("00 00 00 00 00 00 01 00 41 00 00")); } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No SUPBOOK for EXTERNNAME");
        throw;
      },
      Exception);
  EXPECT_THROW(
      try { empty.SetCRN(0, Hex("00 00 00 00")); } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No SUPBOOK for CRN");
        throw;
      },
      Exception);
  // With one sheet in the SUPBOOK, sheet index 1 is past its end.
  empty.SetSUPBOOK(Hex("01 00 01 00 00 41 01 00 00 53"));
  EXPECT_THROW(
      try { empty.SetCRN(1, Hex("00 00 00 00")); } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid SUPBOOK Sheet Index");
        throw;
      },
      Exception);
}

TEST(ExternalNames, RandomBodiesNeverReadPastTheirEnd) {
  // Any body either reads or raises; what was read writes and reads back the
  // same.
  std::mt19937 rng(20240519);
  for (int round = 0; round < 4000; ++round) {
    TExternalNames names;
    names.SetSUPBOOK(Hex("02 00 01 00 00 41 01 00 00 53 01 00 00 54"));
    // Bodies of 0 to 39 bytes.
    TBytes body(rng() % 40);
    for (auto& b : body)
      b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    try {
      switch (round % 4) {
      case 0:
        names.SetSUPBOOK(body);
        break;
      case 1:
        names.SetEXTERNNAME(body);
        break;
      case 2:
        names.SetEXTERNSHEET(body);
        break;
      default:
        // The SUPBOOK above has two sheets, so index 2 exercises the out-of-range check.
        names.SetCRN(static_cast<int32_t>(rng() % 3), body);
      }
    } catch (const Exception&) {
      // A body that raised is expected to leave nothing to compare.
      continue;
    }
    const TBytes written = WriteTables(names);
    TExternalNames again;
    ReadTables(again, written);
    // Reading what was written and writing it again must give the same bytes.
    EXPECT_EQ(WriteTables(again), written);
    if (names.HasEXTERNSHEET()) {
      TFormulaValue v;
      // The loop runs from one below to one past the valid entries; each call must either return
      // or raise Exception, and the values are not checked.
      for (int32_t i = -1; i <= names.ExtSheetCount(); ++i) {
        // IsSelf sits outside the try, so it must not raise for any index.
        names.IsSelf(i);
        try {
          names.GetValue(i, 0, 0);
          names.GetNameValue(i, 1, v);
          names.GetAsString(i, -1);
        } catch (const Exception&) {
        }
      }
    }
  }
}

TEST(ExternalNames, SheetInsertAndDeleteMoveOnlyReferencesIntoThisWorkbook) {
  struct TCase {
    const char* Name;
    bool Insert;
    int32_t Sheet;
    TExtSheet Before, After;
  };
  // Entry on SUPBOOK 0 (this workbook) unless SupBook is 1 (another one).
  const TCase cases[] = {
      {"DeleteOnlySheet", false, 2, {0, 2, 2}, {0, 0xFFFF, 0xFFFF}},
      {"DeleteBefore", false, 2, {0, 3, 4}, {0, 2, 3}},
      {"DeleteAfter", false, 2, {0, 0, 1}, {0, 0, 1}},
      {"DeleteInsideRange", false, 2, {0, 1, 3}, {0, 1, 2}},
      {"DeleteFirstOfRange", false, 2, {0, 2, 4}, {0, 2, 3}},
      {"DeleteLastOfRange", false, 2, {0, 1, 2}, {0, 1, 1}},
      {"DeleteLeavesWorkbookLevel", false, 0, {0, 0xFFFE, 0xFFFE}, {0, 0xFFFE, 0xFFFE}},
      {"DeleteLeavesOtherWorkbook", false, 2, {1, 2, 2}, {1, 2, 2}},
      {"InsertBefore", true, 1, {0, 1, 2}, {0, 2, 3}},
      {"InsertAfter", true, 3, {0, 1, 2}, {0, 1, 2}},
      {"InsertInsideRange", true, 2, {0, 1, 3}, {0, 1, 4}},
      {"InsertLeavesDeleted", true, 0, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFFF}},
      {"InsertLeavesOtherWorkbook", true, 0, {1, 1, 1}, {1, 1, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExternalNames names;
    // SUPBOOK 0 is this workbook with 5 sheets.
    names.SetSUPBOOK(Hex("05 00 01 04"));
    // SUPBOOK 1 is another workbook with three sheets, whose references must not move.
    names.SetSUPBOOK(Hex("03 00 01 00 00 42 01 00 00 31 01 00 00 32 01 00 00 33"));
    // An EXTERNSHEET of one entry; the loop appends its three words little-endian.
    TBytes xti = Hex("01 00");
    for (uint16_t w : {uint16_t(c.Before.SupBook), c.Before.FirstSheet, c.Before.LastSheet}) {
      xti.push_back(uint8_t(w));
      xti.push_back(uint8_t(w >> 8));
    }
    names.SetEXTERNSHEET(xti);
    // E.g. InsertInsideRange: sheets 1..3 with an insert at 2 become 1..4, and DeleteBefore turns
    // 3..4 into 2..3 after deleting sheet 2.
    if (c.Insert)
      names.InsertSheet(c.Sheet);
    else
      names.DeleteSheet(c.Sheet);
    // Deleting the only sheet of a range leaves 0xFFFF; workbook-level entries (0xFFFE) stay as
    // they are.
    EXPECT_EQ(names.ExtSheet(0), c.After);
  }
}

TEST(ExternalNames, SelfReferencesAreFoundOrAdded) {
  TExternalNames names;
  // With no tables at all, both look-ups report -1.
  EXPECT_EQ(names.IsSelf(0), -1);
  EXPECT_EQ(names.FindIndex(0), -1);
  // No internal SUPBOOK yet: one is appended for the entry.
  EXPECT_EQ(names.AddSelf(2, 4), 0);
  ASSERT_EQ(names.SupBookCount(), 1);
  EXPECT_TRUE(names.SupBook(0).IsInternal());
  EXPECT_EQ(names.SupBook(0).TabCount(), 4);
  // Asking again for sheet 2 returns the existing entry instead of adding one.
  EXPECT_EQ(names.AddSelf(2, 4), 0);
  EXPECT_EQ(names.AddSelf(0, 4), 1);
  // IsSelf maps an EXTERNSHEET index to its sheet in this workbook; index 2 has no entry and gives
  // -1.
  EXPECT_EQ(names.IsSelf(0), 2);
  EXPECT_EQ(names.IsSelf(1), 0);
  EXPECT_EQ(names.IsSelf(2), -1);
  // FindIndex goes the other way: sheet 0 is referenced by entry 1.
  EXPECT_EQ(names.FindIndex(0), 1);

  // Sets the sheet count of the internal SUPBOOK, which the written record below carries as 07 00.
  names.UpdateIntSupbooks(7);
  EXPECT_EQ(names.SupBook(0).TabCount(), 7);
  TRecordSink sink;
  names.WriteRecords(sink.Stream);
  // A workbook whose only SUPBOOK is the internal one writes it in 4 bytes.
  EXPECT_EQ(sink.Bytes(),
            Hex("AE 01 04 00 07 00 01 04  17 00 0E 00 02 00 00 00 02 00 02 00 00 00 00 00 00 00"));

  int32_t first = 0, last = 0;
  EXPECT_TRUE(names.Get3dSheets(0, first, last));
  EXPECT_EQ(first, 2);
  // Entry 5 does not exist, so Get3dSheets raises rather than returning false.
  EXPECT_THROW(names.Get3dSheets(5, first, last), Exception);
  names.Clear();
  // Clear drops both the SUPBOOKs and the EXTERNSHEET.
  EXPECT_FALSE(names.HasSUPBOOK());
  EXPECT_FALSE(names.HasEXTERNSHEET());
}

TEST(ExternalNames, ReferencesToOtherWorkbooksShareOneSupbook) {
  TExternalNames names;
  const int32_t a = names.AddRef(u"C:\\Data\\", u"Book.xls", u"Sheet1");
  const int32_t b = names.AddRef(u"C:\\Data\\", u"Book.xls", u"Sheet2");
  // Path, file name and sheet are matched regardless of case, so this returns the first entry.
  EXPECT_EQ(names.AddRef(u"c:\\data\\", u"BOOK.XLS", u"sheet1"), a);
  const int32_t c = names.AddRef(u"\\\\server\\share\\", u"Other.xls", u"It's");
  ASSERT_EQ(names.SupBookCount(), 2);
  // Both sheets of Book.xls share the first SUPBOOK.
  EXPECT_EQ(names.SupBook(0).TabCount(), 2);
  EXPECT_EQ(names.ExtSheet(b), (TExtSheet{0, 1, 1}));
  EXPECT_EQ(names.GetAsString(a, -1), u"'C:\\Data\\[Book.xls]Sheet1'!");
  // The sheet name's apostrophe is doubled inside the quoted prefix.
  EXPECT_EQ(names.GetAsString(c, -1), u"'\\\\server\\share\\[Other.xls]It''s'!");

  int32_t index = -1;
  EXPECT_TRUE(names.RefIndexByName(u"C:\\Data\\", u"Book.xls", u"SHEET2", index));
  EXPECT_EQ(index, b);
  // A sheet the SUPBOOK does not hold is not found.
  EXPECT_FALSE(names.RefIndexByName(u"C:\\Data\\", u"Book.xls", u"Sheet3", index));

  // What AddRef stored reads back the same after a write.
  TExternalNames again;
  ReadTables(again, WriteTables(names));
  EXPECT_EQ(again.SupBook(1).PathText(false), u"\\\\server\\share\\Other.xls");
  // Writing, reading back and writing again gives the same bytes as the first write.
  EXPECT_EQ(WriteTables(again), WriteTables(names));
}

TEST(ExternalNames, PathTextOfEncodedAndPlainPaths) {
  struct TCase {
    const char* Name;
    const char* Supbook;
    const char16_t* Plain;
    const char16_t* Bracketed;
  };
  const TCase cases[] = {
      {"SameFolder", "01 00 06 00 00 01 62 2E 78 6C 73 01 00 00 53", u"b.xls", u"[b.xls]"},
      {"Drive", "01 00 08 00 00 01 01 44 78 03 62 2E 78 01 00 00 53", u"D:\\x\\b.x", u"D:\\x\\[b.x]"},
      {"Unc", "01 00 0A 00 00 01 01 40 73 03 74 03 62 2E 78 01 00 00 53", u"\\\\s\\t\\b.x",
       u"\\\\s\\t\\[b.x]"},
      {"UpAndRoot", "01 00 08 00 00 01 04 02 72 03 05 07 62 01 00 00 53", u"..\\\\r\\b", u"..\\\\r\\[b]"},
      {"DdeLink", "00 00 05 00 00 61 70 03 74 6F", u"ap|to", u"ap|to!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExternalNames names;
    names.SetSUPBOOK(Hex(c.Supbook));
    // Plain text joins path and file; the bracketed form puts the file name in brackets, and a DDE
    // link gets a trailing "!" instead.
    EXPECT_EQ(names.SupBook(0).PathText(false), c.Plain);
    EXPECT_EQ(names.SupBook(0).PathText(true), c.Bracketed);
  }
}

TEST(ExternalNames, CachedValuesOfCellsAndNames) {
  TExternalNames names;
  ReadTables(names, Hex(kAllKinds));
  // Entry 1: the other workbook's sheet 1 ("Ð23"), rows 5 and 6 cached.
  EXPECT_TRUE(names.GetValue(1, 0, 5).Boolean);
  EXPECT_EQ(names.GetValue(1, 0, 5).Kind, TFormulaValueType::fvBoolean);
  EXPECT_EQ(names.GetValue(1, 1, 5).Kind, TFormulaValueType::fvError);
  EXPECT_EQ(names.GetValue(1, 1, 5).Error, 0x07); // the second value of the row, not the first
  EXPECT_EQ(names.GetValue(1, 0, 6).Text, u"abc");
  // Nothing cached: #VALUE!.
  EXPECT_EQ(names.GetValue(1, 2, 5).Error, 0x0F);
  EXPECT_EQ(names.GetValue(1, 0, 7).Error, 0x0F);
  // Only three EXTERNSHEET entries exist, so entry 3 raises.
  EXPECT_THROW(names.GetValue(3, 0, 0), Exception);

  // Checks that GetNameValue raises with exactly the given message.
  const auto raises = [&](int32_t AIndex, int32_t ANameIndex, const char* AMessage) {
    TFormulaValue v;
    try {
      names.GetNameValue(AIndex, ANameIndex, v);
      ADD_FAILURE() << "no exception for " << AMessage;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), AMessage);
    }
  };
  raises(9, 1, "Extrensheet index out of range.");
  raises(1, 1, "Extern name is a reference.");
  // Name indexes count from 1: on entry 2 (the DDE SUPBOOK), name 1 is the DDE name, 2 the OLE
  // name, and 3 is past the end.
  raises(2, 1, "Can not access DDE values.");
  raises(2, 2, "Can not access OLE values.");
  raises(2, 3, "Extern name index out of range.");
  // A DDE name reads as the link, "!" and the name.
  EXPECT_EQ(names.GetAsString(2, 1), u"app|topic!A1");
}

TEST(ExternalNames, NameValuesFollowTheirReference) {
  TExternalNames names;
  names.SetSUPBOOK(Hex("01 00 04 00 00 01 62 2E 78 01 00 00 53"));
  // "Val" = Ref3d to sheet 0, row 2, column 1; "Txt" has no reference.
  names.SetEXTERNNAME(Hex("00 00 00 00 00 00 03 00 56 61 6C 07 00 3A 00 00 02 00 01 C0"));
  names.SetEXTERNNAME(Hex("00 00 00 00 00 00 03 00 54 78 74 02 00 1C 17"));
  // One cached cell on sheet 0: columns 1..1 of row 2, holding the number read back below as 42.
  names.SetCRN(0, Hex("01 01 02 00 01 00 00 00 00 00 00 45 40"));
  // One workbook-level entry, so entry 0 reaches the names of that SUPBOOK.
  names.SetEXTERNSHEET(Hex("01 00 00 00 FE FF FE FF"));
  TFormulaValue v;
  // Name 1 follows its Ref3d to the cached cell.
  names.GetNameValue(0, 1, v);
  EXPECT_EQ(v.Number, 42);
  // A name whose formula is no reference gives its own name as text.
  names.GetNameValue(0, 2, v);
  EXPECT_EQ(v.Text, u"Txt");

  int32_t index = -1, nameIndex = -1;
  // File and name are matched regardless of case; the name index is 1-based, so "Txt" is 2.
  ASSERT_TRUE(names.NameIndexByName(u"", u"B.X", u"txt", index, nameIndex));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(nameIndex, 2);
  EXPECT_FALSE(names.NameIndexByName(u"", u"b.x", u"Other", index, nameIndex));
  // A name on an external workbook reads as the bracketed file followed by the name.
  EXPECT_EQ(names.GetAsString(0, 1), u"[b.x]Val");
}
