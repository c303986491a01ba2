/*
 * Collects messages as wide text in arrival order until a reader takes them, and keeps a copy of
 * the latest repair report. One lock guards both, and each method holds it for its whole body.
 */
#include "tools/vexadesk/desk_output.h"

#include "tools/host/text_encoding.h"

namespace vexa::vexadesk {

void DeskOutput::Error(std::string_view path, std::string_view message) {
  platform::CriticalSectionGuard hold(lock_);
  messages_.push_back(host::Utf8ToWide(path.empty() ? std::string(message)
                                                    : std::string(path) + ": " + std::string(message)));
}

void DeskOutput::Message(std::string_view message) {
  platform::CriticalSectionGuard hold(lock_);
  messages_.push_back(host::Utf8ToWide(message));
}

void DeskOutput::Repaired(const host::RepairReport& report) {
  platform::CriticalSectionGuard hold(lock_);
  last_ = report;
}

std::vector<std::wstring> DeskOutput::TakeMessages() {
  platform::CriticalSectionGuard hold(lock_);
  std::vector<std::wstring> taken;
  // The swap empties the shared list under the same lock, so a message is handed over once.
  taken.swap(messages_);
  return taken;
}

host::RepairReport DeskOutput::LastRepair() {
  // Returned by value: a reference would be read after the lock is released. A later report
  // replaces this one.
  platform::CriticalSectionGuard hold(lock_);
  return last_;
}

}  // namespace vexa::vexadesk
