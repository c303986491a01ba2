// vexascan info: the library-wide values once the default load has ended.
#include "tools/vexascan/commands.h"
#include "tools/host/engine_session.h"
#include "tools/vexascan/json_line.h"
#include "tools/vexascan/terminal_output.h"

namespace vexa::vexascan {

using namespace vexa::host;

// Loads the engine, reads its library values and prints them as one JSON object or as four text
// lines. A failure in either of the first two steps returns kExitError before anything is printed
// as a result.
int RunInfo(const Options& options, Terminal& terminal) {
  TerminalOutput output(options, terminal);
  std::unique_ptr<EngineSession> engine = PrepareEngine(EngineOptionsOf(options), output);
  // No message is added here when the engine could not be prepared.
  if (!engine) return kExitError;
  LibraryInfo info;
  std::string error;
  if (!engine->ReadLibraryInfo(info, error)) {
    terminal.Err("vexascan: " + error);
    return kExitError;
  }
  if (options.json) {
    terminal.Out(JsonObject()
                     .Text("event", "info")
                     .Integer("Version", info.version)
                     .Text("Description", info.description)
                     .Text("ReleaseDate", info.release_date)
                     .Integer("Total", info.total)
                     .Str());
  } else {
    // The two texts go through ShownText so that a line break in them cannot add lines; the
    // numbers need no escaping.
    terminal.Out("Version: " + std::to_string(info.version));
    terminal.Out("Description: " + ShownText(info.description));
    terminal.Out("ReleaseDate: " + ShownText(info.release_date));
    terminal.Out("Total: " + std::to_string(info.total));
  }
  return kExitClean;
}

}  // namespace vexa::vexascan
