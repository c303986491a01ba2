// The process-wide signature library shared by every engine object: the
// loaded files, the two profiles of tables and the library-wide values.
// Loads and unloads take the tables exclusively; scans read them under a
// shared lock (ProfileReader), so the two never overlap.
#ifndef VEXA_LIBRARY_SIGNATURE_LIBRARY_H
#define VEXA_LIBRARY_SIGNATURE_LIBRARY_H

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "library/library_state.h"
#include "library/signature_tables.h"

namespace vexa::library {

// Version, Description, ReleaseDate and Total.
using LibraryInfoValues = LibraryValues;

// A consistent copy of Version, Description, ReleaseDate and Total. Throws
// std::bad_alloc when the texts cannot be copied.
LibraryInfoValues CurrentLibraryInfo();

// Starts the background load of trojan.lib beside the module unless a
// library is loaded or loading.
void StartDefaultLibraryLoad(HINSTANCE module);

// The loader of the default library: true when at least one block of the
// file raised Total and the file parsed without failure. Clears
// LibraryLoading when it ends.
bool LoadSignatureFile(const char* path);

// IScanKernel::LoadLibraryFile: S_OK when the file added signatures; E_FAIL
// when the path is listed already (byte for byte) or the file added nothing;
// E_INVALIDARG for a null path. Leaves LibraryLoading alone: that flag
// stands for the background load of the default library only, so a host
// loading a file meanwhile neither ends a scan's wait for it early nor lets
// a second default load start.
HRESULT LoadLibraryFile(const char* path);
// IScanKernel::UnloadLibraries: always S_OK.
HRESULT UnloadLibraries();

// LibraryLoaded is set before LibraryLoading is cleared, so a scan never
// sees both clear between a successful load's end and its flag.
bool IsLibraryLoaded();
bool IsLibraryLoading();

// Holds the tables against loads and unloads for as long as it lives. The
// engine object's profile choice is read inside the hold, so a scan sees
// the choice and the tables of one moment: never a choice made before a
// load with the tables after it.
class ProfileReader {
 public:
  explicit ProfileReader(const std::atomic<ProfileId>& choice);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;
  const SignatureProfile& Profile() const { return *profile_; }

 private:
  const SignatureProfile* profile_;
};

}  // namespace vexa::library

#endif
