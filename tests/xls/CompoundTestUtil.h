#pragma once
// Helpers shared by the compound-document tests and the oracle runner: stream
// listings in the format of tests/fixtures/cfb/manifest.py, file access and
// the search for the ChemStation sample workbooks.

#include "workbook/Types.h"
#include "xls/CompoundFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace tallyra::test {

inline TBytes ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Reads every stream of a storage's tree, so that lazily read chains are
// checked too.
inline void ReadAllStreams(const TCompoundEntry& AStorage) {
  for (size_t i = 0; i < AStorage.Count(); ++i) {
    const TCompoundEntry& e = AStorage.Item(i);
    if (e.IsStorage())
      ReadAllStreams(e);
    else
      (void)e.Data();
  }
}

// Little-endian fields of a file's bytes, bounds-checked.
inline uint16_t Get16(const TBytes& AB, size_t AAt) { return uint16_t(AB.at(AAt) | (AB.at(AAt + 1) << 8)); }
inline uint32_t Get32(const TBytes& AB, size_t AAt) {
  return Get16(AB, AAt) | (uint32_t{Get16(AB, AAt + 2)} << 16);
}
inline void Put16(TBytes& AB, size_t AAt, uint16_t AValue) {
  AB.at(AAt) = uint8_t(AValue);
  AB.at(AAt + 1) = uint8_t(AValue >> 8);
}
inline void Put32(TBytes& AB, size_t AAt, uint32_t AValue) {
  Put16(AB, AAt, uint16_t(AValue));
  Put16(AB, AAt + 2, uint16_t(AValue >> 16));
}

// AN bytes of a repeatable pseudo-random pattern: streams whose every byte
// differs from its neighbours, so that a misplaced sector shows.
inline TBytes Pattern(size_t AN, uint32_t ASeed) {
  TBytes b(AN);
  uint32_t x = ASeed * 2654435761u + 1;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

// The directory entry named AName in a compound document's bytes: entries lie
// after the header on 128-byte boundaries and begin with their UTF-16 name.
inline size_t DirEntry(const TBytes& AB, std::u16string_view AName) {
  for (size_t at = 512; at + 128 <= AB.size(); at += 128) {
    if (AB[at + 0x40] != (AName.size() + 1) * 2) continue;
    bool same = true;
    for (size_t i = 0; i < AName.size() && same; ++i)
      same = AB[at + 2 * i] == uint8_t(AName[i]) && AB[at + 2 * i + 1] == uint8_t(AName[i] >> 8);
    if (same) return at;
  }
  throw std::logic_error("no entry");
}

inline void WriteFileBytes(const std::filesystem::path& file, const TBytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Spaces, '%' and control characters as %XX, units above 0xFF as %uXXXX.
inline std::string EscapeName(std::u16string_view name) {
  std::string out;
  char buf[8];
  for (char16_t c : name) {
    if (c >= 0x21 && c <= 0x7E && c != u'%') {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, c < 0x100 ? "%%%02X" : "%%u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

inline uint32_t Crc32(const TBytes& b) {
  return static_cast<uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size())));
}

// "<label> <stream path> <size> <crc32>" for every stream, sorted.
inline std::vector<std::string> StreamManifest(const TCompoundEntry& root, const std::string& label) {
  std::vector<std::string> lines;
  struct TWalker {
    const std::string& Label;
    std::vector<std::string>& Lines;
    void Walk(const TCompoundEntry& storage, const std::string& prefix) {
      for (size_t i = 0; i < storage.Count(); ++i) {
        const TCompoundEntry& e = storage.Item(i);
        const std::string path = prefix + EscapeName(e.Name());
        if (e.IsStorage()) {
          Walk(e, path + "/");
          continue;
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, " %zu %08x", e.Data().size(), unsigned(Crc32(e.Data())));
        Lines.push_back(Label + " " + path + tail);
      }
    }
  } walker{label, lines};
  walker.Walk(root, "");
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Lines of a committed manifest whose first field is `label`, sorted.
inline std::vector<std::string> ManifestLines(const std::filesystem::path& manifest,
                                              const std::string& label) {
  std::vector<std::string> lines;
  std::ifstream in(manifest);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, label.size() + 1, label + " ") == 0) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every REPORT01.XLS below `dir`, whatever the case of its name.
inline std::vector<std::filesystem::path> FindReportWorkbooks(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (e.is_regular_file() && name == "report01.xls") found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A word for /bin/sh, in single quotes.
inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs ACommand through the shell: its output's lines, and its exit status
// (-1 when it could not be started).
inline std::vector<std::string> CommandLines(const std::string& ACommand, int& AStatus,
                                             std::string* AText = nullptr) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) {
    AStatus = -1;
    return lines;
  }
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
    text.append(buf, n);
  AStatus = ::pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  if (AText) *AText = std::move(text);
  return lines;
}

inline std::string SampleLabel(const std::filesystem::path& file, const std::filesystem::path& samples) {
  return EscapeName(Utf8ToUtf16(std::filesystem::relative(file, samples).generic_string()));
}

} // namespace tallyra::test
