#pragma once
// Numbered errors, warnings and hints of the workbook code. Every failure the
// workbook layers report goes through one TXLSErrorManager per workbook: the
// number becomes a fixed message text, the report is counted by level, kept in
// a list when asked, and either handed to the OnError handler or raised.

#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

enum class TXLSErrorLevel { xelMessage, xelHint, xelWarning, xelError, xelFatal, xelDebug };
using TXLSErrorLevels = EnumSet<TXLSErrorLevel>;

// Progress of long workbook operations (reported by the workbook data container).
enum class TXLSProgressType {
  xptReadFile,
  xptWriteFile,
  xptCompileFormulas,
  xptCalculateFormulas,
  xptExport,
  xptSortCells
};
enum class TXLSProgressState { xpsBegin, xpsWork, xpsEnd };

using TDynDoubleArray = std::vector<double>;

// Error numbers the workbook layers report (texts in ErrorManager.cpp).
enum : int32_t {
  XLSERR_FILE_UNKNOWN_ENCRYPTION = 1002,
  XLSERR_FILE_PASSWORD_MISSING = 1003,
  XLSERR_FILE_WRONG_PASSWORD = 1004,
  XLSERR_DIRECT_WRITE_SAME_CELL = 1005,
  // Warnings of the file reader: what it changed or passed over to read a
  // file that other readers read, so that no such change is silent.
  XLSERR_READ_NOT_FINITE = 1006,
  XLSERR_READ_DEFECT = 1007,
  // A stream of the file read that a write would copy but cannot be read.
  XLSERR_FILE_STREAM_LEFT_OUT = 1008,
  // A sheet the file read held whole (an Excel 4 macro sheet) was changed:
  // it is written as it was read, without the changes.
  XLSERR_KEPT_SHEET_CHANGES_NOT_SAVED = 1009,
  // A setting a caller changed that an Excel 97 file has no place for: the
  // save goes on without it and says so, naming the setting and its sheet.
  XLSERR_SETTING_NOT_SAVED = 1010,
  // A document property a caller set (creator, dates): this library keeps
  // the file's summary information as read and writes no property into it.
  XLSERR_DOCPROP_NOT_SAVED = 1011,
  // A sheet protection option a caller set on a sheet that is not protected:
  // the file holds the options of a protected sheet only, so the save goes
  // on without it and says so, naming the option and its sheet.
  XLSERR_PROTECTION_OPTION_NOT_SAVED = 1012,
  XLSERR_XML_READ = 2001,
  XLSERR_CANT_FIND_DEFINED_NAME = 3001,
  XLSERR_CIRCULAR_FORMULA = 3002,
  XLSERR_SHEET_NAME_EXISTS = 3003,
  XLSERR_INVALID_CELL_REF = 3004,
  XLSERR_INVALID_CELL_VALUE = 3005,
  XLSERR_UNKNOWN_IMAGE_TYPE = 3006,
  XLSERR_UNSUPPORTED_IMAGE_TYPE = 3007,
  XLSERR_IMAGE_ERROR = 3008,
  XLSERR_CHANGE_MERGED_CELL = 3009,
  XLSERR_SHAPE_NOT_TEXTBOX = 3101,
  XLSERR_SHAPE_NOT_EDITABLE = 3102,
  XLSERR_FMLA_UNKNOWN_ERROR_CONST = 4001,
  XLSERR_FMLA_INVALID_EXPONENT = 4002,
  XLSERR_FMLA_INVALID_FRACTION = 4003,
  XLSERR_FMLA_MISSING_QUOTE = 4004,
  XLSERR_FMLA_INVALID_ARRAY = 4005,
  XLSERR_FMLA_ERROR = 4006,
  XLSERR_FMLA_MISSING_RPAR = 4007,
  XLSERR_FMLA_INVALID_USE = 4008,
  XLSERR_FMLA_MISSING_EXPRESSION = 4009,
  XLSERR_FMLA_INVALID_CELL_REF = 4010,
  XLSERR_FMLA_INVALID_SHEET_NAME = 4011,
  XLSERR_FMLA_INVALID_WORKBOOK_NAME = 4012,
  XLSERR_FMLA_MISSING = 4013,
  XLSERR_FMLA_INVALID_R1C1 = 4014,
  XLSERR_FMLA_MISSING_OPERAND = 4015,
  XLSERR_FMLA_UNKNOWN_SHEET = 4016,
  XLSERR_FMLA_UNKNOWN_EXT_SHEET = 4017,
  XLSERR_FMLA_INVALID_OPERATOR = 4018,
  XLSERR_FMLA_UNKNOWN_NAME = 4019,
  XLSERR_FMLA_MISSING_ARGUMENT = 4020,
  XLSERR_FMLA_TOO_MANY_ARGUMENTS = 4021,
  XLSERR_FMLA_ARRAY_COLUMNS = 4022,
  XLSERR_FMLA_TABLE_ERROR = 4023,
  XLSERR_FMLA_UNKNOWN_TABLE = 4024,
  XLSERR_FMLA_UNKNOWN_TABLE_COLUMNS = 4025,
  XLSERR_FMLA_UNKNOWN_TABLE_SPECIAL = 4026,
  XLSERR_FMLA_TABLE_MISSING_BRACKET = 4027,
  XLSERR_FMLA_TABLE_OPERATOR = 4028,
  XLSERR_FMLA_TABLE_SPECIALS_COMBINATION = 4029,
  XLSERR_FMLA_TABLE_SPECIALS_FIRST = 4030,
  XLSERR_NAME_EMPTY = 4031,
  XLSERR_NAME_EXISTS = 4032,
  XLSERR_HYPERLINK_INVALID_REF = 4033,
  // A name's definition that is no reference: the library compiles
  // references only, not formulas given as text.
  XLSERR_NAME_NOT_REFERENCE = 4034,
  XLSERR_UNKNOWN_BUILTIN_NAME = 5001,
  XLSERR_CANT_FIND_BUILTIN_NAME = 5002,
  XLSERR_FILENAME_MISSING = 6001,
  XLSERR_NO_XLSDOCUMENT = 6002,
  XLSERR_WORKBOOK_NOT_EMPTY = 6003,
  XLSERR_MULTIPLE_AREAS = 6004,
  XLSERR_INVALID_SIMPLE_TAG = 6005,
  XLSERR_FORMULA_RESULT_MISMATCH = 7001,
};

// A report raised by the error manager: the message is the report's line,
// and the number and level travel with it so a caller can tell them apart
// without parsing text.
class NumberedException : public Exception {
public:
  NumberedException(const std::u16string& message, int32_t errorNo, TXLSErrorLevel level)
      : Exception(message), FErrorNo(errorNo), FLevel(level) {}

  int32_t ErrorNo() const noexcept { return FErrorNo; }
  TXLSErrorLevel Level() const noexcept { return FLevel; }

private:
  int32_t FErrorNo;
  TXLSErrorLevel FLevel;
};

// One kept report: the line ("E3005: Invalid cell value") and its number;
// Message and Debug lines carry no number.
struct TXLSErrorListItem {
  std::u16string Text;
  std::optional<int32_t> ErrorNo;

  bool operator==(const TXLSErrorListItem&) const = default;
};
using TXLSErrorList = std::vector<TXLSErrorListItem>;

class TXLSErrorManager;
using TXLSErrorEvent =
    std::function<void(TXLSErrorManager& ASender, TXLSErrorLevel ALevel, const std::u16string& AText)>;

class TXLSErrorManager {
public:
  TXLSErrorManager();
  TXLSErrorManager(const TXLSErrorManager&) = delete;
  TXLSErrorManager& operator=(const TXLSErrorManager&) = delete;

  // Empties the error list (own or not) and zeroes the counts; LastError stays.
  void Clear();

  void Message(std::u16string_view AText);
  void Debug(std::u16string_view AText);
  // AText is the value put into the numbered message (a sheet name, a cell
  // reference); messages without "%s" ignore it.
  void Hint(std::u16string_view AText, int32_t AErrorNo);
  void Warning(std::u16string_view AText, int32_t AErrorNo);
  // Returns normally when a handler took the report or it was only listed (or
  // IgnoreErrors is set): the caller must then stop what it was doing itself.
  void Error(std::u16string_view AText, int32_t AErrorNo);
  // Without a handler raises AText itself, not the numbered line.
  void Fatal(std::u16string_view AText, int32_t AErrorNo);

  // "3003: There is allready a sheet with name "Sheet1"": the number, ": " and
  // the text with AText put in literally; unknown numbers give an empty text.
  static std::u16string ErrorMessageText(std::u16string_view AText, int32_t AErrorNo);

  const TXLSErrorEvent& OnError() const { return FErrorEvent; }
  void SetOnError(TXLSErrorEvent AEvent) { FErrorEvent = std::move(AEvent); }
  TXLSErrorLevels Filter() const { return FFilter; }
  void SetFilter(TXLSErrorLevels AValue) { FFilter = AValue; }
  bool SaveToList() const { return FSaveToList; }
  void SetSaveToList(bool AValue) { FSaveToList = AValue; }
  const TXLSErrorList& ErrorList() const { return *FErrorList; }
  // With a list: it is used from now on (not owned) and SaveToList becomes
  // true. With nullptr: a new list of the manager's own, SaveToList false.
  void SetErrorList(TXLSErrorList* AList);
  int32_t LastError() const { return FLastError; }
  int32_t HintCount() const { return FHintCount + WarningCount(); }
  int32_t WarningCount() const { return FWarningCount + ErrorCount(); }
  int32_t ErrorCount() const { return FErrorCount + FatalCount(); }
  int32_t FatalCount() const { return FFatalCount; }
  bool IgnoreErrors() const { return FIgnoreErrors; }
  void SetIgnoreErrors(bool AValue) { FIgnoreErrors = AValue; }
  bool IgnoreXMLWarnings() const { return FIgnoreXMLWarnings; }
  void SetIgnoreXMLWarnings(bool AValue) { FIgnoreXMLWarnings = AValue; }

private:
  void Unnumbered(TXLSErrorLevel ALevel, std::u16string_view AText);
  std::u16string Keep(char16_t ALetter, std::u16string_view AText, int32_t AErrorNo);
  bool Handles(TXLSErrorLevel ALevel) const { return FErrorEvent && !FFilter.contains(ALevel); }

  TXLSErrorEvent FErrorEvent;
  TXLSErrorLevels FFilter{TXLSErrorLevel::xelDebug};
  bool FSaveToList = false;
  std::unique_ptr<TXLSErrorList> FOwnList;
  TXLSErrorList* FErrorList; // FOwnList.get() or the caller's list
  int32_t FLastError = 0;
  int32_t FHintCount = 0;
  int32_t FWarningCount = 0;
  int32_t FErrorCount = 0;
  int32_t FFatalCount = 0;
  bool FIgnoreErrors = false;
  bool FIgnoreXMLWarnings = true;
};

} // namespace tallyra
