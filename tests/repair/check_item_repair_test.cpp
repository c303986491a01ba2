// Repairs of the items a real system check reports: mode 2 over a win.ini
// entry of a running program and an infected Run entry of the test
// prefix, each item handed back to CItemRepair as the check made it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tests/checks/check_support.h"
#include "tests/checks/startup/startup_state.h"
#include "tests/support/helper_process.h"
#include "tests/support/item_property.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

constexpr char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs a real check, collects the items it reports through the sink and hands them to a separate
// repair object. RunKeyValues and StartupIniFiles plant the entries that the check is to find.
class CheckItemRepairTest : public testing::Test {
 protected:
  void SetUp() override {
    kernel_ = VexaDll::Shared().NewKernel();
    ASSERT_TRUE(kernel_);
    // The library is process-wide: loaded once for the program.
    static const HRESULT loaded = kernel_->LoadLibraryFile((ProgramFolder() + "\\trojan.lib").c_str());
    // The static load runs once, at the first SetUp. Later tests assert the saved result again, so
    // a failed load fails each of them rather than only the first.
    ASSERT_EQ(loaded, S_OK);
    kernel_->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(check_.put()));
    repair_ = VexaDll::Shared().Create<IItemRepair>(CLSID_CItemRepair, IID_IItemRepair);
    // An item outlives the callback in items_, so a reference is taken first and handed to the
    // ComPtr by Attach. The lock keeps this append apart from the reading and clearing in
    // CheckItems.
    sink_.afterItemFound = [this](IReportItem* item) {
      item->AddRef();
      std::lock_guard<std::mutex> lock(itemsLock_);
      items_.push_back(ComPtr<IReportItem>::Attach(item));
    };
    kernel_->SetEventSink(&sink_);
  }
  // Detaches the sink while the members its callback uses still exist: items_ and itemsLock_ are
  // destroyed before kernel_.
  void TearDown() override { kernel_->SetEventSink(nullptr); }

  // Mode 2 to its end; the items it reported of this "Type".
  std::vector<ComPtr<IReportItem>> CheckItems(long type) {
    // The count is read before the start, so the wait is for this check's own completion: with 1
    // seen so far it waits for 2.
    const int before = sink_.Completes();
    EXPECT_EQ(check_->StartCheck(VEXA_CHECK_CONFIGURATION), S_OK);
    EXPECT_TRUE(sink_.WaitForCompletes(before + 1, 60000));
    // Completion alone does not end the wait: a sender still running could add an item after the
    // list was copied and cleared.
    EXPECT_TRUE(sink_.WaitForSendersToEnd(60000));
    std::lock_guard<std::mutex> lock(itemsLock_);
    std::vector<ComPtr<IReportItem>> found;
    for (const ComPtr<IReportItem>& item : items_)
      if (IntegerProperty(item.get(), "Type") == type) found.push_back(item);
    // Items of other types are dropped too, so the next call returns only what its own check
    // reported.
    items_.clear();
    return found;
  }

  RecordingSink sink_;
  ComPtr<IScanKernel> kernel_;
  ComPtr<ISystemCheck> check_;
  ComPtr<IItemRepair> repair_;
  std::mutex itemsLock_;
  std::vector<ComPtr<IReportItem>> items_;
  RunKeyValues runKeys_;
  StartupIniFiles ini_;
};

std::string WinIniLoad() {
  char value[MAX_PATH] = {};
  // The default text tells a missing entry from an empty one, which is the difference the test is
  // about.
  GetProfileStringA("windows", "load", "<absent>", value, MAX_PATH);
  return value;
}

TEST_F(CheckItemRepairTest, WinIniEntryOfARunningProgramIsEmptied) {
  const HelperProcess program(WindowsFolder() + "\\VEXAFOO.EXE");
  ASSERT_TRUE(program.Running());
  ini_.SetWinIni("load", "vexafoo.exe");
  const std::vector<ComPtr<IReportItem>> items = CheckItems(VEXA_ITEM_INI);
  ASSERT_FALSE(items.empty());
  for (const ComPtr<IReportItem>& item : items) EXPECT_EQ(repair_->Repair(item.get(), 0), S_OK);
  EXPECT_EQ(WinIniLoad(), "") << "the entry stays, with an empty value";
}

TEST_F(CheckItemRepairTest, InfectedRunEntryLosesItsValueAndItsFile) {
  TempFolder folder;
  const std::string target = folder.Write("evil.exe", std::string(kEicar));
  runKeys_.Set(RunKey::HkcuRun, "vexa-check-repair", target);
  std::vector<ComPtr<IReportItem>> registry = CheckItems(VEXA_ITEM_REGISTRY);
  // The Run item, not the association items the check may report too.
  ComPtr<IReportItem> run;
  // SubType 8 is a startup value, while the open commands use 0 to 7. If several items match, the
  // last one is kept.
  for (const ComPtr<IReportItem>& item : registry)
    if (IntegerProperty(item.get(), "SubType") == 8) run = item;
  ASSERT_TRUE(run);
  EXPECT_EQ(repair_->Repair(run.get(), 0), S_OK);

  platform::UniqueRegKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
  // With null for all outputs the query only asks whether the value exists.
  EXPECT_NE(RegQueryValueExA(key.get(), "vexa-check-repair", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  platform::UniqueRegKey backup;
  ASSERT_EQ(RegOpenKeyExA(key.get(), "kestoTRQua", 0, KEY_READ | KEY_WRITE, backup.put()), ERROR_SUCCESS);
  char data[MAX_PATH] = {};
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(backup.get(), "vexa-check-repair", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(lstrcmpiA(data, target.c_str()), 0) << data;
  // The backup sits below the user's real Run key, so it is removed here. This delete is why the
  // key was opened with KEY_WRITE.
  RegDeleteValueA(backup.get(), "vexa-check-repair");
}

}  // namespace
}  // namespace vexa::test
