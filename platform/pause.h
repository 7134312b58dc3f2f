// When the game pauses and resumes: the Pause key pauses and resumes; losing
// the window's focus (or being minimised) pauses when the setting asks for
// it, and then the Pause key or any key resumes once the focus is back.
// Only the game pauses: on the title screen and the closing screen there is
// nothing to stop. Platform-independent: the caller stops the clock and the
// music and shows "PAUSED".
#pragma once

struct PauseState {
  bool Paused = false;
  bool ByFocus = false;  // paused because the focus went away
  bool Away = false;     // the window has no focus now
};

enum class PauseInput { PauseKey, Press, FocusLost, FocusGained };
enum class PauseChange { None, Pause, Resume };

// One input. `inGame`: the game is running (its clock can stop).
PauseChange StepPause(PauseState& state, PauseInput input, bool inGame, bool pauseOnFocusLoss);
