// How vexascan shows what the shared host code tells: errors as
// error_report.h prints them, other messages on standard error, repairs as
// lines (or JSON objects), and the repair counts in the summary.
#ifndef VEXA_TOOLS_VEXASCAN_TERMINAL_OUTPUT_H
#define VEXA_TOOLS_VEXASCAN_TERMINAL_OUTPUT_H

#include <string_view>

#include "tools/host/host_output.h"
#include "tools/host/repairer.h"
#include "tools/vexascan/command_line.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

class TerminalOutput : public host::HostOutput {
 public:
  TerminalOutput(const Options& options, Terminal& terminal) : options_(options), terminal_(terminal) {}
  virtual ~TerminalOutput() = default;

  void Error(std::string_view path, std::string_view message) override;
  void Message(std::string_view message) override;
  void Repaired(const host::RepairReport& report) override;

 private:
  const Options& options_;
  Terminal& terminal_;
};

void AddRepairRows(Summary& summary, const host::Repairer& repairer);

}  // namespace vexa::vexascan

#endif
