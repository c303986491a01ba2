/*
 * Each folder gets a name of its own, is cleared of leftovers and created; the writers then build
 * files and subfolders below it, and the destructor removes the tree. Clearing and creating ignore
 * errors. A failed write is recorded as a non-fatal test failure, and the path is returned all the
 * same.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include "platform/unique_handle.h"

namespace vexa::test {
namespace {

// Works depth first, because RemoveDirectoryA takes only an empty folder.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  platform::UniqueFind listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (listing) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      // DeleteFileA refuses a read-only file, so the attributes go first; the test below uses
      // those read by the listing.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(listing.get(), &entry));
  }
  // An open search handle can keep the folder in use, so it is closed before the removal.
  listing.reset();
  SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(folder.c_str());
}

// Every folder of path from the drive down, path itself included.
void MakeFolders(const std::string& path) {
  // The search starts at 3 to skip the root: for C:\a\b the loop makes C:\a and the last call
  // C:\a\b. A folder that exists already just makes the call fail, which is ignored.
  for (std::size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
}

std::string TempPath() {
  char temp[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, temp);
  std::string path(temp, length);
  // GetTempPathA ends its answer with a backslash, and the constructor adds its own.
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

}  // namespace

TempFolder::TempFolder() : TempFolder(TempPath(), "vexa-tmp") {}

TempFolder::TempFolder(const std::string& parent, const std::string& name) {
  // Shared by all instances and raised atomically, so two folders of one process differ even with
  // the same parent and name.
  static LONG counter = 0;
  path_ = parent + "\\" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(InterlockedIncrement(&counter));
  RemoveTree(path_);
  MakeFolders(path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string TempFolder::Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  const std::string path = path_ + "\\" + relative;
  MakeFolders(FolderOf(path));
  EXPECT_TRUE(WriteBytes(path, bytes)) << path;
  return path;
}

std::string TempFolder::Write(const std::string& relative, const std::string& text) const {
  return Write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TempFolder::File(const std::string& relative, DWORD attributes) const {
  const std::string path = Write(relative, "data\r\n");
  // Attributes come last, since a file already read-only could not be opened for writing.
  if (attributes) SetFileAttributesA(path.c_str(), attributes);
  return path;
}

std::string TempFolder::Folder(const std::string& relative, DWORD attributes) const {
  const std::string path = path_ + "\\" + relative;
  MakeFolders(path);
  if (attributes) SetFileAttributesA(path.c_str(), attributes);
  return path;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  // Empty input succeeds once the file is created, and a short write counts as failure.
  return bytes.empty() ||
         (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

}  // namespace vexa::test
