// Any text: the parser either names an error or gives a source that builds,
// reads back unchanged and prints to text that parses to the same content.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/vexasig/library_build.h"
#include "tools/vexasig/library_reading.h"
#include "tools/vexasig/source_parser.h"
#include "tools/vexasig/source_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::vexasig;
  ParseOutcome parsed = ParseSource(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!parsed.ok) {
    if (parsed.error.rfind("fuzz:", 0) != 0) std::abort();
    return 0;
  }
  LibraryReading read = ReadLibraryFile(BuildLibrary(parsed.source));
  if (read.read.Failed() || !SameContent(read.source, parsed.source)) std::abort();
  ParseOutcome printed = ParseSource(PrintSource(parsed.source), "printed");
  if (!printed.ok || !SameContent(printed.source, parsed.source)) std::abort();
  return 0;
}
