// One started worker process of a parallel scan (scan_lanes.h) and the
// channel to it, whichever way it was started:
//
// - a local worker: this program started in this Wine session (or on
//   Windows), talking over two pipes;
// - a launched worker: this program started through a launcher program
//   (--worker-launcher; ./vexa gives scripts/wine-lane), which runs it in a
//   Wine session of its own so that its file calls do not queue at this
//   session's wineserver. It talks over a socket, and its launcher tells how
//   it ended (worker_protocol.h's end mark): a process of another session
//   has no handle here.
#ifndef VEXA_TOOLS_HOST_WORKER_PROCESS_H
#define VEXA_TOOLS_HOST_WORKER_PROCESS_H

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/critical_section.h"

namespace vexa::host {

class WorkerProcess {
 public:
  virtual ~WorkerProcess() = default;
  // A whole message each; false when the channel broke.
  virtual bool Send(std::string_view message) = 0;
  virtual bool Receive(std::string& body) = 0;
  // No more requests: the worker leaves after its current batch.
  virtual void EndInput() = 0;
  // After a failed Receive: why no answer came ("ended with exit code 2 ...").
  virtual std::string EndText() = 0;
  // Ends the input and waits a moment for the worker to leave; one that
  // does not is ended.
  virtual void Finish() = 0;
  // From another thread, while the lane's thread may be in Send or Receive:
  // ends the worker now, and so the call in progress.
  virtual void Kill() = 0;
};

// `arguments`: what follows the program's name on the worker's command line.
std::unique_ptr<WorkerProcess> StartLocalWorker(const std::wstring& arguments, std::string& error);
// `lane`: the scan's lane, 1 and up; the launcher starts the worker in that
// lane's session, or in the next free one while another worker holds it.
std::unique_ptr<WorkerProcess> StartLaunchedWorker(const std::wstring& launcher, unsigned lane,
                                                   const std::wstring& arguments, std::string& error);

// What both kinds share.
std::wstring ProgramPath();
// A command-line argument quoted so that CommandLineToArgvW gives it back.
std::wstring QuotedArgument(const std::wstring& argument);
// Held while a worker is made: handles are inheritable only then, so no
// worker inherits the channel of another (it would hold it open and keep
// that one's input from ever ending).
platform::CriticalSection& WorkerStartLock();
// This process's standard error, inheritable, for every worker.
HANDLE InheritableStdError();
// Why a process with this exit code ended, as the error texts say it.
std::string ExitCodeText(unsigned long code);

}  // namespace vexa::host

#endif
