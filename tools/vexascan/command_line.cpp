/*
 * Turns the argument list into Options in three stages: the first argument picks the command, a
 * loop matches the rest against one option table, and a closing switch applies the rules that need
 * the whole line, such as operand counts. The loop hands each match to Apply, which writes into
 * Options and returns an error text, empty on success. A --show-as name waits in a shared string
 * until the next operand or --lib takes it, so the order of arguments matters. The finished
 * Options are then copied into the structs that the host code takes.
 */
#include "tools/vexascan/command_line.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace vexa::vexascan {

namespace {

// Which commands take an option: a mistyped command line is reported rather
// than half-obeyed.
enum CommandMask : unsigned { kScan = 1, kCheck = 2, kInfo = 4, kWorker = 8, kUndo = 16 };

// FindLong and FindShort return pointers into this static array, so they stay valid for the whole
// run. Both take the first match: a repeated name would hide the later row.
constexpr OptionSpec kOptions[] = {
#include "option_table.inc"
};

// One bit per command, tested against OptionSpec::commands. Help and Version get 0, so no option's
// mask can match them; ParseCommandLine returns before it reads options for either.
unsigned MaskOf(Command c) {
  switch (c) {
    case Command::Scan: return kScan;
    case Command::Check: return kCheck;
    case Command::Info: return kInfo;
    case Command::Worker: return kWorker;
    case Command::Undo: return kUndo;
    default: return 0;
  }
}

// For error messages. Info is the default here, so a new command that takes options needs its own
// case or it would be reported as "info".
const char* NameOf(Command c) {
  switch (c) {
    case Command::Scan: return "scan";
    case Command::Check: return "check";
    case Command::Worker: return "worker";
    case Command::Undo: return "undo";
    default: return "info";
  }
}

// `name` comes without its dashes and must match in full: a shortened form such as "recurs" is not
// found.
const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.long_name) return &o;
  return nullptr;
}

// The test for 0 keeps a row without a short form from matching a NUL character.
const OptionSpec* FindShort(char c) {
  for (const OptionSpec& o : kOptions)
    if (o.short_name != 0 && o.short_name == c) return &o;
  return nullptr;
}

// `pending_shown` holds a --show-as still waiting for its path.
std::string Apply(const OptionSpec& option, const std::string& value, Options& o, std::string& pending_shown) {
  // The branch is chosen by long name, also when the user typed the short one. A new table row
  // needs a branch here: a name that matches none reaches the empty return, which counts as
  // success.
  const std::string_view name = option.long_name;
  if (name == "recursive") o.recursive = true;
  else if (name == "infected") o.infected_only = true;
  else if (name == "follow-links") o.follow_links = true;
  else if (name == "json") o.json = true;
  else if (name == "quiet") o.quiet = true;
  else if (name == "allow-no-signatures") o.allow_no_signatures = true;
  else if (name == "lib") {
    if (value.empty()) return "--lib needs a file name";
    o.libraries.push_back(value);
    // An entry is pushed even when no --show-as came before, so both lists keep the same size and
    // index. The exchange also empties the pending name, so it serves one path.
    o.shown_libraries.push_back(std::exchange(pending_shown, {}));
  } else if (name == "jobs") {
    if (!host::ParseJobs(value, o.jobs)) return "-j takes a number of parallel scans from 1 to 64, not '" + value + "'";
  } else if (name == "show-as") {
    // An empty `pending_shown` means that no name is waiting, so an empty name could not be told
    // from none.
    if (value.empty()) return "--show-as needs a name";
    if (!pending_shown.empty()) return "--show-as '" + pending_shown + "' is followed by another --show-as, not a path";
    pending_shown = value;
  } else if (name == "lang") {
    o.language = value;
  } else if (name == "worker-launcher") {
    if (value.empty()) return "--worker-launcher needs a program";
    o.worker_launcher = value;
  } else if (name == "profile") {
    // A repeated --profile replaces the earlier one; without any, the field stays
    // ProfileChoice::Default.
    if (value == "full") o.profile = ProfileChoice::Full;
    else if (value == "flagged") o.profile = ProfileChoice::Flagged;
    else return "--profile takes 'full' or 'flagged', not '" + value + "'";
  } else if (name == "repair") {
    o.repair = true;
  } else if (name == "action") {
    // Whether the command accepts this action is settled after the loop, because --repair may
    // still follow it.
    if (value == "delete") o.action = FileAction::Delete;
    else if (value == "rename") o.action = FileAction::Rename;
    else return "--action takes 'delete' or 'rename', not '" + value + "'";
  } else if (name == "journal") {
    if (value.empty()) return "--journal needs a file name";
    o.journal = value;
  }
  return {};
}

// Takes exactly one digit: "3" gives '3' - '0' = 3, while "", "0", "5" and "12" fail and leave
// `mode` as it was. The size test comes first, so text[0] is read only when it exists.
bool ParseMode(const std::string& text, int& mode) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '4') return false;
  mode = text[0] - '0';
  return true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  Options& o = r.options;
  if (args.empty()) {
    r.error = "no command given";
    return r;
  }
  const std::string& command = args[0];
  // Help in first place wins at once: the arguments after it are not looked at, even wrong ones.
  if (command == "-h" || command == "--help") {
    o.command = Command::Help;
    return r;
  }
  if (command == "--version") {
    o.command = Command::Version;
    // The command stays Version along with the error, so a caller has to test `error` before it
    // acts on the command.
    if (args.size() > 1) r.error = "--version takes no arguments";
    return r;
  }
  // The command must come first and match exactly: "-r scan" is reported as unknown command '-r'.
  if (command == "scan") o.command = Command::Scan;
  else if (command == "check") o.command = Command::Check;
  else if (command == "info") o.command = Command::Info;
  else if (command == "worker") o.command = Command::Worker;
  else if (command == "undo") o.command = Command::Undo;
  else {
    r.error = "unknown command '" + command + "'";
    return r;
  }

  // The first error is reported, unless a help option comes after it.
  std::string error;
  // An empty text leaves `error` empty, so the result of Apply can be passed in without a test.
  auto fail = [&error](std::string text) {
    if (error.empty()) error = std::move(text);
  };
  bool help = false;
  std::string pending_shown;
  // `typed`: the option as the user wrote it, for messages.
  auto take = [&](const OptionSpec& option, const std::string& typed, const std::string& value) {
    // Help is tested before the command mask, so it works with each command that gets this far,
    // whatever its table row says.
    if (std::string_view(option.long_name) == "help") help = true;
    else if ((option.commands & MaskOf(o.command)) == 0)
      fail("option '" + typed + "' does not apply to '" + NameOf(o.command) + "'");
    else fail(Apply(option, value, o, pending_shown));
  };

  std::vector<std::string> operands;
  bool options_ended = false;
  // An error does not end the loop, since a later help option must still be seen. Help does end
  // it, once the current argument has been read.
  for (std::size_t i = 1; i < args.size() && !help; ++i) {
    const std::string& a = args[i];
    // The size test also sends an empty argument to the operands and guards a[0]; scan rejects an
    // empty path further down.
    if (options_ended || a.size() < 2 || a[0] != '-') {  // "-" is an operand: standard input
      operands.push_back(a);
      // One entry per operand, empty if no name was waiting, which keeps shown_paths in step with
      // `operands`.
      o.shown_paths.push_back(std::exchange(pending_shown, {}));
      continue;
    }
    // The first "--" is dropped. A second one is an operand, because options_ended is tested
    // before this line.
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (a[1] == '-') {  // --NAME, --NAME VALUE, --NAME=VALUE
      // Only the first '=' splits: "--jobs=4" gives "--jobs" and "4", and "--lib=a=b" gives the
      // value "a=b". Without '=', eq is npos and substr returns the whole argument.
      const std::size_t eq = a.find('=');
      const std::string typed = a.substr(0, eq);
      const OptionSpec* option = FindLong(std::string_view(typed).substr(2));
      // "--lib=" counts as a value given, an empty one, which Apply then refuses. A value in the
      // next argument is taken as it stands, even if it begins with '-', and ++i keeps the loop
      // from reading it again.
      if (option == nullptr) fail("unknown option '" + typed + "'");
      else if (eq != std::string::npos && option->value == OptionValue::None)
        fail("option '" + typed + "' takes no value");
      else if (eq != std::string::npos) take(*option, typed, a.substr(eq + 1));
      else if (option->value == OptionValue::None) take(*option, typed, {});
      else if (i + 1 < args.size()) take(*option, typed, args[++i]);
      else fail("option '" + typed + "' needs a value");
      continue;
    }
    // -C, or a cluster such as -ri or -rj4: options without a value, the
    // last one perhaps with one, the rest of the cluster or the next argument.
    for (std::size_t k = 1; k < a.size(); ++k) {
      const OptionSpec* option = FindShort(a[k]);
      const std::string typed = std::string("-") + a[k];
      if (option == nullptr) {
        // A byte from 0x80 up is part of a longer UTF-8 character, and quoting it alone would
        // break the text, so the whole argument is shown instead. For an ASCII letter x, "-rx"
        // gives '-x' in '-rx', while "-x" alone is not repeated. The cast matters where char is
        // signed.
        const bool plain = static_cast<unsigned char>(a[k]) < 0x80;
        fail("unknown option '" + (plain ? typed : a) + "'" + (plain && a.size() > 2 ? " in '" + a + "'" : ""));
        // Without a table row it is not known whether the remaining characters are options or a
        // value, so the cluster is given up.
        break;
      }
      if (option->value == OptionValue::None) {
        take(*option, typed, {});
        continue;
      }
      // In "-rj4", k is 2 at 'j' and substr(3) is the value "4". In "-rj 4" nothing follows 'j',
      // so the next argument is used. No '=' is stripped here: "-j=4" passes "=4".
      if (k + 1 < a.size()) take(*option, typed, a.substr(k + 1));
      else if (i + 1 < args.size()) take(*option, typed, args[++i]);
      else fail("option '" + typed + "' needs a value");
      // What followed in the cluster was the value, not more options.
      break;
    }
  }
  // Options read so far are dropped and r.error stays empty, so a line with mistakes and a help
  // option counts as a valid request for help.
  if (help) {
    o = Options{};
    o.command = Command::Help;
    return r;
  }
  // The checks below run only on a line whose options all parsed, so they cannot hide an earlier
  // error.
  r.error = std::move(error);
  if (!r.error.empty()) return r;
  // No operand or --lib came after the last --show-as to take its name.
  if (!pending_shown.empty()) {
    r.error = "--show-as '" + pending_shown + "' needs a path after it";
    return r;
  }

  switch (o.command) {
    case Command::Scan: {
      std::size_t standard_inputs = 0;
      // Each comparison adds 0 or 1.
      for (const std::string& operand : operands) standard_inputs += operand == kStandardInput;
      if (operands.empty()) r.error = "scan needs at least one file or folder";
      else if (std::find(operands.begin(), operands.end(), std::string()) != operands.end())
        r.error = "an empty PATH names no file or folder";
      else if (standard_inputs > 1) r.error = "standard input ('-') can be scanned once";
      else if (standard_inputs > 0 && o.action != FileAction::None)
        r.error = "standard input ('-') cannot be repaired: scan it without --action";
      // The operands are moved only after the checks have read them. They keep their order, so
      // paths[i] goes with shown_paths[i].
      o.paths = std::move(operands);
      // For a scan, --action alone decides, and this overwrites whatever `repair` held.
      o.repair = o.action != FileAction::None;
      break;
    }
    case Command::Check:
      // ParseMode runs only when there is exactly one operand. Then --action without --repair is
      // refused, and --repair without --action becomes Rename: "check --repair 2" ends with mode 2
      // and Rename.
      if (operands.size() != 1 || !ParseMode(operands[0], o.mode))
        r.error = "check needs one MODE from 1 to 4";
      else if (o.action != FileAction::None && !o.repair)
        r.error = "check --action needs --repair";
      else if (o.repair && o.action == FileAction::None)
        o.action = FileAction::Rename;
      // The loop stored an entry for MODE as if it were a path; clearing it matches the empty
      // `paths`.
      o.shown_paths.clear();
      break;
    case Command::Worker:
      if (!operands.empty()) r.error = "worker takes no operands";
      break;
    case Command::Undo:
      if (!operands.empty()) r.error = "undo takes no operands";
      break;
    // Info is what is left here: Help and Version have returned above.
    default:
      if (!operands.empty()) r.error = "info takes no operands";
      break;
  }
  return r;
}

// `last` points one past the final row, as a range-based for expects.
OptionTable AllOptions() { return {std::begin(kOptions), std::end(kOptions)}; }

// One literal kept by hand, not built from kOptions: a new or changed option has to be edited here
// too.
const char* UsageText() {
  return "Usage:\n"
         "  vexascan scan [options] PATH...   scan files and folders ('-': standard input)\n"
         "  vexascan check [options] MODE     run a system check:\n"
         "      1 running processes' modules, 2 system configuration,\n"
         "      3 cookies folder, 4 file-system heuristics and system folders\n"
         "      (mode 2 also writes the system's REG and HLP open commands back\n"
         "      on the spot when they were changed)\n"
         "  vexascan info [--lib FILE] [--json]   show the signature library\n"
         "  vexascan undo [--journal FILE] [--json]   put back what repairs changed\n"
         "  vexascan --version | -h | --help\n"
         "\n"
         "Options (short ones combine: -ri, -rj4, -rj 4; every argument after\n"
         "'--' is a PATH, even one that begins with '-'):\n"
         "  -h, --help             print this text\n"
         "  -r, --recursive        scan: enter subfolders\n"
         "  -i, --infected         scan: print findings only\n"
         "      --follow-links     scan: follow the symbolic links met in folders\n"
         "                         (links named as operands are always followed;\n"
         "                         without it the others are shown as skipped)\n"
         "      --lib FILE         load another signature library (repeatable)\n"
         "      --profile full|flagged   signature profile to scan with\n"
         "      --json             one JSON object per line\n"
         "  -q, --quiet            print nothing but errors; the exit code tells\n"
         "  -j, --jobs N           scan: N files at once, in N worker processes\n"
         "                         (default: one per processor); results still\n"
         "                         come in the order of the walk, as with -j 1\n"
         "      --show-as NAME     show the path after it (an operand or a --lib\n"
         "                         file) as NAME, and what is under it as NAME/...\n"
         "      --lang LOCALE      language of system texts, e.g. en_US or zh_CN\n"
         "      --worker-launcher PROGRAM   scan: start each worker process\n"
         "                         through PROGRAM (./vexa gives its own, which runs\n"
         "                         each worker in a Wine session of its own)\n"
         "      --action delete|rename   scan: delete each file found, or rename\n"
         "                         it to NAME.malicious; check: what --repair does\n"
         "                         with files (rename unless told)\n"
         "      --repair           check: repair every finding\n"
         "      --journal FILE     the repair journal (default:\n"
         "                         %APPDATA%\\vexa\\repair-journal.txt)\n"
         "      --allow-no-signatures   scan or check even when no library adds\n"
         "                         signatures (each result then says so)\n"
         "An option takes its value after it or after '=': --jobs 4, --jobs=4.\n"
         "\n"
         "Apart from mode 2's REG and HLP commands, nothing is changed unless\n"
         "--action or --repair asks for it; what a repair is about to change is\n"
         "written to the journal first.\n"
         "\n"
         "Exit code: 0 nothing found, 1 something found, 2 an error or a failed\n"
         "repair (even when something was found too), 130 stopped by Ctrl+C\n"
         "before the end.\n";
}

// The two library lists are copied together, because an index in one refers to the same index in
// the other.
host::EngineOptions EngineOptionsOf(const Options& options) {
  host::EngineOptions engine;
  engine.libraries = options.libraries;
  engine.shown_libraries = options.shown_libraries;
  engine.profile = options.profile;
  engine.quiet = options.quiet;
  // Info tells what is loaded, whatever that is.
  engine.allow_no_signatures = options.allow_no_signatures || options.command == Command::Info;
  return engine;
}

// For a check, ParseCommandLine has already filled in Rename where --repair came alone.
host::RepairOptions RepairOptionsOf(const Options& options) {
  host::RepairOptions repair;
  repair.action = options.action;
  repair.journal = options.journal;
  return repair;
}

// The json and infected_only choices are not passed on: they remain in Options, with the code that
// prints.
host::ScanOptions ScanOptionsOf(const Options& options) {
  host::ScanOptions scan;
  scan.paths = options.paths;
  scan.shown_paths = options.shown_paths;
  scan.recursive = options.recursive;
  scan.follow_links = options.follow_links;
  scan.jobs = options.jobs;
  scan.engine = EngineOptionsOf(options);
  scan.worker_launcher = options.worker_launcher;
  return scan;
}

}  // namespace vexa::vexascan
