#pragma once
// Size, place, maximised, visible, decorated and full-screen state of each
// window, restored when the window is created and saved when the application
// ends (window closed or SIGTERM, as at logout).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.hpp"

namespace tessarind::facilities {

using WindowStates = std::map<std::string, host::WindowState>;

// Reads the state file's text. Unreadable or malformed text gives no states; in
// a window's entry, a missing or mistyped field keeps its default (size falls
// back to `default_width` × `default_height`, position to "host places it").
WindowStates parse_window_states(std::string_view text, std::uint32_t default_width, std::uint32_t default_height);
std::string serialize_window_states(const WindowStates& states);

std::string window_state_path(const std::string& identifier);

host::Facility window_state();

}  // namespace tessarind::facilities
