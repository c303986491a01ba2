// The repair journal on disk: by default %APPDATA%\vexa\repair-journal.txt
// (the user's application data folder; the program's own folder where
// the system has none), or the file --journal names.
#ifndef VEXA_TOOLS_HOST_REPAIR_JOURNAL_H
#define VEXA_TOOLS_HOST_REPAIR_JOURNAL_H

#include <string>
#include <vector>

#include "tools/host/repair_journal_format.h"

namespace vexa::host {

class RepairJournal {
 public:
  // `file` empty: the default place, its folder made when missing.
  explicit RepairJournal(const std::string& file);

  const std::string& Path() const { return path_; }  // ANSI

  // Appends the text and waits until it is on disk; false with `error`
  // (UTF-8) when it could not be written, and then nothing may be changed.
  bool Append(const std::string& text, std::string* error) const;

  // Every entry; an empty list when there is no journal.
  bool Load(std::vector<JournalEntry>* entries, std::string* error) const;
  // Replaces the journal with these entries through a new file moved over
  // the old one, so a failure leaves the old journal whole; with none left
  // the journal is removed.
  bool Rewrite(const std::vector<JournalEntry>& entries, std::string* error) const;

 private:
  std::string path_;
};

}  // namespace vexa::host

#endif
