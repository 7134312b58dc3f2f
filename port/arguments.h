// The one reader of a command line, for the game and its tools: a table of
// rows, each an option's name, its value's shape, its help line and what it
// stores. "--size 640x480" and "--size=640x480" are both taken, a value may
// itself begin with a dash, and the help's option lines are made from the
// same rows.
#pragma once

#include <span>
#include <string>

template <typename State>
struct ArgumentRow {
  const char* Name;   // "--size"
  const char* Alias;  // "-h", or nullptr
  const char* Value;  // the value's shape in the help ("WxH"), nullptr for a switch
  const char* Help;   // one line of help
  // Stores the option in `state`; `value` is null for a switch. Result:
  // empty, or why the value is refused ("must be a number from 0 to 100").
  std::string (*Apply)(State& state, const char* value);
};

// Reads argv[1..argc-1] into `state` through the rows. Result: empty, or
// the first problem as one line without the program's name:
// "unexpected argument 'x'", "unknown option '--x'", "--x takes no value",
// "--x needs a value (FILE)" or "--x 'v': <why the row refused it>".
template <typename State>
std::string ReadArguments(int argc, const char* const* argv,
                          std::span<const ArgumentRow<State>> rows, State& state) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string name = arg;
    std::string inlineValue;
    bool hasInline = false;
    if (arg.rfind("--", 0) == 0) {
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
        hasInline = true;
      }
    }
    if (arg.empty() || arg[0] != '-' || arg == "-" || arg == "--")
      return "unexpected argument '" + arg + "'";
    const ArgumentRow<State>* row = nullptr;
    for (const ArgumentRow<State>& r : rows) {
      if (name == r.Name || (r.Alias != nullptr && name == r.Alias)) {
        row = &r;
        break;
      }
    }
    if (row == nullptr) return "unknown option '" + name + "'";
    const char* value = nullptr;
    if (row->Value == nullptr) {
      if (hasInline) return name + " takes no value";
    } else if (hasInline) {
      value = inlineValue.c_str();
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return name + " needs a value (" + row->Value + ")";
    }
    const std::string refused = row->Apply(state, value);
    if (!refused.empty()) return name + " '" + (value ? value : "") + "': " + refused;
  }
  return "";
}

// The help's lines for the rows: "  -h, --help            show this help",
// the help text from column 24 (on a line of its own after a long name),
// every line ending in a line break.
template <typename State>
std::string ArgumentHelp(std::span<const ArgumentRow<State>> rows) {
  std::string text;
  for (const ArgumentRow<State>& r : rows) {
    std::string left = "  ";
    if (r.Alias) left += std::string(r.Alias) + ", ";
    left += r.Name;
    if (r.Value) left += std::string(" ") + r.Value;
    if (left.size() < 24) {
      left.resize(24, ' ');
    } else {
      left += "\n" + std::string(24, ' ');
    }
    text += left + r.Help + "\n";
  }
  return text;
}
