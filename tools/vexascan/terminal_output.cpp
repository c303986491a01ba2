/*
 * Turns what the host code reports into terminal lines or JSON objects, using the options and
 * terminal it was given by reference; both must outlive it.
 */
#include "tools/vexascan/terminal_output.h"

#include <string>

#include "tools/vexascan/error_report.h"
#include "tools/vexascan/json_line.h"

namespace vexa::vexascan {

void TerminalOutput::Error(std::string_view path, std::string_view message) {
  ReportError(terminal_, options_, path, message);
}

void TerminalOutput::Message(std::string_view message) { terminal_.Err("vexascan: " + std::string(message)); }

void TerminalOutput::Repaired(const host::RepairReport& report) {
  const std::string outcome = report.result;
  // Comes before the quiet test, so JSON output carries each repair, failed ones included, even
  // with quiet set.
  if (options_.json) {
    terminal_.Out(JsonObject()
                      .Text("event", "repair")
                      .Text("kind", report.kind)
                      .Text("target", report.target)
                      .Text("result", report.result)
                      .Text("text", report.text)
                      .Str());
    return;
  }
  // Targets are paths as the user named them: a control character in a
  // name is written escaped, so no name splits a line.
  const std::string line = ShownText(report.target) + ": " + ShownText(report.text);
  // Failures go to the error stream and are shown under quiet too; quiet drops only the other
  // results.
  if (outcome == "failed") {
    terminal_.Err("vexascan: REPAIR FAILED " + line);
    return;
  }
  if (options_.quiet) return;
  // Any result other than "failed" and "done" is shown as scheduled.
  terminal_.Out((outcome == "done" ? "REPAIRED " : "SCHEDULED ") + line);
}

void AddRepairRows(Summary& summary, const host::Repairer& repairer) {
  // Reads the counts as they stand now, so it belongs after the last repair.
  summary.Count("repaired", "Repaired", repairer.Done())
      .Count("scheduled", "Repairs at the next restart", repairer.Scheduled())
      .Count("repair_failed", "Repairs failed", repairer.Failed());
}

}  // namespace vexa::vexascan
