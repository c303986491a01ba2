// A worker started through a launcher, in a Wine session of its own
// (worker_process.h). Pipes are objects of one wineserver and cannot reach
// another session; a socket is the system's own, so the launcher hands it
// on to the worker as its standard input and output.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "tools/host/worker_channel.h"
#include "tools/host/worker_process.h"

namespace vexa::host {

namespace {

using platform::CriticalSectionGuard;

struct SocketTraits {
  static SOCKET Invalid() { return INVALID_SOCKET; }
  static void Close(SOCKET s) { closesocket(s); }
};
using UniqueSocket = platform::UniqueHandle<SOCKET, SocketTraits>;

bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;  // for the process's life
  }();
  return ready;
}

UniqueSocket NewSocket() {
  UniqueSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  // Sockets are inheritable from birth: this one only while its worker is made.
  if (s && !SetHandleInformation(reinterpret_cast<HANDLE>(s.get()), HANDLE_FLAG_INHERIT, 0)) s.reset();
  return s;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// A connected pair over the loopback. Whoever else on the machine connects
// to the listening port first is not taken for the other end: the accepted
// peer must be the socket this process connected.
bool MakeSocketPair(UniqueSocket& mine, UniqueSocket& theirs, std::string& error) {
  if (!WinsockReady()) {
    error = "no sockets";
    return false;
  }
  UniqueSocket listener = NewSocket();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (!listener || bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "no socket, error " + std::to_string(WSAGetLastError());
    return false;
  }
  mine = NewSocket();
  sockaddr_in mine_address = {};
  length = sizeof mine_address;
  if (!mine || connect(mine.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(mine.get(), reinterpret_cast<sockaddr*>(&mine_address), &length) != 0) {
    error = "no socket connection, error " + std::to_string(WSAGetLastError());
    return false;
  }
  for (int stranger = 0; stranger < 8; ++stranger) {
    sockaddr_in peer = {};
    length = sizeof peer;
    theirs.reset(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &length));
    if (!theirs) break;
    if (SameAddress(peer, mine_address)) {
      // Requests and answers are small and go out two or more at a time:
      // without this, one can wait for the other's acknowledgement.
      const BOOL no_delay = TRUE;
      if (SetHandleInformation(reinterpret_cast<HANDLE>(theirs.get()), HANDLE_FLAG_INHERIT, 0) &&
          setsockopt(mine.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
                     sizeof no_delay) == 0 &&
          setsockopt(theirs.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
                     sizeof no_delay) == 0)
        return true;
      break;
    }
  }
  error = "no socket connection of this program's own, error " + std::to_string(WSAGetLastError());
  return false;
}

// A name for one worker start, for `wine-lane kill`: letters and digits.
std::wstring NewToken() {
  static volatile LONG count = 0;
  return L"p" + std::to_wstring(GetCurrentProcessId()) + L"n" + std::to_wstring(InterlockedIncrement(&count));
}

class LaunchedWorker final : public WorkerProcess {
 public:
  LaunchedWorker(UniqueSocket channel, std::wstring launcher, unsigned lane, std::wstring token)
      : channel_(std::move(channel)), launcher_(std::move(launcher)), lane_(lane), token_(std::move(token)) {}
  ~LaunchedWorker() override { Finish(); }

  bool Send(std::string_view message) override { return WriteAll(Handle(), message); }
  bool Receive(std::string& body) override { return ReadMessage(Handle(), body, &exit_code_); }
  void EndInput() override { shutdown(channel_.get(), SD_SEND); }

  std::string EndText() override {
    if (exit_code_ == kNoCode) {
      // The end mark may still be on its way.
      std::string ignored;
      if (!ReadMessage(Handle(), ignored, &exit_code_) && exit_code_ == kNoCode) return "gave no answer";
      if (exit_code_ == kNoCode) return "gave an answer out of turn";
    }
    return ExitCodeText(exit_code_);
  }

  // The launcher closes the socket when the worker has ended and the end
  // mark is sent: reads to that end, for a second at most.
  void Finish() override {
    if (!channel_) return;
    shutdown(channel_.get(), SD_SEND);
    const DWORD step_ms = 100;
    setsockopt(channel_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&step_ms), sizeof step_ms);
    const ULONGLONG deadline = GetTickCount64() + 1000;
    char buffer[512];
    for (;;) {
      const int got = recv(channel_.get(), buffer, sizeof buffer, 0);
      if (got == 0 || (got < 0 && WSAGetLastError() != WSAETIMEDOUT)) break;
      if (GetTickCount64() >= deadline) {
        Kill();
        break;
      }
    }
    channel_.reset();
  }

  void Kill() override {
    shutdown(channel_.get(), SD_BOTH);
    std::wstring command_line = QuotedArgument(launcher_) + L" kill " + std::to_wstring(lane_) + L" " + token_;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (CreateProcessW(launcher_.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started)) {
      if (started.hThread) CloseHandle(started.hThread);
      if (started.hProcess) CloseHandle(started.hProcess);
    }
  }

 private:
  static constexpr std::uint32_t kNoCode = 0xFFFFFFFFu;
  HANDLE Handle() const { return reinterpret_cast<HANDLE>(channel_.get()); }

  UniqueSocket channel_;
  std::wstring launcher_;
  unsigned lane_;
  std::wstring token_;
  std::uint32_t exit_code_ = kNoCode;
};

}  // namespace

std::unique_ptr<WorkerProcess> StartLaunchedWorker(const std::wstring& launcher, unsigned lane,
                                                   const std::wstring& arguments, std::string& error) {
  CriticalSectionGuard starting(WorkerStartLock());
  UniqueSocket mine, theirs;
  if (!MakeSocketPair(mine, theirs, error)) return nullptr;
  const HANDLE theirs_handle = reinterpret_cast<HANDLE>(theirs.get());
  if (!SetHandleInformation(theirs_handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    error = "no inheritable socket, error " + std::to_string(GetLastError());
    return nullptr;
  }
  const std::wstring token = NewToken();
  std::wstring command_line = QuotedArgument(launcher) + L" run " + std::to_wstring(lane) + L" " + token + L" " +
                              QuotedArgument(ProgramPath()) + L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = theirs_handle;
  startup.hStdOutput = theirs_handle;
  startup.hStdError = InheritableStdError();
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(launcher.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    error = "the worker launcher did not start, error " + std::to_string(GetLastError());
    return nullptr;
  }
  // A program of another session may come without handles.
  if (started.hThread) CloseHandle(started.hThread);
  if (started.hProcess) CloseHandle(started.hProcess);
  return std::make_unique<LaunchedWorker>(std::move(mine), launcher, lane, token);
}

}  // namespace vexa::host
