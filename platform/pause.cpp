/*
 * Applies one input to the PauseState and tells the caller what changed. Away follows the focus
 * even when nothing pauses, since Press depends on it.
 */
#include "platform/pause.h"

PauseChange StepPause(PauseState& state, PauseInput input, bool inGame, bool pauseOnFocusLoss) {
  switch (input) {
    case PauseInput::FocusLost:
      state.Away = true;
      // A pause already on keeps its ByFocus, so one begun with the Pause key is not ended by
      // other keys.
      if (state.Paused || !inGame || !pauseOnFocusLoss) return PauseChange::None;
      state.Paused = true;
      state.ByFocus = true;
      return PauseChange::Pause;
    case PauseInput::FocusGained:
      state.Away = false;
      // The pause itself stays on until a key ends it.
      return PauseChange::None;
    case PauseInput::PauseKey:
      if (state.Paused) {
        state = PauseState{false, false, state.Away};
        return PauseChange::Resume;
      }
      if (!inGame) return PauseChange::None;
      state.Paused = true;
      state.ByFocus = false;
      return PauseChange::Pause;
    case PauseInput::Press:
      // Any key ends a pause that losing the focus began, once it is back.
      if (state.Paused && state.ByFocus && !state.Away) {
        state = PauseState{false, false, false};
        return PauseChange::Resume;
      }
      return PauseChange::None;
  }
  return PauseChange::None;
}
