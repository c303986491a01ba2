#include "tools/host/quarantine_names.h"

#include "tools/host/file_identity.h"
#include "tools/host/repair_journal.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"

namespace vexa::host {

namespace {

constexpr FILETIME kNever = {};

// kNever when there is no such file.
FILETIME LastWrite(const std::string& utf8_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Utf8ToWide(utf8_path).c_str(), GetFileExInfoStandard, &data)) return {};
  return data.ftLastWriteTime;
}

}  // namespace

bool JournalQuarantine::Holds(const std::string& path) {
  const std::optional<FileIdentity> identity = IdentityOfAnsiPath(path);
  if (!identity) return false;
  if (!loaded_) Load();
  for (int pass = 0; pass < 2; ++pass) {
    for (const FileIdentity& known : known_)
      if (known == *identity) return true;
    // A repair of this very scan may have written the journal since.
    const FILETIME now = LastWrite(journal_path_);
    if (pass == 1 || CompareFileTime(&now, &stamp_) == 0) break;
    Load();
  }
  return false;
}

void JournalQuarantine::Load() {
  RepairJournal journal(journal_);
  journal_path_ = journal.Path();
  loaded_ = true;
  known_.clear();
  std::vector<JournalEntry> entries;
  std::string error;
  // No journal, no lock file made for it: it vouches for no file, as one
  // that cannot be read does.
  stamp_ = LastWrite(journal_path_);
  if (CompareFileTime(&stamp_, &kNever) == 0) return;
  JournalLock lock(journal, &error);
  if (!lock.Held()) return;
  stamp_ = LastWrite(journal_path_);
  if (journal.Load(&entries, &error) != RepairJournal::State::Read) return;
  for (const JournalEntry& entry : entries) {
    if (entry.outcome != "done" && entry.outcome != "scheduled") continue;
    for (const JournalRecord& record : entry.records) {
      const std::optional<std::string> target = RenameTarget(record);
      if (!target) continue;
      if (const std::optional<FileIdentity> identity = IdentityOfPath(Utf8ToWide(*target)))
        known_.push_back(*identity);
    }
  }
}

}  // namespace vexa::host
