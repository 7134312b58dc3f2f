// The watcher's controls while a kept game plays, by the key codes a key
// gives with no binding in force (platform/scan_codes.h): the port's own
// keys, the same whatever keys the player bound for the game. While a
// recording is watched every backend gives its keys this way (see
// PlatformWatching in platform/port_screen.h), and the game takes its keys
// from the recording alone, so none of them reaches the game.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"
#include "platform/scan_codes.h"

enum class WatchControl : uint8_t {
  None,
  Faster,       // Up or +
  Slower,       // Down or -
  NormalSpeed,  // 1
  Pause,        // Space or P: pause, go on
  Step,         // . or S: one turn (pausing first)
  SkipOn,       // Right: 10 seconds on
  SkipBack,     // Left: 10 seconds back
  ToEnd,        // End
  ToStart,      // Home
  Stop,         // Esc
};

constexpr WatchControl WatchControlOf(KeyEntry key) {
  if (key.Extended) {
    switch (key.Code) {
      case ScanCode::Up:
        return WatchControl::Faster;
      case ScanCode::Down:
        return WatchControl::Slower;
      case ScanCode::Right:
        return WatchControl::SkipOn;
      case ScanCode::Left:
        return WatchControl::SkipBack;
      case ScanCode::End:
        return WatchControl::ToEnd;
      case ScanCode::Home:
        return WatchControl::ToStart;
      default:
        return WatchControl::None;
    }
  }
  switch (key.Code) {
    case CharCode::Escape:
      return WatchControl::Stop;
    case '+':
      return WatchControl::Faster;
    case '-':
      return WatchControl::Slower;
    case '1':
      return WatchControl::NormalSpeed;
    case ' ':
    case 'p':
    case 'P':
      return WatchControl::Pause;
    case '.':
    case 's':
    case 'S':
      return WatchControl::Step;
    default:
      return WatchControl::None;
  }
}
