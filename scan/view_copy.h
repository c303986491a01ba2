// Copies bytes out of a mapped view of a file. A view's pages are read from
// the file when first touched, and a file that shrank meanwhile, a network
// share that went away or a failing medium turns that touch into an in-page
// fault. The copy runs under a structured exception frame of its own (the
// frame chain at fs:[0], which every targeted Windows dispatches through,
// 9x included), so such a fault ends the copy instead of the process.
#ifndef VEXA_SCAN_VIEW_COPY_H
#define VEXA_SCAN_VIEW_COPY_H

#include <cstddef>

namespace vexa::scan {

// False when a read of [view, view + length) faulted; out then holds an
// unspecified part of the bytes.
bool CopyFromView(void* out, const void* view, std::size_t length);

// Runs work(context) for a system routine that maps the file itself (the
// version resource reader): false when a read fault ended it part-way. What
// the routine held at that moment (a mapping of the file) stays held.
bool CallGuardedAgainstReadFaults(void (*work)(void*), void* context);

}  // namespace vexa::scan

#endif
