#pragma once
// The real ChemStation data folders live beside the clone (../shared/samples),
// never in it. Outside CI a test that needs them skips with a message when they
// are absent; under CI=true their absence fails the test, so that a CI run can
// never pass without having read them.

#include <cstdlib>
#include <cstring>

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
