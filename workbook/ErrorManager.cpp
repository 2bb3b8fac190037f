/*
 * Turns a report number into its fixed message line and routes every report. Each numbered call
 * builds a line, bumps its level's count, appends it to the error list when SaveToList is on, then
 * hands it to the OnError handler unless the filter holds its level. Without a handler, errors and
 * fatal reports are raised as a NumberedException. Message texts sit in a table sorted by number
 * and are found by binary search. The list is either the manager's own or a caller's, chosen
 * through SetErrorList.
 */
#include "workbook/ErrorManager.h"

#include <algorithm>
#include <array>

namespace tallyra {

namespace {

// One message: its report number and its template, which may hold one "%s".
struct TNumberedText {
  int32_t No;
  std::u16string_view Text;
};

// The texts are part of what users and log readers see; they stay exactly as
// they have always read, odd spellings included. 6004 has no "%s": the value
// goes in front of its text.
constexpr std::array<TNumberedText, 65> KMessages{{
    {1002, u"Unknown type of encryption"},
    {1003,
     u"File is encrypted, password missing. If you think the file is unencrypted, try \"MarbleTeakettle\""},
    {1004, u"File is encrypted, password is wrong."},
    {1005, u"Direct write: Cell columna and row can not be the same as previous"},
    {1006, u"Number in cell %s is not finite; it reads as #NUM!"},
    {1007, u"Defect in the file passed over: %s"},
    {1008, u"The stream \"%s\" of the file read could not be read and is left out of the file written"},
    {1009,
     u"The changes made to sheet \"%s\" are not saved: it is an Excel 4 macro sheet, which is written as "
     u"it was read"},
    {1010, u"The setting %s is not saved: an Excel 97 file has no place for it"},
    {1011, u"The document property %s is not saved: this library does not write document properties into an "
           u"Excel 97 file"},
    {1012, u"The sheet protection option %s is not saved: the sheet is not protected"},
    {2001, u"XML read error: \"%s\""},
    {3001, u"Can not find Defined Name \"%s\""},
    {3002, u"Circular formula \"%s\""},
    {3003, u"There is allready a sheet with name \"%s\""},
    {3004, u"Invalid cell reference \"%s\""},
    {3005, u"Invalid cell value"},
    {3006, u"Unknown image type \"%s\""},
    {3007, u"Unsupported image type \"%s\" Use JPEG or PNG images"},
    {3008, u"Image error"},
    {3009, u"Can not change part of a merged cell"},
    {3101, u"Can not edit this shape as Text box"},
    {3102, u"Can not edit this shape"},
    {4001, u"Unknown error constant \"%s\""},
    {4002, u"Invalid exponent value"},
    {4003, u"Invalid fractional number"},
    {4004, u"Missing end quote character"},
    {4005, u"Invalid array constant"},
    {4006, u"Error in formula"},
    {4007, u"Missing right paranthesis"},
    {4008, u"Invalid use of \"%s\""},
    {4009, u"Missing expression after \"%s\""},
    {4010, u"Invalid cell reference"},
    {4011, u"Invalid sheet name"},
    {4012, u"Invalid workbook name"},
    {4013, u"Missing \"%s\""},
    {4014, u"Invalid R1C1 reference"},
    {4015, u"Missing operand"},
    {4016, u"Uknown sheet name \"%s\""},
    {4017, u"Uknown external sheet \"%s\""},
    {4018, u"Invalid use of operator"},
    {4019, u"Uknown name \"%s\""},
    {4020, u"Missing argument for function \"%s\""},
    {4021, u"To many arguments for function \"%s\""},
    {4022, u"Array constant columns not the same on each row"},
    {4023, u"Error in table \"%s\""},
    {4024, u"Unknown table \"%s\""},
    {4025, u"Unknown table columns \"%s\""},
    {4026, u"Unknown table special \"%s\""},
    {4027, u"Table \"%s\" is missing end bracket\""},
    {4028, u"Invalid use of operator in table"},
    {4029, u"Invalid combination if table specials"},
    {4030, u"Table specials must be first in expression"},
    {4031, u"Name text is empty"},
    {4032, u"Name \"%s\" is allready defined"},
    {4033, u"Invalid reference \"%s\" in hyperlink"},
    {4034, u"The definition \"%s\" can not be compiled: it is no cell or area reference, and formulas given "
           u"as text are not compiled"},
    {5001, u"Unknown built in name \"%s\""},
    {5002, u"Can not find built in name \"%s\""},
    {6001, u"Filename is missing in %s"},
    {6002, u"No XLSDocument defined"},
    {6003, u"Workbook not empty. Data will be discarded when changing filetype."},
    {6004, u" can not be performed on multiple selected areas"},
    {6005, u"Invalid simple tag \"%s\""},
    {7001, u"Formula result in cell \"%s\" do not match."},
}};

// MessageTemplate's binary search needs the table in number order, so an entry added out of place
// fails the build instead of going silently unfound.
static_assert(std::is_sorted(KMessages.begin(), KMessages.end(),
                             [](const TNumberedText& a, const TNumberedText& b) { return a.No < b.No; }));

// lower_bound lands on the first entry whose number is not below ANo; an unknown number such as
// 3010 lands on 3101, fails the equality test and gives an empty text.
std::u16string_view MessageTemplate(int32_t ANo) {
  const auto it = std::lower_bound(KMessages.begin(), KMessages.end(), ANo,
                                   [](const TNumberedText& m, int32_t n) { return m.No < n; });
  return it != KMessages.end() && it->No == ANo ? it->Text : std::u16string_view{};
}

// to_string yields only ASCII digits and '-', so widening each char to char16_t is exact: -5
// becomes u"-5".
std::u16string NumberText(int32_t ANo) {
  const std::string s = std::to_string(ANo);
  return std::u16string(s.begin(), s.end());
}

} // namespace

// The members initialise in declaration order, FOwnList before FErrorList, so get() sees the list
// just made.
TXLSErrorManager::TXLSErrorManager()
    : FOwnList(std::make_unique<TXLSErrorList>()), FErrorList(FOwnList.get()) {}

// Empties whichever list FErrorList points at, so a caller's list is emptied too.
void TXLSErrorManager::Clear() {
  FErrorList->clear();
  FHintCount = FWarningCount = FErrorCount = FFatalCount = 0;
}

// The caller's list is not owned: it must stay alive while the manager may still write to it.
void TXLSErrorManager::SetErrorList(TXLSErrorList* AList) {
  if (AList) {
    FOwnList.reset();
    FErrorList = AList;
    FSaveToList = true;
  } else {
    FOwnList = std::make_unique<TXLSErrorList>();
    FErrorList = FOwnList.get();
    FSaveToList = false;
  }
}

// For 3003 and "Sheet1" this gives "3003: There is allready a sheet with name "Sheet1""; for 6004
// and "Copy", "6004: Copy can not be performed on multiple selected areas", since that template
// starts with a space; an unknown number gives "9999: ".
std::u16string TXLSErrorManager::ErrorMessageText(std::u16string_view AText, int32_t AErrorNo) {
  std::u16string result = NumberText(AErrorNo) + u": ";
  const std::u16string_view text = MessageTemplate(AErrorNo);
  if (AErrorNo == XLSERR_MULTIPLE_AREAS) {
    result.append(AText);
    result.append(text);
    return result;
  }
  // Literal replacement: AText is never read as a format, so a "%s" or "%d"
  // inside a sheet name stays as it is.
  const size_t pos = text.find(u"%s");
  if (pos == std::u16string_view::npos) {
    result.append(text);
  } else {
    result.append(text.substr(0, pos));
    result.append(AText);
    result.append(text.substr(pos + 2));
  }
  return result;
}

// Message and Debug reports are never counted and never raised; the list item carries no number,
// and the handler gets AText as it is.
void TXLSErrorManager::Unnumbered(TXLSErrorLevel ALevel, std::u16string_view AText) {
  if (FSaveToList) FErrorList->push_back({std::u16string(AText), std::nullopt});
  if (Handles(ALevel)) FErrorEvent(*this, ALevel, std::u16string(AText));
}

void TXLSErrorManager::Message(std::u16string_view AText) { Unnumbered(TXLSErrorLevel::xelMessage, AText); }

void TXLSErrorManager::Debug(std::u16string_view AText) { Unnumbered(TXLSErrorLevel::xelDebug, AText); }

// The level letter goes first, e.g. "W2001: XML read error: ...": that is the line both the list
// and the handler get.
std::u16string TXLSErrorManager::Keep(char16_t ALetter, std::u16string_view AText, int32_t AErrorNo) {
  std::u16string line(1, ALetter);
  line += ErrorMessageText(AText, AErrorNo);
  if (FSaveToList) FErrorList->push_back({line, AErrorNo});
  return line;
}

void TXLSErrorManager::Hint(std::u16string_view AText, int32_t AErrorNo) {
  ++FHintCount;
  const std::u16string line = Keep(u'H', AText, AErrorNo);
  if (Handles(TXLSErrorLevel::xelHint)) FErrorEvent(*this, TXLSErrorLevel::xelHint, line);
}

void TXLSErrorManager::Warning(std::u16string_view AText, int32_t AErrorNo) {
  // While IgnoreXMLWarnings is set, which is the default, an XML read warning is dropped whole:
  // not counted, listed or passed to the handler.
  if (AErrorNo == XLSERR_XML_READ && FIgnoreXMLWarnings) return;
  ++FWarningCount;
  const std::u16string line = Keep(u'W', AText, AErrorNo);
  if (Handles(TXLSErrorLevel::xelWarning)) FErrorEvent(*this, TXLSErrorLevel::xelWarning, line);
}

// LastError records the number even when IgnoreErrors drops the report. With a handler that the
// filter blocks and SaveToList on, the error is only listed and the call returns.
void TXLSErrorManager::Error(std::u16string_view AText, int32_t AErrorNo) {
  FLastError = AErrorNo;
  if (FIgnoreErrors) return;
  ++FErrorCount;
  const std::u16string line = Keep(u'E', AText, AErrorNo);
  if (Handles(TXLSErrorLevel::xelError))
    FErrorEvent(*this, TXLSErrorLevel::xelError, line);
  else if (!FSaveToList)
    throw NumberedException(line, AErrorNo, TXLSErrorLevel::xelError);
}

// Neither IgnoreErrors nor the filter stops a fatal report. The exception carries AText without
// the number prefix, while the list keeps the full line.
void TXLSErrorManager::Fatal(std::u16string_view AText, int32_t AErrorNo) {
  ++FFatalCount;
  const std::u16string line = Keep(u'F', AText, AErrorNo);
  // A fatal report reaches the handler whatever the filter says.
  if (FErrorEvent)
    FErrorEvent(*this, TXLSErrorLevel::xelFatal, line);
  else
    throw NumberedException(std::u16string(AText), AErrorNo, TXLSErrorLevel::xelFatal);
}

} // namespace tallyra
