// The startup state of the test prefix, built for real and put back after
// each test: the three Run keys, the win.ini "load" and "run" entries,
// system.ini.
#ifndef VEXA_TESTS_CHECKS_STARTUP_STARTUP_STATE_H
#define VEXA_TESTS_CHECKS_STARTUP_STARTUP_STATE_H

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace vexa::test {

enum class RunKey { HklmRun, HklmRunServices, HkcuRun };

// The three keys emptied on creation and again when the object goes.
class RunKeyValues {
 public:
  RunKeyValues();
  ~RunKeyValues();
  RunKeyValues(const RunKeyValues&) = delete;
  RunKeyValues& operator=(const RunKeyValues&) = delete;

  void Set(RunKey key, const std::string& name, const std::string& text) const;  // REG_SZ with its NUL
  void SetRaw(RunKey key, const std::string& name, DWORD type, const std::string& bytes) const;

 private:
  void EmptyAll() const;
  platform::UniqueRegKey keys_[3];
};

// win.ini [windows] "load" and "run" through the profile functions, and the
// Windows folder's system.ini; all put back as they were.
class StartupIniFiles {
 public:
  StartupIniFiles();
  ~StartupIniFiles();
  StartupIniFiles(const StartupIniFiles&) = delete;
  StartupIniFiles& operator=(const StartupIniFiles&) = delete;

  void SetWinIni(const char* entry, const std::string& value) const;
  void SetSystemIni(const std::string& content) const;
  void RemoveSystemIni() const;
  // The file and the two entries as the profile functions read them.
  std::string WinIniState() const;

 private:
  std::optional<std::string> load_;
  std::optional<std::string> run_;
  std::optional<std::string> systemIni_;
};

std::string ReadFileText(const std::string& path);  // empty when missing
bool WriteFileText(const std::string& path, const std::string& text);

}  // namespace vexa::test

#endif
