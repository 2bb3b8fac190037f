#pragma once
// Small types shared by every layer: the date-time value, enumeration sets and
// the UTF-8/UTF-16 conversions used at the edges of the library.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace tallyra {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// A set over an enum class whose values are small (< 64).
template <typename E> class EnumSet {
  static_assert(std::is_enum_v<E>);

public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> items) {
    for (E e : items)
      include(e);
  }
  constexpr bool contains(E e) const { return (FBits & bit(e)) != 0; }
  constexpr EnumSet& include(E e) {
    FBits |= bit(e);
    return *this;
  }
  constexpr EnumSet& exclude(E e) {
    FBits &= ~bit(e);
    return *this;
  }
  constexpr bool empty() const { return FBits == 0; }
  constexpr uint64_t bits() const { return FBits; }
  static constexpr EnumSet fromBits(uint64_t b) {
    EnumSet s;
    s.FBits = b;
    return s;
  }
  constexpr EnumSet operator|(EnumSet o) const { return fromBits(FBits | o.FBits); }
  constexpr EnumSet operator&(EnumSet o) const { return fromBits(FBits & o.FBits); }
  constexpr EnumSet operator-(EnumSet o) const { return fromBits(FBits & ~o.FBits); }
  constexpr bool operator==(const EnumSet&) const = default;

private:
  static constexpr uint64_t bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t FBits = 0;
};

// UTF-8 <-> UTF-16. Invalid input never throws: bad UTF-8 bytes become U+FFFD,
// lone surrogates are encoded as their three-byte form so nothing is lost.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Latin-1 (the low byte of each UTF-16 unit) <-> UTF-16.
std::u16string Latin1ToUtf16(std::string_view s);

// A name in double quotes, as error messages show it.
inline std::u16string Quoted(std::u16string_view AText) { return u"\"" + std::u16string(AText) + u"\""; }

} // namespace tallyra
