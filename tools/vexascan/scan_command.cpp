// vexascan scan: walks the named files and folders itself and hands every
// file to IFileScan::ScanFile.
#include <string>

#include "platform/ansi_code_page.h"
#include "platform/com_ptr.h"
#include "platform/mbcs_text.h"
#include "platform/unique_handle.h"
#include "tools/vexascan/commands.h"
#include "tools/vexascan/engine_session.h"
#include "tools/vexascan/interrupt.h"
#include "tools/vexascan/json_line.h"
#include "tools/vexascan/repairer.h"
#include "tools/vexascan/report_item_reader.h"
#include "tools/vexascan/stopwatch.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/text_encoding.h"

namespace vexa::vexascan {

namespace {

std::string Join(const std::string& folder, const char* name) {
  const std::size_t slash = text::FindLastChar(folder, '\\', platform::ActiveCodePage());
  const bool ends_with_slash = !folder.empty() && (slash == folder.size() - 1 || folder.back() == '/');
  return folder + (ends_with_slash ? "" : "\\") + name;
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class FileScanner {
 public:
  // repairer: null unless --action asks for repairs.
  FileScanner(IFileScan* engine, const Options& options, Terminal& terminal, Repairer* repairer)
      : engine_(engine), options_(options), terminal_(terminal), repairer_(repairer) {}

  // One command-line operand: a file or a folder.
  void ScanOperand(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      Error(path, ErrorText(GetLastError()));
      return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ScanFolder(path);
    else ScanOneFile(path);
  }

  void PrintSummary(double seconds) {
    terminal_.ClearProgress();
    if (options_.quiet) return;
    Summary summary("SCAN SUMMARY");
    summary.Count("files", "Files scanned", files_).Count("found", "Found", found_).Count("errors", "Errors", errors_);
    if (repairer_) repairer_->AddSummaryRows(summary);
    summary.Print(terminal_, options_.json, stopped_, seconds);
  }

  bool Stopped() const { return stopped_; }

  int ExitCode() const {
    if (errors_ > 0 || (repairer_ && repairer_->Failed() > 0)) return kExitError;
    return found_ > 0 ? kExitFound : kExitClean;
  }

 private:
  // Subfolders only with -r; reparse points are never followed, so a link
  // back up the tree cannot make the walk endless.
  void ScanFolder(const std::string& folder) {
    platform::UniqueFind find;
    WIN32_FIND_DATAA entry;
    find.reset(FindFirstFileA(Join(folder, "*").c_str(), &entry));
    if (!find) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) Error(folder, ErrorText(error));
      return;
    }
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      if (StopRequested()) return;
      const std::string child = Join(folder, entry.cFileName);
      if (child.size() >= MAX_PATH) {
        Error(child, "path longer than the engine takes (259 characters)");
        continue;
      }
      const bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!is_folder) ScanOneFile(child);
      else if (options_.recursive && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) ScanFolder(child);
    } while (FindNextFileA(find.get(), &entry));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) Error(folder, ErrorText(error));
  }

  void ScanOneFile(const std::string& path) {
    if (StopRequested()) return;
    if (path.size() >= MAX_PATH) {
      Error(path, "path longer than the engine takes (259 characters)");
      return;
    }
    const std::string shown = AnsiToUtf8(path);
    if (!options_.json && !options_.quiet)
      terminal_.Progress("[" + std::to_string(files_) + " files, " + std::to_string(found_) + " found] ", shown);

    // The engine treats a file it cannot open as clean; the host says so.
    platform::UniqueFile probe(CreateFileA(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD open_error = probe ? ERROR_SUCCESS : GetLastError();
    probe.reset();

    long infected = 0;
    platform::ComPtr<IReportItem> item;
    const HRESULT hr = engine_->ScanFile(path.c_str(), &infected, item.put());
    ++files_;
    if (hr != S_OK) {
      Error(path, "the engine could not scan it (" + Hex32(static_cast<unsigned long>(hr)) + ")");
      return;
    }
    if (infected != 0) {
      ++found_;
      std::string name = item ? ReadProperty(item.get(), "TrojanName").text.value_or("") : "";
      if (name.empty()) name = "(unnamed)";
      Finding(shown, name);
      if (repairer_) repairer_->RepairFoundFile(engine_, path);
      return;
    }
    if (open_error != ERROR_SUCCESS) {
      Error(path, "cannot read: " + ErrorText(open_error));
      return;
    }
    if (!options_.quiet && !options_.infected_only && !options_.json) terminal_.Out(shown + ": OK");
  }

  void Finding(const std::string& path, const std::string& name) {
    if (options_.quiet) return;
    if (options_.json) terminal_.Out(JsonObject().Text("event", "found").Text("path", path).Text("name", name).Str());
    else terminal_.Out(path + ": " + name + " FOUND");
  }

  void Error(const std::string& path, const std::string& message) {
    ++errors_;
    terminal_.Err("vexascan: " + AnsiToUtf8(path) + ": " + message);
  }

  bool StopRequested() {
    if (!stopped_ && InterruptRequested()) stopped_ = true;
    return stopped_;
  }

  IFileScan* engine_;
  const Options& options_;
  Terminal& terminal_;
  Repairer* repairer_;
  long files_ = 0;
  long found_ = 0;
  long errors_ = 0;
  bool stopped_ = false;
};

}  // namespace

int RunScan(const Options& options, Terminal& terminal) {
  std::unique_ptr<EngineSession> engine = PrepareEngine(options, terminal);
  if (!engine) return kExitError;
  std::unique_ptr<Repairer> repairer;
  if (options.repair && !(repairer = Repairer::Create(options, terminal))) return kExitError;
  FileScanner scanner(engine->FileScan(), options, terminal, repairer.get());
  const Stopwatch clock;
  for (const std::string& path : options.paths) {
    if (scanner.Stopped()) break;
    scanner.ScanOperand(path);
  }
  scanner.PrintSummary(clock.Seconds());
  return scanner.ExitCode();
}

}  // namespace vexa::vexascan
