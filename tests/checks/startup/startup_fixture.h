// A full system check (mode 2) through the test's vexa.dll over startup
// state the test builds: the Run keys, win.ini, system.ini, live programs.
// The default signature library (the EICAR test file) is loaded, so a Run
// target can carry a signature.
#ifndef VEXA_TESTS_CHECKS_STARTUP_STARTUP_FIXTURE_H
#define VEXA_TESTS_CHECKS_STARTUP_STARTUP_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tests/checks/check_support.h"
#include "tests/checks/startup/startup_sink.h"
#include "tests/checks/startup/startup_state.h"
#include "tests/support/helper_process.h"
#include "vexa.h"

namespace vexa::test {

using Properties = std::map<std::string, std::string>;

// The GBK texts of the items.
extern const char kInfectedRunTargetText[];
extern const char kSuspiciousRunEntryText[];
extern const char kWinIniChangedText[];
extern const char kSystemIniChangedText[];

extern const char kRunPath[];
extern const char kRunServicesPath[];
constexpr const char kHklm[] = "-2147483646";
constexpr const char kHkcu[] = "-2147483647";

Properties SuspiciousEntry(const char* root, const char* key, const std::string& name, const std::string& value);
Properties InfectedTarget(const char* root, const std::string& name, const std::string& value);
Properties WinIniEntry(const char* entry, const std::string& oldValue);
Properties SystemIniShell(const std::string& oldValue);

class StartupCheckTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Runs mode 2 to its end; the events of its startup steps.
  std::vector<StartupEvent> RunStartupCheck();
  // A live helper program at path; the folder is made when missing.
  void Run(const std::string& path);
  // Writes path (folders on the way made), removed when the test ends.
  void WriteFile(const std::string& path, const std::string& bytes);

  StartupSink sink_;
  platform::ComPtr<IScanKernel> kernel_;
  platform::ComPtr<ISystemCheck> check_;
  RunKeyValues runKeys_;
  StartupIniFiles ini_;
  std::vector<std::unique_ptr<HelperProcess>> programs_;
  std::vector<std::string> files_;
};

// The EICAR test file, which the default library detects.
std::string EicarBytes();

}  // namespace vexa::test

#endif
