/*
 * Carries the library's error type in two encodings, folds any caught exception into it under a
 * context prefix, and converts between UTF-8, UTF-16 and Latin-1. RaiseAsException wraps the
 * active exception with std::throw_with_nested. ForeignCause walks that nesting back down to the
 * first cause that is not an Exception.
 */
#include "workbook/Types.h"

#include "workbook/Exception.h"

#include <exception>
#include <new>
#include <typeinfo>

namespace tallyra {

// what() keeps the UTF-8 text and FText the same text as UTF-16, whichever form the caller gives.
Exception::Exception(const std::string& utf8Message)
    : std::runtime_error(utf8Message), FText(Utf8ToUtf16(utf8Message)) {}

Exception::Exception(const std::u16string& message)
    : std::runtime_error(Utf16ToUtf8(message)), FText(message) {}

// Must be called inside a catch handler: the bare throw rethrows the exception being handled, and
// with none active std::terminate runs.
void RaiseAsException(const std::string& AContext) {
  try {
    throw;
  } catch (const Exception& e) {
    // With no context, an Exception goes out unchanged rather than nested inside a copy of itself.
    if (AContext.empty()) throw;
    std::throw_with_nested(Exception(AContext + e.what()));
  } catch (const std::bad_alloc&) {
    // The text bad_alloc's what() returns is implementation-defined, so a fixed message takes its
    // place.
    std::throw_with_nested(Exception(AContext + "Not enough memory"));
  } catch (const std::exception& e) {
    std::throw_with_nested(Exception(AContext + e.what()));
  } catch (...) {
    std::throw_with_nested(Exception(AContext + "Unknown error"));
  }
}

std::string ForeignCause(const std::exception& AError) {
  // A foreign exception is its own cause. The type name from typeid is implementation-defined.
  if (!dynamic_cast<const Exception*>(&AError))
    return typeid(AError).name() + std::string(": ") + AError.what();
  // throw_with_nested throws a type derived from both Exception and std::nested_exception, so this
  // cast reaches the wrapped cause. An Exception with nothing nested yields an empty string.
  const auto* nested = dynamic_cast<const std::nested_exception*>(&AError);
  if (!nested || !nested->nested_ptr()) return {};
  try {
    nested->rethrow_nested();
  } catch (const std::exception& inner) {
    return ForeignCause(inner);
  } catch (...) {
    return "an exception of no standard type";
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // A UTF-8 sequence of 1 to 3 bytes gives one unit and one of 4 bytes gives two, so the output
  // never has more units than the input has bytes.
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    // A byte that starts no complete sequence becomes U+FFFD and consumes only itself, so decoding
    // picks up again at the next byte.
    size_t len = 1;
    auto cont = [&](size_t k) { return i + k < n && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0 && cont(1)) {
      cp = (char32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
      len = 2;
      // Overlong forms become U+FFFD but still consume their whole length. C3 A9 gives (0x03 << 6)
      // | 0x29 = 0xE9.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      len = 3;
      if (cp < 0x800) cp = 0xFFFD;
    } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      cp = (char32_t(b0 & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
           (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    // F0 9F 98 80 decodes to 0x1F600. Less 0x10000 that is 0xF600, which gives D800 + 0x3D and
    // DC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high surrogate followed by a low one forms a pair. A lone surrogate is written as a
    // three-byte sequence of its own value.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Latin1ToUtf16(std::string_view s) {
  std::u16string out(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<unsigned char>(s[i]);
  return out;
}

} // namespace tallyra
