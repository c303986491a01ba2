// Folders made at test time and removed, with everything in them, when the
// object goes: files and folders are written with chosen attributes, so
// the removal clears every attribute first.
#ifndef VEXA_TESTS_SUPPORT_TEMP_FOLDER_H
#define VEXA_TESTS_SUPPORT_TEMP_FOLDER_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

class TempFolder {
 public:
  // A fresh folder under the temp folder.
  TempFolder();
  // parent\name-<process>-<n>, emptied first should an earlier run have left it.
  TempFolder(const std::string& parent, const std::string& name);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "\\" + relative, written whole; folders on the way are created.
  std::string Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  std::string Write(const std::string& relative, const std::string& text) const;
  // A file of a few bytes, given attributes after it is written.
  std::string File(const std::string& relative, DWORD attributes = 0) const;
  // The folder (and those on the way), given attributes when not 0.
  std::string Folder(const std::string& relative, DWORD attributes = 0) const;

 private:
  std::string path_;
};

// Writes path whole (replacing what was there); false when it could not.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vexa::test

#endif
