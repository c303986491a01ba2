// Whether a library file loads whole: what the loader keeps of it, and where
// it stops reading when it keeps less than the whole file. The loader's rule
// is quiet (a bad block length or a block without the magic ends the file
// and the rest is ignored); a host that names a library checks it first.
#ifndef VEXA_LIBRARY_LIBRARY_CHECK_H
#define VEXA_LIBRARY_LIBRARY_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/record_reader.h"

namespace vexa::library {

struct LibraryCheck {
  ReadResult read;     // where the loader's read ended, and how
  bool added = false;  // the loader adds signatures from it
  std::int32_t total = 0;  // what loading it adds to the library's Total
  bool flagged = false;    // some entry enters the flagged profile
  bool IsLibrary() const { return !(read.end == ReadEnd::NoMagic && read.position == 0); }
  // Every byte of the file was read, and the read did not fail.
  bool LoadsWhole() const { return read.end == ReadEnd::EndOfBuffer; }
};

// Loads a copy of the bytes into a fresh library state, the loader's own
// code; throws std::bad_alloc when that copy cannot be made.
LibraryCheck CheckLibraryBytes(const std::uint8_t* bytes, std::size_t size);

// How the read ended, with its offset: "end of file at offset 120", "bad
// block length at offset 96; the rest of the file is ignored".
std::string DescribeEnd(const ReadResult& read);

// Empty for a library that loads whole and adds signatures; else why not,
// for the user: where it breaks, or that it adds nothing.
std::string LibraryProblem(const LibraryCheck& check);

}  // namespace vexa::library

#endif
