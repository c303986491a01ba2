// A file in use by another process: hold_file.exe keeps it open without
// delete sharing from construction until destruction.
#ifndef VEXA_TESTS_REPAIR_HELD_FILE_H
#define VEXA_TESTS_REPAIR_HELD_FILE_H

#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace vexa::test {

class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool Held() const { return held_; }
  // Lets the file go and waits for the helper to end.
  void Release();

 private:
  platform::UniqueKernelHandle process_;
  platform::UniqueKernelHandle release_;
  bool held_ = false;
};

}  // namespace vexa::test

#endif
