// Which file an open handle is: the volume's serial number and the file's
// index on it. Two handles with the same identity are the same file,
// whatever names led to them; under Wine the index is the Linux inode.
#ifndef VEXA_PLATFORM_FILE_IDENTITY_H
#define VEXA_PLATFORM_FILE_IDENTITY_H

#include <windows.h>

namespace vexa::platform {

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool known = false;  // false: nothing was recorded

  bool SameFile(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
  }
};

// The identity of the open file; `known` false when the platform cannot say.
FileIdentity IdentityOf(HANDLE file);

}  // namespace vexa::platform

#endif
