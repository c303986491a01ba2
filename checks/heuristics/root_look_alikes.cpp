// Root look-alikes: a file in the root of a fixed drive that bears the name
// of a program of the system or Windows folder ("C:\svchost.exe") is there
// to be mistaken for it.
#include "checks/heuristics/drive_places.h"
#include "checks/heuristics/heuristic_findings.h"
#include "checks/heuristics/heuristics.h"
#include "checks/heuristics/name_rules.h"
#include "engine/event_sink.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks::heuristics {

namespace {

// 正在检查根目录文件 %s, followed by the entry's full path.
constexpr char kCheckingRootEntry[] = "\xd5\xfd\xd4\xda\xbc\xec\xb2\xe9\xb8\xf9\xc4\xbf\xc2\xbc\xce\xc4\xbc\xfe ";
// 可能是恶意程序: 存在于根目录和系统目录的同名文件
constexpr char kRootLookAlike[] =
    "\xbf\xc9\xc4\xdc\xca\xc7\xb6\xf1\xd2\xe2\xb3\xcc\xd0\xf2: "
    "\xb4\xe6\xd4\xda\xd3\xda\xb8\xf9\xc4\xbf\xc2\xbc\xba\xcd\xcf\xb5\xcd\xb3\xc4\xbf\xc2\xbc\xb5\xc4\xcd\xac\xc3\xfb"
    "\xce\xc4\xbc\xfe";

// Every entry, folders too, whose extension is a program's in the letter
// case the system itself writes.
void AddProgramNames(const std::string& folder, SystemFileNameSet& names) {
  const text::CodePage& codePage = platform::ActiveCodePage();
  ForEachListedEntry(EverythingIn(folder), [&](const platform::CFileFinder& entry) {
    const std::string name = entry.GetFileName();
    if (HasSystemExecutableExtension(name, codePage)) names.insert(name);
  });
}

void ReportLookAlikesInRoot(const std::string& drive, const SystemFileNameSet& names) {
  ForEachListedEntry(EverythingIn(drive), [&](const platform::CFileFinder& entry) {
    const std::string path = entry.GetFilePath();
    engine::SendCheckLocation((kCheckingRootEntry + path).c_str());
    if (names.count(entry.GetFileName())) ReportSuspectFile(path.c_str(), kRootLookAlike);
  });
}

}  // namespace

void CheckRootSameNameFiles(CheckContext& context) {
  for (const int folderId : {kSystemFolderId, kWindowsFolderId}) {
    const std::string folder = GetShellFolderPath(folderId);
    if (!folder.empty()) AddProgramNames(folder, context.systemFileNames);
  }
  for (const std::string& drive : FixedDrives()) ReportLookAlikesInRoot(drive, context.systemFileNames);
}

}  // namespace vexa::checks::heuristics
