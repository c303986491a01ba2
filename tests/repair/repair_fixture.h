// Repairs through the real DLL: a private copy of vexa.dll with the
// default library (for file items found by a real scan), its CItemRepair,
// and the restart schedules read back from the system.
#ifndef VEXA_TESTS_REPAIR_REPAIR_FIXTURE_H
#define VEXA_TESTS_REPAIR_REPAIR_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tests/support/item_property.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"
#include "vexa.h"

namespace vexa::test {

extern const char kEicar[];

class RepairEngine {
 public:
  // The suite's one engine: made on first use, kept to the process's end.
  static RepairEngine& Get();

  HMODULE Module() const { return dll_.module(); }
  IItemRepair* Repairer() const { return repair_.get(); }
  // Writes the EICAR test file to path and scans it: the file item the
  // engine reports, or null (with a test failure).
  platform::ComPtr<IReportItem> FoundFile(const std::string& path) const;
  // The file item of a scan of what is at path now, or null (with a failure).
  platform::ComPtr<IReportItem> Scanned(const std::string& path) const;
  // ScanFile's verdict on path: true when it reported a finding.
  bool Infected(const std::string& path) const;

 private:
  RepairEngine();
  TempFolder folder_;
  VexaDll dll_;
  platform::ComPtr<IScanKernel> kernel_;
  platform::ComPtr<IFileScan> scan_;
  platform::ComPtr<IItemRepair> repair_;
};

// Through the engine's CItemRepair.
HRESULT Repair(IReportItem* item);
// The same, with the reason the repair leaves in the thread's last error.
HRESULT Repair(IReportItem* item, DWORD* reason);
HRESULT SetAction(IReportItem* item, long action);
bool IsNtFamily();  // the personality this program runs in
std::string WindowsFolder();
bool KeyExists(HKEY root, const std::string& path);
bool FileExists(const std::string& path);
DWORD AttributesOf(const std::string& path);

// PendingFileRenameOperations, the NT family's restart schedule: pairs of
// source and target ("" for a deletion), sources in the \??\ form.
std::vector<std::string> PendingRenames();
// Puts the schedule back as it was when the object was made.
class PendingRenamesGuard {
 public:
  PendingRenamesGuard();
  ~PendingRenamesGuard();
  PendingRenamesGuard(const PendingRenamesGuard&) = delete;
  PendingRenamesGuard& operator=(const PendingRenamesGuard&) = delete;

 private:
  bool present_ = false;
  std::string data_;
};

// The Windows folder's Wininit.ini, the 9x restart schedule.
std::string WininitPath();
// Its [Rename] section, one text per line.
std::vector<std::string> RenameSectionLines();

}  // namespace vexa::test

#endif
