/*
 * Unit tests of TBIFF5, the BIFF workbook object that sits on a TXwManager and its style sheet.
 * Reading and writing go through injected factories: TFakeReader runs a test's lambda against the
 * TBIFF5 in place of parsing a file, and TFakeWriter only logs, so each test sees what TBIFF5 does
 * before and after its reader or writer. The tests also cover palette bounds, the FILESHARING
 * flag, STYLE record bytes, sheet-name lookup for formulas and the copying of the macro project.
 */
#include "xls/BIFF5.h"

#include "BIFFTestUtil.h"
#include "workbook/ClassFactory.h"
#include "workbook/ErrorManager.h"
#include "workbook/Manager.h"
#include "xls/BIFFIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallyra;
using namespace tallyra::test;

namespace {

// A workbook data container and the BIFF object on it.
struct TBIFF5Fixture {
  // Members are built in declaration order, so the factory and error manager exist before the
  // manager that takes them, and the manager before the TBIFF5 bound to it.
  TXwPlainClassFactory Factory;
  TXLSErrorManager Errors;
  TXwManager Manager{Factory, Errors};
  TBIFF5 XLS{Manager};
};

// A reader that does what it is given to the workbook object it reads into.
class TFakeReader : public TBIFFFileReader {
public:
  // The reader is built through the factory set on the TBIFF5 and keeps a reference to that same
  // object, so the lambda edits the workbook being loaded.
  TFakeReader(TBIFF5& AXLS, std::function<void(TBIFF5&)> AAction) : FXLS(AXLS), FAction(std::move(AAction)) {}
  // The stream is ignored; whatever the action adds or throws is what a load yields.
  void LoadFromStream(TStream*) override { FAction(FXLS); }

private:
  TBIFF5& FXLS;
  std::function<void(TBIFF5&)> FAction;
};

// Appends "write" to a shared log, so a test can check its place between the progress events.
class TFakeWriter : public TBIFFFileWriter {
public:
  explicit TFakeWriter(std::vector<std::string>& ALog) : FLog(ALog) {}
  void WriteToStream(TStream*) override { FLog.push_back("write"); }

private:
  std::vector<std::string>& FLog;
};

void UseReader(TBIFF5& AXLS, std::function<void(TBIFF5&)> AAction) {
  // The lambda captures the action by value, so it stays valid after the caller's copy is gone.
  AXLS.SetReaderFactory([AAction](TBIFF5& x) { return std::make_unique<TFakeReader>(x, AAction); });
}

} // namespace

TEST(BIFF5, ANewObjectHasOneSheetTheDefaultRecordsAndTheDefaultPalette) {
  TXwPlainClassFactory factory;
  TXLSErrorManager errors;
  TXwManager manager(factory, errors);
  // Set on the manager before TBIFF5 exists, to show that construction replaces it with the
  // default colour.
  manager.StyleSheet().Palette().SetColor(10, 0x123456);
  // The test checks that this value no longer holds once a TBIFF5 has been constructed.
  TBIFF5::SetStrTRUE(u"WAHR");

  TBIFF5 xls(manager);
  EXPECT_EQ(xls.Sheets().Count(), 1);
  EXPECT_EQ(xls.Sheets()[0].Name(), u"Sheet1");
  EXPECT_EQ(xls.Version(), TExcelVersion::xvExcel97);
  EXPECT_EQ(xls.MaxBuffSize(), 8224);
  // The default record list holds one record for each entry of the default sequence.
  EXPECT_EQ(xls.Records().DefaultList().Count(),
            static_cast<int32_t>(xls.Records().DefaultSequence().size()));
  EXPECT_TRUE(xls.WriteDefaultData());
  EXPECT_TRUE(xls.PreserveMacros());
  EXPECT_EQ(&xls.Fonts(), &manager.StyleSheet().Fonts());
  // The workbook's own palette starts from the default colours again.
  EXPECT_EQ(xls.GetPalette(10), 0x0000FFu);
  EXPECT_EQ(TBIFF5::StrTRUE(), u"TRUE");
  EXPECT_EQ(TBIFF5::StrFALSE(), u"FALSE");
  EXPECT_EQ(TBIFF5::ComponentVersion(), u"5.20.39");
  EXPECT_EQ(xls.MaxRowCount(), 65535);
}

TEST(BIFF5, PaletteVersionAndGlobalsProperties) {
  TBIFF5Fixture f;
  f.XLS.SetPalette(8, 0x00FF00);
  EXPECT_EQ(f.Manager.StyleSheet().Palette().Color(8), 0x00FF00u);
  EXPECT_EQ(f.XLS.GetPalette(7), 0xFFFF00u); // cyan, in the Windows byte order
  // Index 65 is readable though not writable: GetPalette accepts it while SetPalette refuses it.
  EXPECT_EQ(f.XLS.GetPalette(65), 0x0F000000u);
  // A PALETTE record holds entries 8 to 63 only.
  for (int32_t bad : {7, 64, 65, 66, -1})
    EXPECT_EQ(MessageOf([&] { f.XLS.SetPalette(bad, 0); }), "Palette index out of range");
  // The failed SetPalette(64, 0) loop above left this entry untouched.
  EXPECT_EQ(f.XLS.GetPalette(64), KDefaultColorTable[64]) << "a refused entry keeps its colour";
  f.XLS.SetPalette(63, 0x123456);
  EXPECT_EQ(f.XLS.GetPalette(63), 0x123456u);
  for (int32_t bad : {66, -1})
    EXPECT_EQ(MessageOf([&] { f.XLS.GetPalette(bad); }), "Palette index out of range");

  f.XLS.SetVersion(TExcelVersion::xvExcel50);
  // The largest record buffer follows the version: 2080 for Excel 5.0, 8224 for Excel 97.
  EXPECT_EQ(f.XLS.MaxBuffSize(), 2080);
  f.XLS.SetVersion(TExcelVersion::xvExcel97);
  EXPECT_EQ(f.XLS.MaxBuffSize(), 8224);

  f.XLS.SetCodepage(0);
  // A codepage of zero reads back as 1252; other values are kept as given.
  EXPECT_EQ(f.XLS.Codepage(), 1252);
  f.XLS.SetCodepage(1200);
  EXPECT_EQ(f.XLS.Codepage(), 1200);
  f.XLS.SetUserName(u"Anna");
  EXPECT_EQ(f.XLS.UserName(), u"Anna");
  f.XLS.SetBookProtected(true);
  f.XLS.SetBackup(true);
  f.XLS.SetRefreshAll(true);
  EXPECT_TRUE(f.XLS.BookProtected() && f.XLS.Backup() && f.XLS.RefreshAll());

  f.XLS.SetReadMacros(true);
  // Turning macro reading on creates an empty VBA project and turning it off removes it again.
  ASSERT_NE(f.XLS.VBA(), nullptr);
  EXPECT_FALSE(f.XLS.VBA()->HasData());
  f.XLS.SetReadMacros(false);
  EXPECT_EQ(f.XLS.VBA(), nullptr);
}

TEST(BIFF5, RecommendedReadOnlyLivesInTheFileSharingBody) {
  TBIFF5Fixture f;
  EXPECT_FALSE(f.XLS.RecomendReadOnly());
  f.XLS.SetRecomendReadOnly(true);
  // Setting the flag on an empty body creates a six-byte body whose first byte holds the flag.
  EXPECT_EQ(f.XLS.GetFILESHARING(), Hex("01 00 00 00 00 00"));
  EXPECT_TRUE(f.XLS.RecomendReadOnly());
  f.XLS.SetRecomendReadOnly(false);
  // With the flag cleared and nothing else in the body, the body goes away entirely.
  EXPECT_TRUE(f.XLS.GetFILESHARING().empty());

  // A body with a password hash keeps it when the flag goes.
  f.XLS.SetFILESHARING(Hex("01 00 34 12 00 00"));
  f.XLS.SetRecomendReadOnly(false);
  EXPECT_EQ(f.XLS.GetFILESHARING(), Hex("00 00 34 12 00 00"));
  f.XLS.SetRecomendReadOnly(true);
  EXPECT_EQ(f.XLS.GetFILESHARING(), Hex("01 00 34 12 00 00"));
  // A body shorter than the flag field does not count as recommending read-only, and clearing the
  // flag empties it.
  f.XLS.SetFILESHARING(Hex("01"));
  EXPECT_FALSE(f.XLS.RecomendReadOnly());
  f.XLS.SetRecomendReadOnly(false);
  EXPECT_TRUE(f.XLS.GetFILESHARING().empty());
}

TEST(BIFF5, StylesKeepTheBytesOfEachStyleRecord) {
  TStyles styles;
  styles.Add(Hex("00 80 00 FF EE"));             // built-in: 4 bytes
  styles.Add(Hex("10 00 03 00 00 41 42 43 EE")); // user style, 8-bit name
  styles.Add(Hex("11 00 02 00 01 41 00 42 00")); // user style, 16-bit name
  styles.Add(Hex("12 00 00 00"));                // user style without a name
  ASSERT_EQ(styles.Count(), 4);
  // Bytes past the length the record states are dropped; the trailing EE is gone from the built-in
  // and the 8-bit-name records.
  EXPECT_EQ(TBytes(styles.Items(0).begin(), styles.Items(0).end()), Hex("00 80 00 FF"));
  EXPECT_EQ(TBytes(styles.Items(1).begin(), styles.Items(1).end()), Hex("10 00 03 00 00 41 42 43"));
  EXPECT_EQ(styles.Items(2).size(), 9u);
  EXPECT_EQ(styles.Items(3).size(), 4u);
  // Each of these is shorter than its header or its stated name length requires, so Add throws and
  // the count stays at four.
  for (const char* bad : {"00 80", "10 00 05 00 00 41", "10 00 02 00 01 41 00", "10 00 01 00"})
    EXPECT_THROW(styles.Add(Hex(bad)), Exception) << bad;
  EXPECT_EQ(styles.Count(), 4);
  styles.Clear();
  EXPECT_EQ(styles.Count(), 0);
}

TEST(BIFF5, LoadingRunsTheReaderThenFinishesEverySheet) {
  TBIFF5Fixture f;
  f.XLS.SetFilename(u"/data/run 7/REPORT01.XLS");
  f.XLS.SetFILESHARING(Hex("01 00"));
  f.XLS.InternalNames().Add(u"Old");
  std::vector<std::string> log;
  f.XLS.SetOnAfterLoad(
      [&](TBIFF5& x) { log.push_back("after load, sheets " + std::to_string(x.Sheets().Count())); });
  // The logged count shows the sheets are already cleared when the reader runs, and the
  // OnAfterLoad handler sees the two the reader added.
  UseReader(f.XLS, [&](TBIFF5& x) {
    log.push_back("read, sheets " + std::to_string(x.Sheets().Count()));
    // A version set during reading becomes OrigVersion and also sets the buffer size that follows.
    x.SetVersion(TExcelVersion::xvExcel50);
    for (const char16_t* name : {u"Sheet2", u"Sheet1"}) {
      TSheet& s = x.Sheets().Add(TWorksheetType::wtSheet, name);
      const TBytes dims = Hex("01 00 00 00 05 00 00 00 02 00 04 00 00 00");
      s._Int_Records().UpdateDefault({BIFFID_DIMENSIONS, 14}, dims);
    }
  });
  f.XLS.Read();
  EXPECT_EQ(log, (std::vector<std::string>{"read, sheets 0", "after load, sheets 2"}));
  EXPECT_EQ(f.XLS.OrigVersion(), TExcelVersion::xvExcel50);
  EXPECT_EQ(f.XLS.MaxBuffSize(), 2080);
  // The external-name path is the directory part of Filename, trailing slash included.
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().FilePath(), u"/data/run 7/");
  // Loading clears the FILESHARING body and the internal names set before the read.
  EXPECT_TRUE(f.XLS.GetFILESHARING().empty());
  EXPECT_EQ(f.XLS.InternalNames().Count(), 0);
  ASSERT_EQ(f.XLS.Sheets().Count(), 2);
  EXPECT_EQ(f.XLS.Sheets()[1].Name(), u"Sheet1");
  // Each sheet's bounds come from the DIMENSIONS body the reader stored as its default record,
  // finished after the reader returns.
  EXPECT_EQ((std::array{f.XLS.Sheets()[1].FirstRow(), f.XLS.Sheets()[1].LastRow(),
                        f.XLS.Sheets()[1].FirstCol(), f.XLS.Sheets()[1].LastCol()}),
            (std::array{1, 4, 2, 3}));
}

TEST(BIFF5, LoadingAStreamWithoutSheetsLeavesNoSheetAndTheDefaultGlobals) {
  TBIFF5Fixture f;
  UseReader(f.XLS, [](TBIFF5& x) {
    const TBytes bof = Hex("00 06 05 00 00 00 00 00 00 00 00 00 00 00 00 00");
    x.Records().UpdateDefault({BIFFID_BOF, 16}, bof);
  });
  // A stream that has only a BOF leaves no sheets and no records, yet the default record list
  // stays complete.
  f.XLS.LoadFromStream(nullptr);
  EXPECT_EQ(f.XLS.Sheets().Count(), 0);
  EXPECT_EQ(f.XLS.Records().Count(), 0);
  EXPECT_EQ(f.XLS.Records().DefaultList().Count(),
            static_cast<int32_t>(f.XLS.Records().DefaultSequence().size()));
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().FilePath(), u"");
}

TEST(BIFF5, AFailedReadPassesItsErrorAndKeepsWhatWasRead) {
  TBIFF5Fixture f;
  UseReader(f.XLS, [](TBIFF5& x) {
    x.Sheets().Add(TWorksheetType::wtSheet, u"Half");
    throw Exception("Bad record in file");
  });
  // The reader's exception reaches the caller unchanged, and the sheet it added before throwing
  // stays.
  EXPECT_EQ(MessageOf([&] { f.XLS.LoadFromStream(nullptr); }), "Bad record in file");
  ASSERT_EQ(f.XLS.Sheets().Count(), 1);
  EXPECT_EQ(f.XLS.Sheets()[0].Name(), u"Half");

  // The built-in reader reads the file Filename names; there is none here.
  TBIFF5Fixture g;
  // Without a reader factory the built-in reader opens the file named by Filename, which is empty
  // here.
  EXPECT_EQ(MessageOf([&] { g.XLS.LoadFromStream(nullptr); }), "Cannot open file \"\"");
}

TEST(BIFF5, WritingChecksTheVersionReportsProgressAndCountsTheSheets) {
  TBIFF5Fixture f;
  std::vector<std::string> log;
  f.XLS.SetWriterFactory([&](TBIFF5&) {
    log.push_back("writer");
    return std::make_unique<TFakeWriter>(log);
  });
  f.XLS.SetOnProgress([&](TBIFF5&, int32_t v) { log.push_back("progress " + std::to_string(v)); });

  for (TExcelVersion v : {TExcelVersion::xvExcel21, TExcelVersion::xvExcel30}) {
    f.XLS.SetVersion(v);
    // Excel 2.1 and 3.0 are refused before any progress event or writer is created, as the empty
    // log shows.
    EXPECT_EQ(MessageOf([&] { f.XLS.WriteToStream(nullptr); }), "Can not write Excel 2.1/3.0 files");
  }
  EXPECT_TRUE(log.empty());

  f.XLS.SetVersion(TExcelVersion::xvExcel40);
  f.XLS.Sheets().Add(TWorksheetType::wtSheet);
  f.XLS.FormulaHandler().ExternalNames().AddSelf(0, 1);
  f.XLS.Write();
  // Progress 0 comes before the writer factory runs, and 100 after the writer has written.
  EXPECT_EQ(log, (std::vector<std::string>{"progress 0", "writer", "write", "progress 100"}));
  // The self reference added with AddSelf(0, 1) reports two tabs after the write, matching the two
  // sheets the workbook has by then.
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().SupBook(0).TabCount(), 2);
  EXPECT_EQ(f.XLS.CellCount(), 0);
  EXPECT_FALSE(f.XLS.Aborted());

  f.XLS.Abort();
  EXPECT_TRUE(f.XLS.Aborted());
  EXPECT_EQ(f.XLS.Sheets().Count(), 1);
  // After Abort the sheets stay, and no SUPBOOK data remains in the external names.
  EXPECT_FALSE(f.XLS.FormulaHandler().ExternalNames().HasSUPBOOK());
}

TEST(BIFF5, SheetNamesForFormulasComeFromTheFileOrTheModel) {
  TBIFF5Fixture f;
  f.XLS.Sheets()[0].SetName(u"Data");
  TXwDataWorksheet* model = f.Manager.Worksheets().Add(-1);
  model->SetName(u"Model");
  f.Manager.Worksheets().Add(-1)->SetName(u"Other");

  int32_t index = -1, nameIndex = -1;
  // Not loaded from a file: the model's worksheets.
  EXPECT_FALSE(f.XLS.FormulaHandler().ExternalRef(u"", u"", true, u"Data", index, nameIndex));
  // Names match case-insensitively: "OTHER" finds "Other", the second model worksheet, so
  // FirstSheet is 1.
  ASSERT_TRUE(f.XLS.FormulaHandler().ExternalRef(u"", u"", true, u"OTHER", index, nameIndex));
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().ExtSheet(index).FirstSheet, 1);
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().SupBook(0).TabCount(), 2);
  // Loaded from a file: the BIFF sheets.
  f.Manager.SetLoadedFromFile(true);
  // Once the manager reports a load from file, the BIFF sheets are searched instead and "Model" is
  // no longer found.
  ASSERT_TRUE(f.XLS.FormulaHandler().ExternalRef(u"", u"", true, u"data", index, nameIndex));
  EXPECT_EQ(f.XLS.FormulaHandler().ExternalNames().ExtSheet(index).FirstSheet, 0);
  EXPECT_FALSE(f.XLS.FormulaHandler().ExternalRef(u"", u"", true, u"Model", index, nameIndex));
  // The sheet-data callback gives the BIFF sheet's name for sdtName and an empty string for
  // sdtCell.
  EXPECT_EQ(f.XLS.FormulaHandler().OnSheetData()(TSheetDataType::sdtName, 0), u"Data");
  EXPECT_EQ(f.XLS.FormulaHandler().OnSheetData()(TSheetDataType::sdtCell, 0), u"");
}

TEST(BIFF5, ExternNameValuesComeFromTheExternalNames) {
  TBIFF5Fixture f;
  TExternalNames& ext = f.XLS.FormulaHandler().ExternalNames();
  ext.SetSUPBOOK(Hex("01 00 04 00 00 01 62 2E 78 01 00 00 53"));
  ext.SetEXTERNNAME(Hex("00 00 00 00 00 00 03 00 54 78 74 02 00 1C 17"));
  ext.SetEXTERNSHEET(Hex("01 00 00 00 FE FF FE FF"));
  EXPECT_EQ(f.XLS.GetExternNameValue(1, 0).Text, u"Txt");
  // Only one EXTERNNAME record is set, so a second name index throws.
  EXPECT_THROW(f.XLS.GetExternNameValue(1, 1), Exception);
}

TEST(BIFF5, TheMacroProjectIsCopiedWhole) {
  TCompoundFile read;
  TCompoundEntry& project = read.Root().CreateStorage(u"_VBA_PROJECT_CUR");
  project.CreateStream(u"PROJECT").SetData(Hex("41 42"));
  project.CreateStorage(u"VBA").CreateStream(u"dir").SetData(Hex("01"));
  TXLSVBAProject vba;
  // Reads the _VBA_PROJECT_CUR storage with its nested VBA storage and streams.
  vba.ReadFromStorage(read.Root());
  ASSERT_TRUE(vba.HasData());
  TCompoundFile written;
  vba.WriteToStorage(written.Root().CreateStorage(u"_VBA_PROJECT_CUR"));
  const TCompoundEntry* dir = written.Root().Find(u"_VBA_PROJECT_CUR")->Find(u"VBA")->Find(u"dir");
  ASSERT_NE(dir, nullptr);
  // The stream two levels down in the written copy has the bytes read, so the nesting is copied
  // and not only the top streams.
  EXPECT_EQ(dir->Data(), Hex("01"));
  vba.Clear();
  EXPECT_FALSE(vba.HasData());
  TCompoundFile none;
  // Reading a root that has no project storage leaves the project empty.
  vba.ReadFromStorage(none.Root());
  EXPECT_FALSE(vba.HasData());
}
