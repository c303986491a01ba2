#include "tools/host/crash_handler.h"

#include <windows.h>

#include <csignal>
#include <exception>

namespace vexa::host {

namespace {

const char* volatile g_consequence = "; the scan did not finish";
const char* volatile g_program = "vexascan";

// The process may be in any state here: no allocation, no C runtime
// formatting, no locks; one WriteFile and the end.
void AppendText(char*& at, const char* end, const char* text) {
  while (*text != '\0' && at < end) *at++ = *text++;
}

void AppendHex(char*& at, const char* end, unsigned long value) {
  AppendText(at, end, "0x");
  for (int shift = 28; shift >= 0; shift -= 4) {
    if (at == end) return;
    *at++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  }
}

[[noreturn]] void EndCrashed(const char* what, const EXCEPTION_RECORD* record) {
  char line[160];
  char* at = line;
  const char* end = line + sizeof line - 1;
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // On a console the live progress line may hold the cursor mid-line.
  if (GetConsoleMode(err, &mode)) AppendText(at, end, "\r\n");
  AppendText(at, end, g_program);
  AppendText(at, end, ": crashed (");
  AppendText(at, end, what);
  if (record != nullptr) {
    AppendText(at, end, " ");
    AppendHex(at, end, record->ExceptionCode);
    AppendText(at, end, " at ");
    AppendHex(at, end, static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(record->ExceptionAddress)));
  }
  AppendText(at, end, ")");
  AppendText(at, end, g_consequence);
  *at++ = '\n';
  DWORD written = 0;
  if (err != nullptr && err != INVALID_HANDLE_VALUE)
    WriteFile(err, line, static_cast<DWORD>(at - line), &written, nullptr);
  // No exit handlers and no DLL detach code: they could crash again or hang.
  TerminateProcess(GetCurrentProcess(), kExitCrashed);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  EndCrashed("exception", info != nullptr ? info->ExceptionRecord : nullptr);
}

[[noreturn]] void OnTerminate() { EndCrashed("uncaught C++ exception", nullptr); }

void OnAbort(int) { EndCrashed("abort", nullptr); }

}  // namespace

void SayCrashEndsWorker() { g_consequence = " in a scan worker; the scan goes on without its batch"; }

void InstallCrashHandler(const char* program) {
  g_program = program;
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbort);
  // No "program has stopped working" box that would hold the exit code back.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace vexa::host
