/*
 * Sends one error to standard error whatever the options, after a JSON line unless options.quiet
 * drops it; only the standard-error text passes through ShownText.
 */
#include "tools/vexascan/error_report.h"

#include <string>

#include "tools/vexascan/json_line.h"

namespace vexa::vexascan {

void ReportError(Terminal& terminal, const Options& options, std::string_view path, std::string_view message) {
  if (options.json && !options.quiet) {
    JsonObject line;
    line.Text("event", "error");
    if (!path.empty()) line.Text("path", path);
    terminal.Out(line.Text("message", message).Str());
  }
  std::string text = "vexascan: ";
  if (!path.empty()) text += ShownText(path) + ": ";
  terminal.Err(text + ShownText(message));
}

}  // namespace vexa::vexascan
