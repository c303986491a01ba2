// CLibraryInfo: the library-wide values as GetLibraryInfo hands them out,
// copied once and never changed.
#ifndef VEXA_ENGINE_LIBRARY_INFO_H
#define VEXA_ENGINE_LIBRARY_INFO_H

#include "library/signature_library.h"
#include "vexa.h"

namespace vexa::engine {

// A new object with one reference for the caller, or null when memory ran out.
IReportItem* MakeLibraryInfo(const library::LibraryInfoValues& values);

}  // namespace vexa::engine

#endif
