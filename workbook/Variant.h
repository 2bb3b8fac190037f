#pragma once
// TVariant, the one value type of the code base that may hold a value of
// several kinds: what a cell reads as and what a caller hands in to be stored
// by kind. The kinds are those a spreadsheet program's variants carry; the
// worksheet stores a value by its kind (whole numbers, floating-point
// numbers, dates, booleans, texts) and reads a cell back as empty, a number,
// a text or a boolean. Arrays of one or more dimensions hold a block of values.
//
// Conversions for readers of cells: ToText, ToDouble, ToInteger, ToBoolean.
// Numbers in text form use the TFormatSettings handed in; nothing here reads
// or changes the process-wide locale.

#include "workbook/FormatSettings.h"
#include "workbook/Types.h"
#include "workbook/XLSTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tallyra {

enum class TVarType : uint8_t {
  varEmpty,
  varNull,
  varSmallint, // int16_t
  varInteger,  // int32_t
  varSingle,   // float
  varDouble,
  varCurrency, // a fixed-point number with four decimals, kept as value x 10000
  varDate,     // TDateTime
  varString,
  varError, // a cell error value
  varBoolean,
  varShortInt, // int8_t
  varByte,     // uint8_t
  varWord,     // uint16_t
  varLongWord, // uint32_t
  varInt64,
  varUInt64,
  varArray
};

// One dimension of a variant array: the first index and the element count.
struct TVarBound {
  int32_t LowBound = 0;
  int32_t Count = 0;
  bool operator==(const TVarBound&) const = default;
};

class TVariant;

struct TVarArrayData {
  std::vector<TVarBound> Bounds;
  std::vector<TVariant> Items; // the first dimension varies fastest
  bool operator==(const TVarArrayData& AOther) const;
};

class TVariant {
public:
  // Empty.
  TVariant() = default;
  TVariant(bool AValue) : FType(TVarType::varBoolean), FData(int64_t{AValue}) {}
  TVariant(int8_t AValue) : FType(TVarType::varShortInt), FData(int64_t{AValue}) {}
  TVariant(uint8_t AValue) : FType(TVarType::varByte), FData(int64_t{AValue}) {}
  TVariant(int16_t AValue) : FType(TVarType::varSmallint), FData(int64_t{AValue}) {}
  TVariant(uint16_t AValue) : FType(TVarType::varWord), FData(int64_t{AValue}) {}
  TVariant(int32_t AValue) : FType(TVarType::varInteger), FData(int64_t{AValue}) {}
  TVariant(uint32_t AValue) : FType(TVarType::varLongWord), FData(int64_t{AValue}) {}
  TVariant(int64_t AValue) : FType(TVarType::varInt64), FData(AValue) {}
  TVariant(uint64_t AValue) : FType(TVarType::varUInt64), FData(static_cast<int64_t>(AValue)) {}
  TVariant(float AValue) : FType(TVarType::varSingle), FData(double{AValue}) {}
  TVariant(double AValue) : FType(TVarType::varDouble), FData(AValue) {}
  TVariant(std::u16string AValue) : FType(TVarType::varString), FData(std::move(AValue)) {}
  TVariant(std::u16string_view AValue) : TVariant(std::u16string(AValue)) {}
  TVariant(const char16_t* AValue) : TVariant(std::u16string(AValue)) {}

  static TVariant Null();
  static TVariant FromDate(TDateTime AValue);
  // AValue is the amount x 10000.
  static TVariant FromCurrency(int64_t AValue);
  static TVariant FromError(TXwCellError AValue);
  // An array of empty elements; a dimension with a negative count raises.
  static TVariant CreateArray(const std::vector<TVarBound>& ABounds);
  // A one-dimensional array from index ALowBound holding AItems.
  static TVariant CreateArray(int32_t ALowBound, std::vector<TVariant> AItems);

  TVarType VarType() const { return FType; }
  bool IsEmpty() const { return FType == TVarType::varEmpty; }
  bool IsNull() const { return FType == TVarType::varNull; }
  bool IsArray() const { return FType == TVarType::varArray; }
  // One of the whole-number kinds (not boolean).
  bool IsInteger() const;
  // A whole-number, floating-point, currency or date kind.
  bool IsNumeric() const;

  // The stored value of the kind; another kind raises "Invalid variant type".
  bool AsBoolean() const;
  // Every whole-number kind (an unsigned 64-bit value above INT64_MAX raises).
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  // Single, double and date.
  double AsDouble() const;
  int64_t AsCurrency() const;
  const std::u16string& AsString() const;
  TXwCellError AsError() const;

  // Arrays. Dimensions count from 0; indexes are given per dimension, each
  // within its bounds ("Variant array index out of bounds" otherwise).
  int32_t DimCount() const;
  TVarBound Bound(int32_t ADim) const;
  const TVariant& Element(std::initializer_list<int32_t> AIndexes) const;
  void SetElement(std::initializer_list<int32_t> AIndexes, TVariant AValue);

  // --- Conversions for readers ---------------------------------------------
  // Empty and null give empty text; booleans "True" or "False"; whole numbers
  // in decimal; floating-point numbers, currency and dates in the general
  // decimal form (FloatToText); an error its text ("#N/A"); an array raises.
  std::u16string ToText(const TFormatSettings& ASettings) const;
  std::u16string ToText() const;
  // Empty gives 0, a boolean 1 or 0, a text is read as a number in the
  // settings' form; null, an array, an error value and a text that is no
  // number raise "Could not convert variant of type (K) into type (Double)".
  double ToDouble(const TFormatSettings& ASettings) const;
  double ToDouble() const;
  // ToDouble rounded to the nearest whole number, halves to even; outside
  // the 32-bit range raises.
  int32_t ToInteger(const TFormatSettings& ASettings) const;
  // Empty gives false; a text "True" or "False" in any case, else a number
  // that is not 0.
  bool ToBoolean(const TFormatSettings& ASettings) const;

  // The same kind and the same value (doubles by value; arrays element by element).
  bool operator==(const TVariant& AOther) const;

  // The kind's name as it appears in conversion errors ("Double", "String").
  static std::u16string_view TypeName(TVarType AType);

private:
  TVariant(TVarType AType, int64_t AValue) : FType(AType), FData(AValue) {}
  TVariant(TVarType AType, double AValue) : FType(AType), FData(AValue) {}
  [[noreturn]] void ConvertError(std::u16string_view ATo) const;
  const TVarArrayData& ArrayData() const;
  size_t ElementOffset(std::initializer_list<int32_t> AIndexes) const;

  TVarType FType = TVarType::varEmpty;
  std::variant<int64_t, double, std::u16string, TVarArrayData> FData;
};

// The general decimal text of a number with at most 15 significant digits and
// no trailing zeros, the settings' decimal separator, and an exponent ("1E20",
// "1.5E-7") when more than 15 digits would stand before the decimal point or
// the magnitude is below 0.00001. NaN and the infinities give "NAN", "INF",
// "-INF".
std::u16string FloatToText(double AValue, const TFormatSettings& ASettings);

// A number written in the settings' form: optional blanks, a sign, digits
// with the settings' decimal separator, an exponent. False for anything else.
bool TextToFloat(std::u16string_view AText, const TFormatSettings& ASettings, double& AValue);

} // namespace tallyra
