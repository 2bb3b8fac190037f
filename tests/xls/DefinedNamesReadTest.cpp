// NAME records read into the workbook model's defined names.

#include "xls/Names.h"

#include "BIFFTestUtil.h"
#include "CompoundTestUtil.h"
#include "workbook/ClassFactory.h"
#include "workbook/DataWorkbook.h"
#include "xls/BIFFIds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tallyra;
using namespace tallyra::test;

namespace {

std::string HexText(std::span<const uint8_t> ABytes) {
  static const char* const KDigits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : ABytes) {
    out += KDigits[b >> 4];
    out += KDigits[b & 15];
  }
  return out.empty() ? "-" : out;
}

// The spelling xlrd gives a built-in kind.
std::string BuiltInText(TXwBuiltInName AKind) {
  static const char* const KTexts[] = {"Consolidate_Area", "Extract",      "Database",    "Criteria",
                                       "Print_Area",       "Print_Titles", "Sheet_Title", "_FilterDatabase"};
  return KTexts[static_cast<size_t>(AKind)];
}

// A name as a "name" line of the xlrd dump (tests/fixtures/biff/README.md).
std::string DumpLine(const TXwDefinedName& AName) {
  const bool builtIn = AName.BuiltIn != TXwBuiltInName::bnNone;
  std::ostringstream out;
  out << "name\t" << AName.LocalSheetId << "\t\""
      << (builtIn ? BuiltInText(AName.BuiltIn) : Utf16ToUtf8(AName.Name())) << "\"\t" << (builtIn ? 1 : 0)
      << "\t" << (AName.Hidden ? 1 : 0) << "\t"
      << HexText(std::span<const uint8_t>(AName.Ptgs).subspan(AName.Ptgs.empty() ? 0 : 1));
  return out.str();
}

struct TNamesFixture {
  TXwPlainClassFactory Factory;
  TXwDataWorkbook Workbook{Factory};
  TXwDefinedNames& Names = Workbook.DefinedNames();
};

// A NAME body: the fixed 14 bytes, the name and what follows it.
TBytes NameBody(uint16_t AOptions, uint8_t ACch, uint16_t ACce, uint16_t AItab, const char* ARest,
                std::array<uint8_t, 4> ATextLengths = {}) {
  TBytes b = Hex(ARest);
  const uint8_t head[] = {uint8_t(AOptions),
                          uint8_t(AOptions >> 8),
                          0,
                          ACch,
                          uint8_t(ACce),
                          uint8_t(ACce >> 8),
                          0,
                          0,
                          uint8_t(AItab),
                          uint8_t(AItab >> 8),
                          ATextLengths[0],
                          ATextLengths[1],
                          ATextLengths[2],
                          ATextLengths[3]};
  b.insert(b.begin(), std::begin(head), std::end(head));
  return b;
}

} // namespace

TEST(DefinedNamesRead, NameRecordsOfIndependentWritersAsXlrdReadsThem) {
  // names.xls: LibreOffice's print area, workbook and sheet names;
  // libreoffice.xls and gnumeric.xls: a constant, built-in names on every
  // sheet, a #REF! print area.
  const std::filesystem::path fixtures = TALLYRA_FIXTURE_DIR;
  const std::pair<const char*, const char*> files[] = {
      {"names/names.xls", "names/names.xlrd-names.txt"},
      {"names/names-refs.xls", "names/names-refs.xlrd-names.txt"},
      {"biff/libreoffice.xls", "biff/libreoffice.extra.xlrd.txt"},
      {"biff/gnumeric.xls", "biff/gnumeric.extra.xlrd.txt"},
  };
  for (const auto& [xls, dump] : files) {
    SCOPED_TRACE(xls);
    std::vector<std::string> expected;
    std::ifstream in(fixtures / dump);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("name\t")) expected.push_back(line);
    ASSERT_FALSE(expected.empty());

    TNamesFixture f;
    const auto doc = TCompoundFile::Open(ReadFileBytes(fixtures / xls));
    TRecordSource src(doc->Root().Find(u"Workbook")->Data());
    TBIFFHeader h;
    TBytes body;
    while (src.Stream.ReadRecord(h, body))
      if (h.RecID == BIFFID_NAME) ReadNAME(f.Names, body);
    std::vector<std::string> got;
    for (const auto& n : f.Names)
      got.push_back(DumpLine(*n));
    EXPECT_EQ(got, expected);
  }
}

TEST(DefinedNamesRead, FlagsKindsAndTexts) {
  struct TCase {
    const char* Name;
    TBytes Body;
    const char16_t* Text;
    TXwBuiltInName Kind;
    int32_t Sheet;
    uint8_t Unused97;
    bool Hidden, Function, VbProcedure, Xlm, CalcExp;
    int32_t Group;
    const char* Ptgs;
  };
  const TCase cases[] = {
      {"PrintAreaOfSheet2", NameBody(0x0020, 1, 0, 2, "00 06"), u"", TXwBuiltInName::bnPrintArea, 1, 0, false,
       false, false, false, false, 0, "FF"},
      {"FilterDatabase", NameBody(0x0021, 1, 3, 1, "00 0D 1E 01 00"), u"", TXwBuiltInName::bnFilterDatabase,
       0, 0, true, false, false, false, false, 0, "FF 1E 01 00"},
      {"UnknownBuiltInKept", NameBody(0x0020, 1, 0, 0, "00 01"), u"_xlnm.Auto_Open", TXwBuiltInName::bnNone,
       -1, 1, false, false, false, false, false, 0, "FF"},
      {"BuiltInCode16Bit", NameBody(0x0020, 1, 0, 3, "01 07 00"), u"", TXwBuiltInName::bnPrintTitles, 2, 0,
       false, false, false, false, false, 0, "FF"},
      {"FunctionGroup1", NameBody(0x0042, 2, 0, 0, "00 46 6E"), u"Fn", TXwBuiltInName::bnNone, -1, 0, false,
       true, false, false, false, 1, "FF"},
      {"FunctionGroup63", NameBody(0x0FC6, 2, 0, 0, "00 46 6E"), u"Fn", TXwBuiltInName::bnNone, -1, 0, false,
       true, true, false, false, 63, "FF"},
      {"Name16Bit", NameBody(0x0000, 2, 1, 0, "01 A9 03 42 00 17"), u"\u03A9B", TXwBuiltInName::bnNone, -1, 0,
       false, false, false, false, false, 0, "FF 17"},
      // Excel's name of a newer function (hidden, fFunc, fProc) and a VBA
      // procedure's (fOB, fProc); a definition that returns an array
      // (fCalcExp).
      {"FutureFunction", NameBody(0x000B, 5, 0, 0, "00 5F 78 6C 66 6E"), u"_xlfn", TXwBuiltInName::bnNone, -1,
       0, true, true, false, true, false, 0, "FF"},
      {"VbProcedure", NameBody(0x000C, 1, 0, 0, "00 4D"), u"M", TXwBuiltInName::bnNone, -1, 0, false, false,
       true, true, false, 0, "FF"},
      {"ReturnsAnArray", NameBody(0x0010, 1, 3, 0, "00 41 1E 01 00"), u"A", TXwBuiltInName::bnNone, -1, 0,
       false, false, false, false, true, 0, "FF 1E 01 00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNamesFixture f;
    const TXwDefinedName* n = ReadNAME(f.Names, c.Body);
    EXPECT_EQ(n->Name(), c.Text);
    EXPECT_EQ(n->BuiltIn, c.Kind);
    EXPECT_EQ(n->LocalSheetId, c.Sheet);
    EXPECT_EQ(n->Unused97, c.Unused97);
    EXPECT_EQ((std::array{n->Hidden, n->Function, n->VbProcedure, n->Xlm, n->CalcExp}),
              (std::array{c.Hidden, c.Function, c.VbProcedure, c.Xlm, c.CalcExp}));
    EXPECT_EQ(n->FunctionGroupId, c.Group);
    EXPECT_EQ(n->Ptgs, Hex(c.Ptgs));
  }

  // The four texts after the formula, each with its own option byte.
  TNamesFixture f;
  const TXwDefinedName* n = ReadNAME(
      f.Names, NameBody(0, 1, 1, 0, "00 4E 17  00 4D  01 44 00 45 00  00 48  00 53 54", {1, 2, 1, 2}));
  EXPECT_EQ(n->CustomMenu, u"M");
  EXPECT_EQ(n->Description, u"DE");
  EXPECT_EQ(n->Help, u"H");
  EXPECT_EQ(n->StatusBar, u"ST");
}

// What the tokens of a name's formula hold after them (RgbExtra) stays with
// them, in the form a formula cell keeps: 0xFE, its size, the tokens, the
// data. The texts of older writers follow those data.
struct TNameDataCase {
  const char* Name;
  TBytes Body;
  const char* Ptgs;
  std::u16string Description;
};

class DefinedNamesReadData : public testing::TestWithParam<TNameDataCase> {};

TEST_P(DefinedNamesReadData, StaysWithTheTokens) {
  TNamesFixture f;
  const TXwDefinedName* n = ReadNAME(f.Names, GetParam().Body);
  EXPECT_EQ(n->Ptgs, Hex(GetParam().Ptgs));
  EXPECT_EQ(n->Description, GetParam().Description);
  EXPECT_TRUE(n->CustomMenu.empty() && n->Help.empty() && n->StatusBar.empty());
}

// PtgArray (array class) of 1 column and 1 row (PtgExtraArray: columns - 1,
// rows - 1), whose value is the number 1.
#define ONE_BY_ONE_ARRAY "60 00 00 00 00 00 00 00"
#define VALUE_ONE "00 00 00  01 00 00 00 00 00 00 F0 3F"

INSTANTIATE_TEST_SUITE_P(
    DefinedNamesRead, DefinedNamesReadData,
    testing::Values(
        // {1,2;3,4}: 2 columns, 2 rows of numbers.
        TNameDataCase{"NumbersOfTwoRows", NameBody(0, 1, 8, 0, R"(
            00 4E
            60 00 00 00 00 00 00 00
            01 01 00
            01 00 00 00 00 00 00 F0 3F  01 00 00 00 00 00 00 00 40
            01 00 00 00 00 00 00 08 40  01 00 00 00 00 00 00 10 40)"),
                      R"(FE 27 00
            60 00 00 00 00 00 00 00
            01 01 00
            01 00 00 00 00 00 00 F0 3F  01 00 00 00 00 00 00 00 40
            01 00 00 00 00 00 00 08 40  01 00 00 00 00 00 00 10 40)",
                      u""},
        // {"A";"CC";"BBB"} as LibreOffice writes it: texts as
        // XLUnicodeString, one of them 16-bit, after a boolean and an error.
        TNameDataCase{"TextsBooleansAndErrors", NameBody(0, 1, 8, 0, R"(
            00 4E
            60 00 00 00 00 00 00 00
            04 00 00
            02 01 00 00 41  02 02 00 01 43 00 43 00  02 03 00 00 42 42 42
            04 01 00 00 00 00 00 00 00  10 07 00 00 00 00 00 00 00)"),
                      R"(FE 29 00
            60 00 00 00 00 00 00 00
            04 00 00
            02 01 00 00 41  02 02 00 01 43 00 43 00  02 03 00 00 42 42 42
            04 01 00 00 00 00 00 00 00  10 07 00 00 00 00 00 00 00)",
                      u""},
        // A 16-bit text (U+03A9 and "B"), then the number 1: the text takes
        // two bytes a character, so the number and then the description
        // are found where they are.
        TNameDataCase{"AWideTextThenANumberThenADescription",
                      NameBody(0, 1, 8, 0, R"(
            00 4E
            60 00 00 00 00 00 00 00
            01 00 00
            02 02 00 01 A9 03 42 00  01 00 00 00 00 00 00 F0 3F
            00 44)",
                               {0, 1, 0, 0}),
                      R"(FE 14 00
            60 00 00 00 00 00 00 00
            01 00 00
            02 02 00 01 A9 03 42 00  01 00 00 00 00 00 00 F0 3F)",
                      u"D"},
        TNameDataCase{"ConstantsThenADescription",
                      NameBody(0, 1, 8, 0, "00 4E  " ONE_BY_ONE_ARRAY "  " VALUE_ONE "  00 44", {0, 1, 0, 0}),
                      "FE 0C 00  " ONE_BY_ONE_ARRAY "  " VALUE_ONE, u"D"},
        // PtgMemArea (4 unused bytes, cce 3) holds its areas after the
        // tokens (PtgExtraMem: count, then each area in 8 bytes).
        TNameDataCase{"AMemAreaItsAreasThenADescription",
                      NameBody(0, 1, 10, 0, R"(
            00 4E
            26 00 00 00 00 03 00  1E 01 00
            01 00  00 00 01 00 00 00 01 00
            00 44)",
                               {0, 1, 0, 0}),
                      "FE 0A 00  26 00 00 00 00 03 00  1E 01 00  01 00  00 00 01 00 00 00 01 00", u"D"},
        // A label token's columns (PtgElfColS): their size is not told, so
        // they run to the record's end, and what the lengths would make a
        // text stays with them.
        TNameDataCase{"LabelColumnsRunToTheEnd",
                      NameBody(0, 1, 6, 0, "00 4E  18 0D 00 00 00 00  AA BB 00 44", {0, 1, 0, 0}),
                      "FE 04 00  18 0D 00 00 00 00  AA BB 00 44", u""},
        // Tokens that carry nothing after them: bytes after them are no
        // part of the formula.
        TNameDataCase{"BytesAfterPlainTokens", NameBody(0, 1, 3, 0, "00 4E  1E 01 00  99 99"), "FF 1E 01 00",
                      u""},
        // A token that cannot be walked: whatever follows may be its data,
        // and is kept with it.
        TNameDataCase{"AnUnknownTokenKeepsWhatFollows", NameBody(0, 1, 3, 0, "00 4E  1A 01 00  77"),
                      "FE 01 00  1A 01 00  77", u""}),
    [](const testing::TestParamInfo<TNameDataCase>& AInfo) { return std::string(AInfo.param.Name); });

#undef ONE_BY_ONE_ARRAY
#undef VALUE_ONE

TEST(DefinedNamesRead, ShortRecordsRaiseAndAddNothing) {
  const TBytes cases[] = {
      Hex("00 00 00 05"),                       // cut in the fixed part
      NameBody(0, 5, 0, 0, "00 41 42"),         // name past the end
      NameBody(0, 2, 0, 0, "01 41 00 42"),      // 16-bit name past the end
      NameBody(0, 1, 9, 0, "00 41 1E 01 00"),   // formula past the end
      NameBody(0, 1, 0, 0, "00 41 00 4D", {3}), // custom menu past the end
      NameBody(0x0020, 0, 0, 1, "00"),          // built-in name without its code
  };
  for (const TBytes& body : cases) {
    TNamesFixture f;
    EXPECT_THROW(ReadNAME(f.Names, body), Exception);
    EXPECT_EQ(f.Names.Count(), 0);
  }
}

TEST(DefinedNamesRead, AReusedSlotCarriesNothingOfTheWithdrawnName) {
  TNamesFixture f;
  TXwDefinedName* old = f.Names.Add(u"Old", 0);
  old->Hidden = true;
  old->Description = u"gone";
  old->FunctionGroupId = 5;
  old->Area = {1, 2, 3, 4, 5};
  old->SimpleName = TXwSimpleNameType::xsntArea;
  old->Ptgs = Hex("FF 1E 01 00");
  old->Unused97 = 9;
  old->Xlm = old->CalcExp = true;
  f.Names.Withdraw(old);

  const TXwDefinedName* n = ReadNAME(f.Names, NameBody(0x0020, 1, 0, 1, "00 06"));
  ASSERT_EQ(n, old); // the freed slot
  EXPECT_FALSE(n->Deleted);
  EXPECT_EQ(n->BuiltIn, TXwBuiltInName::bnPrintArea);
  EXPECT_FALSE(n->Hidden || n->Xlm || n->CalcExp);
  EXPECT_TRUE(n->Description.empty());
  EXPECT_EQ(n->FunctionGroupId, 0);
  EXPECT_EQ(n->Area.Col2, 0);
  EXPECT_EQ(n->SimpleName, TXwSimpleNameType::xsntNone);
  EXPECT_EQ(n->Unused97, 0);
  EXPECT_EQ(n->Ptgs, Hex("FF"));
  // Look-ups pass over free slots.
  f.Names.Delete(TXwBuiltInName::bnPrintArea, 0);
  EXPECT_EQ(f.Names.FindBuiltIn(TXwBuiltInName::bnPrintArea, 0), nullptr);
  EXPECT_EQ(f.Names.FindIdInSheet(u"", 0), -1);
}
