// A live helper process for the process tests: the project's helper program
// copied to a chosen path (never over an existing file) and started, with
// the DLLs it should load. The test waits until it has loaded them; the
// destructor ends it by its own handle and removes the copy.
#ifndef VEXA_TESTS_SUPPORT_HELPER_PROCESS_H
#define VEXA_TESTS_SUPPORT_HELPER_PROCESS_H

#include <windows.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace vexa::test {

class HelperProcess {
 public:
  enum class Program { Copy, AlreadyThere };
  // A test failure is recorded when the copy or the start fails. With
  // AlreadyThere, path names a copy that another HelperProcess made.
  explicit HelperProcess(const std::string& path, const std::vector<std::string>& dlls = {},
                         Program program = Program::Copy);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool Running() const { return ready_; }
  DWORD Id() const { return id_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool copied_ = false;
  bool ready_ = false;
  DWORD id_ = 0;
  platform::UniqueKernelHandle process_;
};

// Where the build puts the helper program.
std::string HelperProgramPath();
// A DLL whose data holds the EICAR test text (68 characters).
std::string SignedModulePath();
extern const char kSignedModuleText[];

}  // namespace vexa::test

#endif
