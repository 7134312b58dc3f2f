// The one reader of a bounded whole number written as text, for the command
// line, the settings file, the recordings and the best table, and the tools.
#pragma once

#include <cstdint>
#include <string_view>

// A plain decimal number within [low, high]: digits only, with a leading '-'
// only where `low` is negative; no '+', no spaces, nothing before or after.
// On success `value` holds it; otherwise `value` is left as it was.
bool ReadNumber(std::string_view text, int64_t low, int64_t high, int64_t& value);
bool ReadNumber(std::string_view text, int low, int high, int& value);
