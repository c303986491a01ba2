// The engine object with a library loaded, in a program of its own so that
// the process-wide library of its DLL copy belongs to it alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library_writer.h"
#include "tests/support/item_property.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

// Scans one file and returns the infected count. The start value -1 is neither of the expected
// counts 0 and 1, so a scan that fails without writing it also fails the caller's comparison.
long Infected(IScanKernel* kernel, const std::string& path) {
  ComPtr<IFileScan> scan;
  kernel->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put()));
  long infected = -1;
  ComPtr<IReportItem> item;
  EXPECT_EQ(S_OK, scan->ScanFile(path.c_str(), &infected, item.put()));
  return infected;
}

TEST(EngineWithLibrary, InformationIsACopyAndOnlyModesOneAndTwoChooseAProfile) {
  const VexaDll& dll = VexaDll::Shared();
  ASSERT_NE(nullptr, dll.module());
  ComPtr<IScanKernel> kernel = dll.NewKernel();
  ASSERT_TRUE(kernel);
  // Taken before the library is loaded and held throughout. The later checks on it show that
  // loading changes a new information object but not this one.
  ComPtr<IReportItem> before;
  ASSERT_EQ(S_OK, kernel->GetLibraryInfo(before.put()));

  // One signature of the full profile only: "FULL" at the start of a file.
  const std::string library = dll.folder() + "\\profiles.lib";
  ASSERT_TRUE(WriteBytes(library, library::LibraryWriter()
                                      .Header(7, "Profiles", "2004-06-01")
                                      .ByteRuns({{0, 0, {'F', 'U', 'L', 'L'}, "Full.Only"}})
                                      .Build()
                                      .bytes));
  const std::string sample = dll.folder() + "\\sample.exe";
  // The sample is 100 bytes, all zero except for the four letters at offset 0 where the signature
  // looks.
  std::vector<std::uint8_t> bytes(100, 0);
  bytes[0] = 'F', bytes[1] = 'U', bytes[2] = 'L', bytes[3] = 'L';
  ASSERT_TRUE(WriteBytes(sample, bytes));
  ASSERT_EQ(S_OK, kernel->LoadLibraryFile(library.c_str()));

  ComPtr<IReportItem> after;
  ASSERT_EQ(S_OK, kernel->GetLibraryInfo(after.put()));
  EXPECT_TRUE(HasInteger(after.get(), "Version", 7));
  EXPECT_TRUE(HasInteger(after.get(), "Total", 1));
  EXPECT_TRUE(HasText(after.get(), "Description", L"Profiles"));
  EXPECT_TRUE(HasText(after.get(), "ReleaseDate", L"2004-06-01"));
  EXPECT_TRUE(HasInteger(before.get(), "Version", 0)) << "an object handed out earlier keeps its copy";
  EXPECT_TRUE(HasInteger(before.get(), "Total", 0));
  EXPECT_TRUE(HasText(before.get(), "Description", L""));

  // No profile has been set yet, so a hit here shows that the engine starts with the full profile.
  EXPECT_EQ(1, Infected(kernel.get(), sample));
  // The only signature belongs to the full profile, so the same file now gives 0. That makes the
  // infected count a probe for the profile in force.
  ASSERT_EQ(S_OK, kernel->SetSignatureProfile(VEXA_PROFILE_FLAGGED));
  EXPECT_EQ(0, Infected(kernel.get(), sample));
  // Each of these modes is answered with S_OK yet changes nothing. 0x10001 has 1 in its low 16
  // bits, so it would choose a profile if the mode were cut to 16 bits before the comparison.
  for (long mode : {0L, 3L, -1L, 0x10001L}) {
    EXPECT_EQ(S_OK, kernel->SetSignatureProfile(mode));
    EXPECT_EQ(0, Infected(kernel.get(), sample)) << "mode " << mode << " left the flagged profile";
  }
  ASSERT_EQ(S_OK, kernel->SetSignatureProfile(VEXA_PROFILE_FULL));
  EXPECT_EQ(1, Infected(kernel.get(), sample));
  // The same again from the other side: an ignored mode must keep the current profile, not fall
  // back to a fixed one.
  for (long mode : {0L, 3L}) {
    EXPECT_EQ(S_OK, kernel->SetSignatureProfile(mode));
    EXPECT_EQ(1, Infected(kernel.get(), sample)) << "mode " << mode << " left the full profile";
  }

  // The library belongs to the process, not to this kernel object, so releasing the kernel is no
  // substitute for unloading it.
  EXPECT_EQ(S_OK, kernel->UnloadLibraries());
  DeleteFileA(sample.c_str());
  DeleteFileA(library.c_str());
}

}  // namespace
}  // namespace vexa::test
