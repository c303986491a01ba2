/*
 * Copies the startup entries of win.ini and system.ini into the store's lists. The win.ini values
 * come through the profile API and are split by ProfileTokens; system.ini is read as raw bytes in
 * chunks, cut into line pieces and searched for shell values. The functions only append, so the
 * store has to be cleared before a pass. A missing entry or file adds nothing.
 */
#include "checks/startup/ini_snapshots.h"

#include <windows.h>

#include <string>

#include "checks/startup/ini_text.h"
#include "platform/ansi_code_page.h"
#include "platform/unique_handle.h"

namespace vexa::checks {

namespace {

constexpr DWORD kProfileBuffer = 1024;  // values are cut to 1023 characters
constexpr DWORD kReadChunk = 64 * 1024;

// The entry of win.ini section "windows"; empty when missing.
std::string WindowsEntry(const char* name) {
  char buffer[kProfileBuffer];
  const DWORD length = GetProfileStringA("windows", name, "", buffer, kProfileBuffer);
  return std::string(buffer, length);
}

void AppendTokensWithoutExe(const std::string& value, std::vector<std::string>& tokens) {
  if (value.empty()) return;
  const text::CodePage& cp = platform::ActiveCodePage();
  for (std::string& token : ProfileTokens(value, cp)) {
    if (!text::ContainsText(token, ".EXE", cp)) tokens.push_back(std::move(token));
  }
}

}  // namespace

void SnapshotWinIniLoad(StartupSnapshot& store) {
  const std::string value = WindowsEntry("load");
  if (value.empty()) return;
  for (std::string& token : ProfileTokens(value, platform::ActiveCodePage())) {
    store.iniLoadTokens.push_back(std::move(token));
  }
}

void SnapshotWinIniRun(StartupSnapshot& store) {
  AppendTokensWithoutExe(WindowsEntry("run"), store.iniRunTokens);
  AppendTokensWithoutExe(WindowsEntry("load"), store.iniRunTokens);
}

void SnapshotSystemIni(StartupSnapshot& store) {
  // Without a Windows folder there is no system.ini to look for.
  if (store.windowsDir.empty()) return;
  const std::string path = store.windowsDir + "\\system.ini";
  platform::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const text::CodePage& cp = platform::ActiveCodePage();
  std::string value;
  // The handler runs inside Feed and Finish and writes to value, so value has to be declared
  // before lines.
  TextLinePieces lines([&](std::string_view line) {
    if (ShellValueOfLine(line, cp, &value)) store.shellValues.push_back(value);
  });
  std::string chunk(kReadChunk, '\0');
  DWORD read = 0;
  // At the end of the file ReadFile succeeds with zero bytes, hence the second test; a failing
  // read ends the loop too and keeps the values found so far.
  while (ReadFile(file.get(), &chunk[0], kReadChunk, &read, nullptr) && read > 0) {
    lines.Feed(std::string_view(chunk.data(), read));
  }
  // A last line without a line end is still held in lines; without this call its shell value would
  // be lost.
  lines.Finish();
}

}  // namespace vexa::checks
