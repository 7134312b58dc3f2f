// The key codes the game reads through KeyWaiting and ReadKeyCode: the scan
// codes of the extended keys (given after a 0) and the character codes of
// the keys that give a character without being printable. Every backend
// maps its own keys onto these, and the game, its title screen, the
// recordings and the tools name keys only by them.
#pragma once

#include <cstdint>

// The code ReadKeyCode gives first for an extended key; its scan code
// follows.
constexpr uint8_t ExtendedKeyCode = 0;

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
