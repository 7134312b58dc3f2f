/*
 * Checks the form of the text by hand before std::from_chars converts it, then checks the range;
 * the int reader goes through the 64-bit one.
 */
#include "port/numbers.h"

#include <charconv>

bool ReadNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  // Twenty characters are enough for the longest int64_t, "-9223372036854775808". Leading zeros
  // count towards the limit.
  if (text.empty() || text.size() > 20) return false;
  const bool negative = text[0] == '-';
  // With `low` at 0 even "-0" is refused, and so is a lone "-".
  if (negative && (low >= 0 || text.size() == 1)) return false;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  int64_t read = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
  // Twenty digits can still overflow int64_t, which from_chars reports in `ec`.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (read < low || read > high) return false;
  value = read;
  return true;
}

bool ReadNumber(std::string_view text, int low, int high, int& value) {
  int64_t read = 0;
  if (!ReadNumber(text, int64_t{low}, int64_t{high}, read)) return false;
  // The cast loses nothing, since the value already lies between two ints.
  value = static_cast<int>(read);
  return true;
}
