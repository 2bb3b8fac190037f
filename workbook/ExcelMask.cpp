#include "workbook/ExcelMask.h"

#include "workbook/Exception.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tallyra {

namespace {

using E = TMaskEntity;

// The last serial that has a date: 9999-12-31.
constexpr int64_t MaxDateSerial = 2958465;
constexpr int64_t MsPerDay = 86400000;
// The 1970 epoch as a serial; the date arithmetic below counts from it.
constexpr int64_t UnixEpochSerial = 25569;
// From here on a double has no fraction digits left within its 15 significant
// ones; fractions then show the whole value (and keep their arithmetic in range).
constexpr double WholeNumbersFrom = 1e15;

bool IsPlaceholder(E e) { return e == E::mePlace || e == E::meSpace || e == E::meZero; }
bool IsDateTimeItem(E e) { return e >= E::meYear2 && e <= E::meSecondElapsed; }
bool IsHourItem(E e) {
  return e == E::meHourDig1 || e == E::meHourDig2 || e == E::meHourDig1AmPm || e == E::meHourDig2AmPm ||
         e == E::meHourElapsed;
}

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool StartsWithNoCase(std::u16string_view text, size_t pos, std::u16string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (UpperAscii(text[pos + k]) != UpperAscii(word[k])) return false;
  return true;
}

// The one-character symbols of number formats.
E SymbolEntity(char16_t c) {
  switch (c) {
  case u'#':
    return E::mePlace;
  case u'0':
    return E::meZero;
  case u'?':
    return E::meSpace;
  case u',':
    return E::meThousand;
  case u'.':
    return E::meDecimalPos;
  default:
    return E::mePercentPos;
  }
}

TMaskData Item(E entity, char16_t c = 0, std::u16string s = {}) {
  TMaskData d;
  d.Entity = entity;
  d.C = c;
  d.S = std::move(s);
  return d;
}

// ---------------------------------------------------------------- parsing

struct TColorName {
  std::u16string_view Name;
  uint32_t Color; // 0x00BBGGRR
};
constexpr TColorName ColorNames[] = {
    {u"BLACK", 0x000000}, {u"BLUE", 0xFF0000},   {u"GREEN", 0x008000}, {u"RED", 0x0000FF},
    {u"WHITE", 0xFFFFFF}, {u"YELLOW", 0x00FFFF}, {u"CYAN", 0xFFFF00},  {u"MAGENTA", 0xFF00FF},
};

// "[<=100]": an operator and a number written with a point, as format codes are.
bool ParseCondition(std::u16string_view text, TMaskCondition& cond) {
  size_t i = 0;
  auto at = [&](size_t k) { return k < text.size() ? text[k] : char16_t(0); };
  TMaskConditionOp op;
  if (at(0) == u'<' && at(1) == u'=')
    op = TMaskConditionOp::mcLessEqual, i = 2;
  else if (at(0) == u'<' && at(1) == u'>')
    op = TMaskConditionOp::mcNotEqual, i = 2;
  else if (at(0) == u'>' && at(1) == u'=')
    op = TMaskConditionOp::mcGreaterEqual, i = 2;
  else if (at(0) == u'<')
    op = TMaskConditionOp::mcLess, i = 1;
  else if (at(0) == u'>')
    op = TMaskConditionOp::mcGreater, i = 1;
  else if (at(0) == u'=')
    op = TMaskConditionOp::mcEqual, i = 1;
  else
    return false;
  std::string number;
  for (; i < text.size(); ++i) {
    if (text[i] == u' ') continue;
    if (text[i] > 0x7F) return false;
    number.push_back(static_cast<char>(text[i]));
  }
  double limit = 0;
  const char* end = number.data() + number.size();
  auto [ptr, ec] = std::from_chars(number.data(), end, limit);
  if (ec != std::errc() || ptr != end) return false;
  cond.Op = op;
  cond.Limit = limit;
  return true;
}

void ParseBracket(std::u16string_view text, TMaskSection& sec, TMaskDataList& items) {
  if (!text.empty() && text[0] == u'$') {
    // Currency and locale: "[$€-407]" shows "€"; "[$-409]" shows nothing. The
    // locale number is not honoured: the format settings rule.
    std::u16string_view currency = text.substr(1);
    currency = currency.substr(0, currency.find(u'-'));
    if (!currency.empty()) items.Add(Item(E::meString, 0, std::u16string(currency)));
    return;
  }
  std::u16string upper(text);
  for (auto& c : upper)
    c = UpperAscii(c);
  if (!upper.empty() && upper.find_first_not_of(upper[0]) == std::u16string::npos &&
      (upper[0] == u'H' || upper[0] == u'M' || upper[0] == u'S')) {
    const E e = upper[0] == u'H'   ? E::meHourElapsed
                : upper[0] == u'M' ? E::meMinuteElapsed
                                   : E::meSecondElapsed;
    items.Add(Item(e, 0, std::u16string(text)));
    sec.Flags.include(TMaskFlag::mfDateTime).include(TMaskFlag::mfElapsed);
    return;
  }
  for (const auto& cn : ColorNames)
    if (upper == cn.Name) {
      sec.Color = cn.Color;
      return;
    }
  ParseCondition(text, sec.Condition); // anything else ([Color10], [DBNum1] ...) is ignored
}

TMaskData* LastDateTimeItem(TMaskDataList& items) {
  for (int32_t k = items.Count() - 1; k >= 0; --k)
    if (IsDateTimeItem(items.Items(k).Entity)) return &items.Items(k);
  return nullptr;
}

void AddDateTimeRun(char16_t letter, size_t run, TMaskSection& sec, TMaskDataList& items) {
  E e = E::meNone;
  switch (letter) {
  case u'D':
    e = run == 1 ? E::meDayDig1 : run == 2 ? E::meDayDig2 : run == 3 ? E::meDayShort : E::meDayName;
    break;
  case u'H':
    e = run == 1 ? E::meHourDig1 : E::meHourDig2;
    break;
  case u'M': {
    const TMaskData* prev = LastDateTimeItem(items);
    if (prev && IsHourItem(prev->Entity))
      e = run == 1 ? E::meMinuteDig1 : E::meMinuteDig2;
    else
      e = run == 1   ? E::meMonthDig1
          : run == 2 ? E::meMonthDig2
          : run == 3 ? E::meMonthShort
          : run == 4 ? E::meMonthName
                     : E::meMonthChar;
    break;
  }
  case u'S': {
    // "mm:ss": the m before seconds were minutes after all.
    TMaskData* prev = LastDateTimeItem(items);
    if (prev && prev->Entity == E::meMonthDig1)
      prev->Entity = E::meMinuteDig1;
    else if (prev && prev->Entity == E::meMonthDig2)
      prev->Entity = E::meMinuteDig2;
    e = run == 1 ? E::meSecondDig1 : E::meSecondDig2;
    break;
  }
  default:
    e = run <= 2 ? E::meYear2 : E::meYear4;
    break;
  }
  items.Add(Item(e));
  sec.Flags.include(TMaskFlag::mfDateTime);
}

// AM/PM and A/P switch the nearest hour before them to the 12-hour clock.
void MakeHourTwelve(TMaskDataList& items) {
  for (int32_t k = items.Count() - 1; k >= 0; --k) {
    E& e = items.Items(k).Entity;
    if (e == E::meHourDig1 || e == E::meHourDig2) {
      e = e == E::meHourDig1 ? E::meHourDig1AmPm : E::meHourDig2AmPm;
      return;
    }
  }
}

void FinishDateTime(TMaskSection& sec, TMaskDataList& items) {
  for (int32_t k = 0; k < items.Count(); ++k) {
    TMaskData& d = items.Items(k);
    if (d.Entity == E::meThousand)
      d = Item(E::meLitteral, u',');
    else if (d.Entity == E::meNone && d.C != u'@')
      d = Item(E::meString, 0, std::u16string(u"E") + d.C);
    else if (d.Entity == E::meDecimalPos) {
      // A point starts fractional seconds only when zeros follow; "dd.mm.yyyy"
      // keeps its points whatever the decimal separator is.
      if (k + 1 < items.Count() && items.Items(k + 1).Entity == E::meZero) {
        if (sec.DecimalPos < 0) sec.DecimalPos = k;
      } else {
        d = Item(E::meLitteral, u'.');
      }
    }
  }
  if (sec.DecimalPos >= 0) {
    int32_t n = 0;
    for (int32_t k = sec.DecimalPos + 1; k < items.Count() && items.Items(k).Entity == E::meZero; ++k)
      ++n;
    sec.DecimalCount = std::min(n, 3);
  }
}

// "# ?/?", "?/?", "# ?/8", "# ??/100": a "/" right after a digit placeholder
// and before a placeholder or a fixed denominator.
void FindFraction(TMaskSection& sec, TMaskDataList& items) {
  for (int32_t k = 1; k + 1 < items.Count(); ++k) {
    const TMaskData& d = items.Items(k);
    if (d.Entity != E::meLitteral || d.C != u'/' || !IsPlaceholder(items.Items(k - 1).Entity)) continue;
    const TMaskData& next = items.Items(k + 1);
    if (IsPlaceholder(next.Entity)) {
      items.Items(k) = Item(E::meFraction);
    } else if (next.Entity == E::meLitteral && next.C >= u'1' && next.C <= u'9') {
      std::u16string denominator;
      int32_t end = k + 1;
      while (end < items.Count() && denominator.size() < 9) {
        const TMaskData& x = items.Items(end);
        if (x.Entity == E::meLitteral && x.C >= u'0' && x.C <= u'9')
          denominator.push_back(x.C);
        else if (x.Entity == E::meZero)
          denominator.push_back(u'0');
        else
          break;
        ++end;
      }
      TMaskDataList rest;
      for (int32_t j = 0; j < items.Count(); ++j) {
        if (j == k)
          rest.Add(Item(E::meFraction, 0, denominator));
        else if (j < k + 1 || j >= end)
          rest.Add(items.Items(j));
      }
      items = std::move(rest);
    } else {
      continue;
    }
    sec.Flags.include(TMaskFlag::mfFraction);
    return;
  }
}

void FinishNumber(TMaskSection& sec, TMaskDataList& items) {
  int32_t exponentPos = -1;
  for (int32_t k = 0; k < items.Count(); ++k) {
    TMaskData& d = items.Items(k);
    if (d.Entity == E::meDecimalPos) {
      if (sec.DecimalPos < 0 && exponentPos < 0)
        sec.DecimalPos = k;
      else
        d = Item(E::meLitteral, u'.');
    } else if (d.Entity == E::meNone && d.C != u'@') {
      if (exponentPos < 0)
        exponentPos = k;
      else
        d = Item(E::meString, 0, std::u16string(u"E") + d.C);
    }
  }
  if (sec.DecimalPos >= 0)
    sec.Flags.include(TMaskFlag::mfDecimal);
  else
    sec.Flags.exclude(TMaskFlag::mfDecimal);
  if (exponentPos < 0) sec.Flags.exclude(TMaskFlag::mfExponent);
  if (exponentPos < 0 && sec.DecimalPos < 0) FindFraction(sec, items);

  // A comma between integer placeholders groups thousands; commas after the
  // last placeholder scale by 1000 each ("#,##0," shows thousands, "0," too
  // but without grouping).
  bool integerPart = true, seenPlaceholder = false;
  int32_t pending = 0;
  for (int32_t k = 0; k < items.Count(); ++k) {
    const E e = items.Items(k).Entity;
    if (IsPlaceholder(e)) {
      if (pending > 0 && integerPart) sec.Flags.include(TMaskFlag::mfThousands);
      pending = 0;
      seenPlaceholder = true;
      if (!integerPart && sec.DecimalPos >= 0 && k > sec.DecimalPos && (exponentPos < 0 || k < exponentPos))
        ++sec.DecimalCount;
    } else if (e == E::meThousand) {
      if (seenPlaceholder) ++pending;
    } else if (e == E::meDecimalPos || e == E::meFraction || (e == E::meNone && k == exponentPos)) {
      integerPart = false;
    }
  }
  sec.ScalingCommas = std::min(pending, 4);
}

void ParseSection(std::u16string_view text, int32_t index, TMaskSection& sec) {
  sec = TMaskSection();
  sec.Present = true;
  if (index == 2) sec.Flags.include(TMaskFlag::mfZeroSection);
  if (text.empty()) return;
  auto list = std::make_unique<TMaskDataList>();
  TMaskDataList& items = *list;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    const char16_t up = UpperAscii(c);
    switch (c) {
    case u'"': {
      const size_t close = text.find(u'"', i + 1);
      if (close == std::u16string_view::npos) { // an unclosed quote swallows the rest
        i = n;
        continue;
      }
      items.Add(Item(E::meString, 0, std::u16string(text.substr(i + 1, close - i - 1))));
      i = close + 1;
      continue;
    }
    case u'#':
    case u'0':
    case u'?':
    case u',':
    case u'.':
    case u'%':
      items.Add(Item(SymbolEntity(c)));
      if (c == u'%') sec.Flags.include(TMaskFlag::mfPercent);
      break;
    case u'@':
      items.Add(Item(E::meNone, u'@'));
      sec.Flags = EnumSet<TMaskFlag>{TMaskFlag::mfText};
      break;
    case u'*': // a fill character: shown once
      if (i + 1 < n) items.Add(Item(E::meLitteral, text[i + 1]));
      i += 2;
      continue;
    case u'\\':
      // An escaped character is shown as written: "\/" stays a slash in
      // dates where a bare "/" is the date separator.
      if (i + 1 < n) items.Add(Item(E::meString, 0, std::u16string(1, text[i + 1])));
      i += 2;
      continue;
    case u'_': // the width of the next character: one space
      if (i + 1 < n) items.Add(Item(E::meLitteral, u' '));
      i += 2;
      continue;
    case u'[': {
      const size_t close = text.find(u']', i + 1);
      if (close == std::u16string_view::npos) {
        items.Add(Item(E::meLitteral, c));
        break;
      }
      ParseBracket(text.substr(i + 1, close - i - 1), sec, items);
      i = close + 1;
      continue;
    }
    default:
      if ((up == u'E') && i + 1 < n && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
        items.Add(Item(E::meNone, text[i + 1]));
        sec.Flags.include(TMaskFlag::mfExponent);
        i += 2;
        continue;
      }
      if (up == u'G' && StartsWithNoCase(text, i, u"general")) {
        items.Add(Item(E::meNone, u'@'));
        sec.Flags = EnumSet<TMaskFlag>{TMaskFlag::mfText};
        i += 7;
        continue;
      }
      if (up == u'D' || up == u'H' || up == u'M' || up == u'S' || up == u'Y') {
        size_t run = 1;
        while (i + run < n && UpperAscii(text[i + run]) == up)
          ++run;
        AddDateTimeRun(up, run, sec, items);
        i += run;
        continue;
      }
      if (up == u'A' && StartsWithNoCase(text, i, u"am/pm")) {
        const std::u16string written(text.substr(i, 5));
        items.Add(Item(written == u"am/pm" ? E::meStrAmPmLow : E::meStrAmPmUpp, 0, written));
        MakeHourTwelve(items);
        i += 5;
        continue;
      }
      if (up == u'A' && StartsWithNoCase(text, i, u"a/p")) {
        items.Add(Item(E::meStrap, 0, std::u16string(text.substr(i, 3))));
        MakeHourTwelve(items);
        i += 3;
        continue;
      }
      items.Add(Item(E::meLitteral, c));
      break;
    }
    ++i;
  }

  // The overflowing digits (and the thousands separators among them) go where
  // the first digit placeholder stands.
  for (int32_t k = 0; k < items.Count(); ++k) {
    const E e = items.Items(k).Entity;
    if (IsPlaceholder(e) || e == E::meDecimalPos) {
      items.Insert(k, Item(E::meFirstDigitPlace));
      if (e != E::meDecimalPos) sec.Flags.exclude(TMaskFlag::mfDateTime); // digits make a number section
      break;
    }
  }
  if (sec.Flags.contains(TMaskFlag::mfText)) {
    for (int32_t k = 0; k < items.Count(); ++k)
      if (items.Items(k).Entity == E::meThousand) items.Items(k) = Item(E::meLitteral, u',');
  } else if (sec.Flags.contains(TMaskFlag::mfDateTime)) {
    FinishDateTime(sec, items);
  } else {
    sec.Flags.exclude(TMaskFlag::mfElapsed);
    FinishNumber(sec, items);
  }
  sec.Items = std::move(list);
}

// ---------------------------------------------------------------- digits

// The value's 15 significant digits (as spreadsheets keep them) and the
// decimal exponent of the first one: value = D.DDDDDDDDDDDDDD x 10^Exp.
struct TSignificant {
  char Digits[15];
  int32_t Exp = 0;
};

TSignificant Significant(double a) {
  TSignificant s;
  if (a == 0) {
    std::memset(s.Digits, '0', sizeof s.Digits);
    return s;
  }
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  // d.dddddddddddddde[+-]xx
  s.Digits[0] = buf[0];
  std::memcpy(s.Digits + 1, buf + 2, 14);
  int32_t e = 0;
  std::from_chars(buf + 17 + (buf[17] == '+' ? 1 : 0), res.ptr, e);
  s.Exp = e;
  return s;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
// Returns the kept digits (without trailing padding) and updates exp when the
// rounding carries into a new leading digit. keep <= 0 keeps nothing.
std::string RoundDigits(const TSignificant& s, int32_t keep, int32_t& exp) {
  exp = s.Exp;
  if (keep < 0) return {};
  if (keep == 0) {
    if (s.Digits[0] >= '5') {
      ++exp;
      return "1";
    }
    return {};
  }
  if (keep >= 15) return std::string(s.Digits, 15);
  std::string d(s.Digits, static_cast<size_t>(keep));
  if (s.Digits[keep] >= '5') {
    int32_t k = keep - 1;
    while (k >= 0 && d[static_cast<size_t>(k)] == '9')
      d[static_cast<size_t>(k--)] = '0';
    if (k >= 0)
      ++d[static_cast<size_t>(k)];
    else {
      d.insert(d.begin(), '1');
      ++exp;
    }
  }
  return d;
}

// The value rounded to `decimals` places: its integer digits (empty for a
// zero integer part) and exactly `decimals` fraction digits.
void FixedDigits(double a, int32_t decimals, std::u16string& integer, std::u16string& fraction) {
  integer.clear();
  fraction.assign(static_cast<size_t>(decimals), u'0');
  if (a == 0) return;
  const TSignificant s = Significant(a);
  int32_t exp;
  const std::string d = RoundDigits(s, s.Exp + 1 + decimals, exp);
  if (d.empty()) return;
  // d[i] stands for 10^(exp - i).
  for (int32_t pos = exp; pos >= 0; --pos) {
    const int32_t i = exp - pos;
    integer.push_back(i < static_cast<int32_t>(d.size()) ? char16_t(d[static_cast<size_t>(i)]) : u'0');
  }
  for (int32_t j = 0; j < decimals; ++j) {
    const int32_t i = exp + 1 + j;
    if (i >= 0 && i < static_cast<int32_t>(d.size()))
      fraction[static_cast<size_t>(j)] = char16_t(d[static_cast<size_t>(i)]);
  }
}

bool AllZero(std::u16string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c == u'0'; });
}

void AppendNumber(std::u16string& out, int64_t value, int32_t minWidth) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  for (int32_t w = static_cast<int32_t>(res.ptr - buf); w < minWidth; ++w)
    out.push_back(u'0');
  for (const char* p = buf; p != res.ptr; ++p)
    out.push_back(char16_t(*p));
}

void AppendAscii(std::u16string& out, std::string_view s) {
  for (char c : s)
    out.push_back(char16_t(c));
}

// Items that show themselves wherever they stand.
bool AppendLiteral(const TMaskData& d, std::u16string& out) {
  switch (d.Entity) {
  case E::meLitteral:
    out.push_back(d.C);
    return true;
  case E::meString:
    out += d.S;
    return true;
  case E::mePercentPos:
    out.push_back(u'%');
    return true;
  default:
    return false;
  }
}

void AppendLiterals(const TMaskDataList& items, int32_t from, int32_t to, std::u16string& out) {
  for (int32_t k = from; k < to; ++k)
    AppendLiteral(items.Items(k), out);
}

// Lays integer digits into the placeholders of items [from, to), from the
// right: "0" shows a digit or 0, "?" a digit or a space, "#" a digit or
// nothing; the leftmost placeholder takes every digit left over.
void LayInteger(const TMaskDataList& items, int32_t from, int32_t to, std::u16string_view digits, bool group,
                char16_t separator, std::u16string& out) {
  int32_t first = -1;
  for (int32_t k = from; k < to && first < 0; ++k)
    if (IsPlaceholder(items.Items(k).Entity)) first = k;
  // Built backwards at the end of out, then turned round.
  const size_t start = out.size();
  std::u16string& rev = out;
  size_t left = digits.size();
  int32_t pos = 0;
  auto emit = [&](char16_t c, char16_t sep) {
    if (group && pos > 0 && pos % 3 == 0) rev.push_back(sep);
    rev.push_back(c);
    ++pos;
  };
  for (int32_t k = to - 1; k >= from; --k) {
    const TMaskData& d = items.Items(k);
    switch (d.Entity) {
    case E::mePlace:
    case E::meZero:
    case E::meSpace:
      if (left > 0)
        emit(digits[--left], separator);
      else if (d.Entity == E::meZero)
        emit(u'0', separator);
      else if (d.Entity == E::meSpace)
        emit(u' ', u' ');
      if (k == first)
        while (left > 0)
          emit(digits[--left], separator);
      break;
    case E::meFirstDigitPlace:
      while (left > 0)
        emit(digits[--left], separator);
      break;
    case E::meLitteral:
      rev.push_back(d.C);
      break;
    case E::meString:
      rev.append(d.S.rbegin(), d.S.rend());
      break;
    case E::mePercentPos:
      rev.push_back(u'%');
      break;
    default:
      break;
    }
  }
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

// Lays fraction digits into the placeholders of items [from, to), from the
// left. Zeros after the last significant digit show as "0" for "0", a space
// for "?" and nothing for "#".
void LayFraction(const TMaskDataList& items, int32_t from, int32_t to, std::u16string_view digits,
                 std::u16string& out) {
  const size_t lastSignificant = digits.find_last_not_of(u'0');
  size_t j = 0;
  for (int32_t k = from; k < to; ++k) {
    const TMaskData& d = items.Items(k);
    if (!IsPlaceholder(d.Entity)) {
      AppendLiteral(d, out);
      continue;
    }
    const char16_t c = j < digits.size() ? digits[j] : u'0';
    if (lastSignificant != std::u16string_view::npos && j <= lastSignificant)
      out.push_back(c);
    else if (d.Entity == E::meZero)
      out.push_back(u'0');
    else if (d.Entity == E::meSpace)
      out.push_back(u' ');
    ++j;
  }
}

// The closest fraction p/q to x with q <= maxDenominator (ties to the smaller
// denominator), from the continued fraction of x and its last semiconvergent.
void BestRational(double x, int64_t maxDenominator, int64_t& p, int64_t& q) {
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double y = x;
  for (int32_t guard = 0; guard < 64; ++guard) {
    const double fa = std::floor(y);
    if (fa > 1e15) break;
    const int64_t a = static_cast<int64_t>(fa);
    if (q1 > 0 && a > (maxDenominator - q0) / q1) break; // the next denominator would be too large
    const int64_t q2 = q0 + a * q1;
    const int64_t p2 = p0 + a * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double r = y - fa;
    if (r <= 0) break;
    y = 1 / r;
  }
  const int64_t k = (maxDenominator - q0) / q1;
  const int64_t pb = p0 + k * p1, qb = q0 + k * q1;
  if (std::fabs(double(p1) / double(q1) - x) <= std::fabs(double(pb) / double(qb) - x))
    p = p1, q = q1;
  else
    p = pb, q = qb;
}

struct TCivilDate {
  int32_t Year, Month, Day, DayOfWeek; // DayOfWeek 0 = Sunday
};

TCivilDate CivilFromSerial(int64_t serial) {
  // Days since 1970-01-01 to the proleptic Gregorian calendar.
  int64_t z = serial - UnixEpochSerial + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Serial 0 (1899-12-30) was a Saturday.
  const int32_t dow = static_cast<int32_t>(((serial % 7) + 7 + 6) % 7);
  return {static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day), dow};
}

int64_t Pow10(int32_t n) {
  int64_t r = 1;
  while (n-- > 0)
    r *= 10;
  return r;
}

double ScaledMagnitude(const TMaskSection& sec, double value) {
  double a = std::fabs(value);
  if (sec.Flags.contains(TMaskFlag::mfPercent)) a *= 100;
  for (int32_t k = 0; k < sec.ScalingCommas; ++k)
    a /= 1000;
  return a;
}

} // namespace

// ---------------------------------------------------------------- TMaskCondition

bool TMaskCondition::Holds(double value) const {
  switch (Op) {
  case TMaskConditionOp::mcLess:
    return value < Limit;
  case TMaskConditionOp::mcLessEqual:
    return value <= Limit;
  case TMaskConditionOp::mcGreater:
    return value > Limit;
  case TMaskConditionOp::mcGreaterEqual:
    return value >= Limit;
  case TMaskConditionOp::mcEqual:
    return value == Limit;
  case TMaskConditionOp::mcNotEqual:
    return value != Limit;
  default:
    return true;
  }
}

// ---------------------------------------------------------------- TExcelMask

TExcelMask::TExcelMask() : TExcelMask(TFormatSettings::Invariant()) {}

TExcelMask::TExcelMask(const TFormatSettings& settings) : FSettings(settings) {}

void TExcelMask::SetMask(const std::u16string& value) {
  if (value.size() > static_cast<size_t>(MaxMaskLength))
    throw Exception("Format string more than 255 characthers");
  std::array<TMaskSection, 4> sections;
  // Split at ";" outside quotes; escaped, spacing and fill characters and
  // bracket contents never split. After the fourth section nothing splits.
  size_t start = 0;
  int32_t index = 0;
  bool quoted = false;
  for (size_t i = 0; i < value.size() && index < 3; ++i) {
    const char16_t c = value[i];
    if (c == u'"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == u'\\' || c == u'_' || c == u'*')
      ++i;
    else if (c == u'[') {
      const size_t close = value.find(u']', i + 1);
      if (close != std::u16string::npos) i = close;
    } else if (c == u';') {
      ParseSection(std::u16string_view(value).substr(start, i - start), index,
                   sections[static_cast<size_t>(index)]);
      ++index;
      start = i + 1;
    }
  }
  if (start < value.size() || index > 0)
    ParseSection(std::u16string_view(value).substr(start), index, sections[static_cast<size_t>(index)]);
  FMask = value;
  FFormats = std::move(sections);
}

bool TExcelMask::IsDateTime() const {
  return FFormats[0].Present && FFormats[0].Items && FFormats[0].Flags.contains(TMaskFlag::mfDateTime);
}

// The section for a value. Without conditions: negative values take the second
// section (as their absolute value), zero the third, everything else the
// first. With conditions, the first section takes what meets its condition,
// the second what meets its own (by default: the negative values when a third
// section exists, else all the rest), the third the rest.
int32_t TExcelMask::SectionFor(double value, bool& absolute) const {
  absolute = false;
  int32_t n = 0;
  while (n < 3 && FFormats[static_cast<size_t>(n)].Present)
    ++n;
  if (n == 0) return 0;
  const TMaskCondition& c1 = FFormats[0].Condition;
  const TMaskCondition& c2 = FFormats[1].Condition;
  const bool explicitConditions =
      c1.Op != TMaskConditionOp::mcNone || (n >= 2 && c2.Op != TMaskConditionOp::mcNone);
  if (!explicitConditions) {
    if (value < 0 && n >= 2) {
      absolute = true;
      return 1;
    }
    if (value == 0 && n >= 3) return 2;
    return 0;
  }
  TMaskCondition first = c1;
  if (first.Op == TMaskConditionOp::mcNone)
    first = {n >= 3 ? TMaskConditionOp::mcGreater : TMaskConditionOp::mcGreaterEqual, 0};
  if (first.Holds(value)) {
    // A first section only for values at or below zero shows their magnitude.
    absolute = value < 0 && (c1.Op == TMaskConditionOp::mcLess || c1.Op == TMaskConditionOp::mcLessEqual) &&
               c1.Limit <= 0;
    return 0;
  }
  if (n >= 2) {
    TMaskCondition second = c2;
    if (second.Op == TMaskConditionOp::mcNone && n >= 3) second = {TMaskConditionOp::mcLess, 0};
    if (second.Holds(value)) {
      absolute = true;
      return 1;
    }
  }
  return n >= 3 ? 2 : 0;
}

uint32_t TExcelMask::ValueColor(double Value) const {
  bool absolute;
  return FFormats[static_cast<size_t>(SectionFor(Value, absolute))].Color;
}

std::u16string TExcelMask::FormatNumber(double Value) {
  bool absolute;
  const TMaskSection& sec = FFormats[static_cast<size_t>(SectionFor(Value, absolute))];
  FColor = sec.Color;
  if (!std::isfinite(Value)) return std::u16string(NoValueText);
  std::u16string out;
  RenderSection(sec, absolute ? std::fabs(Value) : Value, out);
  return out;
}

void TExcelMask::RenderSection(const TMaskSection& sec, double value, std::u16string& out) const {
  if (!sec.Present) return GeneralText(value, out);
  if (!sec.Items) return; // a section written empty hides its values
  if (sec.Items->Count() == 0) return GeneralText(value, out);
  if (sec.Flags.contains(TMaskFlag::mfText)) return RenderText(sec, value, out);
  if (sec.Flags.contains(TMaskFlag::mfDateTime)) return RenderDateTime(sec, value, out);
  if (sec.Flags.contains(TMaskFlag::mfExponent)) return RenderExponent(sec, value, out);
  if (sec.Flags.contains(TMaskFlag::mfFraction)) return RenderFraction(sec, value, out);
  RenderNumber(sec, value, out);
}

// General: up to 15 significant digits; fixed notation from 1E-05 up to 15
// integer digits, outside that d.dddE+dd.
void TExcelMask::GeneralText(double value, std::u16string& out) const {
  if (value == 0) {
    out.push_back(u'0');
    return;
  }
  if (value < 0) out.push_back(u'-');
  const TSignificant s = Significant(std::fabs(value));
  int32_t count = 15;
  while (count > 1 && s.Digits[count - 1] == '0')
    --count;
  const std::string_view d(s.Digits, static_cast<size_t>(count));
  if (s.Exp >= 15 || s.Exp < -5) {
    out.push_back(char16_t(d[0]));
    if (count > 1) {
      out.push_back(FSettings.DecimalSeparator);
      AppendAscii(out, d.substr(1));
    }
    out.push_back(u'E');
    out.push_back(s.Exp < 0 ? u'-' : u'+');
    AppendNumber(out, std::abs(s.Exp), 2);
  } else if (s.Exp >= 0) {
    const size_t integerDigits = static_cast<size_t>(s.Exp) + 1;
    AppendAscii(out, d.substr(0, integerDigits));
    for (size_t k = d.size(); k < integerDigits; ++k)
      out.push_back(u'0');
    if (d.size() > integerDigits) {
      out.push_back(FSettings.DecimalSeparator);
      AppendAscii(out, d.substr(integerDigits));
    }
  } else {
    out.push_back(u'0');
    out.push_back(FSettings.DecimalSeparator);
    out.append(static_cast<size_t>(-s.Exp - 1), u'0');
    AppendAscii(out, d);
  }
}

// "@" or General with text around it: the general text where the "@" stands.
void TExcelMask::RenderText(const TMaskSection& sec, double value, std::u16string& out) const {
  const TMaskDataList& items = *sec.Items;
  for (int32_t k = 0; k < items.Count(); ++k) {
    const TMaskData& d = items.Items(k);
    if (d.Entity == E::meNone && d.C == u'@')
      GeneralText(value, out);
    else
      AppendLiteral(d, out);
  }
}

void TExcelMask::RenderNumber(const TMaskSection& sec, double value, std::u16string& out) const {
  const TMaskDataList& items = *sec.Items;
  std::u16string integer, fraction;
  FixedDigits(ScaledMagnitude(sec, value), sec.DecimalCount, integer, fraction);
  // Without a decimal point a zero shows as 0 even under "#".
  if (integer.empty() && sec.DecimalPos < 0) integer = u"0";
  if (value < 0 && !(AllZero(integer) && AllZero(fraction))) out.push_back(u'-');
  const int32_t integerEnd = sec.DecimalPos >= 0 ? sec.DecimalPos : items.Count();
  LayInteger(items, 0, integerEnd, integer, sec.Flags.contains(TMaskFlag::mfThousands),
             FSettings.ThousandSeparator, out);
  if (sec.DecimalPos >= 0) {
    out.push_back(FSettings.DecimalSeparator);
    LayFraction(items, sec.DecimalPos + 1, items.Count(), fraction, out);
  }
}

// "0.00E+00": one integer digit; "##0.0E+0": an exponent that is a multiple
// of the integer placeholders' count (engineering form).
void TExcelMask::RenderExponent(const TMaskSection& sec, double value, std::u16string& out) const {
  const TMaskDataList& items = *sec.Items;
  int32_t exponentPos = 0;
  while (!(items.Items(exponentPos).Entity == E::meNone && items.Items(exponentPos).C != u'@'))
    ++exponentPos;
  const int32_t integerEnd = sec.DecimalPos >= 0 ? sec.DecimalPos : exponentPos;
  int32_t integerPlaces = 0;
  bool hash = false;
  for (int32_t k = 0; k < integerEnd; ++k) {
    const E e = items.Items(k).Entity;
    if (IsPlaceholder(e)) ++integerPlaces;
    if (e == E::mePlace) hash = true;
  }
  const int32_t fractionPlaces = sec.DecimalPos >= 0 ? sec.DecimalCount : 0;
  int32_t exponentEnd = exponentPos + 1, exponentPlaces = 0;
  while (exponentEnd < items.Count() && IsPlaceholder(items.Items(exponentEnd).Entity))
    ++exponentEnd, ++exponentPlaces;
  const int32_t step = (integerPlaces > 1 && hash) ? integerPlaces : 1;
  auto floorStep = [step](int32_t e) { return (e >= 0 ? e / step : -((-e + step - 1) / step)) * step; };

  const double a = ScaledMagnitude(sec, value);
  std::u16string integer = u"0", fraction(static_cast<size_t>(fractionPlaces), u'0');
  int32_t exponent = 0;
  if (a != 0) {
    const TSignificant s = Significant(a);
    int32_t e = s.Exp;
    const std::string d = RoundDigits(s, s.Exp - floorStep(s.Exp) + 1 + fractionPlaces, e);
    exponent = floorStep(e);
    const size_t integerCount = static_cast<size_t>(e - exponent + 1);
    integer.clear();
    for (size_t k = 0; k < integerCount; ++k)
      integer.push_back(k < d.size() ? char16_t(d[k]) : u'0');
    for (size_t k = 0; k < fraction.size(); ++k)
      if (integerCount + k < d.size()) fraction[k] = char16_t(d[integerCount + k]);
  }
  if (value < 0 && a != 0) out.push_back(u'-');
  LayInteger(items, 0, integerEnd, integer, false, 0, out);
  if (sec.DecimalPos >= 0) {
    out.push_back(FSettings.DecimalSeparator);
    LayFraction(items, sec.DecimalPos + 1, exponentPos, fraction, out);
  }
  out.push_back(u'E');
  if (exponent < 0)
    out.push_back(u'-');
  else if (items.Items(exponentPos).C == u'+')
    out.push_back(u'+');
  AppendNumber(out, std::abs(exponent), exponentPlaces);
  AppendLiterals(items, exponentEnd, items.Count(), out);
}

// "# ?/?": a whole part and the closest fraction with as many denominator
// digits as placeholders; "?/?" alone: an improper fraction; "# ?/8": a fixed
// denominator. A whole number blanks the fraction to keep columns aligned.
void TExcelMask::RenderFraction(const TMaskSection& sec, double value, std::u16string& out) const {
  const TMaskDataList& items = *sec.Items;
  int32_t bar = 0;
  while (items.Items(bar).Entity != E::meFraction)
    ++bar;
  int32_t numeratorStart = bar;
  while (numeratorStart > 0 && IsPlaceholder(items.Items(numeratorStart - 1).Entity))
    --numeratorStart;
  int32_t denominatorEnd = bar + 1;
  while (denominatorEnd < items.Count() && IsPlaceholder(items.Items(denominatorEnd).Entity))
    ++denominatorEnd;
  const std::u16string& fixed = items.Items(bar).S;
  bool whole = false;
  for (int32_t k = 0; k < numeratorStart; ++k)
    if (IsPlaceholder(items.Items(k).Entity)) whole = true;

  const double a = ScaledMagnitude(sec, value);
  int64_t maxDenominator = 0;
  if (!fixed.empty()) {
    for (char16_t c : fixed)
      maxDenominator = maxDenominator * 10 + (c - u'0');
  } else {
    maxDenominator = Pow10(std::min(denominatorEnd - bar - 1, 7)) - 1;
  }
  std::u16string integer, numerator, scratch;
  int64_t num = 0, den = 1;
  if (a * double(maxDenominator) >= WholeNumbersFrom) {
    // No fraction left to show; the digits are those of the whole value.
    FixedDigits(whole ? a : a * double(fixed.empty() ? 1 : maxDenominator), 0, whole ? integer : numerator,
                scratch);
    if (!fixed.empty()) den = maxDenominator;
  } else {
    const double wholePart = whole ? std::floor(a) : 0;
    const double rest = a - wholePart;
    int64_t w = static_cast<int64_t>(wholePart);
    if (!fixed.empty()) {
      num = std::llround(rest * double(maxDenominator));
      den = maxDenominator;
    } else {
      BestRational(rest, maxDenominator, num, den);
    }
    if (whole && num == den) ++w, num = 0;
    if (w > 0)
      AppendNumber(integer, w, 0);
    else if (num == 0 && whole)
      integer = u"0";
    if (num > 0 || !whole) AppendNumber(numerator, num, 0);
  }
  const bool zero = AllZero(integer) && AllZero(numerator);
  if (value < 0 && !zero) out.push_back(u'-');
  LayInteger(items, 0, numeratorStart, integer, sec.Flags.contains(TMaskFlag::mfThousands),
             FSettings.ThousandSeparator, out);
  if (whole && numerator.empty()) {
    out.append(static_cast<size_t>(bar - numeratorStart) + 1 +
                   (fixed.empty() ? size_t(denominatorEnd - bar - 1) : fixed.size()),
               u' ');
  } else {
    LayInteger(items, numeratorStart, bar, numerator, false, 0, out);
    out.push_back(u'/');
    if (!fixed.empty()) {
      out += fixed;
    } else {
      std::u16string d;
      AppendNumber(d, den, 0);
      const int32_t places = denominatorEnd - bar - 1;
      for (int32_t k = 0; k < places; ++k) {
        if (static_cast<size_t>(k) < d.size()) {
          out.push_back(d[static_cast<size_t>(k)]);
          if (k == places - 1) out.append(d.substr(static_cast<size_t>(k) + 1));
        } else if (items.Items(bar + 1 + k).Entity != E::mePlace) {
          out.push_back(u' ');
        }
      }
    }
  }
  AppendLiterals(items, denominatorEnd, items.Count(), out);
}

void TExcelMask::RenderDateTime(const TMaskSection& sec, double value, std::u16string& out) const {
  if (!(value >= 0) || value >= double(MaxDateSerial + 1)) {
    out.assign(NoValueText);
    return;
  }
  const int32_t places = sec.DecimalCount;
  const int64_t unit = Pow10(places);
  int64_t totalSeconds, fraction;
  if (sec.Flags.contains(TMaskFlag::mfElapsed)) {
    // Durations round to the smallest unit shown; the larger units are cut
    // (10:45 stays 10:45 under [h]:mm).
    const int64_t total = std::llround(value * 86400.0 * double(unit));
    totalSeconds = total / unit;
    fraction = total % unit;
  } else {
    // Clock times: rounded to the millisecond, then every unit cut, so a time
    // never shows a minute or day it has not reached. Shown fractions of a
    // second round unless that would carry into the next second.
    int64_t days = static_cast<int64_t>(std::floor(value));
    int64_t ms = std::llround((value - double(days)) * double(MsPerDay));
    if (ms >= MsPerDay) ++days, ms -= MsPerDay;
    if (days > MaxDateSerial) {
      out.assign(NoValueText);
      return;
    }
    totalSeconds = days * 86400 + ms / 1000;
    const int64_t divisor = Pow10(3 - places);
    fraction = (ms % 1000 + divisor / 2) / divisor;
    if (fraction >= unit) fraction = (ms % 1000) / divisor;
  }
  const TCivilDate date = CivilFromSerial(totalSeconds / 86400);
  const int64_t secondOfDay = totalSeconds % 86400;
  const int32_t hour = static_cast<int32_t>(secondOfDay / 3600);
  const int32_t minute = static_cast<int32_t>(secondOfDay / 60 % 60);
  const int32_t second = static_cast<int32_t>(secondOfDay % 60);
  const int32_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const bool am = hour < 12;

  // The numeric items: their number and least width (-1: the length of the
  // bracket text, so that "[hh]" shows at least two digits; 0: not numeric).
  constexpr size_t EntityCount = static_cast<size_t>(E::meFraction) + 1;
  std::array<int64_t, EntityCount> number{};
  std::array<int8_t, EntityCount> width{};
  auto set = [&](E e, int64_t n, int8_t w) {
    number[static_cast<size_t>(e)] = n;
    width[static_cast<size_t>(e)] = w;
  };
  set(E::meYear2, date.Year % 100, 2);
  set(E::meYear4, date.Year, 4);
  set(E::meMonthDig1, date.Month, 1);
  set(E::meMonthDig2, date.Month, 2);
  set(E::meDayDig1, date.Day, 1);
  set(E::meDayDig2, date.Day, 2);
  set(E::meHourDig1, hour, 1);
  set(E::meHourDig2, hour, 2);
  set(E::meHourDig1AmPm, hour12, 1);
  set(E::meHourDig2AmPm, hour12, 2);
  set(E::meMinuteDig1, minute, 1);
  set(E::meMinuteDig2, minute, 2);
  set(E::meSecondDig1, second, 1);
  set(E::meSecondDig2, second, 2);
  set(E::meHourElapsed, totalSeconds / 3600, -1);
  set(E::meMinuteElapsed, totalSeconds / 60, -1);
  set(E::meSecondElapsed, totalSeconds, -1);
  const size_t month = static_cast<size_t>(date.Month - 1), day = static_cast<size_t>(date.DayOfWeek);

  const TMaskDataList& items = *sec.Items;
  for (int32_t k = 0; k < items.Count(); ++k) {
    const TMaskData& d = items.Items(k);
    const size_t e = static_cast<size_t>(d.Entity);
    if (width[e] != 0)
      AppendNumber(out, number[e], width[e] > 0 ? width[e] : static_cast<int32_t>(d.S.size()));
    else if (d.Entity == E::meLitteral)
      out.push_back(d.C == u'/' ? FSettings.DateSeparator : d.C == u':' ? FSettings.TimeSeparator : d.C);
    else if (d.Entity == E::meMonthShort)
      out += FSettings.ShortMonthNames[month];
    else if (d.Entity == E::meMonthName)
      out += FSettings.LongMonthNames[month];
    else if (d.Entity == E::meMonthChar)
      out += FSettings.ShortMonthNames[month].substr(0, 1);
    else if (d.Entity == E::meDayShort)
      out += FSettings.ShortDayNames[day];
    else if (d.Entity == E::meDayName)
      out += FSettings.LongDayNames[day];
    else if (d.Entity == E::meStrAmPmUpp || d.Entity == E::meStrAmPmLow)
      out += am ? u"AM" : u"PM";
    else if (d.Entity == E::meStrap)
      out.push_back(am ? d.S[0] : d.S[2]);
    else if (d.Entity == E::meDecimalPos && k == sec.DecimalPos) {
      out.push_back(FSettings.DecimalSeparator);
      AppendNumber(out, fraction, places);
      while (k + 1 < items.Count() && items.Items(k + 1).Entity == E::meZero)
        ++k;
    } else {
      AppendLiteral(d, out);
    }
  }
}

} // namespace tallyra
