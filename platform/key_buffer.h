// The keyboard buffer between the platform's input events and the game's
// KeyWaiting / ReadKeyCode: 16 waiting keys, like the BIOS buffer. A key that
// arrives while it is full is dropped. An extended key (cursor and function
// keys) is one entry, which ReadKeyCode gives as 0 and then its scan code.
// Platform-independent; used from the main flow only.
#pragma once

#include <cstdint>

// Scan codes of the extended keys the game and its title screen know.
namespace ScanCode {
constexpr uint8_t F1 = 59;
constexpr uint8_t F2 = 60;
constexpr uint8_t F10 = 68;
constexpr uint8_t Home = 71;
constexpr uint8_t Up = 72;
constexpr uint8_t PageUp = 73;
constexpr uint8_t Left = 75;
constexpr uint8_t Right = 77;
constexpr uint8_t End = 79;
constexpr uint8_t Down = 80;
constexpr uint8_t PageDown = 81;
constexpr uint8_t Insert = 82;
constexpr uint8_t Delete = 83;
constexpr uint8_t F11 = 133;
constexpr uint8_t F12 = 134;
}  // namespace ScanCode

// Character codes of the keys that give a character without being printable.
namespace CharCode {
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t Escape = 27;
}  // namespace CharCode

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
