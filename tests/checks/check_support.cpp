/*
 * Records what the engine reports and gives the tests ways to wait for it and to measure the
 * process. Events arrive on worker threads through the On... methods, which go through Record into
 * lists guarded by one mutex; the waiting methods and the copies returned to tests use the same
 * mutex. The first event of a thread also stores a handle to it, so a test can wait for the
 * thread's real end and not just for its last event. The free functions filter events by folder,
 * find system folders and count handles and threads.
 */
#include "tests/checks/check_support.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "tests/support/item_property.h"

namespace vexa::test {

namespace {

std::string Lower(std::string s) {
  // Takes a length and works in place on the by-value copy, following the ANSI code page.
  CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

HRESULT STDMETHODCALLTYPE RecordingSink::QueryInterface(REFIID riid, void** out) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanEvents)) {
    *out = static_cast<IScanEvents*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

void RecordingSink::Record(Event event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordLocked(event);
  }
  // Called after the lock is released, because a callback may call Events() or another locking
  // method and would block itself on the mutex.
  if (afterEvent) afterEvent(event);
}

// The caller must hold mutex_.
void RecordingSink::RecordLocked(const Event& event) {
  events_.push_back(event);
  if (event.kind == EventKind::CheckComplete) ++completes_;
  const DWORD id = GetCurrentThreadId();
  if (std::find(senderIds_.begin(), senderIds_.end(), id) == senderIds_.end()) {
    HANDLE self = nullptr;
    // GetCurrentThread returns a pseudo handle that means the caller wherever it is used, so a
    // real one is made for other threads to wait on. While it stays open the system does not reuse
    // the thread's id, which keeps the search by id reliable.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
    senderIds_.push_back(id);
    senders_.emplace_back(self);
  }
  changed_.notify_all();
}

HRESULT STDMETHODCALLTYPE RecordingSink::OnItemFound(IReportItem* item) {
  if (keepItems) {
    // The sink's own reference, given back in ReleaseKeptItems.
    item->AddRef();
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(item);
  }
  // The properties are read before Record takes the lock, so no call into the item happens under
  // it.
  Record({EventKind::ItemFound, TextProperty(item, "Filename"), TextProperty(item, "TrojanName")});
  if (afterItemFound) afterItemFound(item);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RecordingSink::OnScanFile(const char* path) {
  Record({EventKind::ScanFile, path});
  if (afterScanFile) afterScanFile(path);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RecordingSink::OnCheckLocation(const char* text) {
  Record({EventKind::CheckLocation, text});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RecordingSink::OnCheckComplete() {
  Record({EventKind::CheckComplete, ""});
  return S_OK;
}

std::vector<Event> RecordingSink::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

int RecordingSink::Completes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completes_;
}

bool RecordingSink::WaitForCompletes(int count, DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // At least count, since further checks may have ended before this thread wakes.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return completes_ >= count; });
}

bool RecordingSink::WaitForSendersToEnd(DWORD timeoutMs) {
  std::vector<HANDLE> handles;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handles are copied so that the wait runs without the lock, which workers still need to
    // record their last events.
    for (const auto& sender : senders_) handles.push_back(sender.get());
  }
  for (HANDLE handle : handles) {
    // The timeout applies to each thread in turn, so three threads at 60000 ms can take up to 180
    // seconds. With no senders the result is true at once.
    if (WaitForSingleObject(handle, timeoutMs) != WAIT_OBJECT_0) return false;
  }
  return true;
}

std::size_t RecordingSink::SenderCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return senders_.size();
}

void RecordingSink::ReleaseKeptItems() {
  std::vector<IReportItem*> kept;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is emptied under the lock and released outside it, so the items' own code does not
    // run with the mutex held.
    kept.swap(kept_);
  }
  for (IReportItem* item : kept) item->Release();
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
         Lower(path.substr(0, folder.size())) == Lower(folder);
}

// C:\A\b.txt gives C:\A. A path without a backslash comes back whole, as npos takes the entire
// string.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::vector<std::string> TextsUnder(const std::vector<Event>& events, EventKind kind, const std::string& folder) {
  std::vector<std::string> texts;
  for (const Event& event : events) {
    if (event.kind == kind && IsUnder(event.text, folder)) texts.push_back(event.text);
  }
  return texts;
}

std::string CookiesFolder() {
  // Zeroed, so a failed call gives an empty string.
  char folder[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COOKIES, FALSE);
  return folder;
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder;
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  platform::UniqueFind listing(FindFirstFileA((folder + "\\*.*").c_str(), &entry));
  if (!listing) return names;
  do {
    // Folders are skipped, "." and ".." among them.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
  } while (FindNextFileA(listing.get(), &entry));
  return names;
}

// The system handle table (information class 16), entries of every process.
namespace {
// The system fills these entries, so the order and size of the fields must stay as they are.
struct HandleEntry {
  USHORT processId;
  USHORT creatorBackTraceIndex;
  UCHAR objectTypeIndex;
  UCHAR attributes;
  USHORT handle;
  void* object;
  ULONG grantedAccess;
};
struct HandleTable {
  ULONG count;
  // Really count entries long; the array runs on into the rest of the buffer.
  HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
}  // namespace

std::size_t ProcessHandleCount() {
  const auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<std::uint8_t> buffer(1 << 16);
  LONG status;
  for (;;) {
    ULONG needed = 0;
    status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status != kInfoLengthMismatch) break;
    // The table can grow between two calls, hence the spare room. With 65536 bytes tried and
    // 200000 needed, the next size is 204096 and not 131072.
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
  }
  if (status < 0) return 0;
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  // Narrowed to the 16 bits that the entries hold.
  const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
  std::size_t count = 0;
  for (ULONG i = 0; i < table->count; ++i) {
    if (table->entries[i].processId == self) ++count;
  }
  return count;
}

std::size_t ProcessThreadCount() {
  platform::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return 0;
  THREADENTRY32 entry;
  // Thread32First fails unless the size is set.
  entry.dwSize = sizeof(entry);
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    // The snapshot holds the threads of every process, whatever process id is passed.
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  return count;
}

}  // namespace vexa::test
