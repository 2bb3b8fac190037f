#pragma once
// The use-count audit: recounts every holder of a cell format, number format,
// font, fill, border and shared string and compares with the counts the
// objects keep, and checks what the counts protect (no format points to a
// freed part, no hash leads to a wrong item). Tests run it after every step
// of their edit sequences; it is also a diagnostic for any caller that can
// list its holders.

#include "workbook/SST.h"
#include "workbook/StyleSheet.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tallyra {

class TXLSCellMMU;

// The uses held outside the style sheet and the shared strings: one entry
// per holder a caller knows of (a cell's format and string, a row's or
// column's format, the reader's use of each format it read, a direct use of
// a font). The uses that formatted strings hold of their fonts, and the
// editor's pin on the format it is editing, are counted by the audit itself.
struct TXwUseCensus {
  std::map<int32_t, int32_t> XFs;          // cell format index -> holders
  std::map<int32_t, int32_t> StyleXFs;     // style format index -> holders
  std::map<const TXwFont*, int32_t> Fonts; // direct font uses
  std::map<int32_t, int32_t> Strings;      // shared-string index -> holders

  void AddXF(int32_t AIndex, int32_t ACount = 1) { XFs[AIndex] += ACount; }
  void AddStyleXF(int32_t AIndex, int32_t ACount = 1) { StyleXFs[AIndex] += ACount; }
  void AddFont(const TXwFont* AFont, int32_t ACount = 1) { Fonts[AFont] += ACount; }
  void AddString(int32_t AIndex, int32_t ACount = 1) { Strings[AIndex] += ACount; }
  // Every use a cell store holds: each cell's format and string, each row
  // header's format.
  void AddCells(const TXLSCellMMU& ACells);
};

// Every disagreement found, one line each; empty when the counts and the
// structure are sound. ASST may be nullptr.
std::vector<std::string> AuditStyleUses(const TXwDataStyleSheet& AStyles, const TXwDataSST* ASST,
                                        const TXwUseCensus& ACensus);

} // namespace tallyra
