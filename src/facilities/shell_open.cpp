/*
 * Opens addresses outside the app. open_with_default_handler launches them. The setup step gives
 * the host a link opener that checks the pattern first. The "open" command checks its arguments
 * and the pattern before launching.
 */
#include "facilities/shell_open.hpp"

#include <gio/gio.h>

#include <cstdlib>

namespace tessarind::facilities {

std::optional<std::string> open_with_default_handler(const std::string& address) {
  GError* error = nullptr;
  bool ok;
  // When TESSARIND_OPENER is set and non-empty, that program is found on PATH and started with the
  // address as its only argument. Success then means only that it started.
  if (const char* opener = std::getenv("TESSARIND_OPENER"); opener && *opener) {
    const char* argv[] = {opener, address.c_str(), nullptr};
    ok = g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                       &error);
  } else {
    ok = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  }
  if (ok) return std::nullopt;
  // Uses GLib's error text when there is one, otherwise a generic message naming the address.
  std::string message = error ? error->message : "failed to open " + address;
  if (error) g_error_free(error);
  return message;
}

host::Facility shell_open() {
  host::Facility f;
  f.module = "shell";
  f.setup = [](host::App& app) {
    // Addresses outside the pattern are ignored silently, and launch failures are dropped; only
    // the command reports errors.
    app.set_link_opener([&app](const std::string& address) {
      if (shell_open_allowed(app.config().shell_open_pattern, address)) open_with_default_handler(address);
    });
  };
  f.commands["open"] = [](host::App& app, const host::Invocation& call, host::Reply reply) {
    const auto path = call.args.find("path");
    // "path" must be present and must be a string; anything else is refused before any other
    // check.
    if (path == call.args.end() || !path->is_string()) return reply(host::Outcome::failure("open needs a path"));
    const std::string address = path->get<std::string>();
    // Opening with a named program is never offered to pages.
    if (auto with = call.args.find("with"); with != call.args.end() && !with->is_null())
      return reply(host::Outcome::failure("opening with a named program is not allowed"));
    if (!shell_open_allowed(app.config().shell_open_pattern, address))
      return reply(host::Outcome::failure("the address " + address + " is not allowed by the shell scope"));
    if (auto error = open_with_default_handler(address)) return reply(host::Outcome::failure(*error));
    reply(host::Outcome::success());
  };
  return f;
}

}  // namespace tessarind::facilities
