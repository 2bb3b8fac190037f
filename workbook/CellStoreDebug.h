#pragma once
// The cell store's debug record: a line of text for each public operation
// that changes the store while recording is on (from BeginDebug to EndDebug
// of the store), saved to a file and replayed into a store to bring about
// the same cells again, when a fault of the store's memory is to be
// reproduced.
//
// Lines, with column, row and style as decimal numbers:
//   Blank:c:r:s                  a blank cell (MulBlank:c1:c2:r:s: a run of them)
//   Boolean:c:r:s:True|False     Error:c:r:s:e (the error's ordinal)
//   Float:c:r:s:v                String:c:r:s:text
//   Formula:c:r:s:text           FormulaFloat:c:r:s:v:n (n bytes of tokens)
//   Row:r:s                      Delete:c:r
// and the structure edits, each replayed as the same call:
//   InsertRows:r:n               DeleteRows:r1:r2     DeleteAndShiftRows:r1:r2
//   InsertColumns:c:n            DeleteColumns:c1:c2  DeleteAndShiftColumns:c1:c2
//   ClearRowHeaders:r1:r2        RowHeader:r:s:o:l:h (style, options, outline
//                                level, height: SetRowHeaders of one row)
//   PermuteRows:r:f0:f1:...      (the first row, then the row each row takes)
//   MoveCell:c1:r1:c2:r2         ExchangeCells:c1:r1:c2:r2
//   Clear
// Empty lines and lines starting with ";" are comments, and the lines the
// store adds around a recording (the brackets and the memory listing of
// EndDebug) are passed over. Numbers are written with a point and as many
// digits as give the double back exactly.
//
// A change of a cell is recorded as the state it leaves: the cell's style
// first (a Blank line), then its value, so that replaying the lines in order
// gives the same cells, styles, values and row styles. A cell stored from a
// detached copy is recorded so too, and row headers given from a list or
// another store as the RowHeader (or, for a row given none, ClearRowHeaders)
// line of each row: the replay needs nothing but the record. A formula
// keeps its text (line breaks recorded as blanks, which take the same room)
// and its result; compiled tokens are replayed as filler bytes of the same
// size, as a formula of the normal kind without target area. A string cell
// keeps its text (not its shared-string index, which names nothing once the
// strings of that moment are gone); a formatted string comes back plain.
// The fields of a row header changed through its reference (height,
// options, outline level) are not store operations and are not recorded.

#include "workbook/XLSTypes.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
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
  // A structure edit: its keyword and its numbers ("InsertRows:5:2"), or the
  // keyword alone without numbers ("Clear").
  void AddEdit(std::u16string_view AKeyword, std::span<const int32_t> AValues);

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

// Records what one store operation leaves behind, or the structure edit it
// makes, when it ends without an exception and no other recorded operation
// is under way around it. Every public operation of the store that changes
// it opens one.
class TXLSCellMMUDebugScope {
public:
  enum class TKind : uint8_t { dskCell, dskRow, dskDelete, dskEdit };

  // AData is the store's own record.
  TXLSCellMMUDebugScope(TXLSCellMMUDebugData& AData, TKind AKind, int32_t ACol, int32_t ARow)
      : FData(AData), FKind(AKind), FCol(ACol), FRow(ARow), FExceptions(std::uncaught_exceptions()) {
    ++FData.FDepth;
  }
  // A structure edit: AKeyword (a literal) with up to five numbers, then
  // AMore (which must outlive the scope).
  TXLSCellMMUDebugScope(TXLSCellMMUDebugData& AData, std::u16string_view AKeyword,
                        std::initializer_list<int32_t> AValues, std::span<const int32_t> AMore = {})
      : FData(AData), FKind(TKind::dskEdit), FKeyword(AKeyword), FMore(AMore),
        FExceptions(std::uncaught_exceptions()) {
    for (const int32_t v : AValues)
      if (FCount < MaxValues) FValues[FCount++] = v;
    ++FData.FDepth;
  }
  ~TXLSCellMMUDebugScope() {
    if (--FData.FDepth == 0 && FData.FRecording && std::uncaught_exceptions() == FExceptions) Record();
  }
  TXLSCellMMUDebugScope(const TXLSCellMMUDebugScope&) = delete;
  TXLSCellMMUDebugScope& operator=(const TXLSCellMMUDebugScope&) = delete;

private:
  static constexpr int32_t MaxValues = 5;

  // Never raises: a record that cannot be written loses the line, not the
  // store's operation.
  void Record() noexcept;

  TXLSCellMMUDebugData& FData;
  TKind FKind;
  int32_t FCol = 0;
  int32_t FRow = 0;
  std::u16string_view FKeyword;
  int32_t FValues[MaxValues] = {};
  int32_t FCount = 0;
  std::span<const int32_t> FMore;
  int FExceptions;
};

} // namespace tallyra
