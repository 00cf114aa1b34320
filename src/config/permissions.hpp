#pragma once
// Which native commands a page may call. One grant: the listed commands, for
// window "main", for pages of the app protocol only.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace tessarind {

struct Grant {
  std::vector<std::string> windows;
  std::string origin;              // only pages (and frames) of this origin
  std::set<std::string> commands;  // "plugin:<module>|<command>"
};

struct Permissions {
  std::vector<Grant> grants;
};

Permissions build_permissions(const Config& config);

// "scheme://host[:port]" of a URL, lower-cased; empty when it has none.
std::string origin_of(std::string_view url);

struct Decision {
  bool allowed;
  std::string reason;  // why it was refused, for the caller's error
};

// A call is allowed when one grant names the command and the window, and both the
// window's page and the calling frame belong to the grant's origin.
Decision check_command(const Permissions& permissions, std::string_view command, std::string_view window_label,
                       std::string_view page_url, std::string_view frame_url);

// The shell-open scope: only addresses that match the configured pattern.
bool shell_open_allowed(const std::string& pattern, std::string_view address);

}  // namespace tessarind
