// Reads the text source of a signature library (docs/library-format.md).
#ifndef VEXA_TOOLS_VEXASIG_SOURCE_PARSER_H
#define VEXA_TOOLS_VEXASIG_SOURCE_PARSER_H

#include <string>
#include <string_view>

#include "tools/vexasig/library_source.h"

namespace vexa::vexasig {

struct ParseOutcome {
  bool ok = false;
  LibrarySource source;
  std::string error;  // "FILE:LINE: what is wrong" when !ok
};

// fileName only labels the error message.
ParseOutcome ParseSource(std::string_view text, std::string_view fileName);

}  // namespace vexa::vexasig

#endif
