#include "platform/native_path.h"

#include <gtest/gtest.h>

namespace vexa::platform {
namespace {

TEST(NativePath, DriveNetworkAndVerbatimPaths) {
  const struct {
    const wchar_t* path;
    const wchar_t* native;
  } cases[] = {
      {L"C:\\T\\a.exe", L"\\??\\C:\\T\\a.exe"},
      {L"\\\\server\\share\\a.exe", L"\\??\\UNC\\server\\share\\a.exe"},
      {L"\\\\?\\Z:\\T\\aux.com", L"\\??\\Z:\\T\\aux.com"},
      {L"\\\\?\\UNC\\server\\share\\e.com.", L"\\??\\UNC\\server\\share\\e.com."},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.path), c.native) << c.path;
}

TEST(WithoutVerbatimPrefix, DriveAndNetworkFormsAndPlainPaths) {
  const struct {
    const wchar_t* path;
    const wchar_t* plain;
  } cases[] = {
      {L"\\\\?\\Z:\\T\\a.exe", L"Z:\\T\\a.exe"},
      {L"\\\\?\\UNC\\server\\share\\a.exe", L"\\\\server\\share\\a.exe"},
      {L"C:\\T\\a.exe", L"C:\\T\\a.exe"},
      {L"\\\\server\\share\\a.exe", L"\\\\server\\share\\a.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutVerbatimPrefix(c.path), c.plain) << c.path;
}

}  // namespace
}  // namespace vexa::platform
