// Turns a parsed source into the bytes of a library file.
#ifndef VEXA_TOOLS_VEXASIG_LIBRARY_BUILD_H
#define VEXA_TOOLS_VEXASIG_LIBRARY_BUILD_H

#include <cstdint>
#include <vector>

#include "tools/vexasig/library_source.h"

namespace vexa::vexasig {

// The source must keep the format's limits, as ParseSource checks them.
std::vector<std::uint8_t> BuildLibrary(const LibrarySource& source);

}  // namespace vexa::vexasig

#endif
