// The step protocol of a check program: stop tests before every step but the
// first where the mode asks for them, and none elsewhere.
#include "checks/check_program.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unique_handle.h"

namespace vexa::checks {
namespace {

// Steps are plain function pointers and cannot capture anything, so they leave their trace in a
// global, one letter per step.
std::string g_ran;
// Points to a local of the running test, so it is valid only while that test runs its program.
CheckContext* g_context = nullptr;

void Step(char name, bool signalsStop) {
  // The letter is written before the signal, so a step that stops the program still shows in the
  // trace.
  g_ran += name;
  if (signalsStop) SetEvent(g_context->stopEvent);
}
void A(CheckContext&) { Step('a', false); }
void B(CheckContext&) { Step('b', false); }
void StopA(CheckContext&) { Step('a', true); }
void StopB(CheckContext&) { Step('b', true); }
void C(CheckContext&) { Step('c', false); }

TEST(CheckProgram, StopTestsComeBetweenStepsOnlyWhereThePacingAsksForThem) {
  struct Case {
    const char* name;
    StepPacing pacing;
    CheckStep steps[3];
    const char* ran;
  } cases[] = {
      {"nothing signalled", StepPacing::StopTestAndPause, {A, B, C}, "abc"},
      {"stop in the first step", StepPacing::StopTestAndPause, {StopA, B, C}, "a"},
      {"stop in a later step", StepPacing::StopTestAndPause, {A, StopB, C}, "ab"},
      {"straight: no stop tests", StepPacing::Straight, {StopA, B, C}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Manual reset keeps the stop signalled however often it is tested.
    platform::UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CheckContext context{nullptr, nullptr, stop.get()};
    g_context = &context;
    g_ran.clear();
    RunCheckProgram({0, c.pacing, c.steps, 3}, context);
    EXPECT_EQ(g_ran, c.ran);
  }
}

TEST(CheckProgram, AProgramStartsEvenWhenTheStopIsAlreadySignalled) {
  platform::UniqueKernelHandle stop(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  CheckContext context{nullptr, nullptr, stop.get()};
  g_context = &context;
  g_ran.clear();
  const CheckStep steps[] = {A, B};
  RunCheckProgram({0, StepPacing::StopTestAndPause, steps, 2}, context);
  // The stop is tested before B but not before A, so exactly one letter is left.
  EXPECT_EQ(g_ran, "a");
}

}  // namespace
}  // namespace vexa::checks
