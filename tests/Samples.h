#pragma once
// The real ChemStation data folders live beside the clone (../shared/samples),
// never in it. Outside CI a test that needs them skips with a message when they
// are absent; under CI=true their absence fails the test, so that a CI run can
// never pass without having read them.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

inline bool TallyraSamplesRequired() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

// Ends the current test: a failure under CI=true, a skip otherwise. `why`
// says what was missing and where it was looked for.
#define TALLYRA_SKIP_WITHOUT_SAMPLES(why)                                                                    \
  do {                                                                                                       \
    if (::TallyraSamplesRequired())                                                                          \
      GTEST_FAIL() << why << " (CI=true: the real samples in ../shared/samples are required)";               \
    else                                                                                                     \
      GTEST_SKIP() << why;                                                                                   \
  } while (0)

// The smallest ChemStation report (REPORT01.xls) among the samples under
// ASamples: an Excel 97 file of many sheets as the instrument software writes
// it. None when the folder or such a report is absent.
inline std::optional<std::filesystem::path> TallyraSmallestReport(const std::filesystem::path& ASamples) {
  if (!std::filesystem::is_directory(ASamples)) return std::nullopt;
  std::optional<std::filesystem::path> best;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ASamples)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || (name != "REPORT01.xls" && name != "Report01.xls")) continue;
    if (!best || e.file_size() < std::filesystem::file_size(*best) ||
        (e.file_size() == std::filesystem::file_size(*best) && e.path() < *best))
      best = e.path();
  }
  return best;
}
