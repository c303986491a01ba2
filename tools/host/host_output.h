// What the shared host code tells the user, handed to the host that runs
// it: each host shows it its own way (a console host as lines, a window
// program in its window).
#ifndef VEXA_TOOLS_HOST_HOST_OUTPUT_H
#define VEXA_TOOLS_HOST_HOST_OUTPUT_H

#include <string>
#include <string_view>

namespace vexa::host {

// One repair's outcome. Texts are UTF-8.
struct RepairReport {
  const char* kind = "";    // "file", "registry", "ini" or "unknown"
  std::string target;       // what was repaired, for the user
  const char* result = "";  // "done", "scheduled" or "failed"
  std::string text;         // what was done, or why not
  std::string what;         // its journal entry's "what", as the history shows it
};

class HostOutput {
 public:
  // An error the user can act on; `path` (as shown) may be empty.
  virtual void Error(std::string_view path, std::string_view message) = 0;
  // Anything else the user must read: a warning, why nothing was done.
  virtual void Message(std::string_view message) = 0;
  virtual void Repaired(const RepairReport& report) = 0;

 protected:
  ~HostOutput() = default;
};

}  // namespace vexa::host

#endif
