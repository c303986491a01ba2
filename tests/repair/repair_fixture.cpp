/*
 * Drives the DLL's scan and repair for the tests and reads back what a repair leaves for the next
 * restart. A single RepairEngine holds the kernel, scan and repair objects; FoundFile writes the
 * test string to a path and scans it, and the item that comes back is what the tests hand to
 * Repair. The two schedules are read separately: the NT one from a registry value, which
 * PendingRenamesGuard also saves and restores, and the 9x one from the [Rename] section of
 * Wininit.ini.
 */
#include "tests/repair/repair_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/unique_handle.h"

namespace vexa::test {

namespace {
constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPending[] = "PendingFileRenameOperations";
}  // namespace

// The standard antivirus test string, 68 characters long. The array also holds a NUL, so code that
// writes it to a file has to use sizeof minus 1.
const char kEicar[] = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

RepairEngine& RepairEngine::Get() {
  // Never deleted, so the DLL's objects are not released during static destruction at exit. C++
  // makes the first call safe to race, and the 9x test calls Repair from many threads.
  static RepairEngine* engine = new RepairEngine;
  return *engine;
}

RepairEngine::RepairEngine() : dll_(folder_.Path()) {
  kernel_ = dll_.NewKernel();
  // scan_ stays null in this case, and Scanned reports that as E_UNEXPECTED.
  if (!kernel_) return;
  kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan_.put()));
  const std::string library = ProgramFolder() + "\\trojan.lib";
  // The constructor runs inside the first test that calls Get, so a failure here is recorded
  // against that test only.
  EXPECT_EQ(kernel_->LoadLibraryFile(library.c_str()), S_OK) << library;
  repair_ = dll_.Create<IItemRepair>(CLSID_CItemRepair, IID_IItemRepair);
}

platform::ComPtr<IReportItem> RepairEngine::FoundFile(const std::string& path) const {
  platform::ComPtr<IReportItem> item;
  if (!WriteBytes(path, std::vector<std::uint8_t>(kEicar, kEicar + sizeof kEicar - 1))) {
    ADD_FAILURE() << "cannot write " << path;
    return item;
  }
  return Scanned(path);
}

platform::ComPtr<IReportItem> RepairEngine::Scanned(const std::string& path) const {
  platform::ComPtr<IReportItem> item;
  long infected = 0;
  const HRESULT hr = scan_ ? scan_->ScanFile(path.c_str(), &infected, item.put()) : E_UNEXPECTED;
  // All three must agree: a successful call, the infected flag and an item. The failure is
  // recorded here, and the item is returned as it is, possibly null.
  if (hr != S_OK || !infected || !item) ADD_FAILURE() << "no finding for " << path << ", hr 0x" << std::hex << hr;
  return item;
}

bool RepairEngine::Infected(const std::string& path) const {
  long infected = 0;
  platform::ComPtr<IReportItem> item;
  // A failed scan leaves infected at 0, which would pass for a file without a finding, so the
  // result code is checked as well.
  EXPECT_EQ(scan_->ScanFile(path.c_str(), &infected, item.put()), S_OK) << path;
  return infected != 0;
}

HRESULT Repair(IReportItem* item) { return RepairEngine::Get().Repairer()->Repair(item, 0); }

HRESULT Repair(IReportItem* item, DWORD* reason) {
  // A marker no repair is expected to set: if it is still there afterwards, the repair left no
  // reason. Nothing may come between the repair and GetLastError, or the reason could be
  // overwritten.
  SetLastError(0xDEADBEEF);
  const HRESULT hr = RepairEngine::Get().Repairer()->Repair(item, 0);
  *reason = GetLastError();
  return hr;
}

// Asks for the version this process is shown, so the same program takes the 9x branch under the
// win98 personality.
bool IsNtFamily() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  return folder;
}

bool KeyExists(HKEY root, const std::string& path) {
  platform::UniqueRegKey key;
  return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

HRESULT SetAction(IReportItem* item, long action) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = action;
  return item->SetValue("Action", &value);
}

// Any attributes count, so a directory of that name is reported as existing too.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

namespace {

// The schedule's raw multi-string; false when there is none.
bool ReadPendingRenames(std::string* data) {
  platform::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query only asks for the size; the second fills a buffer of that size, and the final
  // resize follows the size it reports.
  if (RegQueryValueExA(key.get(), kPending, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  data->assign(size, '\0');
  if (RegQueryValueExA(key.get(), kPending, nullptr, nullptr, reinterpret_cast<BYTE*>(&(*data)[0]), &size) !=
      ERROR_SUCCESS)
    return false;
  data->resize(size);
  return true;
}

}  // namespace

std::vector<std::string> PendingRenames() {
  std::vector<std::string> texts;
  std::string data;
  if (!ReadPendingRenames(&data)) return texts;
  // Pairs of texts ended by NULs; an empty source ends the list, an empty
  // target is a deletion.
  std::size_t start = 0;
  // Past the end of the data it gives an empty text, so a list without its closing NULs still ends
  // the loop.
  auto next = [&]() {
    const std::size_t end = std::min(data.find('\0', start), data.size());
    std::string text = start < data.size() ? data.substr(start, end - start) : std::string();
    start = end + 1;
    return text;
  };
  for (;;) {
    std::string source = next();
    // Only an empty source ends the list. An empty target is kept, so the result always has an
    // even number of texts: one deletion gives the source and "".
    if (source.empty()) break;
    texts.push_back(std::move(source));
    texts.push_back(next());
  }
  return texts;
}

// present_ keeps a missing value apart from an empty one, and the destructor then deletes the
// value instead of writing an empty one.
PendingRenamesGuard::PendingRenamesGuard() { present_ = ReadPendingRenames(&data_); }

PendingRenamesGuard::~PendingRenamesGuard() {
  platform::UniqueRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ | KEY_WRITE, key.put()) != ERROR_SUCCESS)
    return;
  if (present_)
    RegSetValueExA(key.get(), kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data_.data()),
                   static_cast<DWORD>(data_.size()));
  else
    RegDeleteValueA(key.get(), kPending);
}

std::string WininitPath() { return WindowsFolder() + "\\Wininit.ini"; }

std::vector<std::string> RenameSectionLines() {
  std::vector<std::string> lines;
  // One megabyte, so that even the test with 2001 lines is read whole.
  std::string buffer(1 << 20, '\0');
  const DWORD length = GetPrivateProfileSectionA("Rename", &buffer[0], static_cast<DWORD>(buffer.size()),
                                                 WininitPath().c_str());
  buffer.resize(length);
  for (std::size_t start = 0; start < buffer.size();) {
    // Lines are separated by single NULs: "A=B\0C=D\0" gives "A=B" and "C=D". A last line without
    // its NUL is still taken.
    std::size_t end = buffer.find('\0', start);
    if (end == std::string::npos) end = buffer.size();
    if (end == start) break;
    lines.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace vexa::test
