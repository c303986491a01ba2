// vexascan check MODE: a system check on the engine's worker thread, its
// events printed as they arrive by the sink below.
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "tools/vexascan/commands.h"
#include "tools/host/engine_session.h"
#include "tools/host/engine_texts.h"
#include "tools/vexascan/error_report.h"
#include "tools/host/interrupt.h"
#include "tools/vexascan/json_line.h"
#include "tools/vexascan/quarantine_lines.h"
#include "tools/host/repairer.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/restored_commands.h"
#include "tools/host/stopwatch.h"
#include "tools/vexascan/summary.h"
#include "tools/vexascan/terminal_output.h"
#include "tools/host/text_encoding.h"

namespace vexa::vexascan {

using namespace vexa::host;

namespace {

const char* ModeName(int mode) {
  switch (mode) {
    case VEXA_CHECK_PROCESSES: return "modules of running processes";
    case VEXA_CHECK_CONFIGURATION: return "system configuration";
    case VEXA_CHECK_COOKIES: return "cookies folder";
    default: return "file-system heuristics and system folders";
  }
}

// The sink is a plain object on the command's stack: the engine takes no
// reference on it, and it outlives the check because RunCheck clears the
// sink slot only after the worker has ended. Every event arrives on the
// worker thread, one at a time; the main thread reads the counts only after
// OnCheckComplete, whose event orders the two.
class CheckPrinter final : public IScanEvents {
 public:
  // signatures: false when --allow-no-signatures let the check run without any.
  CheckPrinter(const Options& options, Terminal& terminal, bool signatures)
      : options_(options),
        terminal_(terminal),
        signatures_(signatures),
        quarantine_(options, terminal),
        english_(!MessagesInChinese()),
        complete_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  HANDLE CompleteEvent() const { return complete_.get(); }
  long Found() const { return found_; }
  long Files() const { return files_; }
  const QuarantineLines& Quarantine() const { return quarantine_; }
  long Locations() const { return locations_; }
  // The findings kept for --repair, repaired once the check is over.
  std::vector<platform::ComPtr<IReportItem>>& Kept() { return kept_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanEvents)) {
      *out = static_cast<IScanEvents*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Not counted: the object lives on the stack of RunCheck.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // The item is read here and not kept: the engine releases it on return.
  HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem* item) override {
    if (item == nullptr) return S_OK;
    ++found_;
    if (options_.repair) {
      item->AddRef();
      kept_.push_back(platform::ComPtr<IReportItem>::Attach(item));
    }
    if (options_.quiet) return S_OK;
    const ItemReport report = ReadItem(item);
    if (options_.json) {
      JsonObject properties;
      for (const ItemProperty& p : report.properties) {
        if (p.text) properties.Text(p.name, *p.text);
        else if (p.number) properties.Integer(p.name, *p.number);
        else properties.Null(p.name);
        // The engine's own text stays as it is; its rendering comes beside it.
        const std::optional<std::string> english = p.text ? EnglishOfEngineText(*p.text) : std::nullopt;
        if (english) properties.Text(p.name + "English", *english);
      }
      JsonObject line;
      line.Text("event", "found").Text("kind", KindName(report.type)).Object("properties", properties);
      if (!signatures_) line.Boolean("signatures_loaded", false);
      terminal_.Out(line.Str());
      return S_OK;
    }
    std::string headline;
    for (const ItemProperty& p : report.properties)
      if ((p.name == "TrojanName" || p.name == "Description") && p.text && !p.text->empty() && headline.empty())
        headline = *p.text;
    terminal_.Out(std::string("FOUND (") + KindName(report.type) + " item)" +
                  (headline.empty() ? "" : ": " + ShownText(ReadableEngineText(headline, english_))) +
                  (signatures_ ? "" : " (no signatures loaded)"));
    for (const ItemProperty& p : report.properties)
      terminal_.Out("    " + p.name + ": " + ShownText(ReadableEngineText(ShownPropertyValue(p), english_ && p.text)));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnScanFile(const char* path) override {
    file_ = path ? AnsiToUtf8(path) : std::string();
    // The engine's ScanFile passes such a file by: it is not counted as scanned.
    if (path && quarantine_.Skips(path, file_)) {
      ShowProgress();
      return S_OK;
    }
    ++files_;
    if (options_.json && !options_.quiet)
      terminal_.Out(JsonObject().Text("event", "file").Text("path", file_).Str());
    ShowProgress();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override {
    ++locations_;
    location_ = text ? AnsiToUtf8(text) : std::string();
    file_.clear();
    if (options_.json && !options_.quiet) {
      JsonObject line;
      line.Text("event", "location").Text("text", location_);
      if (const std::optional<std::string> english = EnglishOfEngineText(location_))
        line.Text("text_english", *english);
      terminal_.Out(line.Str());
    }
    ShowProgress();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnCheckComplete() override {
    terminal_.ClearProgress();
    if (options_.json && !options_.quiet) terminal_.Out(JsonObject().Text("event", "complete").Str());
    SetEvent(complete_.get());
    return S_OK;
  }

 private:
  void ShowProgress() {
    if (options_.json || options_.quiet) return;
    const std::string head = "[" + std::to_string(files_) + " files, " + std::to_string(found_) + " found] ";
    const char* gap = location_.empty() || file_.empty() ? "" : "  ";
    terminal_.Progress(head, ShownText(ReadableEngineText(location_, english_) + gap + file_));
  }

  const Options& options_;
  Terminal& terminal_;
  const bool signatures_;
  QuarantineLines quarantine_;
  const bool english_;  // the engine's fixed texts shown with their English rendering
  platform::UniqueKernelHandle complete_;
  long found_ = 0;
  long files_ = 0;
  long locations_ = 0;
  std::string location_;
  std::string file_;
  std::vector<platform::ComPtr<IReportItem>> kept_;
};

// Waits for OnCheckComplete, dispatching this thread's messages meanwhile.
// A Ctrl+C stops the check through StopCheck, which itself waits for the
// worker (and so for its OnCheckComplete). True when the check was stopped.
bool WaitForCheck(ISystemCheck* check, HANDLE complete) {
  const HANDLE handles[2] = {complete, InterruptEvent()};
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return false;
    if (r == WAIT_OBJECT_0 + 1) {
      check->StopCheck();
      return true;
    }
    if (r != WAIT_OBJECT_0 + 2) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Each command the check put right by itself, and whether undo can put it
// back. False when one could not be journaled.
bool ShowRestored(const std::vector<RestoredCommand>& changes, const Options& options, Terminal& terminal) {
  bool journaled = true;
  for (const RestoredCommand& change : changes) {
    journaled = journaled && change.journaled;
    const std::string text = change.now + " (was: " + change.was + ")";
    if (options.json) {
      terminal.Out(JsonObject()
                       .Text("event", "restored")
                       .Text("target", change.target)
                       .Text("text", text)
                       .Boolean("journaled", change.journaled)
                       .Str());
    } else if (!options.quiet) {
      terminal.Out("RESTORED " + change.target + ": " + ShownText(text));
    }
    if (!change.journaled)
      terminal.Err("vexascan: " + change.target + " was put right by the check, but undo cannot put it back: " +
                   change.error);
  }
  return journaled;
}

}  // namespace

int RunCheck(const Options& options, Terminal& terminal) {
  TerminalOutput output(options, terminal);
  std::unique_ptr<EngineSession> engine = PrepareEngine(EngineOptionsOf(options), output);
  if (!engine) return kExitError;
  std::unique_ptr<Repairer> repairer;
  if (options.repair && !(repairer = Repairer::Create(RepairOptionsOf(options), output))) return kExitError;
  CheckPrinter printer(options, terminal, engine->SignaturesLoaded());
  engine->Kernel()->SetEventSink(&printer);
  const Stopwatch clock;
  // Taken before the check changes them; none for the other modes.
  std::optional<RestoredCommands> restored;
  if (options.mode == VEXA_CHECK_CONFIGURATION) restored.emplace();
  const HRESULT hr = engine->SystemCheck()->StartCheck(options.mode);
  if (hr != S_OK) {
    engine->Kernel()->SetEventSink(nullptr);
    ReportError(terminal, options, {}, "the check could not start (" + Hex32(static_cast<unsigned long>(hr)) + ")");
    return kExitError;
  }
  const bool stopped = WaitForCheck(engine->SystemCheck(), printer.CompleteEvent());
  // OnCheckComplete comes just before the worker ends; StopCheck waits for
  // that end (or answers E_FAIL when it is already over), so no event can
  // reach the sink after the slot is cleared.
  engine->SystemCheck()->StopCheck();
  engine->Kernel()->SetEventSink(nullptr);
  terminal.ClearProgress();
  const bool journaled = !restored || ShowRestored(restored->Journal(options.journal), options, terminal);
  if (repairer) RepairFindings(printer.Kept(), stopped, *repairer, engine->FileScan(), output);
  if (!options.quiet) {
    Summary summary("CHECK SUMMARY");
    summary.Count("mode", "Mode", options.mode, std::string("(") + ModeName(options.mode) + ")")
        .Count("locations", "Locations checked", printer.Locations())
        .Count("files", "Files scanned", printer.Files());
    printer.Quarantine().AddSummaryRows(summary);
    summary.Count("found", "Found", printer.Found());
    if (!engine->SignaturesLoaded())
      summary.Count("signatures_loaded", "Signatures loaded", 0, "(none: only the engine's built-in rules ran)");
    if (repairer) AddRepairRows(summary, *repairer);
    summary.Print(terminal, options.json, stopped, clock.Seconds());
  }
  if (stopped) return kExitInterrupted;
  if (!journaled || (repairer && repairer->Failed() > 0) || printer.Quarantine().Unexpected() > 0) return kExitError;
  return printer.Found() > 0 ? kExitFound : kExitClean;
}

}  // namespace vexa::vexascan
