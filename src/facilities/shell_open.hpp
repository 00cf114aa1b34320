#pragma once
// Addresses opened outside the window, with the system's default handler, for
// the "plugin:shell|open" command and for the host's external-link script. Only
// addresses that match the configured pattern are opened.
#include <optional>
#include <string>

#include "host/host.hpp"

namespace tessarind::facilities {

// Hands an address to the default handler (GIO); TESSARIND_OPENER names another
// program for tests. Returns the failure, if any.
std::optional<std::string> open_with_default_handler(const std::string& address);

host::Facility shell_open();

}  // namespace tessarind::facilities
