// The table of the ten best games: its order, its text and its lines on the
// text screen.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "keeping/kept_files.h"
#include "keeping/recording.h"
#include "port/numbers.h"

namespace {

// The first line of the table must equal this exactly, or ParseBestGames refuses the whole text.
constexpr const char* BestMagic = "morvelin-best 1";

// "YYYY-MM-DD HH:MM:SS"
bool DateShaped(std::string_view date) {
  // A '0' here stands for any digit; every other character must match itself. The fixed width is
  // what lets RebuildBestGames put dates in order by comparing them as text.
  constexpr std::string_view shape = "0000-00-00 00:00:00";
  if (date.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '0' ? (date[i] < '0' || date[i] > '9') : date[i] != shape[i]) return false;
  }
  return true;
}

// Cuts the next word off the front of `rest`, separated by one space.
bool TakeWord(std::string_view& rest, std::string_view& word) {
  // Fails on a leading space, so two spaces in a row are refused, and also when no space is left.
  // The last field of a line therefore cannot be taken this way; ParseBestGames reads the file
  // name from what remains.
  const size_t space = rest.find(' ');
  if (space == 0 || space == std::string_view::npos) return false;
  word = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return true;
}

}  // namespace

size_t BestGamePlace(const std::vector<BestGame>& table, int32_t lines) {
  // A game without a row is no best game, however few games are kept.
  if (lines < 1) return BestGamesKept;
  // The place is counted from 0, and a tie goes below the games already there: with 30, 20, 20 and
  // 10 rows in the table, a new game of 20 gets place 3. BestGamesKept as the result means no
  // place.
  size_t place = 0;
  while (place < table.size() && table[place].Lines >= lines) ++place;
  return place < BestGamesKept ? place : BestGamesKept;
}

// Needs a table already in order, most rows first. The caller compares the returned place with
// BestGamesKept to learn whether the game went in; a full table loses its last entry.
size_t InsertBestGame(std::vector<BestGame>& table, const BestGame& game) {
  const size_t place = BestGamePlace(table, game.Lines);
  if (place >= BestGamesKept) return place;
  table.insert(table.begin() + static_cast<std::ptrdiff_t>(place), game);
  if (table.size() > BestGamesKept) table.resize(BestGamesKept);
  return place;
}

// The file name stands last on its line because it may hold spaces. TableFileField escapes its
// control characters, so a line break in a name cannot split the entry.
std::string FormatBestGames(const std::vector<BestGame>& table) {
  std::string out = std::string(BestMagic) + "\n";
  out += "# place, rows, speed, piece set, date and time, recording\n";
  for (size_t i = 0; i < table.size(); ++i) {
    const BestGame& g = table[i];
    out += std::to_string(i + 1) + " " + std::to_string(g.Lines) + " " + SpeedWord(g.DropInterval) +
           " " + std::to_string(g.PieceSetChoice) + " " + g.Date + " " + TableFileField(g.File) +
           "\n";
  }
  return out;
}

// Reads what FormatBestGames writes, and also takes lines ending in "\r\n". One bad line refuses
// everything: `fail` empties the table, so the caller never sees half of it and can rebuild from
// the recordings.
bool ParseBestGames(std::string_view text, std::vector<BestGame>& table, std::string& error) {
  table.clear();
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    table.clear();
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  size_t position = 0;
  while (position < text.size()) {
    const size_t end = text.find('\n', position);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(position, stop - position);
    position = end == std::string_view::npos ? text.size() : end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (line != BestMagic) return fail("not a table of best games");
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::string_view rest = line, word;
    int64_t place, lines, set;
    BestGame g;
    // The place must be one more than the entries read so far, so a lost, repeated or swapped line
    // shows up as damage.
    if (!TakeWord(rest, word) || !ReadNumber(word, 0, BestGamesKept, place) ||
        place != static_cast<int64_t>(table.size()) + 1)
      return fail("the places run 1 to 10 in order");
    if (!TakeWord(rest, word) || !ReadNumber(word, 0, INT32_MAX, lines))
      return fail("the rows are a whole number");
    g.Lines = static_cast<int32_t>(lines);
    // Equal rows are allowed, as BestGamePlace puts ties below one another. Its search relies on
    // this order.
    if (!table.empty() && table.back().Lines < g.Lines)
      return fail("a game with more rows below one with fewer");
    const GameSpeed* speed = nullptr;
    if (!TakeWord(rest, word) || (speed = SpeedOfWord(word)) == nullptr)
      return fail("the speed is hard, medium or easy");
    g.DropInterval = speed->DropInterval;
    if (!TakeWord(rest, word) || !ReadNumber(word, 0, 1, set))
      return fail("the piece set is 0 or 1");
    g.PieceSetChoice = static_cast<int16_t>(set);
    // 19 characters of date, one space and at least one character of file name make 21; the name
    // starts at index 20.
    if (rest.size() < 21 || !DateShaped(rest.substr(0, 19)) || rest[19] != ' ')
      return fail("the date is YYYY-MM-DD HH:MM:SS");
    g.Date = std::string(rest.substr(0, 19));
    if (!FileOfTableField(rest.substr(20), g.File))
      return fail("the file name holds a control code");
    table.push_back(std::move(g));
  }
  // An empty text never enters the loop, so the check of the first line has not run.
  if (lineNumber == 0) return fail("the table is empty");
  return true;
}

// Enters the games in the order they were played. Ties go to the earlier game, so the order of
// insertion decides who stands higher, and the sort has to come first.
std::vector<BestGame> RebuildBestGames(std::vector<BestGame> games) {
  // Games of the same second: "..._5-rows.txt" came before "..._5-rows-2.txt".
  auto stem = [](const std::string& file) {
    // With the ending left on, '-' sorts before '.', and the second game of a second would come
    // before the first.
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0
               ? file.substr(0, file.size() - 4)
               : file;
  };
  std::stable_sort(games.begin(), games.end(), [&stem](const BestGame& a, const BestGame& b) {
    if (a.Date != b.Date) return a.Date < b.Date;
    const std::string x = stem(a.File), y = stem(b.File);
    if (x.size() != y.size() && (x.compare(0, y.size(), y) == 0 || y.compare(0, x.size(), x) == 0))
      return x.size() < y.size();
    return x < y;
  });
  std::vector<BestGame> table;
  for (const BestGame& g : games) InsertBestGame(table, g);
  return table;
}

// Takes the place counted from 0, so 2 gives "3rd of your best ten". Places past the table give an
// empty line.
std::string BestPlaceLine(size_t place, int32_t lines) {
  if (place >= BestGamesKept) return "";
  if (place == 0) return "A new best: " + std::to_string(lines) + (lines == 1 ? " row" : " rows");
  const size_t n = place + 1;
  const char* suffix = n == 2 ? "nd" : n == 3 ? "rd" : "th";
  return std::to_string(n) + suffix + " of your best ten";
}
