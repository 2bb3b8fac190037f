#pragma once
// The Excel 97 workbooks of the reader's fixture folders, as
// "folder/name.xls", for tests that take each one through the component.

#include "tests/FixtureDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace tallyra::test {

// Workbooks of older versions, which the component reads but writes only as
// Excel 97 workbooks it made itself.
inline const std::vector<std::string> KNotExcel97 = {"names/chartsheets-excel95.xls",
                                                     "names/names-refs-excel95.xls", "robust/excel3.xls",
                                                     "robust/excel4.xls", "robust/excel5-names.xls"};

// None of them is broken on purpose: the reader reads each whole
// (defects.xls with warnings). The compound-document corpus (cfb/corpus)
// holds streams, not workbooks.
inline std::vector<std::string> FixtureWorkbooks() {
  std::vector<std::string> files;
  for (const char* folder :
       {"biff", "cfb", "formats", "hyperlinks", "names", "order", "robust", "rstring", "settings"})
    for (const auto& e : std::filesystem::directory_iterator(kFixtureDir / folder)) {
      const std::string file = std::string(folder) + "/" + e.path().filename().string();
      if (e.is_regular_file() && e.path().extension() == ".xls" &&
          std::find(KNotExcel97.begin(), KNotExcel97.end(), file) == KNotExcel97.end())
        files.push_back(file);
    }
  std::sort(files.begin(), files.end());
  return files;
}

// A test case's name from a fixture's path: "names/chart-names.xls" gives
// "names_chart_names".
inline std::string FixtureCaseName(const testing::TestParamInfo<std::string>& AInfo) {
  std::string n = AInfo.param.substr(0, AInfo.param.size() - 4);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

} // namespace tallyra::test
