// Writes a library back as text source that ParseSource reads again.
#ifndef VEXA_TOOLS_VEXASIG_SOURCE_PRINTER_H
#define VEXA_TOOLS_VEXASIG_SOURCE_PRINTER_H

#include <string>

#include "tools/vexasig/library_source.h"

namespace vexa::vexasig {

std::string PrintSource(const LibrarySource& source);

// Text as the source quotes it: "..." with \\, \" and \xNN escapes.
std::string QuoteText(const std::string& text);

}  // namespace vexa::vexasig

#endif
