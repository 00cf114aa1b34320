#pragma once
#include <string>
#include <string_view>

namespace tsr {
// Record identifiers: a short prefix for the kind, an underscore and a
// time-ordered UUID (version 7), so ids sort roughly by creation.
std::string newId(std::string_view prefix);
}  // namespace tsr
