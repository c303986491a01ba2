// Debugger hijacks: a "Debugger" entry under Image File Execution Options
// makes the system start that program in place of the one the key is named
// after, so anything there but a debugging tool is suspect.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <optional>

#include "checks/heuristics/debugger_rules.h"
#include "checks/heuristics/heuristic_findings.h"
#include "checks/heuristics/heuristics.h"
#include "checks/registry/registry_key.h"
#include "checks/registry/registry_name_list.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks::heuristics {

namespace {

constexpr char kImageFileExecutionOptions[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kDebuggerValue[] = "Debugger";
constexpr DWORD kDebuggerValueBytes = 1024;  // enough for every value but a padded one
// The check only reads: a user who may not change the key still has it
// checked, rather than passing for clean.
constexpr REGSAM kReadOnly = KEY_READ;

// 可能是恶意程序: 动态替换可执行文件的未知程序
constexpr char kDebuggerHijack[] =
    "\xbf\xc9\xc4\xdc\xca\xc7\xb6\xf1\xd2\xe2\xb3\xcc\xd0\xf2: "
    "\xb6\xaf\xcc\xac\xcc\xe6\xbb\xbb\xbf\xc9\xd6\xb4\xd0\xd0\xce\xc4\xbc\xfe\xb5\xc4\xce\xb4\xd6\xaa\xb3\xcc\xd0\xf2";

// The value's text up to its first NUL. A value too long for the usual
// buffer is read whole: padding must not hide the program in front.
std::optional<std::string> ReadDebuggerValue(const RegistryKey& entry) {
  std::string value(kDebuggerValueBytes, '\0');
  DWORD size = kDebuggerValueBytes;
  LONG result = entry.QueryText(kDebuggerValue, &value[0], &size);
  if (result == ERROR_MORE_DATA) {
    DWORD needed = 0;
    if (entry.QueryText(kDebuggerValue, nullptr, &needed) != ERROR_SUCCESS || needed == 0) return std::nullopt;
    value.assign(needed, '\0');
    size = needed;
    result = entry.QueryText(kDebuggerValue, &value[0], &size);
  }
  if (result != ERROR_SUCCESS) return std::nullopt;
  value.resize(std::strlen(value.c_str()));
  return value;
}

// The program as the platform would start it: a drive or network path as it
// stands, anything else through the platform's program lookup. A name that
// lookup cannot place is reported as it stands and not scanned, as is one
// too long to be a path at all.
void ReportDebuggerProgram(IFileScan* fileScan, const std::string& program) {
  if (program.size() >= MAX_PATH) {
    ReportSuspectFile(program.c_str(), kDebuggerHijack);
    return;
  }
  if (!NeedsProgramLookup(program)) {
    ScanAndReportSuspectFile(fileScan, program.c_str(), kDebuggerHijack);
    return;
  }
  char found[MAX_PATH] = "";
  const auto lookup = reinterpret_cast<INT_PTR>(FindExecutableA(program.c_str(), nullptr, found));
  if (lookup <= 32 || found[0] == '\0') {
    ReportSuspectFile(program.c_str(), kDebuggerHijack);
    return;
  }
  ScanAndReportSuspectFile(fileScan, found, kDebuggerHijack);
}

void CheckProgramOptions(IFileScan* fileScan, const RegistryKey& options, const std::string& name) {
  RegistryKey entry;
  if (entry.Open(options.Handle(), name.c_str(), kReadOnly) != ERROR_SUCCESS) return;
  const std::optional<std::string> value = ReadDebuggerValue(entry);
  if (!value) return;
  const std::string program = SuspectDebuggerProgram(*value, platform::ActiveCodePage());
  if (!program.empty()) ReportDebuggerProgram(fileScan, program);
}

}  // namespace

void CheckDebuggerHijack(CheckContext& context) {
  RegistryKey options;
  if (options.Open(HKEY_LOCAL_MACHINE, kImageFileExecutionOptions, kReadOnly) != ERROR_SUCCESS) return;
  RegistryNameList programs;
  if (!programs.ReadSubkeyNames(options)) return;
  for (std::size_t i = programs.Count(); i-- > 0;) CheckProgramOptions(context.fileScan, options, programs[i]);
}

}  // namespace vexa::checks::heuristics
