/*
 * Gets the file-scan interface from a kernel and builds constant-filled byte vectors for tests.
 */
#include "tests/scan/engine_fixture.h"

#include <gtest/gtest.h>

namespace vexa::test {

platform::ComPtr<IFileScan> FileScanOf(const platform::ComPtr<IScanKernel>& kernel) {
  platform::ComPtr<IFileScan> scan;
  // A null kernel gives a null result, which callers must check.
  if (kernel) {
    EXPECT_EQ(kernel->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put())), S_OK);
  }
  return scan;
}

std::vector<std::uint8_t> FilledBytes(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

}  // namespace vexa::test
