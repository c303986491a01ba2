/*
 * Starts the helper program for a test and ends it again, with a named event as the signal between
 * the two processes. The constructor copies the program if asked, starts it with the event's name
 * and the DLL paths as arguments, then waits. Any failure is recorded and leaves Running() false.
 */
#include "tests/support/helper_process.h"

#include <gtest/gtest.h>

#include "tests/support/vexa_dll.h"

namespace vexa::test {

namespace {

constexpr DWORD kStartTimeout = 20000;

std::string ReadyEventName() {
  static LONG serial = 0;
  return "vexa-helper-ready-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(InterlockedIncrement(&serial));
}

}  // namespace

std::string HelperProgramPath() { return ProgramFolder() + "\\vexa_helper.exe"; }
std::string SignedModulePath() { return ProgramFolder() + "\\vexa_signed_module.dll"; }
const char kSignedModuleText[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

HelperProcess::HelperProcess(const std::string& path, const std::vector<std::string>& dlls, Program program)
    : path_(path) {
  if (program == Program::Copy) {
    if (!CopyFileA(HelperProgramPath().c_str(), path.c_str(), TRUE)) {
      ADD_FAILURE() << "cannot copy the helper program to " << path << ", error " << GetLastError();
      return;
    }
    copied_ = true;
  }
  const std::string eventName = ReadyEventName();
  // Must exist before the process starts, because the helper only opens the event by name and
  // exits if it is not there.
  platform::UniqueKernelHandle ready(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
  std::string commandLine = "\"" + path + "\" " + eventName;
  for (const std::string& dll : dlls) commandLine += " \"" + dll + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!ready || !CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &started)) {
    ADD_FAILURE() << "cannot start " << path << ", error " << GetLastError();
    return;
  }
  CloseHandle(started.hThread);
  process_.reset(started.hProcess);
  id_ = started.dwProcessId;
  // Waiting on the process as well ends the wait at once when the helper exits early, say on a DLL
  // it cannot load, instead of after 20 seconds.
  const HANDLE waits[] = {ready.get(), process_.get()};
  ready_ = WaitForMultipleObjects(2, waits, FALSE, kStartTimeout) == WAIT_OBJECT_0;
  if (!ready_) ADD_FAILURE() << path << " did not get ready (a DLL it should load is missing?)";
}

HelperProcess::~HelperProcess() {
  if (process_) {
    TerminateProcess(process_.get(), 0);
    // TerminateProcess returns before the process is gone, and Windows will not delete a program
    // file that is still running, so this wait comes before DeleteFileA.
    WaitForSingleObject(process_.get(), kStartTimeout);
    process_.reset();
  }
  if (copied_) DeleteFileA(path_.c_str());
}

}  // namespace vexa::test
