// The one more try a LibreOffice run gets when it fails without writing
// anything, with stand-ins for soffice: shell scripts that crash on their
// first call only, always crash, write a wrong answer, or write their file
// and still fail. A crashing stand-in writes into the profile (inside the out
// folder here, as for the fods conversions) and the out folder holds an
// earlier file: neither counts as the file asked for.

#include "LibreOffice.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tallyra {
namespace {

namespace fs = std::filesystem;

// What every stand-in starts with: it counts its calls in "calls" beside it,
// finds its profile, out folder and file in LibreOffice's arguments, and
// knows how LibreOffice's failed first start looks.
constexpr const char* KPrologue = R"sh(#!/bin/sh
echo call >>"$(dirname "$0")/calls"
call=$(wc -l <"$(dirname "$0")/calls")
while [ $# -gt 1 ]; do
  case "$1" in
  -env:UserInstallation=file://*) profile=${1#-env:UserInstallation=file://} ;;
  --outdir) out=$2 ;;
  esac
  shift
done
csv="$out/$(basename "${1%.*}").csv"
crash() {
  mkdir -p "$profile/user" && echo '<items/>' >"$profile/user/registrymodifications.xcu"
  echo "Warning: failed to launch javaldx - java may not function correctly (call $call)"
  echo "terminate called after throwing an instance of 'com::sun::star::lang::WrappedTargetRuntimeException'" >&2
  exit 1
}
)sh";

struct TStandIn {
  const char* Name;
  const char* Script;  // after KPrologue
  int Calls;           // how often the helper runs it
  bool Retried;        // the test's output tells of the retry and the first run
  const char* Failure; // what the test's one failure says; "" for none

  friend void PrintTo(const TStandIn& AStandIn, std::ostream* AOut) { *AOut << AStandIn.Name; }
};

const TStandIn KStandIns[] = {
    {"CrashesOnItsFirstStartOnly", "[ \"$call\" -eq 1 ] && crash\nprintf 'A,1\\n' >\"$csv\"\n", 2, true, ""},
    {"AlwaysCrashes", "crash\n", 2, true,
     "first run (exit 1):\n"
     "Warning: failed to launch javaldx - java may not function correctly (call 1)\n"
     "terminate called after throwing an instance of 'com::sun::star::lang::WrappedTargetRuntimeException'\n"
     "second run (exit 1):\n"
     "Warning: failed to launch javaldx - java may not function correctly (call 2)\n"},
    {"WritesAWrongAnswer", "printf 'A,2\\n' >\"$csv\"\n", 1, false, "LibreOffice's answer"},
    {"WritesItsFileAndFails", "printf 'A,1\\n' >\"$csv\"\necho 'General Error.'\nexit 1\n", 1, false,
     "LibreOffice failed (exit 1): "},
};

class LibreOfficeRetry : public testing::TestWithParam<TStandIn> {
protected:
  void SetUp() override {
    fs::remove_all(Dir);
    fs::create_directories(Out);
    std::ofstream(Dir / "soffice") << KPrologue << GetParam().Script;
    fs::permissions(Dir / "soffice", fs::perms::owner_all);
    std::ofstream(Dir / "book.xls") << "not read";
    std::ofstream(Out / "earlier.csv") << "A,0\n";
  }
  void TearDown() override { fs::remove_all(Dir); }

  int Calls() const {
    std::ifstream in(Dir / "calls");
    int n = 0;
    for (std::string line; std::getline(in, line);)
      ++n;
    return n;
  }

  const fs::path Dir = fs::temp_directory_path() / ("tallyra_lo_retry_" + std::string(GetParam().Name) + "_" +
                                                    std::to_string(::getpid()));
  const fs::path Out = Dir / "out";
};

TEST_P(LibreOfficeRetry, RunsACrashThatWroteNothingOnceMore) {
  const TStandIn& c = GetParam();
  // The conversion and the check of its answer, as an oracle test makes them.
  const auto convert = [&] {
    test::LibreOfficeConvert(test::LibreOfficeProfile(Out), "csv", Out, {Dir / "book.xls"},
                             (Dir / "soffice").string());
    std::ifstream in(Out / "book.csv");
    if (in) {
      const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(answer, "A,1\n") << "LibreOffice's answer";
    }
  };
  testing::internal::CaptureStdout();
  if (*c.Failure)
    EXPECT_NONFATAL_FAILURE(convert(), c.Failure);
  else
    convert();
  const std::string printed = testing::internal::GetCapturedStdout();
  std::cout << printed;

  EXPECT_EQ(Calls(), c.Calls);
  if (c.Retried) {
    EXPECT_NE(printed.find("LibreOffice failed (exit 1) and wrote nothing in " + Out.string() +
                           "; running it once more. Its first run: "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\nWarning: failed to launch javaldx - java may not function correctly (call 1)\n"
                           "terminate called after throwing an instance of "
                           "'com::sun::star::lang::WrappedTargetRuntimeException'\n"),
              std::string::npos)
        << printed;
  } else {
    EXPECT_EQ(printed, "");
  }
}

INSTANTIATE_TEST_SUITE_P(StandIns, LibreOfficeRetry, testing::ValuesIn(KStandIns),
                         [](const testing::TestParamInfo<TStandIn>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace tallyra
