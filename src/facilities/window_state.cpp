/*
 * Persists window geometry and flags per window label in a JSON file under the user's
 * configuration folder, named by the app identifier. On window creation the file is read and a
 * saved entry for that label is applied, with the configured window size filling missing width or
 * height; restore_state does the same on request. On exit or save_window_state the existing file
 * is read, entries for open windows are replaced with their current state and the whole map is
 * written back, so entries for windows not open survive.
 */
#include "facilities/window_state.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace tessarind::facilities {

namespace {

using Json = nlohmann::json;

// Unsigned targets accept only non-negative JSON integers up to their maximum; signed targets are
// range-checked, so an x of 3000000000 is rejected rather than wrapped.
template <typename T>
std::optional<T> integer_field(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  if constexpr (std::is_unsigned_v<T>) {
    if (it->is_number_unsigned()) {
      const auto v = it->get<std::uint64_t>();
      if (v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
    }
    return std::nullopt;
  } else {
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(v);
  }
}

// A missing or non-boolean value leaves out as it was.
void bool_field(const Json& obj, const char* key, bool& out) {
  const auto it = obj.find(key);
  if (it != obj.end() && it->is_boolean()) out = it->get<bool>();
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Write beside the file, then rename: a crash mid-write never leaves half a file.
bool write_atomically(const std::string& path, const std::string& text) {
  char* dir = g_path_get_dirname(path.c_str());
  // The identifier folder may not exist yet; it is created owner-only, and g_file_set_contents
  // writes through a temporary file before renaming.
  g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  GError* error = nullptr;
  const bool ok = g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error);
  if (error) g_error_free(error);
  return ok;
}

void save_all(host::App& app) {
  const std::string path = window_state_path(app.config().identifier);
  WindowStates states;
  // Existing entries are read so windows not open now keep their saved state; the zero size
  // defaults do not matter as every entry is written back whole.
  if (auto text = read_text(path)) states = parse_window_states(*text, 0, 0);
  for (host::Window* w : app.windows()) states[w->label()] = w->state();
  write_atomically(path, serialize_window_states(states));  // a failure to write is ignored
}

}  // namespace

WindowStates parse_window_states(std::string_view text, std::uint32_t default_width, std::uint32_t default_height) {
  WindowStates states;
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return states;
  for (const auto& [label, obj] : doc.items()) {
    if (!obj.is_object()) continue;
    host::WindowState s;
    s.width = integer_field<std::uint32_t>(obj, "width").value_or(default_width);
    s.height = integer_field<std::uint32_t>(obj, "height").value_or(default_height);
    const auto x = integer_field<std::int32_t>(obj, "x"), y = integer_field<std::int32_t>(obj, "y");
    if (x && y) {
      s.x = x;
      s.y = y;
    }  // half a position is no position
    // A missing previous position falls back to the current one, or to 0 when there is none.
    s.prev_x = integer_field<std::int32_t>(obj, "prev_x").value_or(s.x.value_or(0));
    s.prev_y = integer_field<std::int32_t>(obj, "prev_y").value_or(s.y.value_or(0));
    bool_field(obj, "maximized", s.maximized);
    bool_field(obj, "visible", s.visible);
    bool_field(obj, "decorated", s.decorated);
    bool_field(obj, "fullscreen", s.fullscreen);
    states[label] = s;
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  Json doc = Json::object();
  for (const auto& [label, s] : states) {
    // An absent x or y is written as 0, so on the next read it comes back as a position.
    doc[label] = {{"width", s.width},          {"height", s.height},   {"x", s.x.value_or(0)},
                  {"y", s.y.value_or(0)},      {"prev_x", s.prev_x},   {"prev_y", s.prev_y},
                  {"maximized", s.maximized},  {"visible", s.visible}, {"decorated", s.decorated},
                  {"fullscreen", s.fullscreen}};
  }
  return doc.dump(2);
}

std::string window_state_path(const std::string& identifier) {
  // The file is "<user config dir>/<identifier>/.window-state.json", so another XDG_CONFIG_HOME
  // gives another file.
  char* p = g_build_filename(g_get_user_config_dir(), identifier.c_str(), ".window-state.json", nullptr);
  std::string path = p;
  g_free(p);
  return path;
}

host::Facility window_state() {
  host::Facility f;
  f.module = "window-state";
  f.window_created = [](host::App& app, host::Window& window) {
    const auto text = read_text(window_state_path(app.config().identifier));
    if (!text) return;  // missing or unreadable: the configured size stands
    const auto& w = app.config().window;
    const auto states =
        parse_window_states(*text, static_cast<std::uint32_t>(w.width), static_cast<std::uint32_t>(w.height));
    if (auto it = states.find(window.label()); it != states.end()) window.apply_state(it->second);
  };
  f.exiting = save_all;
  f.commands["filename"] = [](host::App&, const host::Invocation&, host::Reply reply) {
    reply(host::Outcome::success(".window-state.json"));
  };
  f.commands["save_window_state"] = [](host::App& app, const host::Invocation&, host::Reply reply) {
    save_all(app);
    reply(host::Outcome::success());
  };
  f.commands["restore_state"] = [](host::App& app, const host::Invocation& call, host::Reply reply) {
    // The label argument defaults to the calling window's label; a missing or unreadable file
    // still replies success with nothing changed.
    const std::string label = call.args.value("label", std::string(call.window_label));
    host::Window* window = app.window(label);
    if (!window) return reply(host::Outcome::failure("no window labelled " + label));
    const auto text = read_text(window_state_path(app.config().identifier));
    if (text) {
      const auto& w = app.config().window;
      const auto states =
          parse_window_states(*text, static_cast<std::uint32_t>(w.width), static_cast<std::uint32_t>(w.height));
      if (auto it = states.find(label); it != states.end()) window->apply_state(it->second);
    }
    reply(host::Outcome::success());
  };
  return f;
}

}  // namespace tessarind::facilities
