/*
 * Implements TVariant. Constructors put booleans, whole-number kinds, currency and error values
 * into the int64_t alternative, single, double and date into the double alternative, and texts and
 * arrays into their own alternatives; FType tells which kind the stored value stands for. The As
 * accessors check FType before calling std::get, so a wrong kind raises the library's Exception
 * rather than std::bad_variant_access. The To conversions switch on FType and use FloatToText and
 * TextToFloat for number text, and the overloads without settings use one invariant
 * TFormatSettings. Array elements live in one flat vector addressed through ElementOffset.
 */
#include "workbook/Variant.h"

#include "workbook/Exception.h"
#include "workbook/TextCase.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tallyra {

namespace {

const std::u16string_view KInvalidType = u"Invalid variant type";

// Widens each byte to one UTF-16 unit. It is only given the ASCII output of std::to_string and of
// the digit strings, so no decoding is needed.
std::u16string AsciiToText(std::string_view AText) { return std::u16string(AText.begin(), AText.end()); }

const TFormatSettings& InvariantSettings() {
  // A function-local static is built once, on first use, and C++ makes that initialisation
  // thread-safe.
  static const TFormatSettings settings = TFormatSettings::Invariant();
  return settings;
}

} // namespace

// --- Construction -------------------------------------------------------------

TVariant TVariant::Null() { return TVariant(TVarType::varNull, int64_t{0}); }
TVariant TVariant::FromDate(TDateTime AValue) { return TVariant(TVarType::varDate, AValue); }
// The scaled amount is stored as it is, so FromCurrency(12345) stands for 1.2345.
TVariant TVariant::FromCurrency(int64_t AValue) { return TVariant(TVarType::varCurrency, AValue); }
TVariant TVariant::FromError(TXwCellError AValue) {
  // The error is kept as its enumeration value in the int64_t alternative and is cast back in
  // AsError.
  return TVariant(TVarType::varError, static_cast<int64_t>(AValue));
}

TVariant TVariant::CreateArray(const std::vector<TVarBound>& ABounds) {
  // The element count is the product of all counts: bounds {0,2} and {1,3} give 6 elements.
  size_t total = 1;
  for (const TVarBound& b : ABounds) {
    // Only negative counts raise; a zero count is allowed and yields an array with no elements.
    if (b.Count < 0) throw Exception("Variant array bounds are invalid");
    total *= static_cast<size_t>(b.Count);
  }
  TVariant v;
  v.FType = TVarType::varArray;
  TVarArrayData data;
  data.Bounds = ABounds;
  // With no dimensions the product stays 1, so that case is set to no elements explicitly.
  data.Items.resize(ABounds.empty() ? 0 : total);
  v.FData = std::move(data);
  return v;
}

TVariant TVariant::CreateArray(int32_t ALowBound, std::vector<TVariant> AItems) {
  TVariant v;
  v.FType = TVarType::varArray;
  TVarArrayData data;
  // The single bound's count is taken from the vector, so the bound and the items agree.
  data.Bounds = {{ALowBound, static_cast<int32_t>(AItems.size())}};
  data.Items = std::move(AItems);
  v.FData = std::move(data);
  return v;
}

// --- Kinds ----------------------------------------------------------------------

bool TVariant::IsInteger() const {
  switch (FType) {
  case TVarType::varSmallint:
  case TVarType::varInteger:
  case TVarType::varShortInt:
  case TVarType::varByte:
  case TVarType::varWord:
  case TVarType::varLongWord:
  case TVarType::varInt64:
  case TVarType::varUInt64:
    return true;
  default:
    return false;
  }
}

bool TVariant::IsNumeric() const {
  return IsInteger() || FType == TVarType::varSingle || FType == TVarType::varDouble ||
         FType == TVarType::varCurrency || FType == TVarType::varDate;
}

bool TVariant::AsBoolean() const {
  if (FType != TVarType::varBoolean) throw Exception(std::u16string(KInvalidType));
  return std::get<int64_t>(FData) != 0;
}

int64_t TVariant::AsInt64() const {
  if (!IsInteger()) throw Exception(std::u16string(KInvalidType));
  // A varUInt64 whose stored bits read as negative held a value above INT64_MAX, which an int64_t
  // cannot carry.
  if (FType == TVarType::varUInt64 && std::get<int64_t>(FData) < 0)
    throw Exception("Variant value out of the 64-bit integer range");
  return std::get<int64_t>(FData);
}

uint64_t TVariant::AsUInt64() const {
  // The unsigned kind returns its bits reinterpreted, so the full 64-bit range comes back. Every
  // other kind goes through AsInt64, which raises for non-integers, and negative values are then
  // rejected.
  if (FType == TVarType::varUInt64) return static_cast<uint64_t>(std::get<int64_t>(FData));
  const int64_t v = AsInt64();
  if (v < 0) throw Exception("Variant value out of the unsigned 64-bit integer range");
  return static_cast<uint64_t>(v);
}

double TVariant::AsDouble() const {
  if (FType != TVarType::varSingle && FType != TVarType::varDouble && FType != TVarType::varDate)
    throw Exception(std::u16string(KInvalidType));
  // Single values were widened to double on construction, so all three kinds read the same
  // alternative.
  return std::get<double>(FData);
}

int64_t TVariant::AsCurrency() const {
  if (FType != TVarType::varCurrency) throw Exception(std::u16string(KInvalidType));
  return std::get<int64_t>(FData);
}

const std::u16string& TVariant::AsString() const {
  if (FType != TVarType::varString) throw Exception(std::u16string(KInvalidType));
  return std::get<std::u16string>(FData);
}

TXwCellError TVariant::AsError() const {
  if (FType != TVarType::varError) throw Exception(std::u16string(KInvalidType));
  return static_cast<TXwCellError>(std::get<int64_t>(FData));
}

// --- Arrays -----------------------------------------------------------------------

const TVarArrayData& TVariant::ArrayData() const {
  if (FType != TVarType::varArray) throw Exception("Variant is not an array");
  // The kind was checked above, so std::get cannot fail here.
  return std::get<TVarArrayData>(FData);
}

int32_t TVariant::DimCount() const {
  // A non-array variant reports 0 dimensions instead of raising, unlike Bound and Element.
  return FType == TVarType::varArray ? static_cast<int32_t>(ArrayData().Bounds.size()) : 0;
}

TVarBound TVariant::Bound(int32_t ADim) const {
  const TVarArrayData& data = ArrayData();
  if (ADim < 0 || ADim >= static_cast<int32_t>(data.Bounds.size()))
    throw Exception("Variant array dimension out of range");
  return data.Bounds[static_cast<size_t>(ADim)];
}

size_t TVariant::ElementOffset(std::initializer_list<int32_t> AIndexes) const {
  const TVarArrayData& data = ArrayData();
  // There must be exactly one index per dimension; fewer or more raise.
  if (AIndexes.size() != data.Bounds.size()) throw Exception("Variant array index out of bounds");
  size_t offset = 0;
  size_t stride = 1;
  auto bound = data.Bounds.begin();
  for (const int32_t index : AIndexes) {
    // The difference is taken in 64 bits so that a low bound near INT32_MIN cannot overflow the
    // subtraction.
    const int64_t k = int64_t{index} - bound->LowBound;
    if (k < 0 || k >= bound->Count) throw Exception("Variant array index out of bounds");
    // The first dimension varies fastest: with bounds {1,3} and {0,2}, indexes {2,1} give 1 + 1*3
    // = 4.
    offset += static_cast<size_t>(k) * stride;
    stride *= static_cast<size_t>(bound->Count);
    ++bound;
  }
  return offset;
}

const TVariant& TVariant::Element(std::initializer_list<int32_t> AIndexes) const {
  return ArrayData().Items[ElementOffset(AIndexes)];
}

void TVariant::SetElement(std::initializer_list<int32_t> AIndexes, TVariant AValue) {
  // ElementOffset raises for a non-array before the std::get below, so the get always finds array
  // data.
  const size_t offset = ElementOffset(AIndexes);
  std::get<TVarArrayData>(FData).Items[offset] = std::move(AValue);
}

// --- Conversions --------------------------------------------------------------------

std::u16string_view TVariant::TypeName(TVarType AType) {
  switch (AType) {
  case TVarType::varEmpty:
    return u"Empty";
  case TVarType::varNull:
    return u"Null";
  case TVarType::varSmallint:
    return u"SmallInt";
  case TVarType::varInteger:
    return u"Integer";
  case TVarType::varSingle:
    return u"Single";
  case TVarType::varDouble:
    return u"Double";
  case TVarType::varCurrency:
    return u"Currency";
  case TVarType::varDate:
    return u"Date";
  case TVarType::varString:
    return u"String";
  case TVarType::varError:
    return u"Error";
  case TVarType::varBoolean:
    return u"Boolean";
  case TVarType::varShortInt:
    return u"ShortInt";
  case TVarType::varByte:
    return u"Byte";
  case TVarType::varWord:
    return u"Word";
  case TVarType::varLongWord:
    return u"LongWord";
  case TVarType::varInt64:
    return u"Int64";
  case TVarType::varUInt64:
    return u"UInt64";
  case TVarType::varArray:
    return u"Array";
  }
  // Reached only for a value outside the enumerators, since every enumerator returns above.
  return u"Unknown";
}

void TVariant::ConvertError(std::u16string_view ATo) const {
  throw Exception(u"Could not convert variant of type (" + std::u16string(TypeName(FType)) +
                  u") into type (" + std::u16string(ATo) + u")");
}

std::u16string TVariant::ToText(const TFormatSettings& ASettings) const {
  switch (FType) {
  case TVarType::varEmpty:
  case TVarType::varNull:
    return {};
  case TVarType::varBoolean:
    return AsBoolean() ? u"True" : u"False";
  case TVarType::varUInt64:
    // The bits are cast back to unsigned, so values above INT64_MAX print as their unsigned
    // number.
    return AsciiToText(std::to_string(static_cast<uint64_t>(std::get<int64_t>(FData))));
  case TVarType::varSingle:
  case TVarType::varDouble:
  case TVarType::varDate:
    return FloatToText(std::get<double>(FData), ASettings);
  case TVarType::varCurrency:
    // Currency is divided by 10000, so 12345 gives "1.2345".
    return FloatToText(static_cast<double>(std::get<int64_t>(FData)) / 10000.0, ASettings);
  case TVarType::varString:
    return std::get<std::u16string>(FData);
  case TVarType::varError:
    return CellErrorToErrorText(AsError());
  case TVarType::varArray:
    // ConvertError never returns, so this case does not fall through into the default.
    ConvertError(u"String");
  default:
    // Every remaining kind is a whole number kept in the int64_t alternative.
    return AsciiToText(std::to_string(std::get<int64_t>(FData)));
  }
}

std::u16string TVariant::ToText() const { return ToText(InvariantSettings()); }

double TVariant::ToDouble(const TFormatSettings& ASettings) const {
  switch (FType) {
  case TVarType::varEmpty:
    return 0;
  case TVarType::varBoolean:
    return AsBoolean() ? 1 : 0;
  case TVarType::varUInt64:
    return static_cast<double>(static_cast<uint64_t>(std::get<int64_t>(FData)));
  case TVarType::varSingle:
  case TVarType::varDouble:
  case TVarType::varDate:
    return std::get<double>(FData);
  case TVarType::varCurrency:
    return static_cast<double>(std::get<int64_t>(FData)) / 10000.0;
  case TVarType::varString: {
    double value = 0;
    // The text is read with the given settings' separator, so "1,5" gives 1.5 when the separator
    // is a comma, and "abc" raises.
    if (!TextToFloat(std::get<std::u16string>(FData), ASettings, value)) ConvertError(u"Double");
    return value;
  }
  case TVarType::varNull:
  case TVarType::varError:
  case TVarType::varArray:
    // ConvertError does not return, so only the whole-number kinds reach the default below.
    ConvertError(u"Double");
  default:
    return static_cast<double>(std::get<int64_t>(FData));
  }
}

double TVariant::ToDouble() const { return ToDouble(InvariantSettings()); }

int32_t TVariant::ToInteger(const TFormatSettings& ASettings) const {
  const double value = std::nearbyint(ToDouble(ASettings)); // the default mode rounds halves to even
  // The condition is negated so that NaN, for which every comparison is false, also raises; by
  // this point 2.5 has become 2 and 3.5 has become 4.
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
    ConvertError(u"Integer");
  return static_cast<int32_t>(value);
}

bool TVariant::ToBoolean(const TFormatSettings& ASettings) const {
  switch (FType) {
  case TVarType::varEmpty:
    return false;
  case TVarType::varBoolean:
    return AsBoolean();
  case TVarType::varString: {
    const std::u16string& text = std::get<std::u16string>(FData);
    // Texts other than the two words fall back to a number: "0" gives false, "2" gives true and
    // "yes" raises.
    if (SameText(text, u"True")) return true;
    if (SameText(text, u"False")) return false;
    double value = 0;
    if (!TextToFloat(text, ASettings, value)) ConvertError(u"Boolean");
    return value != 0;
  }
  default:
    if (!IsNumeric()) ConvertError(u"Boolean");
    return ToDouble(ASettings) != 0;
  }
}

bool TVarArrayData::operator==(const TVarArrayData& AOther) const {
  // Vector equality compares element by element with TVariant::operator==, so nested arrays are
  // compared recursively.
  return Bounds == AOther.Bounds && Items == AOther.Items;
}

bool TVariant::operator==(const TVariant& AOther) const {
  // std::variant equality first compares which alternative is held, then compares the values with
  // that alternative's operator==.
  return FType == AOther.FType && FData == AOther.FData;
}

// --- Number texts -------------------------------------------------------------------

std::u16string FloatToText(double AValue, const TFormatSettings& ASettings) {
  if (std::isnan(AValue)) return u"NAN";
  if (std::isinf(AValue)) return AValue < 0 ? u"-INF" : u"INF";
  // Both +0 and -0 give "0", so no minus sign is written for zero.
  if (AValue == 0) return u"0";
  // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
  char buf[40];
  // Scientific format with 14 digits after the point yields 15 significant digits, so 1234.5
  // becomes "1.23450000000000e+03". The absolute value is formatted here and the sign is added
  // later.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue), std::chars_format::scientific, 14);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = sci.find('e');
  std::string digits(1, sci[0]);
  // The leading digit and the fraction digits are joined without the point and trailing zeros are
  // dropped, so the text above gives "12345".
  digits.append(sci.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  int32_t exp = 0;
  // The plus sign is skipped because from_chars for integers accepts a minus sign but not a plus:
  // "e+03" gives 3 and "e-04" gives -4.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);

  std::u16string out;
  if (AValue < 0) out.push_back(u'-');
  const std::string_view d(digits);
  // For example, 1e20 has exp 20 and digits "1", which gives "1E20".
  if (exp >= 15 || exp < -5) {
    out.push_back(static_cast<char16_t>(d[0]));
    if (d.size() > 1) {
      out.push_back(ASettings.DecimalSeparator);
      out += AsciiToText(d.substr(1));
    }
    out.push_back(u'E');
    out += AsciiToText(std::to_string(exp));
  } else if (exp >= 0) {
    // whole is the number of digits before the separator: 1200 has digits "12" and exp 3, so whole
    // is 4 and two zeros are padded to give "1200".
    const size_t whole = static_cast<size_t>(exp) + 1;
    out += AsciiToText(d.substr(0, std::min(whole, d.size())));
    if (d.size() < whole) out.append(whole - d.size(), u'0');
    if (d.size() > whole) {
      out.push_back(ASettings.DecimalSeparator);
      out += AsciiToText(d.substr(whole));
    }
  } else {
    out.push_back(u'0');
    out.push_back(ASettings.DecimalSeparator);
    // For exp -4 and digits "12" the result is "0", the separator, -exp-1 = 3 zeros, then "12",
    // giving "0.00012".
    out.append(static_cast<size_t>(-exp - 1), u'0');
    out += AsciiToText(d);
  }
  return out;
}

bool TextToFloat(std::u16string_view AText, const TFormatSettings& ASettings, double& AValue) {
  // Only blanks are trimmed; tabs and other white space fail the character check below.
  while (!AText.empty() && AText.front() == u' ')
    AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == u' ')
    AText.remove_suffix(1);
  // Empty text and text longer than 400 units are rejected before anything is copied.
  if (AText.empty() || AText.size() > 400) return false;
  std::string ascii;
  ascii.reserve(AText.size());
  size_t start = 0;
  if (AText[0] == u'+') start = 1; // from_chars takes no plus sign
  for (size_t i = start; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    // The separator is checked first and mapped to the '.' that from_chars expects. A '.' that is
    // not the settings' separator is refused, so with ',' as separator "1.5" gives false.
    if (c == ASettings.DecimalSeparator)
      ascii.push_back('.');
    else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'e' || c == u'E')
      ascii.push_back(static_cast<char>(c));
    else
      return false;
  }
  // Rejects a plus followed by a minus, such as "+-5", which from_chars would otherwise read as
  // -5.
  if (start == 1 && !ascii.empty() && ascii[0] == '-') return false;
  double value = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // The whole text must be consumed, so "1e" and "1-2" give false. An out-of-range value sets ec
  // and also gives false, and AValue is left untouched on every false.
  if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) return false;
  AValue = value;
  return true;
}

} // namespace tallyra
