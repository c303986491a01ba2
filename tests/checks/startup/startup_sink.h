// A sink that keeps every event of a check in order, items with all their
// properties read while OnItemFound runs (the engine releases its reference
// right after).
#ifndef VEXA_TESTS_CHECKS_STARTUP_STARTUP_SINK_H
#define VEXA_TESTS_CHECKS_STARTUP_STARTUP_SINK_H

#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vexa.h"

namespace vexa::test {

struct StartupEvent {
  enum Kind { ItemFound, ScanFile, CheckLocation, CheckComplete } kind;
  std::string text;                               // location or scanned path
  std::map<std::string, std::string> properties;  // items: every property that reads, integers in decimal
};

class StartupSink : public IScanEvents {
 public:
  std::vector<StartupEvent> Events() const;
  void ClearEvents();  // before the next check
  bool WaitForCompletes(int count, DWORD timeoutMs) const;
  int Completes() const;
  // The sink's methods have all returned and the worker has ended.
  bool WaitForWorkerToEnd(DWORD timeoutMs) const;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem* item) override;
  HRESULT STDMETHODCALLTYPE OnScanFile(const char* path) override;
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override;
  HRESULT STDMETHODCALLTYPE OnCheckComplete() override;

 private:
  void Record(StartupEvent event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<StartupEvent> events_;
  int completes_ = 0;
  DWORD workerId_ = 0;
};

// The events that the startup steps sent: from the snapshot's HKCU Run
// location on, without OnCheckComplete.
std::vector<StartupEvent> StartupEvents(const std::vector<StartupEvent>& events);
std::vector<std::string> Locations(const std::vector<StartupEvent>& events);
std::vector<std::map<std::string, std::string>> Items(const std::vector<StartupEvent>& events);

}  // namespace vexa::test

#endif
