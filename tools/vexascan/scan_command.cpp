// vexascan scan: runs the scan (tools/host/scan_run.h) and prints its
// results in the order of the walk, whatever -j, so a parallel scan prints
// what -j 1 prints.
#include <memory>
#include <string>

#include "tools/host/engine_session.h"
#include "tools/host/engine_texts.h"
#include "tools/host/repairer.h"
#include "tools/host/scan_run.h"
#include "tools/host/text_encoding.h"
#include "tools/vexascan/commands.h"
#include "tools/vexascan/error_report.h"
#include "tools/vexascan/json_line.h"
#include "tools/vexascan/quarantine_lines.h"
#include "tools/vexascan/standard_input.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/terminal_output.h"

namespace vexa::vexascan {

using namespace vexa::host;

namespace {

// Every result passes here, in walk order: the one place a scan result is
// shown and counted. Each path met counts once: as scanned (the engine
// examined it), as skipped (the engine passed it by, unexamined, for its
// quarantine name) or as an error (it could not be examined).
class ResultPrinter {
 public:
  // repairer: null unless --action asks for repairs; it looks at a found
  // file again with this process's engine. signatures: false when
  // --allow-no-signatures let the scan run without any.
  ResultPrinter(const Options& options, Terminal& terminal, IFileScan* engine, Repairer* repairer, bool signatures)
      : options_(options),
        terminal_(terminal),
        engine_(engine),
        repairer_(repairer),
        signatures_(signatures),
        english_(!MessagesInChinese()),
        quarantine_(options, terminal) {}

  void Print(const ScanEntry& entry) {
    if (entry.link) {
      SkippedLink(entry);
    } else if (!entry.NeedsScan()) {
      Error(entry, entry.error);
    } else if (entry.outcome.hr != S_OK) {
      // Never clean: the engine did not say what is in the file.
      Error(entry, ScanFailureText(entry.outcome.hr));
    } else if (entry.outcome.infected != 0) {
      ++files_;
      ++found_;
      Finding(entry);
      if (repairer_ && entry.named_link) repairer_->RefuseLinkedFile(entry.shown);
      else if (repairer_) repairer_->RepairFoundFile(engine_, entry.engine_path, entry.shown);
    } else if (quarantine_.Skips(entry.engine_path, entry.shown)) {
      // The engine passed it by for its name: never "OK".
    } else {
      ++files_;
      if (!options_.quiet && !options_.infected_only && !options_.json)
        terminal_.Out(ShownText(entry.shown) + ": OK" + NoSignaturesNote());
    }
    ShowProgress(entry);
  }

  void PrintSummary(bool stopped, double seconds) {
    terminal_.ClearProgress();
    if (options_.quiet) return;
    Summary summary("SCAN SUMMARY");
    summary.Count("files", "Files scanned", files_);
    quarantine_.AddSummaryRows(summary);
    summary.Count("found", "Found", found_).Count("errors", "Errors", errors_);
    if (!signatures_)
      summary.Count("signatures_loaded", "Signatures loaded", 0, "(none: only the engine's built-in rules ran)");
    summary.Count("links_skipped", "Links skipped", links_);
    if (repairer_) AddRepairRows(summary, *repairer_);
    summary.Print(terminal_, options_.json, stopped, seconds);
  }

  int ExitCode(bool stopped) const {
    if (stopped) return kExitInterrupted;
    if (errors_ > 0 || quarantine_.Unexpected() > 0 || (repairer_ && repairer_->Failed() > 0)) return kExitError;
    return found_ > 0 ? kExitFound : kExitClean;
  }

 private:
  void Finding(const ScanEntry& entry) {
    if (options_.quiet) return;
    const std::string name = entry.outcome.name.empty() ? "(unnamed)" : entry.outcome.name;
    if (options_.json) {
      JsonObject line;
      line.Text("event", "found").Text("path", entry.shown).Text("name", name);
      if (const std::optional<std::string> english = EnglishOfEngineText(name)) line.Text("name_english", *english);
      if (!signatures_) line.Boolean("signatures_loaded", false);
      terminal_.Out(line.Str());
    } else {
      terminal_.Out(ShownText(entry.shown) + ": " + ShownText(ReadableEngineText(name, english_)) + " FOUND" +
                    NoSignaturesNote());
    }
  }

  std::string NoSignaturesNote() const { return signatures_ ? "" : " (no signatures loaded)"; }

  // Not examined, and not an error: a link met in a folder is not followed
  // unless asked (--follow-links), as a Linux scanner does.
  void SkippedLink(const ScanEntry& entry) {
    ++links_;
    if (options_.quiet || options_.infected_only) return;
    if (options_.json)
      terminal_.Out(JsonObject()
                        .Text("event", "skipped")
                        .Text("path", entry.shown)
                        .Text("status", "skipped")
                        .Text("reason", "symbolic link")
                        .Str());
    else
      terminal_.Out(ShownText(entry.shown) + ": SKIPPED (symbolic link)");
  }

  void Error(const ScanEntry& entry, const std::string& message) {
    ++errors_;
    ReportError(terminal_, options_, entry.shown, message);
  }

  void ShowProgress(const ScanEntry& entry) {
    if (options_.json || options_.quiet) return;
    const long met = files_ + quarantine_.Count() + errors_ + links_;
    terminal_.Progress("[" + std::to_string(met) + " files, " + std::to_string(found_) + " found] ",
                       ShownText(entry.shown));
  }

  const Options& options_;
  Terminal& terminal_;
  IFileScan* engine_;
  Repairer* repairer_;
  const bool signatures_;
  const bool english_;  // the engine's fixed names shown with their English rendering
  QuarantineLines quarantine_;
  long files_ = 0;
  long found_ = 0;
  long errors_ = 0;
  long links_ = 0;
};

}  // namespace


int RunScan(const Options& options, Terminal& terminal) {
  TerminalOutput output(options, terminal);
  std::unique_ptr<EngineSession> engine = PrepareEngine(EngineOptionsOf(options), output);
  if (!engine) return kExitError;
  std::unique_ptr<Repairer> repairer;
  if (options.repair && !(repairer = Repairer::Create(RepairOptionsOf(options), output))) return kExitError;
  // "-": what standard input holds, scanned as a file of its own.
  ScanOptions scan = ScanOptionsOf(options);
  StandardInputCopy standard_input;
  scan.shown_paths.resize(scan.paths.size());
  for (std::size_t i = 0; i < scan.paths.size(); ++i) {
    if (scan.paths[i] != kStandardInput) continue;
    std::string error;
    if (!standard_input.Make(&error)) {
      ReportError(terminal, options, "stdin", error);
      return kExitError;
    }
    scan.paths[i] = standard_input.Path();
    scan.shown_paths[i] = "stdin";
  }
  ResultPrinter printer(options, terminal, engine->FileScan(), repairer.get(), engine->SignaturesLoaded());
  int exit_code = kExitError;
  RunScanOf(
      scan, engine->FileScan(), [&](const ScanEntry& e) { printer.Print(e); },
      [&](const ScanRunResult& run) {
        if (!run.started) {
          ReportError(terminal, options, {}, "cannot start a scanning thread: " + ErrorText(run.start_error));
          return;
        }
        printer.PrintSummary(run.stopped, run.seconds);
        exit_code = printer.ExitCode(run.stopped);
      });
  return exit_code;
}

}  // namespace vexa::vexascan
