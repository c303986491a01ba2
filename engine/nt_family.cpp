#include "engine/nt_family.h"

#include <windows.h>

namespace vexa::engine {

namespace {
volatile LONG g_ntFamilyFlag = 0;
}  // namespace

long NtFamilyFlag() { return InterlockedCompareExchange(&g_ntFamilyFlag, 0, 0); }

void RecordNtFamilyFlag() {
  const DWORD version = GetVersion();
  // The top bit is set on Windows 9x; on NT the high word is the build number.
  const LONG flag = version < 0x80000000u ? static_cast<LONG>(version >> 16) : 0;
  InterlockedExchange(&g_ntFamilyFlag, flag);
}

}  // namespace vexa::engine
