/*
 * Finds a deep link in a command line and keeps it in the shared DeepLinks state. The facility's
 * setup reads the start-up arguments, receive_deep_link handles later hand-offs, and get_current
 * reports what is stored. Both paths skip the program path and use select_deep_link.
 */
#include "facilities/deep_link.hpp"

#include <glib.h>

#include <algorithm>

namespace tessarind::facilities {

std::optional<std::string> select_deep_link(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes) {
  // Any other count, including none or a link plus a flag, yields no link.
  if (arguments.size() != 1) return std::nullopt;
  const std::string& candidate = arguments.front();
  if (!g_uri_is_valid(candidate.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
  char* scheme = g_uri_parse_scheme(candidate.c_str());
  if (!scheme) return std::nullopt;
  const bool configured = std::any_of(schemes.begin(), schemes.end(),
                                      [&](const std::string& s) { return g_ascii_strcasecmp(s.c_str(), scheme) == 0; });
  g_free(scheme);
  if (!configured) return std::nullopt;
  return candidate;
}

host::Facility deep_link(std::shared_ptr<DeepLinks> state, std::vector<std::string> argv) {
  host::Facility f;
  f.module = "deep-link";
  f.setup = [state, argv = std::move(argv)](host::App& app) {
    const std::vector<std::string> arguments(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
    if (auto link = select_deep_link(arguments, app.config().deep_link_schemes)) state->current = {*link};
  };
  f.commands["get_current"] = [state](host::App&, const host::Invocation&, host::Reply reply) {
    // Answers null before any link arrives, otherwise a one-element array.
    reply(host::Outcome::success(state->current.empty() ? host::Json(nullptr) : host::Json(state->current)));
  };
  return f;
}

void receive_deep_link(host::App& app, DeepLinks& state, const std::vector<std::string>& argv) {
  const std::vector<std::string> arguments(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
  auto link = select_deep_link(arguments, app.config().deep_link_schemes);
  if (!link) return;
  state.current = {*link};
  // Unlike setup, this also tells open pages, sending the same one-element array form.
  app.emit("deep-link://new-url", host::Json::array({*link}));
}

}  // namespace tessarind::facilities
