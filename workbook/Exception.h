#pragma once
// The one exception type of the code base. The message is the literal text
// the design quotes (UTF-8 in what(), UTF-16 in Text()).

#include <stdexcept>
#include <string>

namespace tallyra {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& utf8Message);
  explicit Exception(const std::u16string& message);
  explicit Exception(const char* utf8Message) : Exception(std::string(utf8Message)) {}

  // The message as UTF-16, the text type of the library layers.
  const std::u16string& Text() const noexcept { return FText; }

private:
  std::u16string FText;
};

// Raises the exception being handled (call it only inside a catch block) as
// an Exception with AContext in front of its text. Whatever was caught stays
// reachable as the nested exception (std::rethrow_if_nested), so that tests
// and fuzz targets can tell an Exception of ours from a standard one that
// escaped a check (std::length_error from an unchecked size, say).
[[noreturn]] void RaiseAsException(const std::string& AContext = std::string());

// The first exception in the nesting chain of AError (AError included) that
// is not an Exception, as a text naming its kind; empty when there is none.
std::string ForeignCause(const std::exception& AError);

} // namespace tallyra
