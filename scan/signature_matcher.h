// The binary signature matcher over the mapped bytes of one file, portable
// (no Win32): the Win32 side maps at most the first 512 KiB and hands the
// bytes here under a shared hold on the tables.
//
// Search order (the first match wins, so the order decides the name):
//   1. byte runs, every file, in (offset, length, bytes) order; the walk
//      stops at the first run that does not fit the file;
//   2. small files (under 16384 bytes): floating patterns at start positions
//      0..3051, then anchored patterns in offset order, stopping at the first
//      offset O with O + 64 >= L;
//   3. large files: the groups under the file's SampleKey, floating members
//      first (each tried at every window position before the next member),
//      then anchored members in list order with the same strict bound. Large
//      files never reach the two plain pattern sets.
// The walks over the ordered sets visit the distinct offsets that hold
// entries, each with one fingerprint test, rather than every entry; only a
// fingerprint that is present leads to a lookup (FirstMatch in
// library/signature_tables.h).
#ifndef VEXA_SCAN_SIGNATURE_MATCHER_H
#define VEXA_SCAN_SIGNATURE_MATCHER_H

#include <cstdint>

#include "library/signature_tables.h"

namespace vexa::scan {

// Files of at least this many mapped bytes are large.
constexpr std::uint32_t kLargeFileBytes = 16384;
// Floating patterns are sought only at start positions 0..3051.
constexpr std::uint32_t kFloatingWindowStarts = 3052;

// The name of the first signature of profile that fits the length bytes at
// data; null when none does.
const char* MatchSignatures(const library::SignatureProfile& profile, const std::uint8_t* data,
                            std::uint32_t length);

}  // namespace vexa::scan

#endif
