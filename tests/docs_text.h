// Reading the texts a player reads (the README, the manual page) for the
// tests that keep them in step with the game.
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines from the one that is `first` up to the next one starting with
// `next` (not included), or to the end.
inline std::string Section(const std::string& text, const std::string& first,
                           const std::string& next) {
  std::istringstream in(text);
  std::string line, section;
  bool inside = false;
  while (std::getline(in, line)) {
    if (inside && line.rfind(next, 0) == 0) break;
    if (!inside && line == first) inside = true;
    if (inside) section += line + "\n";
  }
  return section;
}

// Every match of `pattern`'s first group, each line of `text` that matches
// `line` searched on its own.
inline std::set<std::string> Collect(const std::string& text, const std::regex& line,
                                     const std::regex& pattern) {
  std::set<std::string> found;
  std::istringstream in(text);
  std::string each;
  while (std::getline(in, each)) {
    std::smatch part;
    if (!std::regex_search(each, part, line)) continue;
    const std::string wanted = part[1].str();
    for (std::sregex_iterator it(wanted.begin(), wanted.end(), pattern), end; it != end; ++it)
      found.insert((*it)[1].str());
  }
  return found;
}
