// Test support for the system checks through the real DLL: a sink that
// records every event in order, the folders the checks walk, and a census
// of the process's handles and threads.
#ifndef VEXA_TESTS_CHECKS_CHECK_SUPPORT_H
#define VEXA_TESTS_CHECKS_CHECK_SUPPORT_H

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "vexa.h"

namespace vexa::test {

enum class EventKind { ItemFound, ScanFile, CheckLocation, CheckComplete };

struct Event {
  EventKind kind;
  std::string text;  // the path, the location, or the found item's "Filename"
  std::string trojanName{};  // the found item's "TrojanName"
};

class RecordingSink final : public IScanEvents {
 public:
  RecordingSink() = default;
  ~RecordingSink() { ReleaseKeptItems(); }
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  // Runs on the worker after an OnScanFile was recorded.
  std::function<void(const std::string& path)> afterScanFile;
  // Runs on the worker after any event was recorded.
  std::function<void(const Event& event)> afterEvent;
  // Runs on the worker after an OnItemFound was recorded, while the item lives.
  std::function<void(IReportItem* item)> afterItemFound;
  // Keep a reference on every reported item (a host that holds its findings).
  bool keepItems = false;

  std::vector<Event> Events() const;
  int Completes() const;
  bool WaitForCompletes(int count, DWORD timeoutMs);
  // Waits until every thread that sent an event has ended.
  bool WaitForSendersToEnd(DWORD timeoutMs);
  std::size_t SenderCount() const;
  void ReleaseKeptItems();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem* item) override;
  HRESULT STDMETHODCALLTYPE OnScanFile(const char* path) override;
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override;
  HRESULT STDMETHODCALLTYPE OnCheckComplete() override;

 private:
  void Record(Event event);
  void RecordLocked(const Event& event);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  int completes_ = 0;
  std::vector<DWORD> senderIds_;
  std::vector<platform::UniqueKernelHandle> senders_;
  std::vector<IReportItem*> kept_;
};

// The events of one kind whose text lies beneath folder (case-insensitive).
std::vector<std::string> TextsUnder(const std::vector<Event>& events, EventKind kind, const std::string& folder);
bool IsUnder(const std::string& path, const std::string& folder);
std::string FolderOf(const std::string& path);

std::string CookiesFolder();
std::string SystemFolder();
std::string WindowsFolder();
// Names of the files (not folders) directly in folder.
std::vector<std::string> FilesIn(const std::string& folder);

std::size_t ProcessHandleCount();  // from the system handle table
std::size_t ProcessThreadCount();

}  // namespace vexa::test

#endif
