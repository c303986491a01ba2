// Deceptive double extensions: a program named like a document or a
// picture ("report.doc.exe") counts on the real extension being hidden.
#include "checks/heuristics/drive_places.h"
#include "checks/heuristics/heuristic_findings.h"
#include "checks/heuristics/heuristics.h"
#include "checks/heuristics/name_rules.h"
#include "engine/event_sink.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks::heuristics {

namespace {

// 可能是恶意程序: 带有欺骗性扩展名的可执行文件
constexpr char kDeceptiveExtension[] =
    "\xbf\xc9\xc4\xdc\xca\xc7\xb6\xf1\xd2\xe2\xb3\xcc\xd0\xf2: "
    "\xb4\xf8\xd3\xd0\xc6\xdb\xc6\xad\xd0\xd4\xc0\xa9\xd5\xb9\xc3\xfb\xb5\xc4\xbf\xc9\xd6\xb4\xd0\xd0\xce\xc4\xbc\xfe";

// The drive roots, then the documents, system and Windows folders.
std::vector<std::string> FoldersToList() {
  std::vector<std::string> folders;
  for (const std::string& drive : FixedDrives()) folders.push_back(drive + "\\");
  for (const int folderId : {kPersonalFolderId, kSystemFolderId, kWindowsFolderId}) {
    std::string folder = GetShellFolderPath(folderId);
    if (!folder.empty()) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

void CheckDeceptiveExtensions(CheckContext& context) {
  const text::CodePage& codePage = platform::ActiveCodePage();
  for (const std::string& folder : FoldersToList()) {
    ForEachListedEntry(EverythingIn(folder), [&](const platform::CFileFinder& entry) {
      if (entry.IsDirectory()) return;  // subfolders, "." and ".." included
      const std::string path = entry.GetFilePath();
      engine::SendCheckLocation(path.c_str());
      if (HasDeceptiveDoubleExtension(entry.GetFileName(), codePage)) {
        ScanAndReportSuspectFile(context.fileScan, path.c_str(), kDeceptiveExtension);
      }
    });
  }
}

}  // namespace vexa::checks::heuristics
