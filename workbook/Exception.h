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

} // namespace tallyra
