// The keyboard buffer of the real platform: 16 waiting keys, an extended key
// given as 0 and then its scan code, new keys dropped when it is full.
#include <gtest/gtest.h>

#include "platform/key_buffer.h"

namespace {

TEST(KeyBuffer, StartsEmpty) {
  KeyBuffer b;
  EXPECT_FALSE(b.HasCode());
  EXPECT_EQ(b.Count(), 0);
  // An empty buffer gives 0 too, the same value that opens an extended key, so a reader has to ask
  // HasCode first to tell the two apart.
  EXPECT_EQ(b.TakeCode(), 0);
}

TEST(KeyBuffer, GivesCharactersInOrder) {
  KeyBuffer b;
  ASSERT_TRUE(b.Push(KeyEntry::Char('a')));
  ASSERT_TRUE(b.Push(KeyEntry::Char(CharCode::Enter)));
  ASSERT_TRUE(b.Push(KeyEntry::Char(0x84)));  // ä
  EXPECT_EQ(b.TakeCode(), 'a');
  EXPECT_EQ(b.TakeCode(), 13);
  ASSERT_TRUE(b.HasCode());
  EXPECT_EQ(b.TakeCode(), 0x84);
  EXPECT_FALSE(b.HasCode());
}

TEST(KeyBuffer, ExtendedKeyIsZeroThenScanCode) {
  KeyBuffer b;
  b.Push(KeyEntry::Scan(ScanCode::Left));
  b.Push(KeyEntry::Char(CharCode::Escape));
  // Count is in entries, not codes: these two keys will come out as three codes, 0, 75 and 27.
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.TakeCode(), 0);
  // The scan code is still owed: a code is waiting although the entry is gone.
  EXPECT_EQ(b.Count(), 1);
  EXPECT_TRUE(b.HasCode());
  EXPECT_EQ(b.TakeCode(), 75);
  EXPECT_EQ(b.TakeCode(), 27);
  EXPECT_FALSE(b.HasCode());
}

TEST(KeyBuffer, OnlyTheOwedScanCodeWaits) {
  KeyBuffer b;
  b.Push(KeyEntry::Scan(ScanCode::F1));
  EXPECT_EQ(b.TakeCode(), 0);
  EXPECT_EQ(b.Count(), 0);
  // HasCode is true while Count is 0, so a loop that empties the buffer must test HasCode; one
  // that tested Count would leave the 59 behind.
  EXPECT_TRUE(b.HasCode());
  EXPECT_EQ(b.TakeCode(), 59);
  EXPECT_FALSE(b.HasCode());
}

TEST(KeyBuffer, HoldsSixteenKeysAndDropsTheSeventeenth) {
  KeyBuffer b;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(b.Push(KeyEntry::Char(static_cast<uint8_t>('a' + i))));
  EXPECT_EQ(b.Count(), 16);
  EXPECT_FALSE(b.Push(KeyEntry::Char('!')));
  EXPECT_FALSE(b.Push(KeyEntry::Scan(ScanCode::Up)));
  EXPECT_EQ(b.Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.TakeCode(), 'a' + i);
  EXPECT_FALSE(b.HasCode());  // the dropped keys never come
}

// The limit of 16 is on entries, so a full buffer of extended keys gives 32 codes, twice what the
// same number of characters would.
TEST(KeyBuffer, SixteenExtendedKeysFit) {
  KeyBuffer b;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(b.Push(KeyEntry::Scan(ScanCode::Down)));
  EXPECT_FALSE(b.Push(KeyEntry::Scan(ScanCode::Down)));
  int codes = 0;
  while (b.HasCode()) {
    uint8_t code = b.TakeCode();
    // Codes at even positions are the leading 0, those at odd positions the scan code 80; a lost
    // or doubled half would shift all that follow.
    EXPECT_EQ(code, codes % 2 == 0 ? 0 : 80);
    ++codes;
  }
  EXPECT_EQ(codes, 32);
}

TEST(KeyBuffer, RoomAgainAfterTaking) {
  KeyBuffer b;
  for (int i = 0; i < 16; ++i) b.Push(KeyEntry::Char('x'));
  EXPECT_EQ(b.TakeCode(), 'x');
  // One character taken frees one place: 'y' fits, 'z' does not, and 'y' comes out behind the 15
  // older keys.
  EXPECT_TRUE(b.Push(KeyEntry::Char('y')));
  EXPECT_FALSE(b.Push(KeyEntry::Char('z')));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(b.TakeCode(), 'x');
  EXPECT_EQ(b.TakeCode(), 'y');
  EXPECT_FALSE(b.HasCode());
}

TEST(KeyBuffer, WrapsAroundManyTimes) {
  KeyBuffer b;
  for (int round = 0; round < 100; ++round) {
    // In all, 500 keys pass through with at most 5 waiting, so the 16 places are used over and
    // over. Round 0 also pushes a character of value 0, which must come out as a lone 0 with no
    // scan code owed after it.
    for (int i = 0; i < 5; ++i) b.Push(KeyEntry::Char(static_cast<uint8_t>(round + i)));
    for (int i = 0; i < 5; ++i) ASSERT_EQ(b.TakeCode(), static_cast<uint8_t>(round + i));
  }
  EXPECT_FALSE(b.HasCode());
}

TEST(KeyBuffer, ClearForgetsEverythingIncludingAnOwedScanCode) {
  KeyBuffer b;
  b.Push(KeyEntry::Scan(ScanCode::Right));
  b.Push(KeyEntry::Char('q'));
  EXPECT_EQ(b.TakeCode(), 0);
  // The 0 is already taken here, so both the owed scan code and the waiting 'q' have to go. If the
  // owed half stayed, the next reader would take it for a character.
  b.Clear();
  EXPECT_FALSE(b.HasCode());
  EXPECT_EQ(b.Count(), 0);
}

}  // namespace
