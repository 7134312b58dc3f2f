// Setup and the theatre in the window: the entry points the main program
// calls (morvelin --setup, morvelin --games, the closing screen's keys, the
// browser's buttons), their pages drawn on the emulated text mode.
#pragma once

#include <string>

#include "keeping/keeping.h"
#include "platform/text_screen.h"
#include "setup/setup_model.h"

// ---------------------------------------------------------------- drawing

// The colours of the pages: grey on blue, white frames, a cyan bar.
namespace SetupColour {
constexpr uint8_t Screen = TextColour::Attribute(TextColour::LightGrey, TextColour::Blue);
constexpr uint8_t Frame = TextColour::Attribute(TextColour::White, TextColour::Blue);
constexpr uint8_t Value = TextColour::Attribute(TextColour::Yellow, TextColour::Blue);
constexpr uint8_t Note = TextColour::Attribute(TextColour::LightCyan, TextColour::Blue);
constexpr uint8_t Bar = TextColour::Attribute(TextColour::Black, TextColour::Cyan);
constexpr uint8_t Title = TextColour::Attribute(TextColour::Black, TextColour::LightGrey);
constexpr uint8_t Dialog = TextColour::Attribute(TextColour::White, TextColour::Red);
constexpr uint8_t Damaged = TextColour::Attribute(TextColour::LightRed, TextColour::Blue);
}  // namespace SetupColour

// Setup's page as it stands.
void DrawSetup(const SetupModel& model, TextPage& page);

// ---------------------------------------------------------------- the theatre's list

// The list of kept games: the best ten, then the recent games; a damaged
// recording is one line that cannot be chosen.
class GamesList {
 public:
  enum class Outcome : uint8_t { Running, Watch, Leave };
  struct Line {
    std::string Text;
    bool Heading = false;
    const KeptGame* Game = nullptr;  // null for a heading or an empty list's line
  };

  explicit GamesList(KeptGames games);
  // The lines point into the games it holds.
  GamesList(const GamesList&) = delete;
  GamesList& operator=(const GamesList&) = delete;
  void Input(const PortInput& input);
  const std::vector<Line>& Lines() const { return lines_; }
  int Selected() const { return selected_; }
  int Top() const { return top_; }
  Outcome Result() const { return outcome_; }
  // The game chosen to watch.
  const KeptGame* Chosen() const;

  static constexpr int FirstRow = 4;
  static constexpr int VisibleRows = 17;

 private:
  bool Selectable(int index) const;
  void Move(int by);

  KeptGames games_;
  std::vector<Line> lines_;
  int selected_ = -1;
  int top_ = 0;
  Outcome outcome_ = Outcome::Running;
};

// One game's line: place, date, rows, speed, set and length.
std::string KeptGameLine(const KeptGame& game);
void DrawGamesList(const GamesList& list, TextPage& page);

// ---------------------------------------------------------------- in the window

// What setup sees of the program now: every setting with its value and its
// default, the controllers, the displays and the folders.
SetupContext CurrentSetupContext(PortScreen* screen);

// Setup in the window until the player leaves it; the settings file written
// (atomically, only what differs from the defaults) when the changes are
// kept. True when the player went on to the list of kept games.
bool RunSetup();
// The list of kept games in the window; the recording chosen to watch, or
// empty when the player left.
std::string RunGamesList();
