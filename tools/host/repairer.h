// Repairs on the user's request: for each item the old state goes to the
// repair journal first, then the engine's CItemRepair acts, then the host
// is told what was done, what waits for the next restart and what failed
// and why. Repair() may be called from any thread; calls are
// taken one at a time.
#ifndef VEXA_TOOLS_HOST_REPAIRER_H
#define VEXA_TOOLS_HOST_REPAIRER_H

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/critical_section.h"
#include "tools/host/host_options.h"
#include "tools/host/host_output.h"
#include "tools/host/repair_journal.h"
#include "vexa.h"

namespace vexa::host {

struct RepairPlan;

class Repairer {
 public:
  // The repair object of the vexa.dll this process loaded; null (with an
  // error told) when it gives none.
  static std::unique_ptr<Repairer> Create(const RepairOptions& options, HostOutput& output);

  // A found item: a file gets the options' action, or `fileAction`.
  // `shown`: the path as the user named it (UTF-8), for the reports.
  void Repair(IReportItem* item, const std::string& shown = std::string(),
              std::optional<FileAction> fileAction = std::nullopt);
  // A file a scan found (path in the ANSI code page, as ScanFile took it):
  // this process's engine looks at it again for the item the repair needs,
  // so a file that changed since is not acted on by an old verdict.
  void RepairFoundFile(IFileScan* engine, const std::string& path, const std::string& shown = std::string());
  // A found file the user named by a link to it: the link is the user's
  // way to the file, not the file; nothing is changed, and a failure says why.
  void RefuseLinkedFile(const std::string& shown);
  // A check's finding. A file that the engine's scan does not find infected
  // now was reported by a heuristic alone: a Debugger value naming it is
  // removed instead, a system program is left, anything else is renamed,
  // never deleted.
  void RepairFinding(IReportItem* item, IFileScan* engine);

  long Done() const { return done_; }
  long Scheduled() const { return scheduled_; }
  long Failed() const { return failed_; }

 private:
  Repairer(platform::ComPtr<IItemRepair> repair, const RepairOptions& options, HostOutput& output)
      : repair_(std::move(repair)), options_(options), output_(output), journal_(options.journal) {}
  bool PlanRepair(IReportItem* item, const std::string& shown, FileAction fileAction, RepairPlan* plan);
  void RemoveDebuggerValue(const std::string& key);
  void Report(const RepairPlan& plan, const char* result, const std::string& text);

  platform::ComPtr<IItemRepair> repair_;
  const RepairOptions options_;
  HostOutput& output_;
  RepairJournal journal_;
  platform::CriticalSection lock_;
  long done_ = 0;
  long scheduled_ = 0;
  long failed_ = 0;
};

// A check's findings, repaired after the check has ended so that no repair
// changes what the check is still reading. A stopped check repairs nothing.
void RepairFindings(std::vector<platform::ComPtr<IReportItem>>& findings, bool stopped, Repairer& repairer,
                    IFileScan* engine, HostOutput& output);

}  // namespace vexa::host

#endif
