// Placeholders until the font is written.
#include "display/display.h"

// Satisfies the font declarations without drawing: texts come back empty, while DrawGlyph still
// returns the 14-pixel space advance.
const uint8_t GlyphTable[GlyphCount][GlyphRecordBytes] = {};
int GlyphIndexOf(uint8_t) { return 0; }
uint8_t DrawGlyph(int16_t, int16_t, uint8_t) { return SpaceAdvance; }
void DrawText(int16_t, int16_t, const Text&) {}
Text IntToText(int16_t) { return Text{}; }
Text MakeText(const char*) { return Text{}; }
