// Settings set through the component that an Excel 97 file holds come back
// after a save and a load; those it has no place for are reported at the
// save, naming the setting and its sheet; a workbook with a password is not
// written at all. A workbook read and saved without a change keeps the
// records of these settings as it read them, and says nothing.
//
// A hand-made workbook (commented hex) holds the records no independent
// writer gives us together: a hidden-objects setting, a sheet marked not
// calculated, a tab colour with its Excel 2007 part, and the even-page header
// of HEADERFOOTER, which the reader keeps unread.

#include "../xls/BIFFTestUtil.h"
#include "../xls/ReaderTestUtil.h"
#include "ComponentTestUtil.h"
#include "component/XLSWorksheet.h"
#include "tests/FixtureDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

// A namespace of its own: the unity build puts test files together.
namespace tallyra::settingssaved {
namespace {

namespace fs = std::filesystem;
using test::TCapturingDocument;

const fs::path KLibreOfficeBook = test::kFixtureDir / "biff" / "libreoffice.xls";

// The warning of a setting of sheet ASheet; of a document property without
// a sheet.
std::u16string NotSaved(std::u16string_view ASetting, std::u16string_view ASheet = {}) {
  if (ASheet.empty())
    return u"W1011: The document property \"" + std::u16string(ASetting) +
           u"\" is not saved: this library does not write document properties into an Excel 97 file";
  return u"W1010: The setting \"" + std::u16string(ASetting) + u"\" of sheet \"" + std::u16string(ASheet) +
         u"\" is not saved: an Excel 97 file has no place for it";
}

// A new Excel 97 workbook of the sheets Sheet1 and Sheet2.
void MakeNew(TXLSDocument& ADoc) {
  ADoc.SetVersion(TExcelVersion::xvExcel97);
  ADoc.Add();
  ADoc.Items(0)->SetAsFloat(0, 0, 1.5);
}

// The workbooks each setting is tried on: a new one, and one LibreOffice
// wrote.
struct TStart {
  const char* Name;
  std::function<void(TXLSDocument&)> Make;
};
const TStart KStarts[] = {
    {"NewWorkbook", MakeNew},
    {"LibreOfficeWorkbook",
     [](TXLSDocument& ADoc) { ADoc.LoadFromFile(Utf8ToUtf16(KLibreOfficeBook.string())); }},
};

// ADoc saved to memory, what the save reported, and the file loaded into
// ABack.
std::vector<std::u16string> SaveAndReload(TCapturingDocument& ADoc, TCapturingDocument& ABack) {
  ADoc.TakeReports();
  test::SaveAndLoad(*ADoc, *ABack);
  EXPECT_TRUE(ABack.TakeReports().empty());
  return ADoc.TakeReports();
}

// ---- A password ---------------------------------------------------------------

// Enciphering is not built: a workbook given a password is not written at
// all, rather than in clear, however the password was given and however it
// is saved. No file is left, a file already there and a target stream stay
// as they were.
TEST(SettingsSaved, AWorkbookWithAPasswordIsNotWritten) {
  const struct {
    const char* Name;
    std::function<void(TXLSDocument&)> Give;
  } ways[] = {
      {"TheDocument", [](TXLSDocument& ADoc) { ADoc.SetPassword(u"pw"); }},
      {"TheBIFFObject", [](TXLSDocument& ADoc) { ADoc.BIFF()->SetPassword(u"pw"); }},
  };
  const fs::path dir = fs::temp_directory_path() / ("tallyra-password-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const TStart& start : KStarts)
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(start.Name) + ", " + way.Name);
      TCapturingDocument doc;
      start.Make(*doc);
      doc->Items(0)->SetAsString(0, 0, u"secret");
      way.Give(*doc);
      const fs::path fresh = dir / "fresh.xls";
      EXPECT_EQ(test::MessageOf([&] { doc->SaveToFile(Utf8ToUtf16(fresh.string())); }),
                "Enciphered workbooks can not be written");
      EXPECT_FALSE(fs::exists(fresh));
      EXPECT_EQ(test::MessageOf([&] { doc->Write(); }), "Enciphered workbooks can not be written");
      EXPECT_FALSE(fs::exists(fresh));
      const fs::path old = dir / "old.xls";
      { std::ofstream(old) << "old contents"; }
      EXPECT_EQ(test::MessageOf([&] { doc->SaveToFile(Utf8ToUtf16(old.string())); }),
                "Enciphered workbooks can not be written");
      std::ifstream in(old);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
      TMemoryStream target;
      target.WriteBuffer("kept", 4);
      EXPECT_EQ(test::MessageOf([&] { doc->SaveToStream(target); }),
                "Enciphered workbooks can not be written");
      EXPECT_EQ(target.Data(), (TBytes{'k', 'e', 'p', 't'}));
      EXPECT_EQ(fs::directory_iterator(dir)->path(), old) << "nothing but the old file";
      fs::remove(old);
    }
  fs::remove_all(dir);
}

// ---- Settings the file holds ------------------------------------------------------

// The tab colour goes to SHEETEXT; TabColor reads it back as RGB, the colour
// of its palette entry after a load. A tab without a colour reads 0xF0000000,
// which given to the setter takes the colour away.
TEST(SettingsSaved, TabColourComesBack) {
  for (const TStart& start : KStarts) {
    SCOPED_TRACE(start.Name);
    TCapturingDocument doc, back, again;
    start.Make(*doc);
    EXPECT_EQ(doc->Items(0)->TabColor(), 0xF0000000u);
    doc->Items(0)->SetTabColor(0xFF0000); // red, palette entry 10
    doc->Items(1)->SetTabColor(0x0000FF); // blue, entry 12
    EXPECT_EQ(doc->Items(0)->TabColor(), 0xFF0000u);
    EXPECT_TRUE(SaveAndReload(doc, back).empty());
    EXPECT_EQ(back->Items(0)->TabColor(), 0xFF0000u);
    EXPECT_EQ(back->Items(1)->TabColor(), 0x0000FFu);
    back->Items(1)->SetTabColor(0xF0000000u);
    EXPECT_TRUE(SaveAndReload(back, again).empty());
    EXPECT_EQ(again->Items(0)->TabColor(), 0xFF0000u);
    EXPECT_EQ(again->Items(1)->TabColor(), 0xF0000000u);
  }
}

// OptionsDialog's ShowObjects is HIDEOBJ; Uncalced is UNCALCED in every sheet.
TEST(SettingsSaved, ShowObjectsAndUncalcedComeBack) {
  for (const TStart& start : KStarts) {
    SCOPED_TRACE(start.Name);
    TCapturingDocument doc, back, again;
    start.Make(*doc);
    EXPECT_EQ(doc->OptionsDialog().ShowObjects(), TXwObjects::x12oAll);
    EXPECT_FALSE(doc->OptionsDialog().Uncalced());
    doc->OptionsDialog().SetShowObjects(TXwObjects::x12oPlaceholders);
    doc->OptionsDialog().SetUncalced(true);
    EXPECT_TRUE(SaveAndReload(doc, back).empty());
    EXPECT_EQ(back->OptionsDialog().ShowObjects(), TXwObjects::x12oPlaceholders);
    EXPECT_TRUE(back->OptionsDialog().Uncalced());
    back->OptionsDialog().SetShowObjects(TXwObjects::x12oNone);
    back->OptionsDialog().SetUncalced(false);
    EXPECT_TRUE(SaveAndReload(back, again).empty());
    EXPECT_EQ(again->OptionsDialog().ShowObjects(), TXwObjects::x12oNone);
    EXPECT_FALSE(again->OptionsDialog().Uncalced());
  }
}

// ---- Settings the file has no place for ---------------------------------------------

// Each is kept in the model (its getter reads it) and reported at every save
// while it differs from a new workbook's; the reload has the default.
TEST(SettingsSaved, SettingsWithoutAPlaceAreReported) {
  struct TCase {
    const char* Setting;
    bool OfTheWorkbook;
    std::function<void(TXLSDocument&)> Set;
    std::function<bool(TXLSDocument&)> IsDefault;
  };
  const auto hf = [](TXLSDocument& ADoc) -> TXLSHeaderFooter& {
    return ADoc.Items(1)->PrintSettings().HeaderFooter();
  };
  const TCase cases[] = {
      {"RecalcFormulas", false, [](TXLSDocument& D) { D.Items(1)->SetRecalcFormulas(true); },
       [](TXLSDocument& D) { return !D.Items(1)->RecalcFormulas(); }},
      {"EvenHeader", false, [&](TXLSDocument& D) { hf(D).SetEvenHeader(u"&LEven"); },
       [&](TXLSDocument& D) { return hf(D).EvenHeader().empty(); }},
      {"EvenFooter", false, [&](TXLSDocument& D) { hf(D).SetEvenFooter(u"&P"); },
       [&](TXLSDocument& D) { return hf(D).EvenFooter().empty(); }},
      {"FirstHeader", false, [&](TXLSDocument& D) { hf(D).SetFirstHeader(u"Title"); },
       [&](TXLSDocument& D) { return hf(D).FirstHeader().empty(); }},
      {"FirstFooter", false, [&](TXLSDocument& D) { hf(D).SetFirstFooter(u"End"); },
       [&](TXLSDocument& D) { return hf(D).FirstFooter().empty(); }},
      {"DifferentOddEven", false, [&](TXLSDocument& D) { hf(D).SetDifferentOddEven(true); },
       [&](TXLSDocument& D) { return !hf(D).DifferentOddEven(); }},
      {"DifferentFirst", false, [&](TXLSDocument& D) { hf(D).SetDifferentFirst(true); },
       [&](TXLSDocument& D) { return !hf(D).DifferentFirst(); }},
      {"ScaleWithDoc", false, [&](TXLSDocument& D) { hf(D).SetScaleWithDoc(false); },
       [&](TXLSDocument& D) { return hf(D).ScaleWithDoc(); }},
      {"AlignWithMargins", false, [&](TXLSDocument& D) { hf(D).SetAlignWithMargins(false); },
       [&](TXLSDocument& D) { return hf(D).AlignWithMargins(); }},
      {"Creator", true, [](TXLSDocument& D) { D.DocProps().Creator = u"Ann"; },
       [](TXLSDocument& D) { return D.DocProps().Creator.empty(); }},
      {"LastModifiedBy", true, [](TXLSDocument& D) { D.DocProps().LastModifiedBy = u"Bob"; },
       [](TXLSDocument& D) { return D.DocProps().LastModifiedBy.empty(); }},
      {"DateCreated", true, [](TXLSDocument& D) { D.DocProps().DateCreated = 45000; },
       [](TXLSDocument& D) { return D.DocProps().DateCreated == 0; }},
      {"DateModified", true, [](TXLSDocument& D) { D.DocProps().DateModified = 45001.5; },
       [](TXLSDocument& D) { return D.DocProps().DateModified == 0; }},
  };
  for (const TStart& start : KStarts)
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(start.Name) + ", " + c.Setting);
      TCapturingDocument doc, back;
      start.Make(*doc);
      EXPECT_TRUE(c.IsDefault(*doc));
      c.Set(*doc);
      EXPECT_FALSE(c.IsDefault(*doc)) << "the getter reads what was set";
      const std::u16string sheet = c.OfTheWorkbook ? u"" : doc->Items(1)->Name();
      EXPECT_EQ(SaveAndReload(doc, back),
                std::vector<std::u16string>{NotSaved(Utf8ToUtf16(c.Setting), sheet)});
      EXPECT_TRUE(c.IsDefault(*back));
      // Said again at the next save, once.
      TMemoryStream copy;
      doc->SaveToStream(copy);
      EXPECT_EQ(doc.TakeReports().size(), 1u);
    }
}

// The odd-page texts have their place (HEADER, FOOTER): set beside the
// others, they come back, and the others are reported each once.
TEST(SettingsSaved, OddHeaderAndFooterComeBackBesideTheOthers) {
  TCapturingDocument doc, back;
  MakeNew(*doc);
  TXLSHeaderFooter& hf = doc->Items(0)->PrintSettings().HeaderFooter();
  hf.SetOddHeader(u"&COdd");
  hf.SetOddFooter(u"&P");
  hf.SetEvenHeader(u"&CEven");
  hf.SetDifferentOddEven(true);
  EXPECT_EQ(SaveAndReload(doc, back),
            (std::vector<std::u16string>{NotSaved(u"EvenHeader", u"Sheet1"),
                                         NotSaved(u"DifferentOddEven", u"Sheet1")}));
  TXLSHeaderFooter& read = back->Items(0)->PrintSettings().HeaderFooter();
  EXPECT_EQ(read.OddHeader(), u"&COdd");
  EXPECT_EQ(read.OddFooter(), u"&P");
  EXPECT_TRUE(read.EvenHeader().empty());
  EXPECT_FALSE(read.DifferentOddEven());
}

// ---- A workbook read and saved ---------------------------------------------------------

// Globals with the sheets One and Two, HIDEOBJ set to placeholders.
const char* const KGlobalsExtra = R"(
  8D 00 02 00  // HIDEOBJ
  01 00        //   hideObj: placeholders
)";

// Sheet One: marked not calculated, an odd header, the even-page header of
// HEADERFOOTER and a red tab with its Excel 2007 colour.
const char* const KSheetOne = R"(
  5E 00 02 00  // UNCALCED
  00 00        //   unused
  14 00 08 00  // HEADER
  05 00 00     //   cch 5, 8-bit
  26 43 4F 6E 65                  // "&COne"
  9C 08 2E 00  // HEADERFOOTER
  9C 08 00 00 00 00 00 00 00 00 00 00  // frtHeader
  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  // guidSView: the sheet's own
  0D 00        //   fHFDiffOddEven, fHFScaleWithDoc, fHFAlignMargins
  05 00        //   cchHeaderEven 5
  00 00 00 00 00 00                //   cchFooterEven, cchHeaderFirst, cchFooterFirst
  05 00 00 26 43 45 76 6E          //   strHeaderEven "&CEvn"
  03 02 0E 00  // NUMBER
  00 00 00 00 0F 00                //   A1, the default cell format
  00 00 00 00 00 00 F8 3F          //   1.5
  62 08 28 00  // SHEETEXT
  62 08 00 00 00 00 00 00 00 00 00 00  // frtHeader
  28 00 00 00  //   cb: with sheetExtOptional
  0A 00 00 00  //   icvPlain 10 (red)
  8A 00 00 00  //   icvPlain12 10, fCondFmtCalc
  01 00 00 00 0A 00 00 00 00 00 00 00 00 00 00 00  //   CFColor: indexed 10, no tint
)";

TBytes HandMadeWorkbook() {
  using namespace test;
  TBytes globals;
  AddRecord(globals, BIFFID_BOF, BOF8(0x0005));
  for (int i = 0; i < 4; ++i)
    AddRecord(globals, BIFFID_FONT,
              {0xC8, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'});
  for (int i = 0; i < 16; ++i)
    AddRecord(globals, BIFFID_XF,
              Cat({{0, 0, 0, 0}, i < 15 ? Le16(0xFFF5) : Le16(0), {0x20}, TBytes(13, 0)}));
  const TBytes extra = Hex(KGlobalsExtra);
  globals.insert(globals.end(), extra.begin(), extra.end());
  AddRecord(globals, BIFFID_BOUNDSHEET, Boundsheet("One"));
  AddRecord(globals, BIFFID_BOUNDSHEET, Boundsheet("Two"));
  AddRecord(globals, BIFFID_EOF, {});
  TBytes one;
  AddRecord(one, BIFFID_BOF, BOF8(0x0010));
  const TBytes records = Hex(KSheetOne);
  one.insert(one.end(), records.begin(), records.end());
  AddRecord(one, BIFFID_EOF, {});
  TBytes two;
  AddSheet(two, {{BIFFID_NUMBER, Number(0, 0, 2)}});
  return CompoundOf(Cat({globals, one, two}));
}

// The records of a workbook stream with id AId, bodies in stream order, and
// the id of the record before each.
std::vector<std::pair<uint16_t, TBytes>> RecordsWithId(const TBytes& AStream, uint16_t AId) {
  std::vector<std::pair<uint16_t, TBytes>> out;
  uint16_t before = 0;
  for (size_t at = 0; at + 4 <= AStream.size();) {
    const uint16_t id = GetWord(AStream, at);
    const size_t length = GetWord(AStream, at + 2);
    if (at + 4 + length > AStream.size()) break;
    if (id == AId)
      out.emplace_back(before, TBytes(AStream.begin() + static_cast<ptrdiff_t>(at + 4),
                                      AStream.begin() + static_cast<ptrdiff_t>(at + 4 + length)));
    before = id;
    at += 4 + length;
  }
  return out;
}

TEST(SettingsSaved, AWorkbookReadAndSavedKeepsTheseRecordsAndSaysNothing) {
  const TBytes file = HandMadeWorkbook();
  const TBytes read = TCompoundFile::Open(file)->Root().Find(u"Workbook")->Data();
  TCapturingDocument doc;
  TPointerMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
  doc->LoadFromStream(in, true);
  ASSERT_TRUE(doc.TakeReports().empty());
  EXPECT_EQ(doc->Items(0)->TabColor(), 0xFF0000u);
  EXPECT_EQ(doc->Items(1)->TabColor(), 0xF0000000u);
  EXPECT_EQ(doc->OptionsDialog().ShowObjects(), TXwObjects::x12oPlaceholders);
  EXPECT_TRUE(doc->OptionsDialog().Uncalced());
  EXPECT_EQ(doc->Items(0)->PrintSettings().HeaderFooter().OddHeader(), u"&COne");

  const TBytes saved = test::SavedWorkbookStream(*doc);
  EXPECT_TRUE(doc.TakeReports().empty());
  for (const uint16_t id : {BIFFID_HIDEOBJ, uint16_t{0x089C}, BIFFID_SHEETEXT, BIFFID_UNCALCED}) {
    SCOPED_TRACE(id);
    const auto want = RecordsWithId(read, id);
    const auto got = RecordsWithId(saved, id);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, want[0].second);
  }
  EXPECT_EQ(RecordsWithId(saved, BIFFID_UNCALCED)[0].first, BIFFID_BOF) << "right after the sheet's BOF";

  // The file the save wrote (whose records of cell formats are this
  // writer's own now) saves again as it is.
  TCapturingDocument back, again;
  test::SaveAndLoad(*doc, *back);
  const TBytes second = test::SavedWorkbookStream(*back);
  test::SaveAndLoad(*back, *again);
  EXPECT_EQ(test::SavedWorkbookStream(*again), second);
  for (const uint16_t id : {BIFFID_HIDEOBJ, uint16_t{0x089C}, BIFFID_SHEETEXT, BIFFID_UNCALCED})
    EXPECT_EQ(RecordsWithId(second, id), RecordsWithId(saved, id)) << id;
  EXPECT_TRUE(back.TakeReports().empty());
  EXPECT_TRUE(again.TakeReports().empty());
}

} // namespace
} // namespace tallyra::settingssaved
