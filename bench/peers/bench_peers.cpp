// Tallyra side by side with python3-xlrd and python3-xlwt, in one run, each
// case alternating between us and the peer so that both see the same load on
// the machine; every figure is printed with its ratio to the peer's.
//
// Cases:
//  - reading a 65,536 x 10 sheet of numbers and one of five text and five
//    number columns, whole process (time and peak memory), made by
//    LibreOffice from CSV at the first run (xlwt when soffice is missing);
//  - the peak memory per numeric cell above that of reading an empty file;
//  - each real REPORT01.xls under the shared samples loaded N times in one
//    process (time per load);
//  - writing the two sheets, whole process; what we wrote is read back by
//    xlrd and must give the same checksum.
//
//   bench_peers [--rounds R] [--loads N] [--work DIR] [--samples DIR] [--maker soffice|xlwt]
//               [--ours PATH]
//
// --ours runs another build of xls_peer_tool (an older one, to compare
// before and after in the same conditions).
// Pin it to quiet cores (taskset -c 6,7 bench_peers): the children inherit it.
// The generated files stay in DIR ($TMPDIR/tallyra-bench-peers by default)
// for the next run.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 65536;
constexpr int kCols = 10;

struct TRun {
  double Seconds = 0;
  long PeakKB = 0;
  bool Ok = false;
  std::string Out;
};

fs::path GWork;

// Runs a program to its end; its standard output is kept, its error output
// goes to ours.
TRun Run(const std::vector<std::string>& AArgs) {
  TRun r;
  const fs::path out = GWork / "child.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : AArgs)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
    return r;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.PeakKB = usage.ru_maxrss;
  r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  r.Out = text.str();
  while (!r.Out.empty() && (r.Out.back() == '\n' || r.Out.back() == '\r'))
    r.Out.pop_back();
  if (!r.Ok) std::fprintf(stderr, "failed: %s\n", AArgs[1].c_str());
  return r;
}

std::string GOurTool = TALLYRA_PEER_TOOL;

std::vector<std::string> Ours(std::vector<std::string> AArgs) {
  AArgs.insert(AArgs.begin(), GOurTool);
  return AArgs;
}
std::vector<std::string> Peer(std::vector<std::string> AArgs) {
  AArgs.insert(AArgs.begin(), {"/usr/bin/python3", TALLYRA_PEER_SCRIPT});
  return AArgs;
}

double Median(std::vector<double> A) {
  if (A.empty()) return 0;
  std::sort(A.begin(), A.end());
  const size_t n = A.size();
  return n % 2 ? A[n / 2] : (A[n / 2 - 1] + A[n / 2]) / 2;
}

struct TPair {
  std::vector<double> OurSeconds, PeerSeconds, OurPeakMB, PeerPeakMB;
  bool Ok = true;
};

// R rounds of (ours, peer), each a whole process.
TPair Alternate(int ARounds, const std::vector<std::string>& AOurs, const std::vector<std::string>& APeer) {
  TPair p;
  for (int i = 0; i < ARounds; ++i) {
    const TRun a = Run(AOurs);
    const TRun b = Run(APeer);
    p.Ok = p.Ok && a.Ok && b.Ok;
    p.OurSeconds.push_back(a.Seconds);
    p.PeerSeconds.push_back(b.Seconds);
    p.OurPeakMB.push_back(a.PeakKB / 1024.0);
    p.PeerPeakMB.push_back(b.PeakKB / 1024.0);
  }
  return p;
}

double LastNumber(const std::string& AOut) {
  const size_t nl = AOut.rfind('\n');
  return std::atof(AOut.c_str() + (nl == std::string::npos ? 0 : nl + 1));
}

// As Alternate, with the figure each child prints last (seconds per load).
TPair AlternatePrinted(int ARounds, const std::vector<std::string>& AOurs,
                       const std::vector<std::string>& APeer) {
  TPair p;
  for (int i = 0; i < ARounds; ++i) {
    const TRun a = Run(AOurs);
    const TRun b = Run(APeer);
    p.Ok = p.Ok && a.Ok && b.Ok;
    p.OurSeconds.push_back(LastNumber(a.Out));
    p.PeerSeconds.push_back(LastNumber(b.Out));
  }
  return p;
}

struct TTarget {
  std::string What;
  double Value, Limit;
};
std::vector<TTarget> GTargets;

void Target(const std::string& AWhat, double AValue, double ALimit) {
  GTargets.push_back({AWhat, AValue, ALimit});
}

bool Exists(const fs::path& A) {
  std::error_code ec;
  return fs::is_regular_file(A, ec) && fs::file_size(A, ec) > 0;
}

std::string Format17(double A) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", A);
  return buf;
}

// The CSV LibreOffice converts; numbers with 17 digits come back as the same doubles.
void WriteCsv(const fs::path& AFile, const std::string& AKind, int ARows) {
  std::ofstream out(AFile, std::ios::binary);
  for (int r = 0; r < ARows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (c) out << ',';
      if (AKind == "mixed" && c < 5)
        out << "Item " << r << " of column " << c;
      else if (AKind != "empty")
        out << Format17(c % 2 == 0 ? r * 10.0 + c : (r * 10.0 + c) / 7.0);
    }
    out << '\n';
  }
}

bool MakeWithSoffice(const std::string& AKind, int ARows) {
  const fs::path csv = GWork / (AKind + ".csv");
  WriteCsv(csv, AKind, ARows);
  const std::string profile = "-env:UserInstallation=file://" + (GWork / "lo-profile").string();
  const TRun r = Run({"/usr/bin/soffice", profile, "--headless", "--norestore", "--convert-to",
                      "xls:MS Excel 97", "--outdir", GWork.string(), csv.string()});
  fs::remove(csv);
  return r.Ok && Exists(GWork / (AKind + ".xls"));
}

bool Make(const std::string& AKind, int ARows, const std::string& AMaker) {
  const fs::path file = GWork / (AKind + ".xls");
  if (Exists(file)) return true;
  std::fprintf(stderr, "making %s (%d x %d) with %s ...\n", file.c_str(), ARows, kCols, AMaker.c_str());
  if (AMaker == "soffice" && access("/usr/bin/soffice", X_OK) == 0 && MakeWithSoffice(AKind, ARows))
    return true;
  // xlwt has no empty sheet of zero cells: one number stands in for it.
  return Run(Peer({"write", AKind == "empty" ? "numeric" : AKind,
                   std::to_string(AKind == "empty" ? 1 : ARows), file.string()}))
      .Ok;
}

std::vector<fs::path> Reports(const fs::path& ADir) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(ADir, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(ADir, ec)) {
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "report01.xls" && e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
  return files;
}

void PrintPair(const char* AName, const TPair& AP, bool APeak) {
  const double us = Median(AP.OurSeconds), them = Median(AP.PeerSeconds);
  std::printf("%-34s ours %9.4f s  peer %9.4f s  ratio %.3f", AName, us, them, them > 0 ? us / them : 0);
  if (APeak) {
    const double um = Median(AP.OurPeakMB), tm = Median(AP.PeerPeakMB);
    std::printf("   peak ours %7.1f MB  peer %7.1f MB  ratio %.3f", um, tm, tm > 0 ? um / tm : 0);
  }
  std::printf("%s\n", AP.Ok ? "" : "   (a run failed)");
}

} // namespace

int main(int argc, char** argv) {
  int rounds = 5, loads = 100;
  std::string maker = "soffice";
  fs::path samples = TALLYRA_SAMPLES_DIR;
  const char* tmp = std::getenv("TMPDIR");
  GWork = fs::path(tmp && *tmp ? tmp : "/tmp") / "tallyra-bench-peers";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--rounds")
      rounds = std::max(1, std::atoi(v.c_str()));
    else if (k == "--loads")
      loads = std::max(1, std::atoi(v.c_str()));
    else if (k == "--work")
      GWork = v;
    else if (k == "--samples")
      samples = v;
    else if (k == "--maker")
      maker = v;
    else if (k == "--ours")
      GOurTool = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  fs::create_directories(GWork);
  for (const char* kind : {"empty", "numeric", "mixed"})
    if (!Make(kind, std::strcmp(kind, "empty") == 0 ? 1 : kRows, maker)) {
      std::fprintf(stderr, "cannot make the %s sheet\n", kind);
      return 1;
    }
  const std::string numeric = (GWork / "numeric.xls").string(), mixed = (GWork / "mixed.xls").string(),
                    empty = (GWork / "empty.xls").string();

  std::printf("Files in %s; %d rounds, medians; ratio = ours / peer\n\n", GWork.c_str(), rounds);
  std::printf("Checksums (ours | xlrd):\n");
  for (const std::string& f : {numeric, mixed}) {
    const TRun a = Run(Ours({"check", f})), b = Run(Peer({"check", f}));
    std::printf("  %-12s %s | %s  %s\n", fs::path(f).filename().c_str(), a.Out.c_str(), b.Out.c_str(),
                a.Ok && a.Out == b.Out ? "same" : "DIFFERENT");
  }

  std::printf("\nReading, whole process (xlrd):\n");
  const TPair rn = Alternate(rounds, Ours({"read", numeric}), Peer({"read", numeric}));
  PrintPair("65,536 x 10 numbers", rn, true);
  const TPair rm = Alternate(rounds, Ours({"read", mixed}), Peer({"read", mixed}));
  PrintPair("65,536 x 10 texts and numbers", rm, true);
  const TPair re = Alternate(rounds, Ours({"read", empty}), Peer({"read", empty}));
  PrintPair("empty file", re, true);
  const double perCell =
      (Median(rn.OurPeakMB) - Median(re.OurPeakMB)) * 1024 * 1024 / (double(kRows) * kCols);
  std::printf("peak memory per numeric cell above the empty file: ours %.1f bytes, xlrd %.1f bytes\n",
              perCell,
              (Median(rn.PeerPeakMB) - Median(re.PeerPeakMB)) * 1024 * 1024 / (double(kRows) * kCols));
  Target("read numeric: time / xlrd", Median(rn.OurSeconds) / Median(rn.PeerSeconds), 1.0 / 15);
  Target("read numeric: peak memory / xlrd", Median(rn.OurPeakMB) / Median(rn.PeerPeakMB), 1.0 / 3);
  Target("read numeric: bytes per cell above empty", perCell, 20);

  const std::vector<fs::path> reports = Reports(samples);
  const int loadRounds = rounds;
  std::printf("\nREPORT01.xls, %d loads in one process, time per load (xlrd), %d rounds:\n", loads,
              loadRounds);
  for (const fs::path& f : reports) {
    const TPair p = AlternatePrinted(loadRounds, Ours({"loads", std::to_string(loads), f}),
                                     Peer({"loads", std::to_string(loads), f}));
    const double us = Median(p.OurSeconds), them = Median(p.PeerSeconds);
    const double kb = fs::file_size(f) / 1024.0;
    std::printf("  %-60s %7.0f KB  ours %8.3f ms (%6.2f ms/MB)  xlrd %8.3f ms  ratio %.3f%s\n",
                fs::relative(f, samples).c_str(), kb, us * 1e3, us * 1e3 / (kb / 1024), them * 1e3,
                them > 0 ? us / them : 0, p.Ok ? "" : "  (a run failed)");
    Target("load " + fs::relative(f, samples).string() + ": time / xlrd", them > 0 ? us / them : 0, 0.1);
  }
  if (reports.empty()) std::printf("  (no REPORT01.xls under %s)\n", samples.c_str());

  std::printf("\nWriting 65,536 x 10, whole process (xlwt):\n");
  const std::string ourOut = (GWork / "ours-out.xls").string(), peerOut = (GWork / "xlwt-out.xls").string();
  const std::string rowsText = std::to_string(kRows);
  const TPair wn = Alternate(rounds, Ours({"write", "numeric", rowsText, ourOut}),
                             Peer({"write", "numeric", rowsText, peerOut}));
  PrintPair("65,536 x 10 numbers", wn, true);
  const TRun backN = Run(Peer({"check", ourOut})), refN = Run(Peer({"check", peerOut}));
  std::printf("  read back by xlrd: ours %s | xlwt's %s  %s\n", backN.Out.c_str(), refN.Out.c_str(),
              backN.Ok && backN.Out == refN.Out ? "same" : "DIFFERENT");
  const TPair wm = Alternate(rounds, Ours({"write", "mixed", rowsText, ourOut}),
                             Peer({"write", "mixed", rowsText, peerOut}));
  PrintPair("65,536 x 10 texts and numbers", wm, true);
  const TRun backM = Run(Peer({"check", ourOut})), refM = Run(Peer({"check", peerOut}));
  std::printf("  read back by xlrd: ours %s | xlwt's %s  %s\n", backM.Out.c_str(), refM.Out.c_str(),
              backM.Ok && backM.Out == refM.Out ? "same" : "DIFFERENT");
  Target("write numeric: time / xlwt", Median(wn.OurSeconds) / Median(wn.PeerSeconds), 0.1);

  std::printf("\nTargets:\n");
  bool all = true;
  for (const TTarget& t : GTargets) {
    const bool ok = t.Value <= t.Limit;
    all = all && ok;
    std::printf("  %-70s %8.3f  (at most %.3f)  %s\n", t.What.c_str(), t.Value, t.Limit,
                ok ? "met" : "NOT MET");
  }
  return all ? 0 : 3;
}
