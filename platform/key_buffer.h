// The keyboard buffer between the platform's input events and the game's
// KeyWaiting / ReadKeyCode: 16 waiting keys, like the BIOS buffer. A key that
// arrives while it is full is dropped. An extended key (cursor and function
// keys) is one entry, which ReadKeyCode gives as 0 and then its scan code.
// Platform-independent; used from the main flow only.
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"

// One key press: a character code, or the scan code of an extended key.
struct KeyEntry {
  uint8_t Code = 0;
  bool Extended = false;

  static constexpr KeyEntry Char(uint8_t code) { return KeyEntry{code, false}; }
  static constexpr KeyEntry Scan(uint8_t scanCode) { return KeyEntry{scanCode, true}; }
  friend constexpr bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

struct KeyBuffer {
  static constexpr int Capacity = 16;

  // Queues a key; false (and the key is dropped) when 16 keys are waiting.
  bool Push(KeyEntry key);
  // Is a code waiting: a queued key, or the scan code of an extended key
  // whose 0 was already taken?
  bool HasCode() const;
  // The next code; 0 when none is waiting (check HasCode first). An extended
  // key gives 0 here and its scan code on the next call.
  uint8_t TakeCode();
  // Keys queued (a scan code still owed after its 0 is not counted).
  int Count() const { return count_; }
  void Clear();

 private:
  KeyEntry entries_[Capacity];
  int head_ = 0;
  int count_ = 0;
  bool scanOwed_ = false;
  uint8_t owedScan_ = 0;
};
