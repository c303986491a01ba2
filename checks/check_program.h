// The check programs of the system-check runner: for every mode, the list of
// steps the worker runs in order. A later check adds its step to its mode's
// list in check_modes.cpp; nothing else has to change.
#ifndef VEXA_CHECKS_CHECK_PROGRAM_H
#define VEXA_CHECKS_CHECK_PROGRAM_H

#include <windows.h>

#include <cstddef>

#include "checks/heuristics/system_file_names.h"
#include "vexa.h"

namespace vexa::engine {
class CScanKernel;
}

namespace vexa::checks {

// The stop test of every check loop: a zero-timeout wait; a failed wait
// counts as not signalled.
inline bool StopSignalled(HANDLE stopEvent) { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }

// What a step works with; lives for one run of one program, so the steps of
// a program share it.
struct CheckContext {
  engine::CScanKernel* engine;
  // The engine's own interface, held without a reference: the worker never
  // takes one, since the engine's destruction waits for the worker to end.
  IFileScan* fileScan;
  HANDLE stopEvent;
  // Mode 4: the system and Windows folders' program names, gathered by the
  // first heuristic for the root look-alikes; empty at the start of a run.
  heuristics::SystemFileNameSet systemFileNames{};

  bool StopRequested() const { return StopSignalled(stopEvent); }
};

using CheckStep = void (*)(CheckContext& context);

enum class StepPacing {
  Straight,           // the steps follow one another
  StopTestAndPause,   // before every step but the first: stop test, then 100 ms
};

struct CheckProgram {
  long mode;
  StepPacing pacing;
  const CheckStep* steps;
  std::size_t stepCount;
};

constexpr DWORD kPauseBetweenSteps = 100;  // milliseconds

// Runs the steps in order; a stop test that finds the stop signalled ends the
// program before its next step.
void RunCheckProgram(const CheckProgram& program, CheckContext& context);

// The program of a mode; null for a mode that runs nothing.
const CheckProgram* FindCheckProgram(long mode);

}  // namespace vexa::checks

#endif
