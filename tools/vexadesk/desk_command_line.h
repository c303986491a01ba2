// vexadesk's command line:
//
//   vexadesk [--lang LOCALE] [--lib FILE]... [--profile full|flagged] [-j N]
//            [--worker-launcher PROGRAM] [--journal FILE] [--check N] [--linux-root DRIVE]
//            [--follow-links] [[--show-as NAME] PATH]...
//   vexadesk worker [--lib FILE]... [--profile P] [--follow-links]   (a scan's worker)
//
// PATHs are scanned at once, --check N runs that check at once (0: the full
// check, modes 1 to 4 in turn). --show-as NAME shows the path that follows
// it, and all below it, as NAME (the launcher gives the Linux form);
// --linux-root names the drive that is the Linux root, whose paths picked in
// the window or dropped on it then show in Linux form too.
// Portable (no Win32): arguments arrive as UTF-8.
#ifndef VEXA_TOOLS_VEXADESK_DESK_COMMAND_LINE_H
#define VEXA_TOOLS_VEXADESK_DESK_COMMAND_LINE_H

#include <string>
#include <vector>

#include "tools/host/host_options.h"

namespace vexa::vexadesk {

// A check to run at once: none, or the full check (modes 1 to 4), or one.
constexpr int kNoCheck = -1;
constexpr int kFullCheck = 0;

struct DeskOptions {
  bool worker = false;
  std::string language;  // a locale name; empty: the user's UI language
  host::EngineOptions engine;
  int jobs = 0;
  bool follow_links = false;  // symbolic links met in folders are followed
  std::string worker_launcher;
  std::string journal;
  std::string linux_root;  // "Z:", or empty
  int check = kNoCheck;
  std::vector<std::string> paths;
  std::vector<std::string> shown_paths;  // same size as paths
};

struct ParsedDeskCommandLine {
  DeskOptions options;
  std::string error;  // empty when valid
};

ParsedDeskCommandLine ParseDeskCommandLine(const std::vector<std::string>& args);

}  // namespace vexa::vexadesk

#endif
