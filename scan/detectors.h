// The detector contract: each detector is given the engine object and the
// file to scan and answers found (true, with the detection name in *name) or
// not found (false, *name untouched). ScanFile runs them in a fixed order;
// the first that answers found decides.
#ifndef VEXA_SCAN_DETECTORS_H
#define VEXA_SCAN_DETECTORS_H

#include <cstdint>
#include <string>

namespace vexa::engine {
class CScanKernel;
}

namespace vexa::scan {

// Every text test of a detector reads the upper-cased path; the file itself
// is opened through the path as the caller wrote it. On Windows both name
// the same file, but on a case-sensitive file system (Wine on Linux) an
// upper-cased name costs a search of every folder on the way and can name
// another file than the one asked for. ScanFile reads the file's bytes once
// (scan/file_bytes.h) and every detector examines those same bytes.
struct ScanTarget {
  const char* path;       // as the caller passed it
  std::string upperPath;  // multibyte-aware upper-cased copy
  std::string extension;  // of the upper-cased copy
  const std::uint8_t* bytes = nullptr;  // the first L bytes of the file
  std::uint32_t size = 0;               // L; 0 for an empty file
  bool libraryReady = false;            // a library was loaded when the scan began
};

// Thrown by a detector that reads the file beyond the bytes it was given and
// found it could not: ScanFile answers VEXA_E_READ_FAULT for the file.
struct ReadFault {};

// A scan that arrives while the default library is loading waits up to
// 2 seconds for it; false when no library is loaded by then. ScanFile waits
// before it opens the file, so every scan waits alike, one of a file that
// cannot be opened too (a host can tell from that when the load has ended).
bool WaitForLibrary();

// Script, web-page and mail trojans (scan/content/).
bool DetectScriptTrojan(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name);
// Binary signatures of the loaded libraries.
bool MatchSignatures(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name);
// Tracking cookies (scan/content/).
bool DetectTrackingCookie(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name);
// Game-password stealers in DLLs (scan/content/).
bool InspectDll(const engine::CScanKernel& engine, const ScanTarget& target, std::string* name);

}  // namespace vexa::scan

#endif
