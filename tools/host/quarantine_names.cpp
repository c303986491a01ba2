#include "tools/host/quarantine_names.h"

#include "platform/unique_handle.h"
#include "tools/host/repair_journal.h"
#include "tools/host/undo_records.h"

namespace vexa::host {

namespace {

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  // Attributes only: a file another program holds open is still compared.
  platform::UniqueFile file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

FILETIME LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return data.ftLastWriteTime;
}

}  // namespace

bool JournalQuarantine::Holds(const std::string& path) {
  FileIdentity identity;
  if (!IdentityOfPath(path, identity)) return false;
  if (!loaded_) Load();
  for (int pass = 0; pass < 2; ++pass) {
    for (const FileIdentity& known : known_)
      if (known == identity) return true;
    // A repair of this very scan may have written the journal since.
    const FILETIME now = LastWrite(journal_path_);
    if (pass == 1 || CompareFileTime(&now, &stamp_) == 0) break;
    Load();
  }
  return false;
}

void JournalQuarantine::Load() {
  const RepairJournal journal(journal_);
  journal_path_ = journal.Path();
  loaded_ = true;
  stamp_ = LastWrite(journal_path_);
  known_.clear();
  std::vector<JournalEntry> entries;
  std::string error;
  // A journal that cannot be read vouches for no file.
  if (!journal.Load(&entries, &error)) return;
  for (const JournalEntry& entry : entries) {
    if (entry.outcome != "done" && entry.outcome != "scheduled") continue;
    for (const JournalRecord& record : entry.records) {
      const std::optional<std::string> target = RenameTarget(record);
      FileIdentity identity;
      if (target && IdentityOfPath(*target, identity)) known_.push_back(identity);
    }
  }
}

}  // namespace vexa::host
