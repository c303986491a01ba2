/*
 * Calls the steps in turn on the calling thread; a stop signalled during a pause still lets the
 * next step start.
 */
#include "checks/check_program.h"

namespace vexa::checks {

void RunCheckProgram(const CheckProgram& program, CheckContext& context) {
  for (std::size_t i = 0; i < program.stepCount; ++i) {
    if (i > 0 && program.pacing == StepPacing::StopTestAndPause) {
      if (context.StopRequested()) return;
      Sleep(kPauseBetweenSteps);
    }
    program.steps[i](context);
  }
}

}  // namespace vexa::checks
