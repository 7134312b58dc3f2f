// The bitmap font: where a glyph's pixels land, how far the pen moves, the
// decimal text of a number, and the rules the stored glyph images keep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 4096;

// A BackBuffer with guard bytes after its end and a recognisable pattern in
// it, so that any write that lands outside its 64000 bytes shows.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_.assign(BackBufferBytes + kGuardBytes, kGuard);
    for (size_t i = 0; i < BackBufferBytes; ++i) memory_[i] = static_cast<uint8_t>(i * 7 + 3);
    before_ = memory_;
    Display.BackBuffer = memory_.data();
  }
  void TearDown() override { Display.BackBuffer = nullptr; }

  bool Unchanged() const { return memory_ == before_; }
  bool GuardIntact() const {
    for (size_t i = BackBufferBytes; i < memory_.size(); ++i)
      if (memory_[i] != kGuard) return false;
    return true;
  }
  // What the buffer must hold after drawing `glyph` with its cell at (x, y)
  // over the starting pattern: each non-zero value v at offset
  // (y * 320 + x + row * 320 + column) mod 65536 as v + 23, offsets from
  // 64000 on dropped.
  std::vector<uint8_t> Expected(int16_t x, int16_t y, int glyph) const {
    std::vector<uint8_t> expected = before_;
    const uint8_t* pixels = GlyphTable[glyph] + 2;
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        const uint8_t v = pixels[row * GlyphWidth + column];
        const uint16_t d = static_cast<uint16_t>(static_cast<uint16_t>(y) * 320u +
                                                 static_cast<uint16_t>(x) + row * 320u + column);
        if (v != 0 && d < BackBufferBytes) expected[d] = static_cast<uint8_t>(v + 23);
      }
    }
    return expected;
  }

  std::vector<uint8_t> memory_;
  std::vector<uint8_t> before_;
};

int Advance(const std::string& text) {
  int total = 0;
  for (char c : text) total += DrawGlyph(0, 0, static_cast<uint8_t>(c));
  return total;
}

TEST_F(FontTest, AdvancesOfWordsAndDigits) {
  struct Case {
    const char* text;
    int advance;
  };
  const Case cases[] = {
      {"medium", 80}, {"hard", 56}, {"easy", 54},
      {"1", 7},       {"0", 14},    {"23456789", 8 * 14},
      {" ", 14},      {"10", 21},   {"-32768", 9 + 14 * 5},
  };
  for (const Case& c : cases) EXPECT_EQ(Advance(c.text), c.advance) << c.text;
}

TEST_F(FontTest, EveryGlyphAdvancesAsListed) {
  const char* order = "abcdefghijklmnopqrstuvwxyz\x86\x84\x94.,!-:;\"/#@1234567890";
  const int advances[GlyphCount] = {14, 14, 14, 14, 13, 9,  14, 14, 7,  15, 14, 7,  16,
                                    14, 14, 14, 14, 14, 13, 15, 14, 14, 16, 14, 14, 14,
                                    14, 14, 14, 7,  7,  7,  9,  5,  5,  8,  12, 14, 14,
                                    7,  14, 14, 14, 14, 14, 14, 14, 14, 14};
  ASSERT_EQ(std::strlen(order), static_cast<size_t>(GlyphCount));
  for (int g = 0; g < GlyphCount; ++g) {
    const uint8_t c = static_cast<uint8_t>(order[g]);
    EXPECT_EQ(GlyphIndexOf(c), g) << "character " << int(c);
    EXPECT_EQ(GlyphTable[g][0], advances[g]) << "glyph " << g;
    EXPECT_EQ(DrawGlyph(40, 40, c), advances[g]) << "glyph " << g;
  }
}

TEST_F(FontTest, EmptyStringAndSpaceDrawNothing) {
  DrawText(100, 50, MakeText(""));
  EXPECT_TRUE(Unchanged());
  EXPECT_EQ(DrawGlyph(100, 50, ' '), SpaceAdvance);
  DrawText(100, 50, MakeText("   "));
  EXPECT_TRUE(Unchanged());
}

TEST_F(FontTest, UnlistedCharactersDrawAsSmallA) {
  const std::vector<uint8_t> a = Expected(60, 30, 0);
  for (uint8_t c : {uint8_t{'A'}, uint8_t{'Z'}, uint8_t{'\n'}, uint8_t{0}, uint8_t{0x1B},
                    uint8_t{'?'}, uint8_t{0xFF}, uint8_t{0x8E}}) {
    SetUp();
    EXPECT_EQ(GlyphIndexOf(c), 0) << int(c);
    EXPECT_EQ(DrawGlyph(60, 30, c), 14) << int(c);
    EXPECT_EQ(memory_, a) << int(c);
  }
}

// Every glyph, at an ordinary place, near the right edge (its cell carries
// on at the left of the next row), reaching below the last row, with the
// cell's last pixel on the buffer's last byte and one past it, at the very
// last pixel, and at negative coordinates (the offset wraps modulo 65536).
TEST_F(FontTest, GlyphPixelsLandExactlyWhereTheLinearOffsetSays) {
  struct Place {
    int16_t x, y;
  };
  const Place places[] = {{100, 50},  {0, 0},     {310, 20}, {319, 100}, {232, 190},     {304, 178},
                          {305, 178}, {319, 199}, {100, -5}, {-8, 40},   {-32768, 32767}};
  for (int g = 0; g < GlyphCount; ++g) {
    for (const Place& p : places) {
      SetUp();
      const std::vector<uint8_t> expected = Expected(p.x, p.y, g);
      uint8_t c = 0;
      for (int k = 0; k < 256; ++k)
        if (k != ' ' && GlyphIndexOf(static_cast<uint8_t>(k)) == g) c = static_cast<uint8_t>(k);
      DrawGlyph(p.x, p.y, c);
      ASSERT_EQ(memory_, expected) << "glyph " << g << " at " << p.x << ", " << p.y;
      ASSERT_TRUE(GuardIntact());
    }
  }
}

TEST_F(FontTest, WrapPastColumn319ContinuesOnTheNextRow) {
  // The 'm' at x = 310: its columns 10 and up land at the left of the row below.
  DrawGlyph(310, 20, 'm');
  const uint8_t* pixels = GlyphTable[GlyphIndexOf('m')] + 2;
  for (int row = 0; row < GlyphHeight; ++row) {
    const uint8_t v = pixels[row * GlyphWidth + 12];  // the right stem
    if (v == 0) continue;
    EXPECT_EQ(memory_[(21 + row) * 320 + 2], v + 23) << row;
  }
}

TEST_F(FontTest, ValueIsStoredPlus23) {
  DrawGlyph(0, 0, 'l');
  const uint8_t* pixels = GlyphTable[GlyphIndexOf('l')] + 2;
  bool sawTop = false, sawHighlight = false;
  for (int i = 0; i < GlyphWidth * GlyphHeight; ++i) {
    const uint8_t v = pixels[i];
    if (v == 0) continue;
    const uint8_t drawn = memory_[(i / GlyphWidth) * 320 + i % GlyphWidth];
    EXPECT_EQ(drawn, v + 23);
    sawTop |= v == 20 && drawn == 43;
    sawHighlight |= v == 1 && drawn == 24;
  }
  EXPECT_TRUE(sawTop);
  EXPECT_TRUE(sawHighlight);
}

TEST_F(FontTest, DrawTextMovesThePenByEachAdvance) {
  const Text text = IntToText(10);
  DrawText(200, 60, text);
  const std::vector<uint8_t> drawn = memory_;
  SetUp();
  DrawGlyph(200, 60, '1');
  DrawGlyph(207, 60, '0');
  EXPECT_EQ(drawn, memory_);

  SetUp();
  DrawText(220, 115, MakeText("medium"));
  const std::vector<uint8_t> word = memory_;
  SetUp();
  int16_t x = 220;
  for (char c : std::string("medium")) x = static_cast<int16_t>(x + DrawGlyph(x, 115, c));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(word, memory_);
}

TEST(IntToTextTest, DecimalWithoutPadding) {
  struct Case {
    int16_t n;
    const char* text;
  };
  const Case cases[] = {{0, "0"},         {-1, "-1"},         {1, "1"},     {10, "10"},
                        {32767, "32767"}, {-32768, "-32768"}, {-10, "-10"}, {1000, "1000"}};
  for (const Case& c : cases) {
    const Text t = IntToText(c.n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Chars), t.Length), c.text) << c.n;
  }
}

TEST(MakeTextTest, CutsAt255Characters) {
  const std::string longText(300, 'x');
  const Text t = MakeText(longText.c_str());
  EXPECT_EQ(t.Length, 255);
  EXPECT_EQ(t.Chars[254], 'x');
  EXPECT_EQ(MakeText("hard").Length, 4);
}

// The stored images: ink only within the glyph's advance, shades 1 to 20
// (30 only in the double quote and the at sign), a vertical ramp from 20 in
// the top inked row to 5 in the bottom one, and a few highlight pixels.
TEST(GlyphArtTest, InkAndShadesFollowTheFontRules) {
  const int quote = GlyphIndexOf('"');
  const int at = GlyphIndexOf('@');
  for (int g = 0; g < GlyphCount; ++g) {
    SCOPED_TRACE(g);
    const uint8_t advance = GlyphTable[g][0];
    EXPECT_EQ(GlyphTable[g][1], 0);
    const uint8_t* pixels = GlyphTable[g] + 2;
    int top = -1, bottom = -1, highlights = 0, gleams = 0;
    int rowShade[GlyphHeight] = {};
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        const uint8_t v = pixels[row * GlyphWidth + column];
        if (v == 0) continue;
        EXPECT_LT(column, advance) << "ink beyond the advance at row " << row;
        if (top < 0) top = row;
        bottom = row;
        if (v == 1) {
          ++highlights;
        } else if (v == 30) {
          ++gleams;
        } else {
          EXPECT_GE(v, 2);
          EXPECT_LE(v, 20);
          if (rowShade[row] == 0) rowShade[row] = v;
          EXPECT_EQ(v, rowShade[row]) << "one shade per row, row " << row;
        }
      }
    }
    ASSERT_GE(top, 0) << "a glyph with no ink";
    EXPECT_GE(highlights, 1);
    EXPECT_LE(highlights, 4);
    if (g == quote || g == at) {
      EXPECT_GT(gleams, 0);
    } else {
      EXPECT_EQ(gleams, 0);
    }
    int last = 21;
    for (int row = top; row <= bottom; ++row) {
      if (rowShade[row] == 0) continue;
      EXPECT_LE(rowShade[row], last) << "shade grows downward at row " << row;
      last = rowShade[row];
    }
    EXPECT_GE(last, 5);
    if (rowShade[bottom] != 0) {
      EXPECT_EQ(rowShade[bottom], 5);
    }
  }
}

// Letters share a baseline: the bottom of every letter without a descender
// is the same row, and the descenders reach below it.
TEST(GlyphArtTest, LettersSitOnOneBaseline) {
  auto bottomRow = [](uint8_t c) {
    const uint8_t* pixels = GlyphTable[GlyphIndexOf(c)] + 2;
    int bottom = -1;
    for (int i = 0; i < GlyphWidth * GlyphHeight; ++i)
      if (pixels[i] != 0) bottom = i / GlyphWidth;
    return bottom;
  };
  const int baseline = bottomRow('a');
  for (uint8_t c = 'a'; c <= 'z'; ++c) {
    const bool descender = c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
    if (descender) {
      EXPECT_GT(bottomRow(c), baseline) << c;
    } else {
      EXPECT_EQ(bottomRow(c), baseline) << c;
    }
  }
  for (uint8_t c = '0'; c <= '9'; ++c) EXPECT_EQ(bottomRow(c), baseline) << c;
}

}  // namespace
