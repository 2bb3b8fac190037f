// Damaged copies of real ChemStation workbooks and of files other programs
// wrote, loaded as the application loads them (a stream handed to
// TXLSDocument::LoadFromStream): each case ends in a clean read or in our
// Exception, whose message names the place (the record and sheet of the
// workbook stream, or the part of the compound document), and the workbook
// is left empty. Nothing else ever leaves a load: not a standard exception,
// and not one wrapped inside ours.

#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"
#include "tests/Samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>

namespace tallyra {
namespace {

using testing::HasSubstr;

using test::Get16;
using test::Get32;
using test::kFixtureDir;
using test::Put16;
using test::Put32;

// Where things lie in a compound document: its sector size, the FAT entries
// of the first 109 FAT sectors, and the file offset of each directory entry.
struct TLayout {
  size_t SectorSize = 512;
  std::vector<uint32_t> Fat;
  std::vector<size_t> Entries;

  explicit TLayout(const TBytes& AFile) {
    SectorSize = size_t{1} << Get16(AFile, 0x1E);
    const auto offset = [&](uint32_t ASector) { return (size_t{ASector} + 1) * SectorSize; };
    for (size_t i = 0; i < Get32(AFile, 0x2C) && i < 109; ++i)
      for (size_t k = 0; k < SectorSize / 4; ++k)
        Fat.push_back(Get32(AFile, offset(Get32(AFile, 0x4C + 4 * i)) + 4 * k));
    for (uint32_t s = Get32(AFile, 0x30); s < Fat.size() && Entries.size() < 4096; s = Fat[s])
      for (size_t e = 0; e < SectorSize / 128; ++e)
        Entries.push_back(offset(s) + 128 * e);
  }
  // The directory entry of the workbook stream ("Workbook", or "Book").
  size_t WorkbookEntry(const TBytes& AFile) const {
    for (size_t at : Entries) {
      std::u16string name;
      for (size_t i = 0; i + 1 < Get16(AFile, at + 0x40) / 2u; ++i)
        name.push_back(char16_t(Get16(AFile, at + 2 * i)));
      if (name == u"Workbook" || name == u"Book") return at;
    }
    throw std::runtime_error("no workbook stream");
  }
  size_t FatEntryOffset(uint32_t ASector, const TBytes& AFile) const {
    const size_t perSector = SectorSize / 4;
    return (size_t{Get32(AFile, 0x4C + 4 * (ASector / perSector))} + 1) * SectorSize +
           4 * (ASector % perSector);
  }
};

// The workbook stream of a compound document, in file order, with the file
// offset of each of its bytes (its sectors need not follow each other).
struct TStreamMap {
  TBytes Bytes;
  std::vector<size_t> FileOffset;

  TStreamMap(const TBytes& AFile, const TLayout& ALayout) {
    const size_t entry = ALayout.WorkbookEntry(AFile);
    const uint32_t size = Get32(AFile, entry + 0x78);
    for (uint32_t s = Get32(AFile, entry + 0x74); s < ALayout.Fat.size() && Bytes.size() < size;
         s = ALayout.Fat[s])
      for (size_t i = 0; i < ALayout.SectorSize && Bytes.size() < size; ++i) {
        FileOffset.push_back((size_t{s} + 1) * ALayout.SectorSize + i);
        Bytes.push_back(AFile.at(FileOffset.back()));
      }
  }
  // The offset in the stream of the first record with id AId, if any.
  std::optional<size_t> Find(uint16_t AId) const {
    for (size_t pos = 0; pos + 4 <= Bytes.size(); pos += 4 + Get16(Bytes, pos + 2))
      if (Get16(Bytes, pos) == AId) return pos;
    return std::nullopt;
  }
  // Changes stream byte AAt in the file too.
  void Set(TBytes& AFile, size_t AAt, uint8_t AValue) {
    Bytes.at(AAt) = AValue;
    AFile.at(FileOffset.at(AAt)) = AValue;
  }
  void Set16(TBytes& AFile, size_t AAt, uint16_t AValue) {
    Set(AFile, AAt, uint8_t(AValue));
    Set(AFile, AAt + 1, uint8_t(AValue >> 8));
  }
};

// ---- The damage ----------------------------------------------------------------

struct TDamage {
  const char* Name;
  // Damages AFile in place; false when the file has nothing to damage so.
  std::function<bool(TBytes& AFile)> Apply;
  const char* Message; // part of the message when the load fails
};

// Changes the first record of the workbook stream whose id has an edit:
// the edit gets the stream offset of its body. Every file has one of them.
using TEdit = std::function<void(TStreamMap&, TBytes&, size_t)>;
std::function<bool(TBytes&)> InRecord(std::vector<std::pair<uint16_t, TEdit>> AEdits) {
  return [AEdits](TBytes& AFile) {
    TStreamMap map(AFile, TLayout(AFile));
    for (size_t pos = 0; pos + 4 <= map.Bytes.size(); pos += 4 + Get16(map.Bytes, pos + 2))
      for (const auto& [id, edit] : AEdits)
        if (Get16(map.Bytes, pos) == id) {
          edit(map, AFile, pos + 4);
          return true;
        }
    return false;
  };
}

// An edit that sets the word (or byte) at AAt of the body.
TEdit SetWord(ptrdiff_t AAt, uint16_t AValue) {
  return [=](TStreamMap& AMap, TBytes& AFile, size_t ABody) { AMap.Set16(AFile, ABody + AAt, AValue); };
}
TEdit SetByte(ptrdiff_t AAt, uint8_t AValue) {
  return [=](TStreamMap& AMap, TBytes& AFile, size_t ABody) { AMap.Set(AFile, ABody + AAt, AValue); };
}

constexpr uint16_t NUMBER = 0x0203, LABEL = 0x0204, LABELSST = 0x00FD, RK = 0x027E, SST = 0x00FC,
                   SELECTION = 0x001D, MERGEDCELLS = 0x00E5, BOUNDSHEET = 0x0085, FONT = 0x0031,
                   DIMENSIONS = 0x0200, BOF = 0x0809;

const TDamage kDamages[] = {
    {"CutInTheMiddle", [](TBytes& AFile) { return AFile.resize(AFile.size() / 2), true; },
     "Corrupt compound document"},
    {"LastSectorCutShort",
     [](TBytes& AFile) {
       const TLayout layout(AFile);
       TStreamMap map(AFile, layout);
       // Cut inside the workbook stream's last sector.
       AFile.resize(map.FileOffset.back() - 1);
       return true;
     },
     "Corrupt compound document"},
    {"WorkbookSizeWrapped",
     [](TBytes& AFile) {
       const TLayout layout(AFile);
       Put32(AFile, layout.WorkbookEntry(AFile) + 0x78, 0xFFFFFFFF);
       return true;
     },
     "bytes but the file has only"},
    {"WorkbookChainLoops",
     [](TBytes& AFile) {
       const TLayout layout(AFile);
       const uint32_t first = Get32(AFile, layout.WorkbookEntry(AFile) + 0x74);
       const uint32_t second = layout.Fat.at(first);
       if (second >= layout.Fat.size()) return false;
       Put32(AFile, layout.FatEntryOffset(second, AFile), first);
       return true;
     },
     "a second time"},
    {"DirectoryLoops",
     [](TBytes& AFile) {
       const TLayout layout(AFile);
       Put32(AFile, layout.WorkbookEntry(AFile) + 0x44, 0); // left sibling: the root entry
       return true;
     },
     "Corrupt compound document"},
    // Counts: the strings of the SST, the areas of a SELECTION or MERGEDCELLS.
    {"CountLies",
     InRecord(
         {{SST, SetWord(4, 0x7FFF)}, {SELECTION, SetWord(7, 0x7FFF)}, {MERGEDCELLS, SetWord(0, 0x7FFF)}}),
     "Error on reading record #"},
    {"RecordLengthLiesLong", InRecord({{DIMENSIONS, SetWord(-2, 0xFFFF)}}), "Error on reading record #"},
    {"RecordLengthLiesShort",
     InRecord({{NUMBER, SetWord(-2, 12)},
               {LABELSST, SetWord(-2, 8)},
               {LABEL, SetWord(-2, 7)},
               {RK, SetWord(-2, 8)}}),
     "Error on reading record #"},
    {"SheetNameLengthLies", InRecord({{BOUNDSHEET, SetByte(6, 0xFF)}}), "Error on reading record #"},
    {"FontNameLengthLies", InRecord({{FONT, SetByte(14, 0xFF)}}), "Error on reading record #"},
    {"CellFormatIndexLies",
     InRecord({{NUMBER, SetWord(4, 0x7FFF)}, {LABELSST, SetWord(4, 0x7FFF)}, {LABEL, SetWord(4, 0x7FFF)}}),
     "Error on reading record #"},
    {"TextLengthLies", InRecord({{LABELSST, SetWord(8, 0x7FFF)}, {LABEL, SetWord(6, 0xFFFF)}}),
     "Error on reading record #"},
    {"FirstBOFTurnedIntoAnEOF", InRecord({{BOF, SetWord(-4, 0x000A)}}), "not an Excel workbook"},
};

// ---- The files -----------------------------------------------------------------

struct TSource {
  const char* Name;
  std::filesystem::path File; // empty: the first ChemStation REPORT01.xls of the samples
};

const TSource kSources[] = {
    {"LibreOffice", kFixtureDir / "biff/libreoffice.xls"},
    {"Gnumeric", kFixtureDir / "biff/gnumeric.xls"},
    {"SheetJS", kFixtureDir / "biff/sheetjs.xls"},
    {"ChemStation", {}},
};

std::optional<std::filesystem::path> ChemStationReport() {
  const std::filesystem::path samples = TALLYRA_SAMPLES_DIR;
  if (!std::filesystem::is_directory(samples)) return std::nullopt;
  std::vector<std::filesystem::path> reports;
  for (const auto& e : std::filesystem::recursive_directory_iterator(samples))
    if (e.is_regular_file() &&
        (e.path().filename() == "REPORT01.xls" || e.path().filename() == "Report01.xls"))
      reports.push_back(e.path());
  if (reports.empty()) return std::nullopt;
  std::sort(reports.begin(), reports.end());
  return reports.front();
}

// What a load of AFile ends in: "" for a clean read, else the message; any
// exception but ours, or ours wrapping another one, fails the test.
std::string LoadMessage(const TBytes& AFile) {
  test::TCapturingDocument doc;
  TPointerMemoryStream stream(AFile.data(), static_cast<int64_t>(AFile.size()));
  try {
    doc->LoadFromStream(stream, true);
    test::ComponentDump(*doc); // every cell read back
    return {};
  } catch (const Exception& e) {
    EXPECT_EQ(ForeignCause(e), "") << e.what();
    EXPECT_EQ(doc->Count(), 0) << "a failed load leaves the workbook empty";
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a tallyra::Exception: " << e.what();
    return e.what();
  }
}

using TCase = std::tuple<TSource, TDamage>;

class DamagedFiles : public testing::TestWithParam<TCase> {};

TEST_P(DamagedFiles, ReadCleanlyOrRaiseNamingThePlace) {
  const auto& [source, damage] = GetParam();
  std::filesystem::path file = source.File;
  if (file.empty()) {
    const auto report = ChemStationReport();
    if (!report) {
      TALLYRA_SKIP_WITHOUT_SAMPLES("no ChemStation REPORT01.xls under " << TALLYRA_SAMPLES_DIR);
    }
    file = *report;
  }
  TBytes bytes = test::ReadFileBytes(file);
  ASSERT_EQ(LoadMessage(bytes), "") << "the intact file reads";
  if (!damage.Apply(bytes)) GTEST_SKIP() << "the file has nothing to damage so";
  const std::string message = LoadMessage(bytes);
  if (!message.empty()) {
    EXPECT_THAT(message, HasSubstr(damage.Message));
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedFiles,
                         testing::Combine(testing::ValuesIn(kSources), testing::ValuesIn(kDamages)),
                         [](const testing::TestParamInfo<TCase>& AInfo) {
                           return std::string(std::get<0>(AInfo.param).Name) + "_" +
                                  std::get<1>(AInfo.param).Name;
                         });

// The files that once let std::length_error out of a load: version 4
// documents whose 64-bit stream sizes wrap the sector count.
TEST(DamagedFiles, WrappedVersion4SizesRaiseOurException) {
  for (const char* name : {"cfb-v4-size-wrap-root.bin", "cfb-v4-size-wrap-workbook.bin"}) {
    SCOPED_TRACE(name);
    const std::string message = LoadMessage(test::ReadFileBytes(kFixtureDir / "cfb/corpus" / name));
    EXPECT_THAT(message, HasSubstr("Corrupt compound document"));
    EXPECT_THAT(message, HasSubstr("bytes but the file has only"));
  }
}

// Random damage to every byte region of the files, many times: a fuzz-style
// loop whose only demand is that nothing but our Exception leaves a load.
TEST(DamagedFiles, RandomDamageLetsOnlyOurExceptionOut) {
  std::mt19937 random(2024);
  std::vector<std::filesystem::path> files;
  for (const auto& folder : {"biff", "robust", "names", "rstring"})
    for (const auto& e : std::filesystem::directory_iterator(kFixtureDir / folder))
      if (e.path().extension() == ".xls") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const TBytes bytes = test::ReadFileBytes(file);
    for (int i = 0; i < 60; ++i) {
      TBytes broken = bytes;
      const int changes = std::uniform_int_distribution<int>(1, 8)(random);
      for (int k = 0; k < changes; ++k) {
        const size_t at = std::uniform_int_distribution<size_t>(0, broken.size() - 1)(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0: // a flipped bit
          broken[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(random));
          break;
        case 1: // a byte set to an extreme
          broken[at] = std::uniform_int_distribution<int>(0, 1)(random) ? 0xFF : 0x00;
          break;
        case 2: // a word set to an extreme
          if (at + 1 < broken.size()) broken[at] = broken[at + 1] = 0xFF;
          break;
        default: // cut short
          broken.resize(std::max<size_t>(at, 1));
          break;
        }
      }
      LoadMessage(broken);
    }
  }
}

} // namespace
} // namespace tallyra
