/*
 * Keeps a file in use by starting a helper process that opens it, and ends that use on request.
 * Two named manual-reset events join the processes: the helper sets one when it has the file, and
 * Release sets the other to let it go. The constructor returns only once the file is held or the
 * attempt has failed.
 */
#include "tests/repair/held_file.h"

#include <gtest/gtest.h>

#include "tests/support/vexa_dll.h"

namespace vexa::test {

HeldFile::HeldFile(const std::string& path) {
  // The process id and the counter make the event names unique among holders that run at the same
  // time.
  static LONG counter = 0;
  const std::string name = "vexa-held-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(InterlockedIncrement(&counter));
  release_.reset(CreateEventA(nullptr, TRUE, FALSE, (name + "-release").c_str()));
  const platform::UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str()));
  std::string command = "\"" + ProgramFolder() + "\\hold_file.exe\" \"" + path + "\" " + name;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!release_ || !ready ||
      !CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    ADD_FAILURE() << "cannot start hold_file.exe for " << path << ", error " << GetLastError();
    return;
  }
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  // Waiting on the process too ends the wait early if the helper exits without the file; only the
  // first handle, the ready event, counts as held.
  const HANDLE waits[2] = {ready.get(), process_.get()};
  held_ = WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
  if (!held_) ADD_FAILURE() << "hold_file.exe did not take " << path;
}

void HeldFile::Release() {
  // Makes a second call harmless, such as the destructor's after an explicit Release.
  if (!process_) return;
  SetEvent(release_.get());
  WaitForSingleObject(process_.get(), 20000);
  process_.reset();
  held_ = false;
}

}  // namespace vexa::test
