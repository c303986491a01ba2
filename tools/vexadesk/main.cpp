// vexadesk: the desktop window of the vexa engine. Started as `vexadesk
// worker ...` it is one worker process of a parallel scan instead, as
// vexascan can be: a scan started from the window runs its workers so.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/host/crash_handler.h"
#include "tools/host/message_language.h"
#include "tools/host/text_encoding.h"
#include "tools/host/worker_command.h"
#include "tools/vexadesk/desk_command_line.h"
#include "tools/vexadesk/main_window.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/ui_text.h"

namespace {

using namespace vexa;

// A worker's errors go to the standard error the scan handed it.
class StandardErrorOutput final : public host::HostOutput {
 public:
  void Error(std::string_view path, std::string_view message) override {
    Line(path.empty() ? std::string(message) : std::string(path) + ": " + std::string(message));
  }
  void Message(std::string_view message) override { Line(std::string(message)); }
  void Repaired(const host::RepairReport&) override {}

 private:
  static void Line(const std::string& text) {
    const std::string line = "vexadesk: " + text + "\n";
    DWORD written = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
};

std::vector<std::string> Arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(host::WideToUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  host::InstallCrashHandler("vexadesk");
  const vexadesk::ParsedDeskCommandLine parsed = vexadesk::ParseDeskCommandLine(Arguments());
  const vexadesk::DeskOptions& options = parsed.options;
  const host::MessageLanguage language = host::MessageLanguageOf(options.language);
  host::SetMessageLanguage(language);
  vexadesk::ChooseUiLanguage(language);
  if (parsed.error.empty() && options.worker) {
    StandardErrorOutput output;
    return host::RunWorker(options.engine, options.follow_links, output);
  }
  if (!parsed.error.empty()) {
    MessageBoxW(nullptr, host::Utf8ToWide(parsed.error).c_str(), vexadesk::Text(IDS_APP_TITLE).c_str(), MB_ICONERROR);
    return 2;
  }
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  OleInitialize(nullptr);  // the folder chooser and drag and drop
  HWND window = vexadesk::CreateMainWindow(options, show);
  if (!window) return 2;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (TranslateAcceleratorW(window, vexadesk::MainAccelerators(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  OleUninitialize();
  return 0;
}
