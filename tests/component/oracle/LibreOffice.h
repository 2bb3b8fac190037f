#pragma once
// LibreOffice as the oracle tests run it: one headless conversion with a
// profile of the test's own. Its first start on a new machine has ended in a
// crash that wrote nothing ("terminate called after throwing an instance of
// 'com::sun::star::lang::WrappedTargetRuntimeException'") where the same
// conversion worked the next time; a run that fails without writing anything
// is therefore run once more, with the same profile. A run that wrote a file
// is never run again, whatever the file holds: a wrong answer still fails.

#include "../../xls/CompoundTestUtil.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A test that needs LibreOffice (TALLYRA_SOFFICE, found by the build) skips
// without it, but under CI=true fails: setup.sh installs it, and CI must not
// pass without it.
#define TALLYRA_NEED_SOFFICE()                                                                               \
  do {                                                                                                       \
    if (std::string(TALLYRA_SOFFICE).empty()) {                                                              \
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")                               \
        FAIL() << "soffice is not installed";                                                                \
      GTEST_SKIP() << "soffice is not installed";                                                            \
    }                                                                                                        \
  } while (0)

namespace tallyra::test {

// LibreOffice's own profile in ADir, so parallel runs never share one.
inline std::filesystem::path LibreOfficeProfile(const std::filesystem::path& ADir) {
  return ADir / "lo-profile";
}

// The regular files directly in ADir, with their times and sizes. Folders
// are left out: the profile may be one of them, and a crashed start writes
// into it.
using TFolderFiles =
    std::map<std::filesystem::path, std::pair<std::filesystem::file_time_type, std::uintmax_t>>;
inline TFolderFiles FolderFiles(const std::filesystem::path& ADir) {
  TFolderFiles files;
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(ADir, ec))
    if (e.is_regular_file(ec)) files[e.path()] = {e.last_write_time(ec), e.file_size(ec)};
  return files;
}

// "exit 1", as a shell reports the status pclose gave.
inline std::string ExitText(int AStatus) {
  if (AStatus == -1) return "not started";
  if (WIFEXITED(AStatus)) return "exit " + std::to_string(WEXITSTATUS(AStatus));
  if (WIFSIGNALED(AStatus)) return "signal " + std::to_string(WTERMSIG(AStatus));
  return "status " + std::to_string(AStatus);
}

// Converts AFiles to AFormat (--convert-to) in AOutDir with LibreOffice
// (ACommand: soffice, or a stand-in), its profile in AProfile. A failure is
// a non-fatal test failure carrying what LibreOffice printed.
inline void LibreOfficeConvert(const std::filesystem::path& AProfile, const std::string& AFormat,
                               const std::filesystem::path& AOutDir,
                               const std::vector<std::filesystem::path>& AFiles,
                               const std::string& ACommand = "soffice") {
  std::string command =
      ShellQuote(ACommand) + " " + ShellQuote("-env:UserInstallation=file://" + AProfile.string()) +
      " --headless --convert-to " + ShellQuote(AFormat) + " --outdir " + ShellQuote(AOutDir.string());
  for (const std::filesystem::path& f : AFiles)
    command += " " + ShellQuote(f.string());
  struct TRun {
    int Status = 0;
    std::string Text;
    bool Wrote = false;
  };
  const auto run = [&] {
    TRun r;
    const TFolderFiles before = FolderFiles(AOutDir);
    CommandLines(command + " 2>&1", r.Status, &r.Text);
    if (!r.Text.empty() && r.Text.back() != '\n') r.Text += '\n';
    const TFolderFiles after = FolderFiles(AOutDir);
    r.Wrote = std::any_of(after.begin(), after.end(), [&](const auto& AFile) {
      const auto was = before.find(AFile.first);
      return was == before.end() || was->second != AFile.second;
    });
    return r;
  };
  const TRun first = run();
  if (first.Status == 0) return;
  if (first.Wrote) {
    ADD_FAILURE() << "LibreOffice failed (" << ExitText(first.Status) << "): " << command << "\n"
                  << first.Text;
    return;
  }
  std::cout << "LibreOffice failed (" << ExitText(first.Status) << ") and wrote nothing in "
            << AOutDir.string() << "; running it once more. Its first run: " << command << "\n"
            << first.Text << std::flush;
  const TRun second = run();
  if (second.Status == 0) return;
  ADD_FAILURE() << "LibreOffice failed again after a run that wrote nothing: " << command << "\nfirst run ("
                << ExitText(first.Status) << "):\n"
                << first.Text << "second run (" << ExitText(second.Status) << "):\n"
                << second.Text;
}

} // namespace tallyra::test
