/*
 * Copies the text values of the three Run keys into the store. SnapshotRunKey does the work for
 * each: it opens the key, reads all value names, then queries the values one by one and appends
 * name and upper-cased text. A key that cannot be opened or listed adds nothing, and a value that
 * cannot be read is passed over.
 */
#include "checks/startup/run_key_snapshots.h"

#include <string>

#include "checks/registry/registry_key.h"
#include "checks/registry/registry_name_list.h"
#include "checks/startup/run_keys.h"
#include "checks/startup/startup_texts.h"
#include "engine/event_sink.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {

namespace {

constexpr DWORD kValueBuffer = 1024;

enum class OnNoAccess { Quiet, TellTheUser };

void SnapshotRunKey(StartupSnapshot& store, const RunKeySource& source, OnNoAccess onNoAccess) {
  std::vector<RunEntry>& entries = store.*source.entries;
  RegistryKey key;
  // Write access is asked for although nothing is written here, so an account that may only read
  // the key gets no entries from it.
  if (key.Open(RootHandle(source.root), source.path, kKeyReadWrite) != ERROR_SUCCESS) {
    // Modal on the check thread; without a display it returns at once.
    if (onNoAccess == OnNoAccess::TellTheUser) MessageBoxA(nullptr, kNoAccessMessage, "", MB_OK);
    return;
  }
  RegistryNameList names;
  if (!names.ReadValueNames(key)) return;
  const text::CodePage& cp = platform::ActiveCodePage();
  char text[kValueBuffer];
  for (const std::string& name : names.Names()) {
    // The size goes in as the buffer's room and can come back changed, so it is set anew for each
    // value.
    DWORD size = kValueBuffer;
    if (key.QueryText(name.c_str(), text, &size) != ERROR_SUCCESS) continue;
    entries.push_back(RunEntry{name, text::Upper(text, cp)});  // up to its first NUL
  }
}

}  // namespace

void SnapshotHklmRun(StartupSnapshot& store) { SnapshotRunKey(store, kHklmRun, OnNoAccess::TellTheUser); }

void SnapshotHklmRunServices(StartupSnapshot& store) { SnapshotRunKey(store, kHklmRunServices, OnNoAccess::Quiet); }

void SnapshotHkcuRun(StartupSnapshot& store) {
  engine::SendCheckLocation(kHkcuRun.location);
  SnapshotRunKey(store, kHkcuRun, OnNoAccess::Quiet);
}

}  // namespace vexa::checks
