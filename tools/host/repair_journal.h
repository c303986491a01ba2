// The repair journal on disk: by default %APPDATA%\vexa\repair-journal.txt
// (the user's application data folder; the program's own folder where
// the system has none), or the file --journal names.
//
// Every reader and writer, in any process, holds the journal's lock for its
// whole read-modify-write: a byte-range lock on the file NAME.lock beside
// it, which stays there (a lock file removed while another process waits on
// it would let a third take a second lock). Neither the journal nor its
// temporary NAME.new is ever opened through a link, and a file that is not
// a repair journal is never written to or removed.
#ifndef VEXA_TOOLS_HOST_REPAIR_JOURNAL_H
#define VEXA_TOOLS_HOST_REPAIR_JOURNAL_H

#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "tools/host/repair_journal_format.h"

namespace vexa::host {

class RepairJournal {
 public:
  // `file` (UTF-8) empty: the default place, its folder made when missing.
  explicit RepairJournal(const std::string& file);

  const std::string& Path() const { return path_; }  // UTF-8
  // Whether anything is at the journal's path, without taking its lock, so
  // that a look for a journal that is not there leaves no lock file behind.
  bool Exists() const;

  // Takes the lock, waiting while another holds it; false with `error`
  // when the lock file cannot be used. The calls below need the lock.
  bool Lock(std::string* error);
  void Unlock() { lock_.reset(); }

  // Appends the text (a journal made first when there is none) and waits
  // until it is on disk; false with `error` when it could not be written,
  // and then nothing may be changed. Takes the lock for itself when the
  // caller holds none.
  bool Append(const std::string& text, std::string* error);

  enum class State { Missing, Read, Failed };
  // Every entry (a journal of version 1 read as this version writes it).
  State Load(std::vector<JournalEntry>* entries, std::string* error);
  // Replaces the journal with these entries through a new file moved over
  // the old one, so a failure leaves the old journal whole.
  bool Rewrite(const std::vector<JournalEntry>& entries, std::string* error);
  // Removes the journal: once it holds nothing more to undo.
  bool Remove(std::string* error);

 private:
  // The journal opened for `access`, checked: no link, and a repair
  // journal or an empty file. `*exists` false (and no handle) when missing.
  platform::UniqueFile Open(DWORD access, bool* exists, std::string* text, std::string* error);

  std::string path_;
  std::wstring wide_;
  platform::UniqueFile lock_;
};

// Holds a journal's lock for a scope.
class JournalLock {
 public:
  JournalLock(RepairJournal& journal, std::string* error) : journal_(journal), held_(journal.Lock(error)) {}
  ~JournalLock() {
    if (held_) journal_.Unlock();
  }
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;
  bool Held() const { return held_; }

 private:
  RepairJournal& journal_;
  bool held_;
};

}  // namespace vexa::host

#endif
