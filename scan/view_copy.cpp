#include "scan/view_copy.h"

#include <windows.h>

#include <cstdint>

namespace vexa::scan {
namespace {

// The frame the handler receives as its establisher: the registration
// record first, then what the handler needs to resume the copy's caller.
struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD record;
  void* resume[5];  // __builtin_setjmp buffer
  std::uintptr_t low;
  std::uintptr_t high;
};

void* CurrentFrameChain() { return reinterpret_cast<void*>(__readfsdword(0)); }
void SetFrameChain(void* frame) { __writefsdword(0, reinterpret_cast<DWORD>(frame)); }

bool FaultInView(const EXCEPTION_RECORD& record, const GuardFrame& frame) {
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return false;
  // The faulting address, where the platform says it.
  if (record.NumberParameters < 2) return record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
  const std::uintptr_t address = record.ExceptionInformation[1];
  return address >= frame.low && address < frame.high;
}

// Resumes CopyFromView at its __builtin_setjmp, abandoning the dispatcher's
// frames below it; CopyFromView then puts the frame chain back as it was
// before its own frame. Nothing else runs between the fault and the copy's
// frame, so no other frame needs an unwind.
EXCEPTION_DISPOSITION __cdecl OnFault(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
  GuardFrame* frame = static_cast<GuardFrame*>(establisher);
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (!FaultInView(*record, *frame)) return ExceptionContinueSearch;
  __builtin_longjmp(frame->resume, 1);
}

// Byte by byte through a volatile pointer, so no library routine with frames
// of its own runs inside the guard.
void CopyBytes(std::uint8_t* out, const volatile std::uint8_t* in, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) out[i] = in[i];
}

}  // namespace

bool CopyFromView(void* out, const void* view, std::size_t length) {
  GuardFrame frame;
  frame.low = reinterpret_cast<std::uintptr_t>(view);
  frame.high = frame.low + length;
  frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&OnFault);
  frame.record.Next = static_cast<EXCEPTION_REGISTRATION_RECORD*>(CurrentFrameChain());
  if (__builtin_setjmp(frame.resume)) {
    SetFrameChain(frame.record.Next);
    return false;
  }
  SetFrameChain(&frame.record);
  CopyBytes(static_cast<std::uint8_t*>(out), static_cast<const volatile std::uint8_t*>(view), length);
  SetFrameChain(frame.record.Next);
  return true;
}

}  // namespace vexa::scan
