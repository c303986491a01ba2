// vexascan check 1 by hand, as a user would run it: with a helper process
// that loaded the signed module and a library that knows it, the finding is
// printed with its properties, and the module file is announced.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "library/library_writer.h"
#include "platform/unique_handle.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

// Runs vexascan.exe with arguments; its standard output and exit code.
std::string RunVexascan(const std::string& arguments, DWORD* exitCode) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, &inheritable, 0)) return "(no pipe)";
  platform::UniqueKernelHandle reader(readRaw), writer(writeRaw);
  // The child must not inherit the read end; CreateProcessA below passes on each handle still
  // marked inheritable.
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  const std::string program = ProgramFolder() + "\\vexascan.exe";
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION started = {};
  // Inheritance has to be on for the child to receive the pipe's write end. The command line is
  // passed as a writable buffer, as the call may modify it.
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return "(cannot start vexascan)";
  }
  platform::UniqueKernelHandle process(started.hProcess), thread(started.hThread);
  // Our copy of the write end must go before reading starts. While it stayed open, ReadFile would
  // wait for more data after the child had exited, and the loop would not end.
  writer.reset();
  std::string output;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(reader.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) output.append(buffer, read);
  // The pipe can close shortly before the process is gone. If it still ran after the two minutes,
  // the exit code would read as STILL_ACTIVE (259), which the caller's comparison with 1 rejects.
  WaitForSingleObject(process.get(), 120000);
  GetExitCodeProcess(process.get(), exitCode);
  return output;
}

TEST(VexascanCheckOne, ShowsTheSignedModuleOfALiveProcess) {
  TempFolder own;
  const std::string module = own.Path() + "\\signed.dll";
  ASSERT_TRUE(CopyFileA(SignedModulePath().c_str(), module.c_str(), TRUE));
  const std::string library = own.Write(
      "modules.lib", library::LibraryWriter()
                         .FloatingPatterns({{1, library::PatternOf(std::string(kSignedModuleText, 64)),
                                             "Test.SignedModule"}})
                         .Build()
                         .bytes);
  // Declared after the folder, so it is destroyed first, and it stays alive while vexascan runs.
  HelperProcess helper(own.Path() + "\\vexa-by-hand.exe", {module});
  ASSERT_TRUE(helper.Running());
  // RunVexascan leaves this untouched when it cannot start the program; the 0 then fails the check
  // for 1, and the returned text says why.
  DWORD exitCode = 0;
  const std::string output = RunVexascan("check --lib \"" + library + "\" 1", &exitCode);
  EXPECT_EQ(exitCode, 1u) << output;
  EXPECT_NE(output.find("FOUND (file item): Test.SignedModule"), std::string::npos) << output;
  EXPECT_NE(output.find("Filename: " + module), std::string::npos) << output;
  EXPECT_NE(output.find("TrojanName: Test.SignedModule"), std::string::npos) << output;
}

}  // namespace
}  // namespace vexa::test
