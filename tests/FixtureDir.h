#pragma once
// The fixtures of the test program's layer (TALLYRA_FIXTURE_DIR comes from
// its target).

#include <filesystem>

namespace tallyra::test {

inline const std::filesystem::path kFixtureDir = TALLYRA_FIXTURE_DIR;
inline const std::filesystem::path kBiffDir = kFixtureDir / "biff";

} // namespace tallyra::test
