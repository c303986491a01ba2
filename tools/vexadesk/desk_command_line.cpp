/*
 * Reads the arguments in one pass from left to right, filling the options as it goes and stopping
 * at the first error. A leading "worker" narrows what is accepted afterwards. A --show-as name is
 * held back until the next path or --lib takes it, so its place in the order matters.
 */
#include "tools/vexadesk/desk_command_line.h"

#include <utility>

namespace vexa::vexadesk {

namespace {

// --check's value: 0 (the full check) to 4, in at most two digits.
bool ParseCheck(const std::string& text, int& check) {
  // The length limit also keeps the sum small: "04" gives 4, "12" is read as 12 and refused, "004"
  // is refused by length. `check` is written only on success.
  if (text.empty() || text.size() > 2) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > 4) return false;
  check = n;
  return true;
}

}  // namespace

ParsedDeskCommandLine ParseDeskCommandLine(const std::vector<std::string>& args) {
  ParsedDeskCommandLine parsed;
  DeskOptions& o = parsed.options;
  std::string pending_shown;
  bool options_ended = false;
  std::size_t i = 0;
  if (!args.empty() && args[0] == "worker") {
    o.worker = true;
    i = 1;
  }
  // The options read before the error stay in the returned value, so a caller must look at `error`
  // first.
  auto fail = [&](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument counts as a path, while a lone "-" goes on to the options and is refused
    // as unknown.
    if (options_ended || a.empty() || a[0] != '-') {
      if (o.worker) return fail("a worker takes no paths");
      o.paths.push_back(a);
      // Pushed for each path, empty when no name is waiting, so shown_paths keeps the same indexes
      // as paths. The exchange clears the name, so it serves one path only.
      o.shown_paths.push_back(std::exchange(pending_shown, {}));
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (a == "--follow-links") {
      o.follow_links = true;
      continue;
    }
    const bool worker_option = a == "--lib" || a == "--profile";
    const bool known = worker_option || a == "--lang" || a == "-j" || a == "--jobs" || a == "--worker-launcher" ||
                       a == "--journal" || a == "--check" || a == "--show-as" || a == "--linux-root";
    // A worker gets here with --lib and --profile only; --follow-links was handled above.
    if (!known || (o.worker && !worker_option)) return fail("unknown option '" + a + "'");
    if (i + 1 >= args.size()) return fail(a + " needs a value");
    // The next argument is taken as the value even if it starts with a dash: "--lang --lib" sets
    // the language to "--lib".
    const std::string& value = args[++i];
    if (a == "--lib") {
      if (value.empty()) return fail("--lib needs a file name");
      o.engine.libraries.push_back(value);
      o.engine.shown_libraries.push_back(std::exchange(pending_shown, {}));
    } else if (a == "--profile") {
      if (value == "full") o.engine.profile = host::ProfileChoice::Full;
      else if (value == "flagged") o.engine.profile = host::ProfileChoice::Flagged;
      else return fail("--profile takes 'full' or 'flagged', not '" + value + "'");
    } else if (a == "--lang") {
      o.language = value;
    } else if (a == "-j" || a == "--jobs") {
      if (!host::ParseJobs(value, o.jobs)) return fail("-j takes a number from 1 to 64, not '" + value + "'");
    } else if (a == "--worker-launcher") {
      o.worker_launcher = value;
    } else if (a == "--journal") {
      o.journal = value;
    } else if (a == "--linux-root") {
      if (value.size() != 2 || value[1] != ':') return fail("--linux-root takes a drive such as Z:, not '" + value + "'");
      o.linux_root = value;
    } else if (a == "--check") {
      if (!ParseCheck(value, o.check)) return fail("--check takes 0 (the full check) or a mode from 1 to 4, not '" + value + "'");
    } else {  // --show-as
      if (value.empty()) return fail("--show-as needs a name");
      if (!pending_shown.empty()) return fail("--show-as '" + pending_shown + "' is followed by another --show-as");
      pending_shown = value;
    }
  }
  // A name still waiting at the end belongs to nothing, which is an error rather than ignored.
  if (!pending_shown.empty()) return fail("--show-as '" + pending_shown + "' is followed by no path");
  return parsed;
}

}  // namespace vexa::vexadesk
