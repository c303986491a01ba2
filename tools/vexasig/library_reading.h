// Reads a library file back into the source model, through the same record
// reader the engine's loader uses.
#ifndef VEXA_TOOLS_VEXASIG_LIBRARY_READING_H
#define VEXA_TOOLS_VEXASIG_LIBRARY_READING_H

#include <cstdint>
#include <vector>

#include "library/record_reader.h"
#include "tools/vexasig/library_source.h"

namespace vexa::vexasig {

struct LibraryReading {
  LibrarySource source;
  library::ReadResult read;
  // Some record declared a count the source cannot state (a negative one).
  bool countsDiffer = false;
};

LibraryReading ReadLibraryFile(std::vector<std::uint8_t> file);

}  // namespace vexa::vexasig

#endif
