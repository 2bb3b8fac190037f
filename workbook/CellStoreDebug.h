#pragma once
// The cell store's debug record: a line of text for each change of a single
// cell or row header while recording is on (from BeginDebug to EndDebug of
// the store), saved to a file and replayed into a store to bring about the
// same cells again, when a fault of the store's memory is to be reproduced.
//
// Lines, with column, row and style as decimal numbers:
//   Blank:c:r:s                  a blank cell (MulBlank:c1:c2:r:s: a run of them)
//   Boolean:c:r:s:True|False     Error:c:r:s:e (the error's ordinal)
//   Float:c:r:s:v                String:c:r:s:text
//   Formula:c:r:s:text           FormulaFloat:c:r:s:v:n (n bytes of tokens)
//   Row:r:s                      Delete:c:r
// Empty lines and lines starting with ";" are comments. Numbers are written
// with a point and as many digits as give the double back exactly.
//
// A change is recorded as the state it leaves: the cell's style first (a
// Blank line), then its value, so that replaying the lines in order gives
// the same cells, styles, values and row styles. A formula keeps its text
// (line breaks recorded as blanks, which take the same room) and its
// number, boolean or error result; compiled tokens are replayed as filler
// bytes of the same size, and a string result is not recorded. A string
// cell keeps its text (not its shared-string index, which names nothing
// once the strings of that moment are gone); a formatted string comes back
// plain.

#include "workbook/XLSTypes.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace tallyra {

class TXLSCellMMU;

class TXLSCellMMUDebugData {
public:
  explicit TXLSCellMMUDebugData(TXLSCellMMU& AOwner) : FOwner(AOwner) {}
  TXLSCellMMUDebugData(const TXLSCellMMUDebugData&) = delete;
  TXLSCellMMUDebugData& operator=(const TXLSCellMMUDebugData&) = delete;

  const std::vector<std::u16string>& List() const { return FList; }
  void Clear() { FList.clear(); }
  // A line of the store's own (the brackets of a recording).
  void Add(std::u16string ALine) { FList.push_back(std::move(ALine)); }

  void AddBlank(int32_t ACol, int32_t ARow, int32_t AStyle);
  void AddBoolean(int32_t ACol, int32_t ARow, int32_t AStyle, bool AValue);
  void AddError(int32_t ACol, int32_t ARow, int32_t AStyle, TXwCellError AValue);
  void AddFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue);
  void AddString(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AValue);
  void AddFormula(int32_t ACol, int32_t ARow, int32_t AStyle, const std::u16string& AFormula);
  void AddFormulaFloat(int32_t ACol, int32_t ARow, int32_t AStyle, double AValue, int32_t APtgsSize);
  void AddRow(int32_t ARow, int32_t AStyle);
  void Delete(int32_t ACol, int32_t ARow);

  // Writes the lines to AFilename (UTF-8, each ending in CR LF), whole or
  // not at all.
  void Save(const std::filesystem::path& AFilename) const;
  // Reads a record, empties this one and replays every line into the
  // store. The whole file is checked before anything is replayed: a line of
  // another kind raises "Invalid debug data: " and its keyword, a line
  // whose fields do not fit raises "Invalid debug data: " and the line, and
  // a file whose last line has no line break (cut short) raises "Invalid
  // debug data: cut short after " and that line; the store is untouched
  // then. A failure of the store itself (a format that does not exist...)
  // stops the replay where it happens.
  void Load(const std::filesystem::path& AFilename);

  // Changes are recorded while this is on (the store's BeginDebug).
  bool Recording() const { return FRecording; }
  void SetRecording(bool AValue) { FRecording = AValue; }

private:
  friend class TXLSCellMMUDebugScope;

  TXLSCellMMU& FOwner;
  std::vector<std::u16string> FList;
  bool FRecording = false;
  int32_t FDepth = 0; // store operations under way; only the outermost records
};

// Records what one store operation leaves behind, when it ends without an
// exception and no other recorded operation is under way around it. Every
// public operation of the store that changes a cell or a row header opens
// one.
class TXLSCellMMUDebugScope {
public:
  enum class TKind : uint8_t { dskCell, dskRow, dskDelete };

  // AData is the store's own record.
  TXLSCellMMUDebugScope(TXLSCellMMUDebugData& AData, TKind AKind, int32_t ACol, int32_t ARow)
      : FData(AData), FKind(AKind), FCol(ACol), FRow(ARow), FExceptions(std::uncaught_exceptions()) {
    ++FData.FDepth;
  }
  ~TXLSCellMMUDebugScope() {
    if (--FData.FDepth == 0 && FData.FRecording && std::uncaught_exceptions() == FExceptions) Record();
  }
  TXLSCellMMUDebugScope(const TXLSCellMMUDebugScope&) = delete;
  TXLSCellMMUDebugScope& operator=(const TXLSCellMMUDebugScope&) = delete;

private:
  // Never raises: a record that cannot be written loses the line, not the
  // store's operation.
  void Record() noexcept;

  TXLSCellMMUDebugData& FData;
  TKind FKind;
  int32_t FCol;
  int32_t FRow;
  int FExceptions;
};

} // namespace tallyra
