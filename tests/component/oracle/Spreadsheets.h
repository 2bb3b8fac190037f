#pragma once
// The independent readers of a written workbook, run from oracle tests:
// python3-xlrd (xlrd_written.py's lines), LibreOffice and gnumeric (every
// sheet converted to CSV with the texts the cells show), and LibreOffice's
// PDF. TALLYRA_PYTHON and TALLYRA_SOURCE_DIR come from the test target.

#include "../../xls/CompoundTestUtil.h"
#include "LibreOffice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tallyra::test {

// The lines ACommand prints (its errors too); a failure is reported with them.
inline std::vector<std::string> RunLines(const std::string& ACommand) {
  int status = 0;
  std::string text;
  std::vector<std::string> lines = CommandLines(ACommand + " 2>&1", status, &text);
  EXPECT_EQ(status, 0) << ACommand << "\n" << text;
  return lines;
}

// A JSON string as Python's json.dumps writes it (ASCII only).
inline std::string JsonQuote(std::u16string_view AText) {
  std::string out = "\"";
  char hex[8];
  for (char16_t c : AText) {
    switch (c) {
    case u'"':
      out += "\\\"";
      break;
    case u'\\':
      out += "\\\\";
      break;
    case u'\n':
      out += "\\n";
      break;
    case u'\r':
      out += "\\r";
      break;
    case u'\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c > 0x7E) {
        std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
        out += hex;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

// The lines the script AScript of this folder prints over AFile, given the
// further arguments AArgs (each quoted).
inline std::vector<std::string> OracleScriptLines(const char* AScript, const std::filesystem::path& AFile,
                                                  const std::vector<std::string>& AArgs = {}) {
  const std::filesystem::path script =
      std::filesystem::path(TALLYRA_SOURCE_DIR) / "tests" / "component" / "oracle" / AScript;
  std::string command =
      ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(script.string()) + " " + ShellQuote(AFile.string());
  for (const std::string& a : AArgs)
    command += " " + ShellQuote(a);
  return RunLines(command);
}

// xlrd_written.py over AFile: "sheet", "cell" and "colwidth" lines.
inline std::vector<std::string> XlrdWritten(const std::filesystem::path& AFile) {
  return OracleScriptLines("xlrd_written.py", AFile);
}

using TCsvSheet = std::vector<std::vector<std::string>>;

// The records of a CSV text, quotes taken off; a quoted field may hold line
// breaks. LibreOffice writes the minus of a negative number as U+2212; it
// reads "-" here.
inline TCsvSheet ParseCsv(const std::string& AText) {
  TCsvSheet rows;
  std::vector<std::string> fields(1);
  bool quoted = false;
  auto endRecord = [&] {
    for (std::string& f : fields)
      for (size_t at; (at = f.find("\xE2\x88\x92")) != std::string::npos;)
        f.replace(at, 3, "-");
    rows.push_back(std::move(fields));
    fields.assign(1, {});
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '"') {
      if (quoted && i + 1 < AText.size() && AText[i + 1] == '"')
        fields.back() += AText[++i];
      else
        quoted = !quoted;
    } else if (quoted) {
      fields.back() += c;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      endRecord();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  if (fields.size() > 1 || !fields[0].empty()) endRecord();
  return rows;
}

inline TCsvSheet ReadCsv(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  EXPECT_TRUE(in.good()) << AFile;
  return ParseCsv(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The field at (ACol, ARow) of a sheet, "" where the sheet has none.
inline std::string CsvField(const TCsvSheet& ASheet, size_t ACol, size_t ARow) {
  return ARow < ASheet.size() && ACol < ASheet[ARow].size() ? ASheet[ARow][ACol] : "";
}

// Every sheet of AFile as LibreOffice shows it (cell texts as formatted),
// by sheet name.
inline std::map<std::string, TCsvSheet> LibreOfficeCsv(const std::filesystem::path& AFile,
                                                       const std::vector<std::string>& ASheets) {
  const std::filesystem::path dir = AFile.parent_path() / "lo-csv";
  std::filesystem::create_directories(dir);
  LibreOfficeConvert(LibreOfficeProfile(AFile.parent_path()),
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1", dir,
                     {AFile});
  std::map<std::string, TCsvSheet> out;
  const std::string stem = AFile.stem().string();
  for (const std::string& name : ASheets) {
    std::filesystem::path csv = dir / (stem + "-" + name + ".csv");
    if (ASheets.size() == 1 && !std::filesystem::exists(csv)) csv = dir / (stem + ".csv");
    out[name] = ReadCsv(csv);
  }
  return out;
}

// Every sheet of AFile as gnumeric shows it, by sheet name.
inline std::map<std::string, TCsvSheet> GnumericCsv(const std::filesystem::path& AFile,
                                                    const std::vector<std::string>& ASheets) {
  const std::filesystem::path dir = AFile.parent_path() / "gnumeric-csv";
  std::filesystem::create_directories(dir);
  RunLines("ssconvert -T Gnumeric_stf:stf_assistant -O 'format=preserve separator=,' -S " +
           ShellQuote(AFile.string()) + " " + ShellQuote((dir / "sheet%n.csv").string()));
  std::map<std::string, TCsvSheet> out;
  for (size_t i = 0; i < ASheets.size(); ++i)
    out[ASheets[i]] = ReadCsv(dir / ("sheet" + std::to_string(i) + ".csv"));
  return out;
}

// LibreOffice's PDF of AFile, in ADir.
inline std::filesystem::path LibreOfficePdf(const std::filesystem::path& AFile,
                                            const std::filesystem::path& ADir) {
  LibreOfficeConvert(LibreOfficeProfile(AFile.parent_path()), "pdf", ADir, {AFile});
  return ADir / (AFile.stem().string() + ".pdf");
}

// xlrd_dump.py's cells section of AFile; xlrd's warnings (ChemStation files
// give some) are dropped.
inline std::vector<std::string> XlrdCells(const std::filesystem::path& AFile) {
  const std::filesystem::path script = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlrd_dump.py";
  int status = 0;
  auto lines = CommandLines(ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(script.string()) + " " +
                                ShellQuote(AFile.string()) + " 2>/dev/null",
                            status);
  EXPECT_EQ(status, 0) << "xlrd could not read " << AFile;
  return lines;
}

} // namespace tallyra::test
