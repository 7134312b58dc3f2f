// The one replay engine: seeking to a turn, forward or back, gives the well,
// the figures, the wobble and the board's picture that playing to that turn
// gives; the game still ends with the recording's closing figures; and the
// watch clock keeps the recording's ticks on their grid at every speed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "keeping/keeping.h"
#include "keeping/playback.h"
#include "keeping/recording.h"
#include "keeping/replay.h"
#include "keeping/watch_clock.h"
#include "keeping/watch_keys.h"
#include "port/options.h"
#include "render/render.h"
#include "tests/game_fixtures.h"

namespace {

// ---------------------------------------------------------------- recordings

// A game that clears rows: upright bars dropped column by column, with 1 to
// 3 ticks a turn and now and then a stray key, ended by Esc.
Recording RecordBarGame(uint32_t seed, int bars) {
  const std::array<uint8_t, 224> set = StandardPieceSet();
  PrepareGameScreen(set.data(), 10);
  ResetRecorder();
  UseKinds({BarKind});
  uint32_t random = seed;
  // Each piece is turned upright and taken to the next column, then pushed
  // down; keys come in some turns only, so gravity has its share.
  Scripted().OnPresent = [&] {
    random = random * 1103515245u + 12345u;
    ScriptedStepTicks(1 + static_cast<int>((random >> 16) % 3));
    const FallingPieceState& piece = Game.FallingPiece;
    const int target = static_cast<int>((KindsDrawn() - 1) % WellColumns);
    if (static_cast<int>(KindsDrawn()) > bars) {
      Scripted().Keys.push_back(27);
    } else if ((random >> 24) % 4 != 0) {
      const uint8_t scan = piece.Rotation != 1     ? ScanUp
                           : piece.Column > target ? ScanLeft
                           : piece.Column < target ? ScanRight
                                                   : ScanDown;
      Scripted().Keys.push_back(0);
      Scripted().Keys.push_back(scan);
    }
    if ((random >> 20) % 17 == 0) Scripted().Keys.push_back('x');
  };
  BeginRecording();
  RunGame();
  Scripted().OnPresent = nullptr;
  ScriptedStepTicks(2);
  Scripted().Tick = nullptr;
  return FinishRecording(false);
}

// The game screen as a replay starts from: a fresh one with the recording's
// options, the ticks given only by the engine.
void FreshGameScreen(const Recording& r) {
  const std::array<uint8_t, 224> set = StandardPieceSet();
  PrepareGameScreen(set.data(), r.DropInterval);
  Scripted().Tick = nullptr;
}

// Everything a turn can change.
struct GameSnapshot {
  std::vector<uint8_t> Well;
  FallingPieceState Piece;
  int32_t Lines = 0;
  uint16_t Wobble = 0;
  int16_t Tick = 0;
  int16_t WobbleClock = 0;
  double Accumulators[3] = {};
  AngleTripleValue Angles{};
  std::vector<uint8_t> Board;
  uint64_t Turns = 0, Ticks = 0;

  static GameSnapshot Take(const ReplayEngine& engine) {
    GameSnapshot s;
    s.Well.assign(&Game.Playfield[0][0], &Game.Playfield[0][0] + WellColumns * WellRows);
    s.Piece = Game.FallingPiece;
    s.Lines = Game.LinesCleared;
    s.Wobble = Game.WobbleLevel.load();
    s.Tick = Game.TickCounter.load();
    s.WobbleClock = Game.WobbleClock;
    std::memcpy(s.Accumulators, Game.AngleAccumulator, sizeof s.Accumulators);
    s.Angles = CopyAngleTriple();
    s.Board.assign(Game.BoardTexture, Game.BoardTexture + 65536);
    s.Turns = engine.TurnsDone();
    s.Ticks = engine.TicksDone();
    return s;
  }
  void ExpectSameAs(const GameSnapshot& o) const {
    EXPECT_EQ(Turns, o.Turns);
    EXPECT_EQ(Ticks, o.Ticks);
    EXPECT_EQ(Well, o.Well);
    EXPECT_EQ(Piece.Column, o.Piece.Column);
    EXPECT_EQ(Piece.Row, o.Piece.Row);
    EXPECT_EQ(Piece.Rotation, o.Piece.Rotation);
    EXPECT_EQ(Piece.Kind, o.Piece.Kind);
    EXPECT_EQ(Lines, o.Lines);
    EXPECT_EQ(Wobble, o.Wobble);
    EXPECT_EQ(Tick, o.Tick);
    EXPECT_EQ(WobbleClock, o.WobbleClock);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Accumulators[i], o.Accumulators[i]) << i;
    EXPECT_EQ(Angles.Alpha, o.Angles.Alpha);
    EXPECT_EQ(Angles.Beta, o.Angles.Beta);
    EXPECT_EQ(Angles.Gamma, o.Angles.Gamma);
    EXPECT_TRUE(Board == o.Board) << "the board's picture differs";
  }
};

// Plays on, and at given turns asks for seeks; takes a snapshot whenever
// the game stands at `watch` turns.
struct SeekingDriver final : ReplayDriver {
  struct Step {
    uint64_t AtTurn;  // when TurnsDone() reaches this ...
    bool ByTick;      // ... seek by ticks or by turns ...
    uint64_t Target;  // ... to here
  };
  std::vector<Step> Steps;
  size_t Next = 0;
  uint64_t Watch = 0;
  std::vector<GameSnapshot> Seen;
  int Frames = 0;

  void BeforeTurn(ReplayEngine& engine) override {
    if (engine.TurnsDone() == Watch) Seen.push_back(GameSnapshot::Take(engine));
    if (Next < Steps.size() && engine.TurnsDone() == Steps[Next].AtTurn) {
      const Step& s = Steps[Next++];
      if (s.ByTick) {
        engine.SeekToTick(s.Target);
      } else {
        engine.SeekToTurn(s.Target);
      }
    }
  }
  bool DrawsFrame(const ReplayEngine&) override {
    ++Frames;
    return true;
  }
};

// The turn at which `tick` ticks have first been given.
uint64_t TurnOfTick(const Recording& r, uint64_t tick) {
  uint64_t ticks = 0, turns = 0;
  for (const RecordedTurn& t : r.Turns)
    for (uint32_t i = 0; i < t.Repeat; ++i) {
      if (ticks >= tick) return turns;
      ticks += t.Ticks;
      ++turns;
    }
  return turns;
}

TEST(ReplayEngineTest, SeekingToATurnGivesTheGameThatPlayingToItGives) {
  struct Case {
    uint32_t Seed;
    int Bars;
  };
  bool anyRows = false;
  for (const Case& c : {Case{1, 10}, Case{7, 12}, Case{42, 20}}) {
    SCOPED_TRACE("seed " + std::to_string(c.Seed));
    const Recording r = RecordBarGame(c.Seed, c.Bars);
    const uint64_t total = CountRecordedTurns(r);
    ASSERT_GT(total, 200u);
    anyRows |= r.LinesCleared > 0;
    // {the turn watched, the seeks before it}: straight there, back from
    // later, forward from the start, back to the start and on, by ticks.
    const uint64_t a = total / 3, b = total - 5;
    const uint64_t tick = RecordingTicks(r) / 2;
    const uint64_t byTick = TurnOfTick(r, tick);
    struct Seek {
      uint64_t Watch;
      std::vector<SeekingDriver::Step> Steps;
    };
    const std::vector<Seek> seeks = {
        {a, {{b, false, a}}},        {a, {{0, false, a}}}, {a, {{10, false, 0}, {5, false, a}}},
        {b, {{a, false, b}}},        {1, {{a, false, 1}}}, {byTick, {{b, true, tick}}},
        {byTick, {{3, true, tick}}},
    };
    for (const Seek& s : seeks) {
      SCOPED_TRACE("watched turn " + std::to_string(s.Watch));
      FreshGameScreen(r);
      ReplayEngine straight(r);
      SeekingDriver plain;
      plain.Watch = s.Watch;
      ASSERT_EQ(straight.Play(plain, RetraceTick).End, ReplayEnd::Landed);
      ASSERT_EQ(plain.Seen.size(), 1u);

      FreshGameScreen(r);
      ReplayEngine seeking(r);
      SeekingDriver driver;
      driver.Watch = s.Watch;
      driver.Steps = s.Steps;
      const ReplayResult result = seeking.Play(driver, RetraceTick);
      // However it got there, the game ends with the recording's figures.
      EXPECT_EQ(result.End, ReplayEnd::Landed) << result.Why;
      ASSERT_FALSE(driver.Seen.empty());
      driver.Seen.back().ExpectSameAs(plain.Seen[0]);
      // A seek forward draws no frames on the way.
      const SeekingDriver::Step& first = s.Steps.front();
      if (s.Steps.size() == 1 && !first.ByTick && first.Target > first.AtTurn) {
        EXPECT_LE(driver.Frames + static_cast<int>(first.Target - first.AtTurn), plain.Frames + 2);
      }
    }
  }
  EXPECT_TRUE(anyRows) << "the fixture games clear no row";
}

TEST(ReplayEngineTest, ASeekBeyondTheEndPlaysToTheEndAndARestartCountsOnce) {
  const Recording r = RecordBarGame(3, 10);
  FreshGameScreen(r);
  ReplayEngine engine(r);
  SeekingDriver driver;
  driver.Watch = UINT64_MAX;
  driver.Steps = {{4, false, 1}, {2, false, UINT64_MAX}};
  const ReplayResult result = engine.Play(driver, RetraceTick);
  EXPECT_EQ(result.End, ReplayEnd::Landed) << result.Why;
  EXPECT_EQ(engine.Restarts(), 1u);
  EXPECT_EQ(engine.TurnsDone(), engine.TotalTurns());
  EXPECT_EQ(engine.TicksDone(), engine.TotalTicks());
  EXPECT_EQ(Game.LinesCleared, r.LinesCleared);
}

// ---------------------------------------------------------------- watching in the window

// --playback on the scripted machine: Esc after some turns stops it, and
// the closing screen has the rows as far as it was watched, with a line
// saying how far that was; watched to its end, the figures are the
// recording's.
TEST(PlaybackTest, EscShowsTheFiguresAsFarAsWatchedAndTheEndTheRecordings) {
  const Recording r = RecordBarGame(5, 12);
  ASSERT_GT(r.LinesCleared, 0);
  const std::string path = ::testing::TempDir() + "morvelin_playback_watched.txt";
  std::ofstream(path, std::ios::binary) << FormatRecording(r);
  const std::array<uint8_t, 224> set = StandardPieceSet();
  // The present at which Esc comes (0: none, watched to the end).
  for (const size_t escAt : {size_t{0}, size_t{40}, size_t{120}}) {
    SCOPED_TRACE("Esc at " + std::to_string(escAt));
    ResetAllState();
    Scripted().LogCalls = false;
    Scripted().Files[DataFileName] = MakeFixtureDataFile(set.data(), set.data());
    CommandLine.Playback = path;
    size_t presents = 0;
    int32_t linesAtEsc = -1;
    Scripted().OnPresent = [&] {
      if (!Scripted().Tick) return;
      ScriptedStepTicks(3);  // the pace, ahead of every turn's ticks
      if (++presents == escAt) {
        linesAtEsc = Game.LinesCleared;
        ScriptedPushChar(27);
      }
    };
    ASSERT_EQ(RunMainScripted(), 0);
    Scripted().OnPresent = nullptr;
    const std::string name = "morvelin_playback_watched.txt";
    const std::vector<std::string>& lines = Scripted().TextScreenLines;
    ASSERT_EQ(lines.size(), 1u);
    if (escAt == 0) {
      EXPECT_EQ(lines[0], "You watched " + name + " to the end: " + std::to_string(r.LinesCleared) +
                              " rows.");
      EXPECT_EQ(Game.LinesCleared, r.LinesCleared);
    } else {
      ASSERT_GE(linesAtEsc, 0);
      EXPECT_EQ(Game.LinesCleared, linesAtEsc);
      EXPECT_NE(lines[0].find("You watched " + name + " to "), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(std::to_string(linesAtEsc) + (linesAtEsc == 1 ? " row" : " rows") +
                              " so far, " + std::to_string(r.LinesCleared) + " at the end."),
                std::string::npos)
          << lines[0];
    }
    bool scored = false;
    for (const std::string& line : Scripted().ConsoleLines)
      scored |= line == "You scored " + std::to_string(Game.LinesCleared);
    EXPECT_TRUE(scored);
  }
  ResetAllState();
}

// The watcher's keys steer the playback, never the game: whatever they ask
// (skips either way, to the start or the end, speeds, pause and single
// turns), the game ends with the recording's own figures.
TEST(PlaybackTest, TheWatchersKeysChangeThePaceNeverTheGame) {
  const Recording r = RecordBarGame(9, 12);
  ASSERT_GT(r.LinesCleared, 0);
  const std::string path = ::testing::TempDir() + "morvelin_playback_keys.txt";
  std::ofstream(path, std::ios::binary) << FormatRecording(r);
  const std::array<uint8_t, 224> set = StandardPieceSet();
  constexpr uint8_t Ext = 0;
  // {the present they come at, the key codes}
  struct Case {
    size_t At;
    std::vector<uint8_t> Codes;
  };
  const std::vector<Case> cases = {
      {10, {Ext, ScanRight}},                            // 10 s on
      {10, {Ext, ScanRight, Ext, ScanRight}},            // past the end
      {150, {Ext, ScanLeft}},                            // 10 s back: from the start
      {150, {Ext, 71}},                                  // Home
      {20, {Ext, 79}},                                   // End
      {5, {'+', '+', '+', '+', '+'}},                    // 8x, and no further
      {5, {Ext, ScanUp, Ext, ScanDown, '-', '-', '1'}},  // and back to 1x
      {5, {'-', '-'}},                                   // 1/2x
      {30, {'.', 'p'}},                                  // one turn, then on
      {30, {' ', 's', 'S', 'P'}},                        // paused, turns, on
      {30, {'a', 13, Ext, 59}},                          // keys that steer nothing
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    ResetAllState();
    Scripted().LogCalls = false;
    Scripted().Files[DataFileName] = MakeFixtureDataFile(set.data(), set.data());
    CommandLine.Playback = path;
    size_t presents = 0;
    Scripted().OnPresent = [&] {
      if (!Scripted().Tick) return;
      ScriptedStepTicks(3);
      if (++presents == cases[i].At)
        for (uint8_t code : cases[i].Codes) Scripted().Keys.push_back(code);
      if (presents > 100000) ScriptedPushChar(27);  // a playback that never ends
    };
    // The timer ticks while the playback waits for it, as the real one does.
    PlaybackWait = [] { ScriptedStepTicks(1); };
    const int code = RunMainScripted();
    PlaybackWait = nullptr;
    Scripted().OnPresent = nullptr;
    ASSERT_EQ(code, 0) << (Scripted().ErrorLines.empty() ? "" : Scripted().ErrorLines[0]);
    EXPECT_LT(presents, 100000u);
    EXPECT_EQ(Game.LinesCleared, r.LinesCleared);
    EXPECT_TRUE(LastPlayback.Finished);
    EXPECT_EQ(LastPlayback.Ticks, RecordingTicks(r));
  }
  ResetAllState();
}

// The watcher's controls by the codes the keys give unbound; a key that
// steers nothing is none, whatever the game would make of it.
TEST(PlaybackTest, TheWatchersControlsByTheirKeys) {
  const struct {
    KeyEntry Key;
    WatchControl Control;
  } cases[] = {
      {KeyEntry::Scan(ScanCode::Up), WatchControl::Faster},
      {KeyEntry::Char('+'), WatchControl::Faster},
      {KeyEntry::Scan(ScanCode::Down), WatchControl::Slower},
      {KeyEntry::Char('-'), WatchControl::Slower},
      {KeyEntry::Char('1'), WatchControl::NormalSpeed},
      {KeyEntry::Char(' '), WatchControl::Pause},
      {KeyEntry::Char('p'), WatchControl::Pause},
      {KeyEntry::Char('P'), WatchControl::Pause},
      {KeyEntry::Char('.'), WatchControl::Step},
      {KeyEntry::Char('s'), WatchControl::Step},
      {KeyEntry::Char('S'), WatchControl::Step},
      {KeyEntry::Scan(ScanCode::Right), WatchControl::SkipOn},
      {KeyEntry::Scan(ScanCode::Left), WatchControl::SkipBack},
      {KeyEntry::Scan(ScanCode::End), WatchControl::ToEnd},
      {KeyEntry::Scan(ScanCode::Home), WatchControl::ToStart},
      {KeyEntry::Char(CharCode::Escape), WatchControl::Stop},
      // The same numbers in the other table, and the game's other keys.
      {KeyEntry::Char(ScanCode::Up), WatchControl::None},
      {KeyEntry::Scan('1'), WatchControl::None},
      {KeyEntry::Char('w'), WatchControl::None},
      {KeyEntry::Char(CharCode::Enter), WatchControl::None},
      {KeyEntry::Scan(ScanCode::F1), WatchControl::None},
      {KeyEntry::Char(';'), WatchControl::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WatchControlOf(c.Key), c.Control)
        << (c.Key.Extended ? "scan code " : "character ") << int(c.Key.Code);
}

// ---------------------------------------------------------------- the watch clock

TEST(WatchClockTest, EverySpeedKeepsTheRecordingsTicksOnTheirGrid) {
  // {speed, timer ticks, recording ticks due}
  struct Case {
    int Speed;
    uint64_t Pace;
    uint64_t Due;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{0, 2, 1}, Case{0, 7, 3}, Case{1, 5, 5},
                        Case{2, 5, 10}, Case{3, 5, 20}, Case{4, 5, 40}, Case{4, 70, 560}}) {
    WatchClock clock;
    clock.SetSpeed(c.Speed, 0);
    EXPECT_EQ(clock.Due(c.Pace), c.Due) << WatchSpeedNames[c.Speed] << " at " << c.Pace;
    // Tick k is due at the first timer tick whose count reaches it.
    for (uint64_t k = 1; k < 50; ++k) {
      const uint64_t at = clock.PaceFor(k);
      EXPECT_GE(clock.Due(at), k);
      EXPECT_LT(clock.Due(at - 1), k);
    }
  }
}

TEST(WatchClockTest, ChangesGoOnFromWhereTheClockStood) {
  WatchClock clock;
  clock.SetSpeed(4, 10);  // 1x for ten ticks, then 8x
  EXPECT_EQ(clock.Due(10), 10u);
  EXPECT_EQ(clock.Due(12), 26u);
  clock.SetSpeed(0, 12);  // then 1/2x: half a tick a timer tick, no jump
  EXPECT_EQ(clock.Due(12), 26u);
  EXPECT_EQ(clock.Due(13), 26u);
  EXPECT_EQ(clock.Due(14), 27u);
  clock.SetSpeed(1, 15);  // the half tick owed is kept
  EXPECT_EQ(clock.Due(15), 27u);
  EXPECT_EQ(clock.Due(16), 28u);

  // Paused: nothing comes due; one turn at a time moves the recording on,
  // and going on starts from there, without a burst or a stall.
  clock.SetPaused(true, 16, 28);
  EXPECT_EQ(clock.Due(100), 28u);
  EXPECT_EQ(clock.PaceFor(29), UINT64_MAX);
  clock.SetPaused(false, 100, 31);
  EXPECT_EQ(clock.Due(100), 31u);
  EXPECT_EQ(clock.Due(101), 32u);
  // After a seek the clock stands at the seek's tick.
  clock.MoveTo(5, 200);
  EXPECT_EQ(clock.Due(200), 5u);
  EXPECT_EQ(clock.Due(203), 8u);
  EXPECT_EQ(clock.PaceFor(6), 201u);
}

TEST(ReplayEngineTest, ClockTextAndSecondsAreTheRetraceClocks) {
  EXPECT_EQ(ClockText(0), "0:00");
  EXPECT_EQ(ClockText(70), "0:00");  // 70 ticks are 0.9988 s
  EXPECT_EQ(ClockText(71), "0:01");
  EXPECT_EQ(ClockText(TicksInSeconds(754)), "12:33");
  EXPECT_EQ(TicksInSeconds(10), 700u);
}

}  // namespace
