// What the setup's test cannot see from Linux, read through the real Win32
// calls; everything is written to standard output as UTF-16LE.
//   setup_probe link FILE.lnk        target, arguments
//   setup_probe version FILE         file version, product version, file type
//   setup_probe window PROGRAM ARGS  starts it, waits for its main window,
//                                    closes it and waits for its end
//   setup_probe run PROGRAM ARGS     runs it and waits for it and every
//                                    process it started (an uninstaller
//                                    runs from a copy of itself); its exit
//                                    code
//   setup_probe desktop              makes the session's desktop, so that
//                                    its process is no child of a program
//                                    that "run" waits for
// Exit code 0 when the answer was found, 1 when it was not (the reason on
// the output), 2 for a bad command line.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <set>
#include <string>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace {

using vexa::platform::ComPtr;
using vexa::platform::UniqueKernelHandle;

void Write(const std::wstring& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
            &written, nullptr);
}

std::wstring Number(DWORD value) { return std::to_wstring(value); }

int Link(const wchar_t* file) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  int rc = 1;
  {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> persist;
    wchar_t target[MAX_PATH] = {};
    wchar_t arguments[1024] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(link.put()))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put()))) &&
        SUCCEEDED(persist->Load(file, STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(link->GetArguments(arguments, 1024))) {
      Write(std::wstring(target) + L"\t" + arguments + L"\n");
      rc = 0;
    } else {
      Write(L"cannot read the link\n");
    }
  }
  CoUninitialize();
  return rc;
}

std::wstring Dotted(DWORD high, DWORD low) {
  return Number(HIWORD(high)) + L"." + Number(LOWORD(high)) + L"." + Number(HIWORD(low)) + L"." +
         Number(LOWORD(low));
}

int Version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (size == 0 || !GetFileVersionInfoW(file, 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof(*info)) {
    Write(L"no version resource\n");
    return 1;
  }
  const wchar_t* type = info->dwFileType == VFT_APP ? L"app" : info->dwFileType == VFT_DLL ? L"dll" : L"other";
  Write(Dotted(info->dwFileVersionMS, info->dwFileVersionLS) + L"\t" +
        Dotted(info->dwProductVersionMS, info->dwProductVersionLS) + L"\t" + type + L"\n");
  return 0;
}

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Arguments are passed as they are, unquoted when they hold no blank: a
// setup reads "/D=C:\Program Files\x" only unquoted, as the last argument.
std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const bool quote = i == 0 || (argument.find(L' ') != std::wstring::npos && argument.rfind(L"/D=", 0) != 0);
    line += (i ? L" " : L"") + (quote ? L"\"" + argument + L"\"" : argument);
  }
  return line;
}

bool Start(int argc, wchar_t** argv, DWORD flags, PROCESS_INFORMATION* started) {
  std::wstring command_line = CommandLine(argc, argv);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(argv[0], command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                      started)) {
    Write(L"cannot start it: error " + Number(GetLastError()) + L"\n");
    return false;
  }
  return true;
}

// A program of the system folder: a service the system starts on demand for
// a caller (COM's, the shell's) and that outlives it.
bool IsSystemProgram(HANDLE process) {
  wchar_t system[MAX_PATH] = {};
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  const UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
  return system_length > 0 && QueryFullProcessImageNameW(process, 0, image, &length) &&
         _wcsnicmp(image, system, system_length) == 0 && image[system_length] == L'\\';
}

// Processes started, directly or not, by one of `family` and still running:
// added to it. Whether any was found.
bool FindRunningDescendants(std::set<DWORD>* family) {
  UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  bool found = false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (family->count(entry.th32ParentProcessID) == 0 || family->count(entry.th32ProcessID) != 0) continue;
    UniqueKernelHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT && !IsSystemProgram(process.get())) {
      family->insert(entry.th32ProcessID);
      found = true;
    }
  }
  return found;
}

int Run(int argc, wchar_t** argv) {
  PROCESS_INFORMATION started = {};
  if (!Start(argc, argv, 0, &started)) return 1;
  UniqueKernelHandle process(started.hProcess);
  UniqueKernelHandle thread(started.hThread);
  std::set<DWORD> family = {started.dwProcessId};
  // An uninstaller starts a copy of itself and ends: the run ends when no
  // process it started, directly or not, runs any more.
  for (;;) {
    WaitForSingleObject(process.get(), INFINITE);
    bool running = false;
    while (FindRunningDescendants(&family)) running = true;
    if (!running) {
      bool any = false;
      for (DWORD id : family) {
        UniqueKernelHandle member(OpenProcess(SYNCHRONIZE, FALSE, id));
        any = any || (member && WaitForSingleObject(member.get(), 0) == WAIT_TIMEOUT);
      }
      if (!any) break;
    }
    Sleep(50);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  Write(L"exit\t" + Number(code) + L"\n");
  return 0;
}

int Window(int argc, wchar_t** argv) {
  PROCESS_INFORMATION started = {};
  if (!Start(argc, argv, 0, &started)) return 1;
  UniqueKernelHandle process(started.hProcess);
  UniqueKernelHandle thread(started.hThread);
  WindowSearch search = {started.dwProcessId, nullptr};
  for (int waited = 0; waited < 300 && !search.found; ++waited) {  // 30 s
    if (WaitForSingleObject(process.get(), 100) == WAIT_OBJECT_0) break;
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
  }
  DWORD code = 0;
  if (!search.found) {
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.get(), &code);
      Write(L"ended without a window, exit code " + Number(code) + L"\n");
    } else {
      TerminateProcess(process.get(), 1);
      Write(L"no window within 30 s\n");
    }
    return 1;
  }
  wchar_t title[256] = {};
  GetWindowTextW(search.found, title, 256);
  Write(std::wstring(L"window\t") + title + L"\n");
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 15000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    Write(L"did not end within 15 s of WM_CLOSE\n");
    return 1;
  }
  GetExitCodeProcess(process.get(), &code);
  Write(L"exit\t" + Number(code) + L"\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"link" && argc == 3) return Link(argv[2]);
  if (command == L"version" && argc == 3) return Version(argv[2]);
  if (command == L"window" && argc >= 3) return Window(argc - 2, argv + 2);
  if (command == L"run" && argc >= 3) return Run(argc - 2, argv + 2);
  if (command == L"desktop" && argc == 2) return GetDesktopWindow() ? 0 : 1;
  Write(L"usage: setup_probe link FILE | version FILE | window PROGRAM [ARGS...] | run PROGRAM [ARGS...] | desktop\n");
  return 2;
}
