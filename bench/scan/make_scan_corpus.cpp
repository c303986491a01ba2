// make_scan_corpus FOLDER FILES SIGNATURES: writes FOLDER/sigs.lib (a mixed
// library), FOLDER/sigs10.lib (10 signatures), FOLDER/corpus/NNNNN.bin (FILES
// random files, sizes log-uniform from 1 KiB to 2 MiB, none matching) and
// FOLDER/list.txt with one file name a line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>

#include "bench/scan/bench_libraries.h"

namespace {

// A full disk may show only when fclose writes out the buffer, so both results count. fclose
// stands first in the expression so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_scan_corpus FOLDER FILES SIGNATURES\n");
    return 2;
  }
  const std::string folder = argv[1];
  const long files = std::atol(argv[2]);
  const long signatures = std::atol(argv[3]);
  // The results are ignored because the folders may exist already; if one cannot be made, the
  // writes into it fail and end the run.
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/corpus").c_str(), 0755);
  if (!WriteFile(folder + "/sigs.lib", vexa::bench::MakeMixedLibrary(signatures, 7)) ||
      !WriteFile(folder + "/sigs10.lib", vexa::bench::MakeMixedLibrary(10, 8))) {
    std::perror("library");
    return 1;
  }
  std::mt19937 rng(9);
  // Uniform in the logarithm, so each of the 11 doublings from 1 KiB to 2 MiB gets about the same
  // number of files.
  std::uniform_real_distribution<double> logSize(std::log(1024.0), std::log(2.0 * 1024 * 1024));
  std::string list;
  unsigned long long total = 0;
  for (long i = 0; i < files; ++i) {
    const auto size = static_cast<std::size_t>(std::exp(logSize(rng)));
    char name[32];
    std::snprintf(name, sizeof name, "%05ld.bin", i);
    // Seeds from 100 up stay clear of the 7 and 8 of the libraries, whose random streams the files
    // would otherwise repeat.
    if (!WriteFile(folder + "/corpus/" + name, vexa::bench::RandomFile(size, 100 + static_cast<std::uint32_t>(i)))) {
      std::perror(name);
      return 1;
    }
    list += std::string(name) + "\n";
    total += size;
  }
  if (!WriteFile(folder + "/list.txt", std::vector<std::uint8_t>(list.begin(), list.end()))) return 1;
  std::printf("%ld files, %llu bytes, %ld signatures\n", files, total, signatures);
  return 0;
}
