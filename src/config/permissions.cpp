/*
 * Builds the command allow-list and enforces it. build_permissions collects
 * "plugin:<module>|<command>" names into one grant, tied to the configured window label and app
 * origin. check_command judges each call against the grants, using origins computed by origin_of.
 * shell_open_allowed is a separate check that the whole address matches a regular expression.
 */
#include "config/permissions.hpp"

#include <glib.h>

#include <algorithm>
#include <regex>

namespace tessarind {

namespace {

void add_module(std::set<std::string>& out, std::string_view module, std::initializer_list<std::string_view> commands) {
  // Module "app" with "version" gives "plugin:app|version", the exact string check_command looks
  // up.
  for (auto c : commands) out.insert("plugin:" + std::string(module) + "|" + std::string(c));
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

Permissions build_permissions(const Config& config) {
  std::set<std::string> c;
  // The host's core set: read-only queries, events, menus and tray, window dragging.
  add_module(c, "app",
             {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "host_version"});
  add_module(c, "event", {"emit", "emit_to", "listen", "unlisten"});
  add_module(c, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add_module(c, "menu",
             {"append",
              "create_default",
              "get",
              "insert",
              "is_checked",
              "is_enabled",
              "items",
              "new",
              "popup",
              "prepend",
              "remove",
              "remove_at",
              "set_accelerator",
              "set_as_app_menu",
              "set_as_help_menu_for_nsapp",
              "set_as_window_menu",
              "set_as_windows_menu_for_nsapp",
              "set_checked",
              "set_enabled",
              "set_icon",
              "set_text",
              "text"});
  add_module(c, "path",
             {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  add_module(c, "resources", {"close"});
  add_module(c, "tray",
             {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
              "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
  add_module(c, "webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  add_module(c, "window",
             {"available_monitors",
              "current_monitor",
              "cursor_position",
              "get_all_windows",
              "inner_position",
              "inner_size",
              "internal_toggle_maximize",
              "is_always_on_top",
              "is_closable",
              "is_decorated",
              "is_enabled",
              "is_focused",
              "is_fullscreen",
              "is_maximizable",
              "is_maximized",
              "is_minimizable",
              "is_minimized",
              "is_resizable",
              "is_visible",
              "monitor_from_point",
              "outer_position",
              "outer_size",
              "primary_monitor",
              "scale_factor",
              "start_dragging",
              "start_resize_dragging",
              "theme",
              "title"});
  // The facilities' sets.
  add_module(c, "deep-link", {"get_current"});
  add_module(c, "shell", {"open"});
  add_module(c, "updater", {"check", "download", "download_and_install", "install"});
  add_module(c, "window-state", {"filename", "restore_state", "save_window_state"});
  // On Linux the installer does not restart the application, so the update card's
  // "Restart" needs this one command beyond the host's sets.
  add_module(c, "process", {"restart"});

  Permissions p;
  // The grant names only the configured window label. Its origin is whatever build_config left in
  // app_origin, which is the development server's origin in a development build.
  p.grants.push_back({{config.window.label}, config.app_origin, std::move(c)});
  return p;
}

std::string origin_of(std::string_view url) {
  GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  // A string GLib cannot parse gives an empty origin.
  if (!uri) return {};
  std::string origin;
  const char* host = g_uri_get_host(uri);
  // A URL without a host, such as "about:blank", gives an empty origin, and check_command never
  // accepts that for the page.
  if (host && *host) {
    origin = lower(g_uri_get_scheme(uri)) + "://" + lower(host);
    if (g_uri_get_port(uri) != -1) origin += ":" + std::to_string(g_uri_get_port(uri));
  }
  g_uri_unref(uri);
  return origin;
}

Decision check_command(const Permissions& permissions, std::string_view command, std::string_view window_label,
                       std::string_view page_url, std::string_view frame_url) {
  const std::string cmd(command);
  const std::string page_origin = origin_of(page_url), frame_origin = origin_of(frame_url);
  bool known = false;
  for (const Grant& g : permissions.grants) {
    // known records that some grant names the command, so the refusal can tell an ungranted
    // command apart from a wrong window or origin.
    if (!g.commands.contains(cmd)) continue;
    known = true;
    if (std::find(g.windows.begin(), g.windows.end(), window_label) == g.windows.end()) continue;
    // Both the page and the calling frame must match, so a frame from another origin is refused
    // even inside a granted page.
    if (page_origin.empty() || page_origin != g.origin || frame_origin != g.origin) continue;
    return {true, {}};
  }
  if (!known) return {false, cmd + " not allowed: the command is not granted"};
  // A frame without an origin is shown as 'null' in the message.
  return {false, cmd + " not allowed: window '" + std::string(window_label) + "' at origin '" +
                     (frame_origin.empty() ? std::string("null") : frame_origin) + "' has no grant for it"};
}

bool shell_open_allowed(const std::string& pattern, std::string_view address) {
  const std::regex re(pattern, std::regex::ECMAScript);
  return std::regex_match(address.begin(), address.end(), re);
}

}  // namespace tessarind
