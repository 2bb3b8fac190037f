// The driver a fuzz target gets in builds without libFuzzer: it feeds every
// file under the folders (or the files) named on the command line to
// LLVMFuzzerTestOneInput once, in name order, as libFuzzer does when it reads
// a corpus. ctest runs it over each target's corpus, so every input that ever
// crashed a target is tried again by every build, the sanitizer build too.
// A crash or a sanitizer report ends the run; an empty corpus fails it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static std::vector<fs::path> Inputs(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    if (!fs::is_directory(arg)) {
      files.push_back(arg);
      continue;
    }
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(arg))
      if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

int main(int argc, char** argv) {
  // Read through a volatile pointer: where the target defines the function in
  // the same unity file, gcc would call the test for a weak symbol pointless.
  int (*volatile initialize)(int*, char***) = LLVMFuzzerInitialize;
  if (initialize) initialize(&argc, &argv);
  const std::vector<fs::path> files = Inputs(argc, argv);
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);           // the last name printed is the input that crashed
    static const uint8_t none = 0; // libFuzzer never passes a null pointer, not even for no bytes
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
  }
  std::printf("%zu inputs replayed\n", files.size());
  if (files.empty()) std::fprintf(stderr, "no inputs: the corpus folders are empty or missing\n");
  return files.empty() ? 1 : 0;
}
