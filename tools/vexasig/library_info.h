// What `vexasig info` tells about a library file: what the records hold and
// what the engine's loader makes of them.
#ifndef VEXA_TOOLS_VEXASIG_LIBRARY_INFO_H
#define VEXA_TOOLS_VEXASIG_LIBRARY_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::vexasig {

std::string DescribeLibrary(const std::string& fileName, const std::vector<std::uint8_t>& file);

}  // namespace vexa::vexasig

#endif
