// What a host asks of the shared host code: the engine's libraries and
// profile, the repairs, the scan. Each host fills these from its own
// command line or window. Portable (no Win32).
#ifndef VEXA_TOOLS_HOST_HOST_OPTIONS_H
#define VEXA_TOOLS_HOST_HOST_OPTIONS_H

#include <string>
#include <vector>

namespace vexa::host {

enum class ProfileChoice { Default, Full, Flagged };
// What a repair does with a file that was found.
enum class FileAction { None, Delete, Rename };

struct EngineOptions {
  std::vector<std::string> libraries;  // UTF-8, loaded after trojan.lib in this order
  // How to show each of `libraries` in errors; same size or empty, empty
  // where the path itself is shown.
  std::vector<std::string> shown_libraries;
  ProfileChoice profile = ProfileChoice::Default;
  bool quiet = false;  // no warnings about the default library
  // Runs even when no library adds signatures (with a warning), where it
  // would otherwise stop with an error: a scan then judges files by the
  // engine's built-in rules alone.
  bool allow_no_signatures = false;
};

struct RepairOptions {
  FileAction action = FileAction::None;  // for found files
  std::string journal;                   // empty: the default place
};

// A count of parallel scans as a host's user types it: "1" to "64".
constexpr int kMaxJobs = 64;
bool ParseJobs(const std::string& text, int& jobs);

struct ScanOptions {
  std::vector<std::string> paths;        // UTF-8: files and folders
  std::vector<std::string> shown_paths;  // how to show each (shown_path.h); same size or empty
  bool recursive = false;                // enter subfolders
  int jobs = 0;                          // parallel lanes; 0 = one per processor
  // Symbolic links met in the walk are followed; else they are shown as
  // skipped (links among the paths are always followed).
  bool follow_links = false;
  EngineOptions engine;                  // what each worker loads: what this process loaded
  // Starts each worker process through this program (worker_process.h);
  // empty: directly.
  std::string worker_launcher;
};

}  // namespace vexa::host

#endif
