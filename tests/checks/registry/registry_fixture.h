// A private registry key for one test, under HKCU\Software\vexa-tests,
// removed with everything beneath it when the fixture goes.
#ifndef VEXA_TESTS_CHECKS_REGISTRY_REGISTRY_FIXTURE_H
#define VEXA_TESTS_CHECKS_REGISTRY_REGISTRY_FIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/unique_handle.h"

namespace vexa::test {

// The real advapi32 function, for replacements of the program's own import
// slots that call through.
template <typename Fn>
Fn RealAdvapi(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), name)));
}

class PrivateKeyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of the private key below HKEY_CURRENT_USER, and an open handle.
  const std::string& path() const { return path_; }
  HKEY key() const { return key_.get(); }
  std::string Sub(const std::string& name) const { return path_ + "\\" + name; }

  // Raw writes, so the test sets exactly the bytes and type it means.
  void SetRaw(const char* name, DWORD type, const void* data, DWORD size) const;
  void SetString(const char* name, const std::string& text) const;  // REG_SZ with its NUL
  void MakeSubkey(const std::string& name) const;

 private:
  std::string path_;
  platform::UniqueRegKey key_;
};

}  // namespace vexa::test

#endif
