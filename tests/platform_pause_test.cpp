// When the game pauses and resumes, and when the key that did it is the
// game's: a table of steps from a fresh state.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pause.h"

namespace {

using In = PauseInput;
using Ch = PauseChange;

// One input and the change that this single call must report.
struct Step {
  In Input;
  Ch Want;
};

// InGame and OnFocusLoss stay the same for all steps of a case; only the input varies.
struct Case {
  const char* Name;
  bool InGame;
  bool OnFocusLoss;
  std::vector<Step> Steps;
  bool PausedAtEnd;
};

TEST(Pause, StepsAndTheirChanges) {
  // How a pause began decides what ends it, so the state must remember more than Paused. After
  // FocusLost, the first Press gives None because the focus is still away, FocusGained only makes
  // resuming possible, and the next Press gives Resume. A pause begun by the key keeps its kind
  // through a later loss of focus, so there Press still gives None.
  const Case cases[] = {
      {"the pause key pauses and resumes",
       true,
       true,
       {{In::PauseKey, Ch::Pause}, {In::PauseKey, Ch::Resume}, {In::PauseKey, Ch::Pause}},
       true},
      {"other keys do not end a pause the key began",
       true,
       true,
       {{In::PauseKey, Ch::Pause}, {In::Press, Ch::None}, {In::Press, Ch::None}},
       true},
      {"no pause on the title or the closing screen",
       false,
       true,
       {{In::PauseKey, Ch::None},
        {In::FocusLost, Ch::None},
        {In::FocusGained, Ch::None},
        {In::Press, Ch::None}},
       false},
      {"losing the focus pauses; any key resumes once it is back",
       true,
       true,
       {{In::FocusLost, Ch::Pause},
        {In::Press, Ch::None},
        {In::FocusGained, Ch::None},
        {In::Press, Ch::Resume},
        {In::Press, Ch::None}},
       false},
      {"after losing the focus the pause key resumes too",
       true,
       true,
       {{In::FocusLost, Ch::Pause}, {In::FocusGained, Ch::None}, {In::PauseKey, Ch::Resume}},
       false},
      {"losing the focus twice pauses once",
       true,
       true,
       {{In::FocusLost, Ch::Pause},
        {In::FocusLost, Ch::None},
        {In::FocusGained, Ch::None},
        {In::Press, Ch::Resume}},
       false},
      {"the setting turns the focus pause off",
       true,
       false,
       {{In::FocusLost, Ch::None}, {In::Press, Ch::None}, {In::PauseKey, Ch::Pause}},
       true},
      {"a key pause that then loses the focus needs the pause key",
       true,
       true,
       {{In::PauseKey, Ch::Pause},
        {In::FocusLost, Ch::None},
        {In::FocusGained, Ch::None},
        {In::Press, Ch::None},
        {In::PauseKey, Ch::Resume}},
       false},
  };
  for (const Case& c : cases) {
    // Fresh for each case and carried through its steps, so every answer depends on the inputs
    // before it.
    PauseState state;
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      // A mismatch does not stop the case, and later steps run on the same state, so the first
      // failing step is the one to look at.
      EXPECT_EQ(StepPause(state, c.Steps[i].Input, c.InGame, c.OnFocusLoss), c.Steps[i].Want)
          << c.Name << ", step " << i;
    }
    // Checks the stored state as well as the reported changes: a Pause reported without Paused
    // being set would pass the steps and fail here.
    EXPECT_EQ(state.Paused, c.PausedAtEnd) << c.Name;
  }
}

}  // namespace
