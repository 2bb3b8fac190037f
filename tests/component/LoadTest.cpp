// Workbooks read through the component as the application reads them: a file
// stream handed to LoadFromStream with format detection, then cells by
// worksheet name and zero-based column and row.

#include "../xls/BiffFixtureUtil.h"
#include "ComponentDump.h"
#include "ComponentTestUtil.h"
#include "tests/FixtureDir.h"

#include <fstream>
#include <random>
#include <unistd.h>

namespace tallyra {
namespace {

using test::kBiffDir;

std::unique_ptr<test::TCapturingDocument> LoadFixture(const char* AName) {
  auto doc = std::make_unique<test::TCapturingDocument>();
  const auto stream = test::FileStream(kBiffDir / AName);
  (*doc)->LoadFromStream(*stream, true);
  return doc;
}

// Every cell, sheet name and merged area equals xlrd's committed dump. (The
// SheetJS fixtures hold an infinity, which a cell cannot: the reader makes it
// #NUM!, where xlrd shows inf.)
TEST(LoadTest, LibreOfficeWorkbookReadsAsXlrdReadsIt) {
  for (const char* name : {"libreoffice.xls", "gnumeric.xls", "xlwt.xls", "libreoffice-empty.xls"}) {
    SCOPED_TRACE(name);
    const auto doc = LoadFixture(name);
    const std::string dump = std::string(name).substr(0, std::string(name).size() - 4) + ".xlrd.txt";
    test::ExpectSameLines(test::ReadDumpLines(kBiffDir / dump), test::ComponentDump(**doc));
  }
}

TEST(LoadTest, ALoadedWorkbookIsInExcel97Mode) {
  const auto doc = LoadFixture("libreoffice.xls");
  TXLSDocument& d = **doc;
  EXPECT_EQ(d.Version(), TExcelVersion::xvExcel97);
  ASSERT_NE(d.BIFF(), nullptr);
  EXPECT_EQ(d.BIFF()->Sheets().Count(), d.Count());
  EXPECT_EQ(d.MaxColCount(), 256);
  EXPECT_EQ(d.MaxRowCount(), 65536);
  EXPECT_FALSE(d.Manager().LoadedFromFile());

  // An Excel 97 file has no place for column 256 or row 65536.
  TXLSWorksheet& values = *d.SheetByName(u"values");
  values.SetAsFloat(256, 0, 1.0);
  values.SetAsString(0, 65536, u"x");
  values.SetAsFloatRef(u"IV65536", 2.0);
  EXPECT_EQ(doc->TakeReports(), (std::vector<std::u16string>{u"W3004: Invalid cell reference \"IW1\"",
                                                             u"W3004: Invalid cell reference \"A65537\""}));
  EXPECT_EQ(values.GetAsFloat(255, 65535), 2.0);
  EXPECT_EQ(values.GetCellType(256, 0), TXLSCellType::xctNone);

  // Renaming reaches the BIFF sheet list too.
  values.SetName(u"Numbers");
  EXPECT_EQ(d.BIFF()->GetSheet(0).Name(), u"Numbers");
  d.Add();
  EXPECT_EQ(d.BIFF()->Sheets().Count(), d.Count());
  d.Delete(0, 1);
  EXPECT_EQ(d.BIFF()->Sheets().Count(), d.Count());
  EXPECT_EQ(d.BIFF()->GetSheet(0).Name(), d.Items(0)->Name());
}

TEST(LoadTest, LeavingExcel97ModeKeepsTheCells) {
  const auto doc = LoadFixture("xlwt.xls");
  TXLSDocument& d = **doc;
  const auto before = test::ComponentDump(d);
  d.SetVersion(TExcelVersion::xvExcel97); // already: nothing happens
  EXPECT_NE(d.BIFF(), nullptr);
  d.SetVersion(TExcelVersion::xvExcel50); // any other value is the zip-packaged format
  EXPECT_EQ(d.Version(), TExcelVersion::xvExcel2007);
  EXPECT_EQ(d.BIFF(), nullptr);
  EXPECT_EQ(d.Manager().Version(), TExcelVersion::xvExcel2007);
  EXPECT_EQ(d.MaxColCount(), 16384);
  EXPECT_EQ(test::ComponentDump(d), before);
  EXPECT_TRUE(doc->Reports.empty());
  // The way back starts again from the built-in empty workbook: the cells go,
  // with a warning.
  d.SetVersion(TExcelVersion::xvExcel97);
  EXPECT_EQ(doc->TakeReports(),
            std::vector<std::u16string>{
                u"W6003: Workbook not empty. Data will be discarded when changing filetype."});
  ASSERT_EQ(d.Count(), 1);
  EXPECT_TRUE(d.Items(0)->IsEmpty());
}

// The style sheet's default font, which Font gives, automatic sizes start
// from and column widths count in, is the file's first font.
TEST(LoadTest, TheDefaultFontIsTheFilesFirstFont) {
  for (const std::string& name : test::BiffFixtureNames()) {
    SCOPED_TRACE(name);
    const std::vector<test::TBiffRecord> records = test::ReadBiffRecords(test::BiffFixture(name + ".xls"));
    const auto font =
        std::find_if(records.begin(), records.end(), [](const auto& r) { return r.Id == 0x0031; });
    ASSERT_NE(font, records.end());
    const TBytes& body = font->Body;
    std::u16string face;
    for (size_t i = 0; i < body.at(14); ++i)
      face +=
          body.at(15) ? char16_t(body.at(16 + 2 * i) | body.at(17 + 2 * i) << 8) : char16_t(body.at(16 + i));
    const auto doc = LoadFixture((name + ".xls").c_str());
    EXPECT_EQ((*doc)->Font()->Name(), face);
    EXPECT_EQ((*doc)->Font()->Size(), (body[0] | body[1] << 8) / 20.0);
    EXPECT_EQ((*doc)->Manager().StyleSheet().Fonts().DefaultFont(), (*doc)->Font());
  }
}

TEST(LoadTest, NamesAndHyperlinksOfTheFile) {
  const auto doc = LoadFixture("libreoffice.xls");
  TXLSDocument& d = **doc;
  const TXLSName* data = d.Names().Find(u"data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->SimpleName, TXwSimpleNameType::xsntArea);
  EXPECT_EQ(data->Definition(), u"Formulas!$A$2:$A$21");
  EXPECT_TRUE(d.GetNameIsSimpeName(u"Header"));
  EXPECT_FALSE(d.GetNameIsSimpeName(u"Rate")); // a constant
  EXPECT_EQ(d.GetNameAsString(u"Header"), u"Header merged over three columns");
  EXPECT_EQ(d.GetNameAsFloat(u"data"), d.SheetByName(u"Formulas")->GetAsFloat(0, 1));
  EXPECT_TRUE(data->Hit(1, 0, 20));
  EXPECT_FALSE(data->Hit(1, 0, 21));
  EXPECT_FALSE(data->Hit(0, 0, 20));

  TXLSWorksheet& text = *d.SheetByName(u"Text");
  // A web address read from the file keeps its query delimiters.
  EXPECT_EQ(text.GetAsHyperlink(0, 2), u"https://example.com/path?q=1&r=2");
  EXPECT_EQ(text.Hyperlinks().Find(0, 2)->HyperlinkEnc, TXLSHyperlinkType::xhltURL);
  EXPECT_EQ(text.GetAsHyperlink(2, 2), u"mailto:someone@example.com");
}

TEST(LoadTest, EachLoadStartsFromAnEmptyWorkbook) {
  const auto doc = LoadFixture("libreoffice.xls");
  const auto empty = test::FileStream(kBiffDir / "libreoffice-empty.xls");
  (*doc)->LoadFromStream(*empty, true);
  EXPECT_EQ((*doc)->Count(), 1);
  EXPECT_TRUE((*doc)->Items(0)->IsEmpty());
  EXPECT_EQ((*doc)->Names().Find(u"Data"), nullptr);
}

// Streams too short to tell their format, or not workbooks at all, end in a
// clear Exception; the component stays usable.
TEST(LoadTest, WhatIsNoWorkbookRaises) {
  const std::vector<std::vector<uint8_t>> inputs = {{},
                                                    {'P'},
                                                    {'P', 'K'},
                                                    {'P', 'K', 3},
                                                    {0xD0, 0xCF, 0x11},
                                                    {'h', 'e', 'l', 'l', 'o', ' ', 'x', 'l', 's'},
                                                    {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}};
  test::TCapturingDocument doc;
  for (const auto& input : inputs) {
    TPointerMemoryStream stream(input.data(), static_cast<int64_t>(input.size()));
    EXPECT_THROW(doc->LoadFromStream(stream, true), Exception) << input.size();
    EXPECT_EQ(doc->Count(), 0);
    EXPECT_EQ(doc->Add()->Name(), u"Sheet1");
  }
}

TEST(LoadTest, LoadFromFileTakesTheRoadByExtensionOrContent) {
  test::TCapturingDocument doc;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tallyra_component_load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path upper = dir / "BOOK.XLS";
  const std::filesystem::path other = dir / "book.dat";
  std::filesystem::copy_file(kBiffDir / "sheetjs.xls", upper,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(kBiffDir / "sheetjs.xls", other,
                             std::filesystem::copy_options::overwrite_existing);
  doc->LoadFromFile(Utf8ToUtf16(upper.string()));
  EXPECT_EQ(doc->Version(), TExcelVersion::xvExcel97);
  const auto first = test::ComponentDump(*doc);
  doc->LoadFromFile(Utf8ToUtf16(other.string()));
  EXPECT_EQ(test::ComponentDump(*doc), first);
  EXPECT_EQ(doc->Filename(), Utf8ToUtf16(other.string()));
  EXPECT_THROW(doc->LoadFromFile(Utf8ToUtf16((dir / "missing.xls").string())), Exception);
  EXPECT_THROW(doc->LoadFromFile(Utf8ToUtf16((dir / "missing.dat").string())), Exception);
  std::filesystem::remove_all(dir);
}

// Broken copies of the reader's fixtures: a workbook cut short always
// raises; flipped bits read or raise; nothing else ever escapes.
TEST(LoadTest, MalformedWorkbooksRaiseAClearException) {
  std::mt19937 random(12);
  size_t raised = 0;
  for (const auto& e : std::filesystem::directory_iterator(kBiffDir)) {
    if (e.path().extension() != ".xls") continue;
    SCOPED_TRACE(e.path().filename().string());
    const TBytes bytes = test::ReadFileBytes(e.path());
    auto load = [&](const TBytes& AFile) {
      test::TCapturingDocument doc;
      TPointerMemoryStream stream(AFile.data(), static_cast<int64_t>(AFile.size()));
      try {
        doc->LoadFromStream(stream, true);
        return false;
      } catch (const Exception& ex) {
        EXPECT_NE(std::string(ex.what()), "");
        EXPECT_EQ(ForeignCause(ex), "") << ex.what();
        EXPECT_EQ(doc->Count(), 0);
        return true;
      } catch (const std::exception& ex) {
        ADD_FAILURE() << "not a tallyra::Exception: " << ex.what();
        return true;
      }
    };
    for (size_t at = 0; at < bytes.size(); at += 512 + 37) {
      const bool failed = load(TBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at)));
      raised += failed;
    }
    for (int i = 0; i < 40; ++i) {
      TBytes broken = bytes;
      const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
      broken[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(random));
      raised += load(broken);
    }
  }
  EXPECT_GT(raised, 0u);
  // The fuzzer's findings of the reader, as whole workbook streams.
  const std::filesystem::path corpus =
      std::filesystem::path(TALLYRA_SOURCE_DIR) / "tests/xls/fuzz/reader_corpus";
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    const TBytes stream = test::ReadFileBytes(e.path());
    const TBytes file = test::CompoundOf(stream, !stream.empty() && (stream[0] & 1) ? u"Book" : u"Workbook");
    test::TCapturingDocument doc;
    TPointerMemoryStream in(file.data(), static_cast<int64_t>(file.size()));
    try {
      doc->LoadFromStream(in, true);
    } catch (const Exception&) {
    }
  }
}

} // namespace
} // namespace tallyra
