#pragma once
// The number-format engine: turns a cell's number-format code (0.00, #,##0,
// d/m/yyyy h:mm, [h]:mm:ss, # ?/? ...) into the text a spreadsheet shows for a
// number. A mask is parsed once into up to four sections of items; any number
// of values can then be rendered with it. Separators and month and day names
// come from the TFormatSettings the mask was given.
//
// Numbers are first rounded to 15 significant digits, as spreadsheets keep
// them, then to the shown precision with halves away from zero (2.675 under
// 0.00 gives 2.68). Dates count days from 1899-12-30; a value with no date
// (negative, after 9999-12-31) under a date or time section, and NaN or an
// infinity under any section, gives NoValueText, the row of "#" a spreadsheet
// shows for a value that does not fit.

#include "workbook/FormatSettings.h"
#include "workbook/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

enum class TMaskEntity : uint8_t {
  meNone,     // the "@" (C = '@') of a text section; the "E" of an exponent (C = its sign, '+' or '-')
  meLitteral, // one character, C
  meString,   // a text, S: quoted text, an escaped character, a currency text
  mePlace,    // "#"
  meSpace,    // "?"
  meZero,     // "0"
  meYear2,
  meYear4,
  meMonthDig1,
  meMonthDig2,
  meMonthShort,
  meMonthName,
  meMonthChar,
  meDayDig1,
  meDayDig2,
  meDayShort,
  meDayName,
  meHourDig1,
  meHourDig2,
  meHourDig1AmPm,
  meHourDig2AmPm,
  meHourElapsed, // S holds the letters as written ("h", "hh"): their count is the minimum width
  meMinuteDig1,
  meMinuteDig2,
  meMinuteElapsed,
  meSecondDig1,
  meSecondDig2,
  meSecondElapsed,
  meStrAmPmUpp,
  meStrAmPmLow,
  meStrap, // S holds "a/p" as written; the letter's case is kept
  meDecimalPos,
  mePercentPos,
  meFirstDigitPlace,
  meRightIndent,
  meThousand, // a "," (grouping or scaling in numbers, a literal comma in dates and texts)
  meFraction, // the "/" of a fraction; S holds a fixed denominator ("8" of "# ?/8"), else empty
};

struct TMaskData {
  TMaskEntity Entity = TMaskEntity::meNone;
  std::u16string Value;
  char16_t C = 0;
  std::u16string S;
};

class TMaskDataList {
public:
  void Add(TMaskData item) { FItems.push_back(std::move(item)); }
  void Insert(int32_t AIndex, TMaskData item) {
    if (AIndex < 0 || static_cast<size_t>(AIndex) > FItems.size())
      throw std::out_of_range("TMaskDataList::Insert");
    FItems.insert(FItems.begin() + AIndex, std::move(item));
  }
  const TMaskData& Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TMaskData& Items(int32_t Index) { return FItems.at(static_cast<size_t>(Index)); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

private:
  std::vector<TMaskData> FItems;
};

enum class TMaskFlag : uint8_t {
  mfText,      // "@" or General
  mfThousands, // digits are grouped in thousands
  mfDecimal,   // a decimal point
  mfPercent,
  mfExponent,
  mfDateTime,
  mfZeroSection, // the third section
  mfFraction,    // a "/" between digit placeholders
  mfElapsed,     // an [h], [m] or [s] item
};

enum class TMaskConditionOp : uint8_t {
  mcNone,
  mcLess,
  mcLessEqual,
  mcGreater,
  mcGreaterEqual,
  mcEqual,
  mcNotEqual
};

// A "[<100]" bracket: the section takes the values that meet it.
struct TMaskCondition {
  TMaskConditionOp Op = TMaskConditionOp::mcNone;
  double Limit = 0;
  bool Holds(double value) const;
};

// One of the four sections: positive (and every value no other section takes),
// negative, zero, text.
struct TMaskSection {
  bool Present = false;                 // the mask has this section, even with an empty text
  std::unique_ptr<TMaskDataList> Items; // nil when the section is absent or its text is empty
  uint32_t Color = 0;                   // Windows form 0x00BBGGRR; 0 unless a colour bracket set it
  EnumSet<TMaskFlag> Flags;
  int32_t DecimalPos = -1;   // index of the decimal-point item, -1 without one
  int32_t DecimalCount = 0;  // digit placeholders after the decimal point ("#", "0" and "?")
  int32_t ScalingCommas = 0; // 0..4: commas after the last digit placeholder, each dividing by 1000
  TMaskCondition Condition;
};

class TExcelMask {
public:
  // The text for a value the mask cannot show: a date or time outside
  // 1899-12-30 .. 9999-12-31 (negative included), NaN and the infinities.
  static constexpr std::u16string_view NoValueText = u"########";
  static constexpr int32_t MaxMaskLength = 255;

  TExcelMask();
  explicit TExcelMask(const TFormatSettings& settings);

  const std::u16string& Mask() const { return FMask; }
  // Parses the text into the four sections. Raises "Format string more than
  // 255 characthers" when it is longer, leaving the previous sections.
  void SetMask(const std::u16string& value);

  int32_t Index() const { return FIndex; }
  void SetIndex(int32_t value) { FIndex = value; }

  // The colour of the section used by the last FormatNumber.
  uint32_t Color() const { return FColor; }

  const TFormatSettings& FormatSettings() const { return FSettings; }
  void SetFormatSettings(const TFormatSettings& settings) { FSettings = settings; }

  std::u16string FormatNumber(double Value);
  uint32_t ValueColor(double Value) const;
  bool IsDateTime() const;

  const TMaskSection& Formats(int32_t i) const { return FFormats.at(static_cast<size_t>(i)); }

private:
  int32_t SectionFor(double value, bool& absolute) const;
  void RenderSection(const TMaskSection& sec, double value, std::u16string& out) const;
  void RenderText(const TMaskSection& sec, double value, std::u16string& out) const;
  void RenderNumber(const TMaskSection& sec, double value, std::u16string& out) const;
  void RenderExponent(const TMaskSection& sec, double value, std::u16string& out) const;
  void RenderFraction(const TMaskSection& sec, double value, std::u16string& out) const;
  void RenderDateTime(const TMaskSection& sec, double value, std::u16string& out) const;
  void GeneralText(double value, std::u16string& out) const;

  std::u16string FMask;
  int32_t FIndex = 0;
  uint32_t FColor = 0;
  TFormatSettings FSettings;
  std::array<TMaskSection, 4> FFormats;
};

} // namespace tallyra
