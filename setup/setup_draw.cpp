// Setup's pages and the list of kept games on the text mode, in the style
// of the setup programs of the era: a title bar, a double frame on blue, a
// cyan bar over the chosen line, the keys at the bottom.
#include <algorithm>

#include "keeping/replay.h"
#include "setup/setup.h"

namespace {

// The frame covers rows 2 to 21 (2 + 20 - 1) and columns 2 to 77 (2 + 76 - 1), which makes
// kHelpRow the first row below it. A change to the frame's top or height has to move the help row
// too.
constexpr int kFrameTop = 2;
constexpr int kFrameHeight = 20;
constexpr int kFrameLeft = 2;
constexpr int kFrameWidth = 76;
constexpr int kLabelColumn = 6;
constexpr int kValueColumn = 34;
constexpr int kHelpRow = 22;

// A text that is too long keeps its first width - 3 characters and ends in dots: 50 characters at
// width 42 become 39 and "...". The width must be at least 3, because the subtraction is unsigned.
std::string Fit(const std::string& text, size_t width) {
  return text.size() <= width ? text : text.substr(0, width - 3) + "...";
}

// Clears the page before anything else, so callers put their own rows on it afterwards and nothing
// of an earlier page shows through.
void DrawScreen(TextPage& page, const std::string& title, const std::string& keys) {
  page.Clear(SetupColour::Screen);
  page.CursorRow = -1;
  page.Fill(0, 0, 1, TextColumns, ' ', SetupColour::Title);
  page.Put(0, 1, "Morvelin Setup", SetupColour::Title);
  page.Frame(kFrameTop, kFrameLeft, kFrameHeight, kFrameWidth, SetupColour::Frame, true);
  // The title lies over the top border, so it has to follow the frame. " Setup " is 7 wide and
  // starts at column 2 + (76 - 7) / 2 = 36.
  const std::string heading = " " + title + " ";
  page.Put(kFrameTop, kFrameLeft + (kFrameWidth - static_cast<int>(heading.size())) / 2, heading,
           SetupColour::Frame);
  page.Fill(TextRows - 1, 0, 1, TextColumns, ' ', SetupColour::Title);
  page.Put(TextRows - 1, 1, keys, SetupColour::Title);
}

void DrawDialog(TextPage& page, const std::vector<std::string>& lines) {
  // The 4 extra rows are the two borders and a blank row inside each. Two lines give a height of 6
  // and a top of 9, with the text on rows 11 and 12.
  const int height = static_cast<int>(lines.size()) + 4;
  const int top = 12 - height / 2;
  page.Fill(top, 14, height, 52, ' ', SetupColour::Dialog);
  page.Frame(top, 14, height, 52, SetupColour::Dialog, false);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The box takes columns 14 to 65. A line of the full 48 characters runs from column 16 to 63,
    // one blank inside each border.
    const std::string text = Fit(lines[i], 48);
    page.Put(top + 2 + static_cast<int>(i), 40 - static_cast<int>(text.size()) / 2, text,
             SetupColour::Dialog);
  }
}

}  // namespace

// Draws everything anew from the model and changes nothing in it. The dialog of the current mode
// comes last because it has to cover the entries beneath it.
void DrawSetup(const SetupModel& model, TextPage& page) {
  const SetupPage& shown = model.Page();
  DrawScreen(page, shown.Title,
             "Up/Down choose   Enter change   Left/Right adjust   Backspace clears   Esc back");
  int row = SetupModel::FirstEntryRow;
  for (size_t i = 0; i < shown.Entries.size(); ++i, ++row) {
    const SetupEntry& entry = shown.Entries[i];
    const bool chosen = static_cast<int>(i) == model.Selected();
    std::string label = entry.Label;
    if (entry.Kind == SetupEntryKind::Page || entry.Kind == SetupEntryKind::Games) label += " >";
    page.Put(row, kLabelColumn, label, SetupColour::Screen);
    const std::string value = model.ValueText(entry);
    // 42 characters from column 34 end at column 75, which is also where the bar ends.
    page.Put(row, kValueColumn, Fit(value, 42),
             entry.Kind == SetupEntryKind::Info ? SetupColour::Note : SetupColour::Value);
    // Painted after the texts, since Put sets a colour of its own. On a page with nothing but Info
    // lines Selected still points at one of them, hence the test of the kind.
    if (chosen && entry.Kind != SetupEntryKind::Info)
      page.Paint(row, kFrameLeft + 2, kFrameWidth - 4, SetupColour::Bar);
  }
  ++row;
  for (const std::string& note : shown.Notes)
    page.Put(row++, kLabelColumn, note, SetupColour::Note);

  // The range is tested before the entry is read, as a page may have no entries at all.
  const int selected = model.Selected();
  if (selected >= 0 && selected < static_cast<int>(shown.Entries.size()) &&
      shown.Entries[static_cast<size_t>(selected)].Kind != SetupEntryKind::Info)
    page.Put(kHelpRow, kFrameLeft + 1, Fit(shown.Entries[static_cast<size_t>(selected)].Help, 76),
             SetupColour::Note);

  // Null outside Capture and Swap, so only those two cases below may use it.
  const SetupEntry* capturing = model.Capturing();
  switch (model.CurrentMode()) {
    case SetupModel::Mode::Capture: {
      const bool pad = capturing->Key.rfind("pad_", 0) == 0;
      DrawDialog(page, {std::string(pad ? "press the button for " : "press the key for ") +
                            capturing->Label,
                        "Esc cancels, Backspace clears"});
      break;
    }
    case SetupModel::Mode::Swap:
      DrawDialog(page, {model.SwapName() + " is already " + ActionLabel(model.SwapWith()),
                        "Enter swaps it with " + capturing->Label + ", Esc cancels"});
      break;
    case SetupModel::Mode::AskKeep:
      DrawDialog(page, {"Keep the changes?", "Y or Enter keeps them, N drops them,",
                        "Esc goes back to setup"});
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the theatre's list

std::string KeptGameLine(const KeptGame& game) {
  std::string place = game.Place > 0 ? std::to_string(game.Place) : "";
  // Pads to two characters, so 7 becomes " 7" and a game without a place gets two blanks. The size
  // is compared first because the unsigned subtraction would otherwise wrap.
  place.insert(0, place.size() < 2 ? 2 - place.size() : 0, ' ');
  // A damaged recording shows its name and problem only; its date, rows and length are not read.
  if (game.Damaged) return place + "  " + game.Name + ": damaged, " + game.Problem;
  std::string rows = std::to_string(game.Lines) + (game.Lines == 1 ? " row" : " rows");
  rows.insert(0, rows.size() < 9 ? 9 - rows.size() : 0, ' ');
  std::string speed = SpeedWord(game.DropInterval);
  speed.resize(6, ' ');
  // Both branches give 16 characters, which keeps the columns after the date in line.
  const std::string date = game.Date.size() >= 16 ? game.Date.substr(0, 16) : "(no date)       ";
  return place + "  " + date + "  " + rows + "  " + speed + "  set " +
         std::to_string(game.PieceSetChoice) + "  " + ClockText(game.Ticks);
}

GamesList::GamesList(KeptGames games) : games_(std::move(games)) {
  // The pointers taken here must lead into games_, not into the constructor's parameter, which has
  // been moved from. An empty section gets one line without a game, and the blank line after each
  // section counts as a heading, so neither can be chosen.
  auto section = [this](const char* heading, const std::vector<KeptGame>& games, const char* none) {
    lines_.push_back(Line{heading, true, nullptr});
    if (games.empty()) lines_.push_back(Line{std::string("   ") + none, false, nullptr});
    for (const KeptGame& g : games) lines_.push_back(Line{KeptGameLine(g), false, &g});
    lines_.push_back(Line{"", true, nullptr});
  };
  section("Your best ten", games_.Best, "No best games yet: a game with a row makes the table.");
  section("Recent games", games_.Recent, "No games kept yet.");
  // The first game that can be watched is chosen. With none, selected_ stays -1, and Move and
  // Enter then do nothing.
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    if (Selectable(i)) {
      selected_ = i;
      break;
    }
  }
}

bool GamesList::Selectable(int index) const {
  return index >= 0 && index < static_cast<int>(lines_.size()) &&
         lines_[static_cast<size_t>(index)].Game != nullptr &&
         !lines_[static_cast<size_t>(index)].Game->Damaged;
}

// Watch is set only after Selectable has accepted the line, so the index is valid here. The
// pointer lives as long as this list.
const KeptGame* GamesList::Chosen() const {
  return outcome_ == Outcome::Watch ? lines_[static_cast<size_t>(selected_)].Game : nullptr;
}

void GamesList::Move(int by) {
  if (selected_ < 0) return;
  for (int at = selected_ + by; at >= 0 && at < static_cast<int>(lines_.size()); at += by) {
    if (Selectable(at)) {
      selected_ = at;
      break;
    }
  }
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + VisibleRows) top_ = selected_ - VisibleRows + 1;
  // The heading above the first game stays in view.
  if (top_ == 1) top_ = 0;
}

void GamesList::Input(const PortInput& input) {
  if (input.What == PortInput::Kind::Quit) {
    outcome_ = Outcome::Leave;
    return;
  }
  if (input.What == PortInput::Kind::MouseMove || input.What == PortInput::Kind::MouseClick) {
    const int index = top_ + input.Row - FirstRow;
    if (input.Row < FirstRow || input.Row >= FirstRow + VisibleRows || !Selectable(index)) return;
    selected_ = index;
    if (input.What == PortInput::Kind::MouseClick) outcome_ = Outcome::Watch;
    return;
  }
  switch (input.Key) {
    case PortKey::Up:
      Move(-1);
      break;
    case PortKey::Down:
      Move(1);
      break;
    case PortKey::PageUp:
    case PortKey::Home:
      // Single steps, since Move does not wrap: once no game is left in that direction, the
      // remaining calls leave the choice alone.
      for (int i = 0; i < 40; ++i) Move(-1);
      break;
    case PortKey::PageDown:
    case PortKey::End:
      for (int i = 0; i < 40; ++i) Move(1);
      break;
    case PortKey::Enter:
      if (Selectable(selected_)) outcome_ = Outcome::Watch;
      break;
    case PortKey::Escape:
      outcome_ = Outcome::Leave;
      break;
    default:
      break;
  }
}

void DrawGamesList(const GamesList& list, TextPage& page) {
  DrawScreen(page, "Your kept games", "Up/Down choose   Enter watch   Esc back");
  const auto& lines = list.Lines();
  for (int i = 0; i < GamesList::VisibleRows; ++i) {
    const int index = list.Top() + i;
    if (index >= static_cast<int>(lines.size())) break;
    const GamesList::Line& line = lines[static_cast<size_t>(index)];
    const int row = GamesList::FirstRow + i;
    // The order of the tests matters: headings and the line of an empty section have no game, so
    // Game is tested before Damaged is read.
    const uint8_t colour = line.Heading                      ? SetupColour::Frame
                           : line.Game && line.Game->Damaged ? SetupColour::Damaged
                                                             : SetupColour::Screen;
    page.Put(row, line.Heading ? 5 : 6, Fit(line.Text, 70), colour);
    if (index == list.Selected())
      page.Paint(row, kFrameLeft + 2, kFrameWidth - 4, SetupColour::Bar);
  }
  page.Put(kHelpRow, kFrameLeft + 1,
           "While watching: Up/Down speed, Space pause, S a turn, Left/Right 10 s, End, Esc",
           SetupColour::Note);
}
