#include "checks/processes/module_collectors.h"

#include <cstring>

#include "checks/processes/command_line.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/process_enumerator.h"

namespace vexa::checks {

namespace {

bool IsExistingFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A drive or UNC path: the only kind taken as it stands (a native or
// relative path goes through the resolution).
bool IsFullPath(const char* path) {
  return (std::strlen(path) > 2 && path[1] == ':' && path[2] == '\\') || (path[0] == '\\' && path[1] == '\\');
}

}  // namespace

bool ModuleFilePath(const char* reportedPath, char (&path)[MAX_PATH]) {
  // Taking an existing module file as it stands keeps an unquoted path with
  // blanks from resolving to another program that happens to lie at one of
  // its shorter candidates, which would leave the module itself unscanned.
  if (IsFullPath(reportedPath) && IsExistingFile(reportedPath)) {
    platform::CopyPathField(path, reportedPath);
    return true;
  }
  return ResolveCommandLine(reportedPath, path);
}

void ModuleRecordSet::Insert(const platform::ModuleRecord& record) {
  records_.emplace(text::Lower(record.path, platform::ActiveCodePage()), record);
}

std::vector<platform::ModuleRecord> ModuleRecordSet::Records() const {
  std::vector<platform::ModuleRecord> records;
  records.reserve(records_.size());
  for (const auto& entry : records_) records.push_back(entry.second);
  return records;
}

bool CModuleCollector::OnModule(const platform::ModuleRecord& record) {
  if (!Keeps(record)) return true;
  char resolved[MAX_PATH];
  if (!ModuleFilePath(record.path, resolved)) return true;
  platform::ModuleRecord copy = record;
  platform::CopyPathField(copy.path, resolved);
  set_.Insert(copy);
  return true;
}

}  // namespace vexa::checks
