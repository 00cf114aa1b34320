#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsr {

// Milliseconds since the Unix epoch. Tests move time by setting an offset.
int64_t nowMs();
void setClockOffsetMs(int64_t offset);
// ISO 8601 in UTC with milliseconds and a "Z" designator.
std::string isoFromMs(int64_t ms);
std::string isoNow();
// Accepts ISO 8601 date-time text with a zone designator (Z or ±hh:mm); nullopt otherwise.
std::optional<int64_t> msFromIso(std::string_view text);

}  // namespace tsr
