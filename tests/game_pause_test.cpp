// While the platform has the retrace timer paused, the retrace callback is
// not called: the gravity counter, the wobble's clock and its angles stand
// still, and after the resume they go on one tick at a time.
#include <gtest/gtest.h>

#include "data/game_state.h"
#include "game/game.h"
#include "main/main_program.h"
#include "render/render.h"
#include "scripted/scripted.h"
#include "sound/sound.h"

namespace {

TEST(PauseTest, NothingOfTheGameMovesWhileTheTimerIsPaused) {
  ResetScripted();
  ResetProgramState();
  Game.WobbleLevel = 5;
  StartMusicAndTimer("morvelin.mod", RetraceSyncValue, RetraceTick);
  ScriptedStepTicks(40);
  const int16_t ticks = Game.TickCounter;
  const int16_t clock = Game.WobbleClock;
  const AngleTripleValue angles = CopyAngleTriple();
  EXPECT_EQ(ticks, 40);
  ASSERT_TRUE(angles.Alpha != 0 || angles.Beta != 0 || angles.Gamma != 0)
      << "the slab never wobbled";

  ASSERT_TRUE(KitPause(true));
  ScriptedStepTicks(500);
  EXPECT_EQ(Game.TickCounter, ticks);
  EXPECT_EQ(Game.WobbleClock, clock);
  const AngleTripleValue still = CopyAngleTriple();
  EXPECT_EQ(still.Alpha, angles.Alpha);
  EXPECT_EQ(still.Beta, angles.Beta);
  EXPECT_EQ(still.Gamma, angles.Gamma);

  ASSERT_TRUE(KitPause(false));
  ScriptedStepTicks(1);
  EXPECT_EQ(Game.TickCounter, ticks + 1);
  EXPECT_EQ(Game.WobbleClock, clock + 1);
  StopMusicAndTimer();
  EXPECT_FALSE(KitPause(true)) << "no timer, nothing to pause";
}

}  // namespace
