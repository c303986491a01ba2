/*
 * Records the engine's callbacks as an ordered list that a test can wait for and then examine.
 * Each callback builds an event on the calling thread and passes it to Record, which appends it
 * under the mutex and wakes the waiters. A test waits for the completion, then for the worker to
 * end, and then takes a copy of the list. The free functions cut that copy down to the startup
 * steps and pick out locations or item properties.
 */
#include "tests/checks/startup/startup_sink.h"

#include <chrono>

#include "tests/support/item_property.h"

namespace vexa::test {

namespace {

const char* const kTextProperties[] = {"Filename", "TrojanName", "Description", "Key",     "Value",   "ValueName",
                                       "IniFileName", "SecName", "OldValue",    "NewValue"};
const char* const kIntegerProperties[] = {"Type", "Root", "SubType"};

// A property that cannot be read gets no key at all, so comparing whole maps also catches a listed
// property that is present when it should not be.
std::map<std::string, std::string> PropertiesOf(IReportItem* item) {
  std::map<std::string, std::string> properties;
  for (const char* name : kTextProperties) {
    ItemProperty property(item, name);
    // The first read checks that the value really is a string; a number under one of these names
    // is left out.
    if (property.Result() == S_OK && property.Value().vt == VT_BSTR) properties[name] = TextProperty(item, name);
  }
  for (const char* name : kIntegerProperties) {
    // Handles come out as signed decimals: HKEY_LOCAL_MACHINE, 0x80000002, reads as "-2147483646",
    // the form of kHklm.
    if (const auto value = IntegerProperty(item, name)) properties[name] = std::to_string(*value);
  }
  return properties;
}

const char kSnapshotLocation[] = "HKCU/SOFTWARE/Microsoft/Windows/CurrentVersion/Run";

}  // namespace

HRESULT STDMETHODCALLTYPE StartupSink::QueryInterface(REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanEvents)) {
    *out = static_cast<IScanEvents*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Keeps the thread of the latest event, which WaitForWorkerToEnd later opens by its id.
void StartupSink::Record(StartupEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (event.kind == StartupEvent::CheckComplete) ++completes_;
  workerId_ = GetCurrentThreadId();
  events_.push_back(std::move(event));
  changed_.notify_all();
}

HRESULT STDMETHODCALLTYPE StartupSink::OnItemFound(IReportItem* item) {
  Record({StartupEvent::ItemFound, "", PropertiesOf(item)});
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StartupSink::OnScanFile(const char* path) {
  Record({StartupEvent::ScanFile, path, {}});
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StartupSink::OnCheckLocation(const char* text) {
  Record({StartupEvent::CheckLocation, text, {}});
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StartupSink::OnCheckComplete() {
  Record({StartupEvent::CheckComplete, "", {}});
  return S_OK;
}

std::vector<StartupEvent> StartupSink::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

// The completion count is left alone, so after one finished check the next has to be awaited with
// a count of 2.
void StartupSink::ClearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

int StartupSink::Completes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completes_;
}

// The condition is tested before sleeping, so a completion that came before the call is not
// missed.
bool StartupSink::WaitForCompletes(int count, DWORD timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return completes_ >= count; });
}

bool StartupSink::WaitForWorkerToEnd(DWORD timeoutMs) const {
  DWORD id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the id is read under the lock. Holding the lock during the wait would block a worker
    // that still has an event to record.
    id = workerId_;
  }
  HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
  if (!thread) return true;  // already gone
  const bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

// Once the snapshot's location is seen the flag stays set, so its second appearance changes
// nothing. If it is never seen, the result is empty.
std::vector<StartupEvent> StartupEvents(const std::vector<StartupEvent>& events) {
  std::vector<StartupEvent> startup;
  bool started = false;
  for (const StartupEvent& e : events) {
    if (!started && e.kind == StartupEvent::CheckLocation && e.text == kSnapshotLocation) started = true;
    if (started && e.kind != StartupEvent::CheckComplete) startup.push_back(e);
  }
  return startup;
}

std::vector<std::string> Locations(const std::vector<StartupEvent>& events) {
  std::vector<std::string> locations;
  for (const StartupEvent& e : events) {
    if (e.kind == StartupEvent::CheckLocation) locations.push_back(e.text);
  }
  return locations;
}

std::vector<std::map<std::string, std::string>> Items(const std::vector<StartupEvent>& events) {
  std::vector<std::map<std::string, std::string>> items;
  for (const StartupEvent& e : events) {
    if (e.kind == StartupEvent::ItemFound) items.push_back(e.properties);
  }
  return items;
}

}  // namespace vexa::test
