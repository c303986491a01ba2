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
#include "tests/support/item_property.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"
#include "vexa.h"

namespace vexa::test {

platform::ComPtr<IFileScan> FileScanOf(const platform::ComPtr<IScanKernel>& kernel);

std::vector<std::uint8_t> FilledBytes(std::size_t size, std::uint8_t value);

}  // namespace vexa::test

#endif
