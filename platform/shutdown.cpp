/*
 * Keeps a fixed table of function pointers and empties it from the end.
 */
#include "platform/shutdown.h"

namespace {
constexpr int kMaxSteps = 8;
ShutdownStep steps[kMaxSteps];
int stepCount = 0;
}  // namespace

void AddShutdownStep(ShutdownStep step) {
  for (int i = 0; i < stepCount; ++i) {
    if (steps[i] == step) return;
  }
  if (stepCount < kMaxSteps) steps[stepCount++] = step;
}

void RunShutdownSteps() {
  while (stepCount > 0) {
    // The step leaves the table before it runs, so a nested call goes on with the rest.
    ShutdownStep step = steps[--stepCount];
    step();
  }
}
