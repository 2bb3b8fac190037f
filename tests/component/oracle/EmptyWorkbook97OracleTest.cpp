// The built-in empty Excel 97 workbook as independent readers see it:
// python's zipfile opens the archive, python3-olefile the compound document
// and its property-set streams, python3-xlrd the workbook. What they read is
// compared with the layout of an empty Excel 97 workbook: one sheet
// "Sheet1", four Arial 10 fonts, the krona currency and accounting number
// formats, 21 cell formats, six built-in styles, the summary information and
// the document summary information with its user-defined section.

#include "Spreadsheets.h"
#include "component/EmptyWorkbook97.h"

#include <fstream>
#include <regex>
#include <unistd.h>

namespace tallyra {
namespace {

namespace fs = std::filesystem;

// The dumper script sits beside this test in the source tree, not among the fixtures, so its path
// starts from the source directory.
const fs::path KEmptyWorkbookScript =
    fs::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / "empty_workbook97_dump.py";

// Fields between two tabs are kept even when empty, but a trailing tab adds no last empty field,
// because getline stops at the end of the input without yielding one.
std::vector<std::string> SplitTabs(const std::string& ALine) {
  std::vector<std::string> fields;
  std::istringstream in(ALine);
  for (std::string f; std::getline(in, f, '\t');)
    fields.push_back(f);
  return fields;
}

// Puts one tab between fields. It is only used on prop lines, whose first field is "prop" and so
// never empty.
std::string JoinTabs(const std::vector<std::string>& AFields) {
  std::string line;
  for (const std::string& f : AFields)
    line += (line.empty() ? "" : "\t") + f;
  return line;
}

// A BLOB the dumper gives as hex, read as UTF-16 text.
std::string Utf16FromHex(const std::string& AQuotedHex) {
  // Drops the surrounding quotes; a value shorter than two characters gives no text. For example,
  // "\"4100\"" yields hex "4100".
  const std::string hex = AQuotedHex.size() >= 2 ? AQuotedHex.substr(1, AQuotedHex.size() - 2) : "";
  std::u16string text;
  // Each group of four hex digits is a little-endian UTF-16 unit, low byte first. For "4100" that
  // is 0x41 | 0x00 << 8, giving 'A'. A trailing group of fewer than four digits is ignored.
  for (size_t i = 0; i + 4 <= hex.size(); i += 4)
    text += static_cast<char16_t>(std::stoi(hex.substr(i, 2), nullptr, 16) |
                                  std::stoi(hex.substr(i + 2, 2), nullptr, 16) << 8);
  return Utf16ToUtf8(text);
}

// The author, last-saved-by and company texts, the creation time and the
// document GUID belong to whoever made the file: each is checked for its
// kind (and the GUID for its form) and then shown as "*".
std::string HideChosenValues(const std::string& ALine) {
  // Only lines with six fields that start with "prop" are touched; every other line comes back
  // unchanged.
  std::vector<std::string> f = SplitTabs(ALine);
  if (f.size() != 6 || f[0] != "prop") return ALine;
  const std::string summary = test::JsonQuote(u"\x05SummaryInformation");
  const std::string docSummary = test::JsonQuote(u"\x05"
                                                 u"DocumentSummaryInformation");
  // A text value must be typed LPSTR and quoted, so a value of another type stays visible and
  // makes the comparison fail.
  const bool text = f[4] == "LPSTR" && f[5].size() >= 2 && f[5].front() == '"';
  // Properties 4 and 8 of the summary section are the author and last-saved-by texts, 12 is the
  // creation time, and 15 of the document summary is the company.
  if (f[1] == summary && f[2] == "0" && (f[3] == "4" || f[3] == "8") && text) f[5] = "*";
  if (f[1] == summary && f[2] == "0" && f[3] == "12" && f[4] == "FILETIME") f[5] = "*";
  if (f[1] == docSummary && f[2] == "0" && f[3] == "15" && text) f[5] = "*";
  // Property 2 of the user-defined section must be a BLOB holding a braced GUID. That is 38
  // characters plus a NUL, so 39 UTF-16 units, 78 bytes, 156 hex digits plus two quotes. Only then
  // is it hidden.
  if (f[1] == docSummary && f[2] == "1" && f[3] == "2" && f[4] == "BLOB") {
    static const std::regex guid(R"(\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\}\0)");
    const std::string value = Utf16FromHex(f[5]);
    if (f[5].size() == 2 + 2 * 78 && std::regex_match(value, guid)) f[5] = "*";
  }
  return JoinTabs(f);
}

// The stream names are quoted as the dumper quotes them, including the leading \x05 character, so
// they match its prop and stream lines.
std::vector<std::string> ExpectedEmptyWorkbookLines() {
  const std::string summary = test::JsonQuote(u"\x05SummaryInformation");
  const std::string docSummary = test::JsonQuote(u"\x05"
                                                 u"DocumentSummaryInformation");
  // The lines are listed in the order the dumper prints them, since the test compares them one
  // index at a time.
  std::vector<std::string> lines = {
      "zip\tentries=1\t\"Empty.xls\"\tmethod=8", // deflated
      "cfb\tclsid=00020820-0000-0000-C000-000000000046",
      "stream\t" + docSummary + "\t4096",
      "stream\t" + summary + "\t4096",
      "stream\t\"Workbook\"\t4096",
      "book\tbiff=80\tcodepage=1200\tdatemode=0\tsheets=1",
      "sheet\t0\t\"Sheet1\"\tvisibility=0\trows=0\tcols=0\tdefcolwidth=8\tdefrowheight=255",
      "view\t0\tgrid=1\theaders=1\tzeros=1\tautogridcolour=1\toutline=1\tselected=1\tactive=1\tgridcolour=64",
  };
  // The four fonts are identical, differing only in their index 0 to 3.
  for (int i = 0; i < 4; ++i)
    lines.push_back("font\t" + std::to_string(i) +
                    "\t\"Arial\"\theight=200\tweight=400\tcolour=32767\titalic=0\tunderline=0\tstruck=0"
                    "\toutline=0\tshadow=0\tescapement=0\tfamily=0\tcharset=0");
  // The entries stay in the dumper's output order, which puts 42 before 41 and 44 before 43, not
  // in numeric order.
  const std::pair<int, std::u16string_view> formats[] = {
      {5, uR"(#,##0\ "kr";\-#,##0\ "kr")"},
      {6, uR"(#,##0\ "kr";[Red]\-#,##0\ "kr")"},
      {7, uR"(#,##0.00\ "kr";\-#,##0.00\ "kr")"},
      {8, uR"(#,##0.00\ "kr";[Red]\-#,##0.00\ "kr")"},
      {42, uR"(_-* #,##0\ "kr"_-;\-* #,##0\ "kr"_-;_-* "-"\ "kr"_-;_-@_-)"},
      {41, uR"(_-* #,##0\ _k_r_-;\-* #,##0\ _k_r_-;_-* "-"\ _k_r_-;_-@_-)"},
      {44, uR"(_-* #,##0.00\ "kr"_-;\-* #,##0.00\ "kr"_-;_-* "-"??\ "kr"_-;_-@_-)"},
      {43, uR"(_-* #,##0.00\ _k_r_-;\-* #,##0.00\ _k_r_-;_-* "-"??\ _k_r_-;_-@_-)"},
  };
  for (const auto& [id, text] : formats)
    lines.push_back("format\t" + std::to_string(id) + "\t" + test::JsonQuote(text));
  // Font, number format, style or cell format, parent and used-attribute
  // flags of each cell format; every one is locked, general and bottom
  // aligned, without borders or fill.
  struct TXF {
    int Font, Format;
    bool Style;
    int Parent;
    const char* Used;
  };
  // Builds 21 entries: index 0, four with fonts 1 and 2, ten more style entries (5 to 14), the
  // cell entry 15 whose parent is 0, and style entries 16 to 20.
  std::vector<TXF> xfs = {{0, 0, true, 4095, "0x00"}};
  for (const int font : {1, 1, 2, 2})
    xfs.push_back({font, 0, true, 4095, "0xF4"});
  // The loop variable only counts the ten entries; it sets no field.
  for (int i = 5; i <= 14; ++i)
    xfs.push_back({0, 0, true, 4095, "0xF4"});
  xfs.push_back({0, 0, false, 0, "0x00"});
  // These become entries 16 to 20, which the styles below point to: Comma uses 16 with format 43,
  // Comma [0] 17 with 41, Currency 18 with 44, Currency [0] 19 with 42, and Percent 20 with 9.
  for (const int format : {43, 41, 44, 42, 9})
    xfs.push_back({1, format, true, 4095, "0xF8"});
  for (size_t i = 0; i < xfs.size(); ++i)
    lines.push_back("xf\t" + std::to_string(i) + "\tfont=" + std::to_string(xfs[i].Font) +
                    "\tformat=" + std::to_string(xfs[i].Format) + "\tstyle=" + (xfs[i].Style ? "1" : "0") +
                    "\tparent=" + std::to_string(xfs[i].Parent) + "\tlocked=1\thidden=0\tused=" +
                    xfs[i].Used + "\thalign=0\tvalign=2\trotation=0\tborders=0\tfill=0\tcolours=64/65");
  // Normal points to entry 0, the one entry here with used flags 0x00 and font 0 that is a style.
  const std::pair<const char*, int> styles[] = {{"Comma", 16},        {"Comma [0]", 17}, {"Currency", 18},
                                                {"Currency [0]", 19}, {"Normal", 0},     {"Percent", 20}};
  for (const auto& [name, xf] : styles)
    lines.push_back(std::string("style\t\"") + name + "\"\tbuiltin=1\txf=" + std::to_string(xf));

  const std::string none = "clsid=00000000-0000-0000-0000-000000000000";
  const std::vector<std::string> propertySets = {
      "propset\t" + docSummary + "\tbyteorder=0xfffe\tversion=0\tsystem=0x00020106\t" + none +
          "\tsections=2\ttail=zero",
      "section\t" + docSummary + "\t0\tfmtid=D5CDD502-2E9C-101B-9397-08002B2CF9AE\tproperties=9",
      "prop\t" + docSummary + "\t0\t1\tI2\t1252",
      "prop\t" + docSummary + "\t0\t11\tBOOL\tfalse",
      "prop\t" + docSummary + "\t0\t12\tVECTOR|VARIANT\t[[\"LPSTR\", \"Worksheets\"], [\"I4\", 1]]",
      "prop\t" + docSummary + "\t0\t13\tVECTOR|LPSTR\t[[\"LPSTR\", \"Sheet1\"]]",
      "prop\t" + docSummary + "\t0\t15\tLPSTR\t*",
      "prop\t" + docSummary + "\t0\t16\tBOOL\tfalse",
      "prop\t" + docSummary + "\t0\t19\tBOOL\tfalse",
      "prop\t" + docSummary + "\t0\t22\tBOOL\tfalse",
      "prop\t" + docSummary + "\t0\t23\tI4\t528490", // application version 0x0008106A
      "section\t" + docSummary + "\t1\tfmtid=D5CDD505-2E9C-101B-9397-08002B2CF9AE\tproperties=3",
      "prop\t" + docSummary + "\t1\t0\tDICTIONARY\t[[2, \"_PID_GUID\"]]",
      "prop\t" + docSummary + "\t1\t1\tI2\t1252",
      "prop\t" + docSummary + "\t1\t2\tBLOB\t*",
      "propset\t" + summary + "\tbyteorder=0xfffe\tversion=0\tsystem=0x00020106\t" + none +
          "\tsections=1\ttail=zero",
      "section\t" + summary + "\t0\tfmtid=F29F85E0-4FF9-1068-AB91-08002B27B3D9\tproperties=6",
      "prop\t" + summary + "\t0\t1\tI2\t1252",
      "prop\t" + summary + "\t0\t4\tLPSTR\t*",
      "prop\t" + summary + "\t0\t8\tLPSTR\t*",
      "prop\t" + summary + "\t0\t12\tFILETIME\t*",
      "prop\t" + summary + "\t0\t18\tLPSTR\t\"Microsoft Excel\"",
      "prop\t" + summary + "\t0\t19\tI4\t0",
  };
  // The property-set lines come last, after the styles, following the dumper's order.
  lines.insert(lines.end(), propertySets.begin(), propertySets.end());
  return lines;
}

TEST(EmptyWorkbook97Oracle, IndependentReadersSeeTheLayoutOfAnEmptyExcel97Workbook) {
  // The directory name carries the process id, and it is cleared first so files left by an earlier
  // run with the same id cannot interfere.
  const fs::path dir = fs::temp_directory_path() / ("tallyra-empty97-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path zip = dir / "empty.zip";
  {
    const std::span<const uint8_t> bytes = EmptyWorkbook97Zip();
    // The stream closes at the end of the block, so every byte is written before the script opens
    // the archive.
    std::ofstream out(zip, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::string> have =
      test::RunLines(test::ShellQuote(TALLYRA_PYTHON) + " " +
                     test::ShellQuote(KEmptyWorkbookScript.string()) + " " + test::ShellQuote(zip.string()));
  // The directory is removed before any expectation, so a failing comparison leaves no files
  // behind.
  fs::remove_all(dir);
  // Values chosen by whoever made the file become "*" here, matching the "*" placed in the
  // expected lines.
  for (std::string& line : have)
    line = HideChosenValues(line);
  const std::vector<std::string> want = ExpectedEmptyWorkbookLines();
  // The sizes are checked on their own, and the loop runs to the longer list. A missing line then
  // shows as "(none)" with its index instead of being skipped.
  EXPECT_EQ(have.size(), want.size());
  for (size_t i = 0; i < std::max(have.size(), want.size()); ++i)
    EXPECT_EQ(i < have.size() ? have[i] : "(none)", i < want.size() ? want[i] : "(none)") << "line " << i;
}

} // namespace
} // namespace tallyra
