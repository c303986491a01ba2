// The process-wide signature library shared by every engine object: the
// loaded files, the two profiles of tables and the library-wide values.
// Loads and unloads take the tables exclusively; scans read them under a
// shared lock (ProfileReader), so the two never overlap.
#ifndef VEXA_LIBRARY_SIGNATURE_LIBRARY_H
#define VEXA_LIBRARY_SIGNATURE_LIBRARY_H

#include <windows.h>

#include <cstdint>
#include <string>

#include "library/signature_tables.h"

namespace vexa::library {

struct LibraryInfoValues {
  std::int32_t version = 0;
  std::string description;
  std::string releaseDate;
  std::int32_t total = 0;
};

// A consistent copy of Version, Description, ReleaseDate and Total.
LibraryInfoValues CurrentLibraryInfo();

// Starts the background load of trojan.lib beside the module unless a
// library is loaded or loading.
void StartDefaultLibraryLoad(HINSTANCE module);

// The loader: true when at least one block of the file raised Total.
bool LoadSignatureFile(const char* path);

// IScanKernel::LoadLibraryFile and UnloadLibraries.
HRESULT LoadLibraryFile(const char* path);
HRESULT UnloadLibraries();

bool IsLibraryLoaded();
bool IsLibraryLoading();

// Holds the tables against loads and unloads for as long as it lives.
class ProfileReader {
 public:
  explicit ProfileReader(ProfileId id);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;
  const SignatureProfile& Profile() const { return *profile_; }

 private:
  const SignatureProfile* profile_;
};

}  // namespace vexa::library

#endif
