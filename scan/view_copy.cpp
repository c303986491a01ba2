#include "scan/view_copy.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace vexa::scan {

// The guard's frame, on the stack of its caller: the registration record
// first (the chain at fs:[0] links these), then where to resume after a
// fault and the range of the view. The guard routine below writes the
// resume fields; its offsets are these.
struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD record;  // 0: Next, 4: Handler
  DWORD resumeEbp;                       // 8
  DWORD resumeEsp;                       // 12
  DWORD resumeEip;                       // 16
  std::uintptr_t low;
  std::uintptr_t high;
};

}  // namespace vexa::scan

// int __cdecl vexa_CallGuarded(void (*work)(void*), void* context, GuardFrame* frame)
// Links frame into the chain, calls work(context), unlinks; answers 1. After
// a fault the handler resumes it at its fault exit with the registers it
// saved, where it unlinks the frame and answers 0. Written out in assembly
// so that the resume point and the saved registers are exactly known.
asm(R"(
    .text
    .globl _vexa_CallGuarded
    .def _vexa_CallGuarded; .scl 2; .type 32; .endef
_vexa_CallGuarded:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl  16(%ebp), %ebx
    movl  %ebp, 8(%ebx)
    movl  %esp, 12(%ebx)
    movl  $.Lvexa_call_fault, 16(%ebx)
    movl  %fs:0, %eax
    movl  %eax, 0(%ebx)
    movl  %ebx, %fs:0
    pushl 12(%ebp)
    call  *8(%ebp)
    addl  $4, %esp
    movl  16(%ebp), %ebx
    movl  0(%ebx), %eax
    movl  %eax, %fs:0
    movl  $1, %eax
    jmp   .Lvexa_call_done
.Lvexa_call_fault:
    movl  16(%ebp), %ebx
    movl  0(%ebx), %eax
    movl  %eax, %fs:0
    xorl  %eax, %eax
.Lvexa_call_done:
    popl  %ebx
    popl  %edi
    popl  %esi
    popl  %ebp
    ret
)");

extern "C" int vexa_CallGuarded(void (*work)(void*), void* context, vexa::scan::GuardFrame* frame);

namespace vexa::scan {
namespace {

// A read of the guarded range that faulted. Under Wine a mapped file that
// shrank gives an access violation, on Windows an in-page error.
bool FaultInView(const EXCEPTION_RECORD& record, const GuardFrame& frame) {
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return false;
  // The kind of access and the faulting address, where the platform says them.
  if (record.NumberParameters < 2) return record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
  if (record.ExceptionInformation[0] != 0) return false;  // a write or an execution
  const std::uintptr_t address = record.ExceptionInformation[1];
  return address >= frame.low && address < frame.high;
}

// A fault in the view resumes the copy routine at its fault exit, the way
// the platform resumes any handled exception: with the context the handler
// hands back, so the dispatcher ends through its own continue. The frames
// between the fault and the guard's are left without an unwind: the guarded
// work holds nothing that needs one.
EXCEPTION_DISPOSITION __cdecl OnFault(EXCEPTION_RECORD* record, void* establisher, CONTEXT* context, void*) {
  const GuardFrame* frame = static_cast<const GuardFrame*>(establisher);
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (!FaultInView(*record, *frame)) return ExceptionContinueSearch;
  context->Ebp = frame->resumeEbp;
  context->Esp = frame->resumeEsp;
  context->Eip = frame->resumeEip;
  return ExceptionContinueExecution;
}

}  // namespace

bool CopyFromView(void* out, const void* view, std::size_t length) {
  struct Copy {
    void* out;
    const void* view;
    std::size_t length;
    static void Run(void* copy) {
      const Copy& c = *static_cast<const Copy*>(copy);
      std::memcpy(c.out, c.view, c.length);
    }
  } copy = {out, view, length};
  GuardFrame frame = {};
  frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&OnFault);
  frame.low = reinterpret_cast<std::uintptr_t>(view);
  frame.high = frame.low + length;
  return vexa_CallGuarded(&Copy::Run, &copy, &frame) != 0;
}

bool CallGuardedAgainstReadFaults(void (*work)(void*), void* context) {
  GuardFrame frame = {};
  frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&OnFault);
  frame.low = 0;
  frame.high = ~static_cast<std::uintptr_t>(0);
  return vexa_CallGuarded(work, context, &frame) != 0;
}

}  // namespace vexa::scan
