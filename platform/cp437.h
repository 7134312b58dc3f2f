// Typed text to the game's character set, code page 437.
#pragma once

#include <cstddef>
#include <cstdint>

// The code page 437 byte of a Unicode character that a key can type: the
// printable ASCII characters 32 to 126 as themselves and the characters of
// 128 to 255 ("ä" is 84h, "å" 86h, "ö" 94h). -1 for everything else,
// including the control characters and the symbols that code page 437 draws
// in 1 to 31 and 127, since those codes mean keys (8 is Backspace, 13 Enter).
int UnicodeToCp437(char32_t character);

// Decodes the next UTF-8 character of `text` (zero-terminated, at most
// `length` bytes) and advances `position` past it; U+FFFD for a malformed
// sequence, 0 at the end.
char32_t NextUtf8Character(const char* text, size_t length, size_t& position);
