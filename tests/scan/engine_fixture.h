// Test support for the file scan through the real DLL: a private copy of
// vexa.dll in a temporary folder (so its process-wide library belongs to
// the test alone and no trojan.lib of the build folder is loaded into it),
// engine objects made through its class factory, files written at test time.
#ifndef VEXA_TESTS_SCAN_ENGINE_FIXTURE_H
#define VEXA_TESTS_SCAN_ENGINE_FIXTURE_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "vexa.h"

namespace vexa::test {

// A folder under the temp folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  // path_ + "\\" + relative; folders on the way are created.
  std::string Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  std::string Write(const std::string& relative, const std::string& text) const;

 private:
  std::string path_;
};

// vexa.dll copied from the test program's folder into folder and loaded
// from there. The copy stays loaded until the process ends: a background
// library load may still run on its own thread inside it.
class EngineDll {
 public:
  explicit EngineDll(const TempFolder& folder);
  HMODULE Module() const { return module_; }
  platform::ComPtr<IScanKernel> NewKernel() const;

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};

platform::ComPtr<IFileScan> FileScanOf(const platform::ComPtr<IScanKernel>& kernel);

// A property of a report item as narrow text in the ANSI code page.
std::string TextProperty(IReportItem* item, const char* name);

std::vector<std::uint8_t> FilledBytes(std::size_t size, std::uint8_t value);

}  // namespace vexa::test

#endif
