#pragma once
// Running the independent readers from an oracle test: a shell command's
// output lines, and the fixtures' xlrd_dump.py over a workbook file.
// TALLYRA_PYTHON and TALLYRA_FIXTURE_DIR come from the test target.

#include "../CompoundTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tallyra::test {

// The output lines of ACommand, which must succeed.
inline std::vector<std::string> RunCommand(const std::string& ACommand) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << ACommand;
    return lines;
  }
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
    text.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << ACommand;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// xlrd_dump.py's cells section of AFile (its extra section with AExtra);
// xlrd's warnings are dropped.
inline std::vector<std::string> XlrdDump(const std::filesystem::path& AFile, bool AExtra = false) {
  const auto script = std::filesystem::path(TALLYRA_FIXTURE_DIR) / "biff" / "xlrd_dump.py";
  return RunCommand(ShellQuote(TALLYRA_PYTHON) + " " + ShellQuote(script.string()) +
                    (AExtra ? " --extra " : " ") + ShellQuote(AFile.string()) + " 2>/dev/null");
}

} // namespace tallyra::test
