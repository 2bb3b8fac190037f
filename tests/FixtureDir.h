#pragma once
// The fixtures of the test program's layer (TALLYRA_FIXTURE_DIR comes from
// its target).

#include <filesystem>

namespace tallyra::test {

inline const std::filesystem::path kFixtureDir = TALLYRA_FIXTURE_DIR;
inline const std::filesystem::path kBiffDir = kFixtureDir / "biff";
// Excel's workbook of defined names that python3-xlrd ships as an example
// (scripts/setup.sh installs the package).
inline const std::filesystem::path kXlrdNamesDemo = "/usr/share/doc/python3-xlrd/examples/namesdemo.xls";

} // namespace tallyra::test
