/*
 * Checks the command line, then compiles text source into a library file, describes such a file,
 * or writes it back as source. Each command loads its whole input into memory before it works on
 * it. The helpers that can fail write their own message to err and return an empty optional or
 * false, so their callers only add an exit code. The info and dump commands share one test for a
 * file the engine would load nothing from, but exit differently on it: 2 and 1.
 */
#include "tools/vexasig/commands.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/vexasig/library_build.h"
#include "tools/vexasig/library_info.h"
#include "tools/vexasig/library_reading.h"
#include "tools/vexasig/source_parser.h"
#include "tools/vexasig/source_printer.h"

namespace vexa::vexasig {
namespace {

constexpr const char* kUsage =
    "usage: vexasig build SOURCE -o FILE   make a signature library from its text source\n"
    "       vexasig info FILE              header, blocks, records, table sizes and Total\n"
    "       vexasig dump FILE [-o SOURCE]  write a library back as text source\n"
    "       vexasig -h                     this help\n"
    "The source format is described in docs/library-format.md.\n";

struct CommandLine {
  std::string command;
  std::string input;
  std::string output;  // -o
};

// One input and an optional -o, in any order after the command; after
// "--" an argument is the input whatever it looks like.
std::optional<CommandLine> ParseArguments(const std::vector<std::string>& args, std::ostream& err) {
  CommandLine cl;
  // args[0] exists because RunVexasig has already turned away an empty list.
  cl.command = args[0];
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Only the first "--" is a separator; a second one is taken as the input name. So `dump -- -o`
    // reads a file called "-o".
    if (args[i] == "--" && !options_ended) {
      options_ended = true;
    } else if (options_ended && cl.input.empty()) {
      cl.input = args[i];
    } else if (args[i] == "-o" && !options_ended) {
      // A non-empty output means that -o was given before, so a repeated -o is refused as well as
      // one at the end of the line.
      if (i + 1 >= args.size() || !cl.output.empty()) {
        err << "vexasig: -o needs one file name\n";
        return std::nullopt;
      }
      // The increment skips the value, so the loop does not see it again as an input. It is taken
      // as it stands, even with a leading dash.
      cl.output = args[++i];
    } else if (cl.input.empty() && !options_ended && !args[i].empty() && args[i][0] != '-') {
      cl.input = args[i];
    } else {
      err << "vexasig: unexpected argument '" << args[i] << "'\n";
      return std::nullopt;
    }
  }
  // Also catches an empty name given after "--".
  if (cl.input.empty()) {
    err << "vexasig: " << cl.command << " needs a file\n";
    return std::nullopt;
  }
  if (cl.command == "build" && cl.output.empty()) {
    err << "vexasig: build needs -o FILE\n";
    return std::nullopt;
  }
  if (cl.command == "info" && !cl.output.empty()) {
    err << "vexasig: info takes no -o\n";
    return std::nullopt;
  }
  return cl;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    err << "vexasig: cannot open " << path << "\n";
    return std::nullopt;
  }
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives an empty vector, which is not an error.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    err << "vexasig: cannot read " << path << "\n";
    return std::nullopt;
  }
  return bytes;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size, std::ostream& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a late write error shows up in the test below. A failed open is
  // caught there too, because the stream stays in its failed state.
  out.close();
  if (!out) {
    err << "vexasig: cannot write " << path << "\n";
    return false;
  }
  return true;
}

int Build(const CommandLine& cl, std::ostream& err) {
  auto text = ReadFile(cl.input, err);
  if (!text) return 1;
  // The view points into `text`, which must stay alive while the parser runs.
  ParseOutcome parsed = ParseSource(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                                    cl.input);
  if (!parsed.ok) {
    err << parsed.error << "\n";
    return 1;
  }
  // BuildLibrary relies on limits that ParseSource checks, so it runs only after a successful
  // parse. The output is also opened only now, so a faulty source leaves an existing library file
  // untouched.
  std::vector<std::uint8_t> library = BuildLibrary(parsed.source);
  return WriteFile(cl.output, library.data(), library.size(), err) ? 0 : 1;
}

// The engine loads nothing from a file that fails to read or has no magic
// at its start: no library.
bool LoadsNothing(const library::ReadResult& read) {
  // The position matters: missing magic at offset 0 means no library, but at offset 500 it only
  // ends a file whose earlier part was read.
  return read.Failed() || (read.end == library::ReadEnd::NoMagic && read.position == 0);
}

std::string NoLibraryMessage(const std::string& input, const library::ReadResult& read) {
  return input + ": " + library::DescribeReadEnd(read.end) + " at offset " + std::to_string(read.position) +
         "; the engine loads nothing from this file";
}

// A file that is no library exits 2, as vexascan does with such a --lib;
// the description still says what the file holds.
int Info(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  auto file = ReadFile(cl.input, err);
  if (!file) return 1;
  // Printed before the verdict, so a rejected file is still described.
  out << DescribeLibrary(cl.input, *file);
  const library::ReadResult read = ReadLibraryFile(*file).read;
  if (!LoadsNothing(read)) return 0;
  err << NoLibraryMessage(cl.input, read) << "\n";
  return 2;
}

// The dump is complete when the file reads to its end without failing; it is
// also byte-identical when rebuilding it gives the same file.
int Dump(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  auto file = ReadFile(cl.input, err);
  if (!file) return 1;
  // The reader takes its vector by value, so *file stays intact for the byte comparison at the
  // end.
  LibraryReading reading = ReadLibraryFile(*file);
  std::string text = "# dumped from " + cl.input + " by vexasig\n" + PrintSource(reading.source);
  // The text is written before the file is judged, so a dump that exits 1 for a bad library still
  // leaves what could be read.
  if (cl.output.empty()) out << text;
  else if (!WriteFile(cl.output, text.data(), text.size(), err)) return 1;

  const library::ReadResult& read = reading.read;
  if (LoadsNothing(read)) {
    err << NoLibraryMessage(cl.input, read) << "\n";
    return 1;
  }
  // Tested first because a negative count has its own explanation; the byte comparison below would
  // blame stray bytes instead. Both notes leave the exit code at 0.
  if (reading.countsDiffer)
    err << cl.input << ": note: a record declares a negative count, which adds to Total but cannot be written "
                       "in source; a build of this dump counts differently\n";
  else if (BuildLibrary(reading.source) != *file)
    err << cl.input << ": note: the file holds bytes that no record carries (between records or after offset "
        << read.position << "); a build of this dump has the same records but is not byte-identical\n";
  return 0;
}

}  // namespace

// Help that was asked for goes to out with 0; usage shown for a missing or unknown command goes to
// err with 2.
int RunVexasig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    out << kUsage;
    return 0;
  }
  if (args[0] != "build" && args[0] != "info" && args[0] != "dump") {
    err << "vexasig: unknown command '" << args[0] << "'\n" << kUsage;
    return 2;
  }
  std::optional<CommandLine> cl = ParseArguments(args, err);
  if (!cl) return 2;
  if (cl->command == "build") return Build(*cl, err);
  if (cl->command == "info") return Info(*cl, out, err);
  // Only dump is left, since the names were checked above. A new command must be added to that
  // check and dispatched before this line.
  return Dump(*cl, out, err);
}

}  // namespace vexa::vexasig
