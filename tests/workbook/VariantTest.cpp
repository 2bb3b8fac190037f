/*
 * Tests number-to-text conversion and TVariant. FloatToText writes up to 15 significant digits in
 * general form, and TextToFloat reads the form a TFormatSettings gives. TVariant keeps each native
 * type as its own kind, converts between kinds on request, and holds arrays with their own bounds.
 */
#include "workbook/Variant.h"

#include "workbook/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyra {
namespace {

// One value and the text FloatToText must give for it under invariant settings.
struct TFloatTextCase {
  double Value;
  const char16_t* Text;
};

class FloatToTextTest : public ::testing::TestWithParam<TFloatTextCase> {};

TEST_P(FloatToTextTest, GeneralFormWith15Digits) {
  EXPECT_EQ(FloatToText(GetParam().Value, TFormatSettings::Invariant()), GetParam().Text);
}

// 0.1 + 0.2 rounds to 0.3 at 15 digits. 123456789012345 fits in 15 digits and stays whole, while
// 1234567890123456 needs 16 and switches to exponent form with the last digit rounded; 1E15 takes
// exponent form too, having 16 digits before the point. Plain form holds down to 0.00001, negative
// zero loses its sign, and the smallest subnormal keeps 15 digits.
INSTANTIATE_TEST_SUITE_P(Numbers, FloatToTextTest,
                         ::testing::Values(TFloatTextCase{0.1 + 0.2, u"0.3"}, TFloatTextCase{1e20, u"1E20"},
                                           TFloatTextCase{123456789012345.0, u"123456789012345"},
                                           TFloatTextCase{1234567890123456.0, u"1.23456789012346E15"},
                                           TFloatTextCase{1e15, u"1E15"}, TFloatTextCase{0.00001, u"0.00001"},
                                           TFloatTextCase{0.0000015, u"1.5E-6"},
                                           TFloatTextCase{-2.5, u"-2.5"},
                                           TFloatTextCase{1.0 / 3.0, u"0.333333333333333"},
                                           TFloatTextCase{0.0, u"0"}, TFloatTextCase{-0.0, u"0"},
                                           TFloatTextCase{100.0, u"100"},
                                           TFloatTextCase{5e-324, u"4.94065645841247E-324"},
                                           TFloatTextCase{std::numeric_limits<double>::infinity(), u"INF"}));

TEST(FloatToTextTest, UsesTheSettingsDecimalSeparator) {
  // German settings change only the decimal separator; the exponent letter stays E.
  EXPECT_EQ(FloatToText(2.5, TFormatSettings::German()), u"2,5");
  EXPECT_EQ(FloatToText(1.5e-7, TFormatSettings::German()), u"1,5E-7");
}

TEST(TextToFloatTest, ReadsNumbersInTheSettingsForm) {
  double v = 0;
  // Surrounding spaces are ignored, and a leading plus sign is allowed.
  EXPECT_TRUE(TextToFloat(u" 2.5 ", TFormatSettings::Invariant(), v));
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(TextToFloat(u"+1,5E3", TFormatSettings::German(), v));
  EXPECT_EQ(v, 1500.0);
  // Invariant settings reject a comma, a second point or sign, an exponent with no digits and a
  // hex prefix. Empty or blank text is not a number.
  for (const char16_t* bad : {u"", u"   ", u"2,5", u"1.2.3", u"abc", u"+-1", u"1e", u"0x10"})
    EXPECT_FALSE(TextToFloat(bad, TFormatSettings::Invariant(), v)) << Utf16ToUtf8(bad);
}

TEST(VariantTest, KindsOfTheNativeTypes) {
  EXPECT_EQ(TVariant().VarType(), TVarType::varEmpty);
  EXPECT_EQ(TVariant::Null().VarType(), TVarType::varNull);
  EXPECT_EQ(TVariant(true).VarType(), TVarType::varBoolean);
  EXPECT_EQ(TVariant(int8_t{-1}).VarType(), TVarType::varShortInt);
  EXPECT_EQ(TVariant(uint8_t{1}).VarType(), TVarType::varByte);
  EXPECT_EQ(TVariant(int16_t{1}).VarType(), TVarType::varSmallint);
  EXPECT_EQ(TVariant(uint16_t{1}).VarType(), TVarType::varWord);
  EXPECT_EQ(TVariant(int32_t{1}).VarType(), TVarType::varInteger);
  EXPECT_EQ(TVariant(uint32_t{1}).VarType(), TVarType::varLongWord);
  EXPECT_EQ(TVariant(int64_t{1}).VarType(), TVarType::varInt64);
  EXPECT_EQ(TVariant(uint64_t{1}).VarType(), TVarType::varUInt64);
  EXPECT_EQ(TVariant(1.5f).VarType(), TVarType::varSingle);
  EXPECT_EQ(TVariant(1.5).VarType(), TVarType::varDouble);
  EXPECT_EQ(TVariant(u"x").VarType(), TVarType::varString);
  // Dates, currency and errors need named factories, because a plain double goes to varDouble
  // through the constructor.
  EXPECT_EQ(TVariant::FromDate(45000.5).VarType(), TVarType::varDate);
  EXPECT_EQ(TVariant::FromCurrency(12345).VarType(), TVarType::varCurrency);
  EXPECT_EQ(TVariant::FromError(TXwCellError::errNA).VarType(), TVarType::varError);
}

TEST(VariantTest, UnsignedValuesStayPositive) {
  const TVariant big(uint32_t{0x80000000u});
  // The top bit of a 32-bit unsigned value is not read as a sign.
  EXPECT_EQ(big.AsInt64(), 2147483648);
  EXPECT_EQ(big.ToDouble(), 2147483648.0);
  EXPECT_EQ(big.ToText(), u"2147483648");
  const TVariant huge(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(huge.AsUInt64(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(huge.ToText(), u"18446744073709551615");
  // The largest uint64 does not fit in int64, so AsInt64 throws instead of wrapping.
  EXPECT_THROW(huge.AsInt64(), Exception);
}

TEST(VariantTest, TextOfEveryKind) {
  const TFormatSettings de = TFormatSettings::German();
  EXPECT_EQ(TVariant().ToText(), u"");
  EXPECT_EQ(TVariant::Null().ToText(), u"");
  EXPECT_EQ(TVariant(true).ToText(), u"True");
  EXPECT_EQ(TVariant(int16_t{-7}).ToText(), u"-7");
  EXPECT_EQ(TVariant(0.1 + 0.2).ToText(de), u"0,3");
  // FromCurrency takes the value in ten-thousandths, so 12345 reads as 1.2345.
  EXPECT_EQ(TVariant::FromCurrency(12345).ToText(), u"1.2345");
  EXPECT_EQ(TVariant::FromError(TXwCellError::errDiv0).ToText(), u"#DIV/0!");
  // An array has no single text, so ToText throws.
  EXPECT_THROW(TVariant::CreateArray(0, {TVariant(1)}).ToText(), Exception);
}

TEST(VariantTest, NumbersFromEveryKind) {
  const TFormatSettings de = TFormatSettings::German();
  EXPECT_EQ(TVariant().ToDouble(), 0.0);
  EXPECT_EQ(TVariant(true).ToDouble(), 1.0);
  EXPECT_EQ(TVariant(u"2,5").ToDouble(de), 2.5);
  // Rounding goes half to even: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(TVariant(u"2.5").ToInteger(TFormatSettings::Invariant()), 2); // halves to even
  EXPECT_EQ(TVariant(3.5).ToInteger(TFormatSettings::Invariant()), 4);
  EXPECT_THROW(TVariant(u"").ToDouble(), Exception);
  EXPECT_THROW(TVariant(u"abc").ToDouble(), Exception);
  // Unlike Empty, Null has no numeric value and throws.
  EXPECT_THROW(TVariant::Null().ToDouble(), Exception);
  // 1e10 does not fit the integer result, so ToInteger throws.
  EXPECT_THROW(TVariant(1e10).ToInteger(TFormatSettings::Invariant()), Exception);
  try {
    TVariant(u"abc").ToDouble();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
  }
}

TEST(VariantTest, BooleansFromTextsAndNumbers) {
  const TFormatSettings s = TFormatSettings::Invariant();
  EXPECT_TRUE(TVariant(u"TRUE").ToBoolean(s));
  EXPECT_FALSE(TVariant(u"false").ToBoolean(s));
  // Numeric text is also accepted: -1 is true and zero is false.
  EXPECT_TRUE(TVariant(u"-1").ToBoolean(s));
  EXPECT_FALSE(TVariant(0.0).ToBoolean(s));
  EXPECT_FALSE(TVariant().ToBoolean(s));
  // Text other than true, false in any case, or a number throws.
  EXPECT_THROW(TVariant(u"yes").ToBoolean(s), Exception);
}

TEST(VariantTest, TypedAccessOfAnotherKindRaises) {
  // The As accessors read only their own kind, with no conversion, while the To methods convert.
  EXPECT_THROW(TVariant(1).AsString(), Exception);
  EXPECT_THROW(TVariant(u"1").AsDouble(), Exception);
  EXPECT_THROW(TVariant(1.0).AsBoolean(), Exception);
  EXPECT_THROW(TVariant(true).AsInt64(), Exception);
}

TEST(VariantTest, ArraysKeepTheirBoundsAndElements) {
  // Each pair is the low and high bound of one dimension: the first runs from 1 to 2, the second
  // from -1 to 3.
  TVariant a = TVariant::CreateArray({{1, 2}, {-1, 3}});
  EXPECT_EQ(a.DimCount(), 2);
  // Bound takes a zero-based dimension number.
  EXPECT_EQ(a.Bound(1), (TVarBound{-1, 3}));
  a.SetElement({2, 1}, TVariant(u"last"));
  a.SetElement({1, -1}, TVariant(7));
  EXPECT_EQ(a.Element({2, 1}), TVariant(u"last"));
  EXPECT_EQ(a.Element({1, -1}), TVariant(7));
  // Elements never set are Empty.
  EXPECT_TRUE(a.Element({1, 0}).IsEmpty());
  EXPECT_THROW(a.Element({0, 0}), Exception);
  EXPECT_THROW(a.Element({3, 0}), Exception);
  // An index needs exactly one value per dimension.
  EXPECT_THROW(a.Element({1}), Exception);
  // A high bound below the low bound throws.
  EXPECT_THROW(TVariant::CreateArray({{0, -1}}), Exception);
  const TVariant copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(TVariant().DimCount(), 0);
}

TEST(VariantTest, EqualityComparesKindAndValue) {
  EXPECT_EQ(TVariant(1.5), TVariant(1.5));
  // Equality compares kind before value, so int 1 differs from double 1.0, signed differs from
  // unsigned, and Empty differs from Null.
  EXPECT_NE(TVariant(1), TVariant(1.0));
  EXPECT_NE(TVariant(int32_t{1}), TVariant(uint32_t{1}));
  EXPECT_NE(TVariant(), TVariant::Null());
  EXPECT_EQ(TVariant(u"a"), TVariant(u"a"));
}

} // namespace
} // namespace tallyra
