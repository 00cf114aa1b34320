/*
 * Answers the commands that the page's bridge sends to the host's own modules once the permission
 * check has passed. run_core_command branches on the module and then on the command name, and
 * replies through the given Reply with one Outcome. Anything it does not recognise falls through
 * to a single "not available" failure. arg_string and path_command read the string arguments and
 * handle the path module, and monitor_json turns a GDK monitor into the JSON shape shared by the
 * four monitor commands.
 */
#include "host/gtk/core_commands.hpp"

#include <filesystem>

namespace tessarind::host::gtk {

namespace {

namespace fs = std::filesystem;

// Returns JSON null for a null monitor, so callers can pass lookups that find nothing straight
// through. Geometry is multiplied by the scale factor to give device pixels: a 1920×1080 monitor
// at scale 2 reports 3840×2160.
Json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  const char* model = gdk_monitor_get_model(m);
  const int scale = gdk_monitor_get_scale_factor(m);
  return {{"name", model ? model : ""},
          {"position", {{"x", g.x * scale}, {"y", g.y * scale}}},
          {"size", {{"width", g.width * scale}, {"height", g.height * scale}}},
          {"scaleFactor", scale}};
}

// Gives an empty string when the key is absent or its value is not a string, so callers only need
// to test for emptiness.
std::string arg_string(const Invocation& call, const char* key) {
  const auto it = call.args.find(key);
  return it != call.args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns nullopt for an unknown name, and the caller then falls through to the final failure
// reply. Every path command works on the "path" argument, which is empty when it is missing.
std::optional<Outcome> path_command(const std::string& name, const Invocation& call) {
  const fs::path p = arg_string(call, "path");
  if (name == "basename") return Outcome::success(p.filename().string());
  if (name == "dirname") return Outcome::success(p.parent_path().string());
  // std::filesystem includes the leading dot in the extension, and substr(1) removes it:
  // "a/b.tar.gz" gives "gz". A file with no extension gives a failure instead of an empty string.
  if (name == "extname") {
    const std::string ext = p.extension().string();
    if (ext.empty()) return Outcome::failure("the path has no extension");
    return Outcome::success(ext.substr(1));
  }
  if (name == "is_absolute") return Outcome::success(p.is_absolute());
  if (name == "normalize") return Outcome::success(p.lexically_normal().string());
  // "resolve" starts from the process's current directory and "join" starts from an empty path.
  // Non-string parts are skipped. Because operator/= replaces the path when the part is absolute,
  // joining ["a", "/b"] gives "/b".
  if (name == "join" || name == "resolve") {
    fs::path out = name == "resolve" ? fs::current_path() : fs::path();
    if (auto it = call.args.find("paths"); it != call.args.end() && it->is_array())
      for (const auto& part : *it)
        if (part.is_string()) out /= part.get<std::string>();
    return Outcome::success(out.lexically_normal().string());
  }
  return std::nullopt;
}

}  // namespace

void run_core_command(App& app, GtkWidget* window, WebKitWebView* view, const std::string& module,
                      const std::string& name, const Invocation& call, const Reply& reply) {
  GtkWindow* win = GTK_WINDOW(window);
  GdkWindow* gdk = gtk_widget_get_window(window);
  const Config& cfg = app.config();
  // The GDK window exists only once the widget is realised. Before that the state is treated as
  // all-clear, so the is_* flag queries answer false.
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);

  if (module == "app") {
    if (name == "name") return reply(Outcome::success(cfg.product_name));
    if (name == "version") return reply(Outcome::success(cfg.version));
    if (name == "identifier") return reply(Outcome::success(cfg.identifier));
    if (name == "bundle_type") return reply(Outcome::success("tarball"));
    if (name == "host_version")
      return reply(Outcome::success(std::to_string(webkit_get_major_version()) + "." +
                                    std::to_string(webkit_get_minor_version()) + "." +
                                    std::to_string(webkit_get_micro_version())));
    // Accepted without doing anything, so the page's calls succeed.
    if (name == "register_listener" || name == "remove_listener") return reply(Outcome::success());
  }
  if (module == "event") {
    if (name == "emit" || name == "emit_to") {
      const std::string event = arg_string(call, "event");
      if (event.empty()) return reply(Outcome::failure("emit needs an event name"));
      // A missing payload is sent as null. "emit_to" is treated like "emit", so every app page
      // receives the event.
      app.emit(event, call.args.value("payload", Json(nullptr)));
      return reply(Outcome::success());
    }
    // Listening happens in the page; the native side keeps no listener list.
    if (name == "listen" || name == "unlisten") return reply(Outcome::success());
  }
  if (module == "path") {
    // Unknown path names fall through to the final failure.
    if (auto out = path_command(name, call)) return reply(*out);
  }
  if (module == "window") {
    // Position and size come from GTK in logical units and are scaled to device pixels. The inner
    // and outer variants report the same values.
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(win, &x, &y);
    gtk_window_get_size(win, &w, &h);
    const int scale = gtk_widget_get_scale_factor(window);
    if (name == "inner_size" || name == "outer_size")
      return reply(Outcome::success({{"width", w * scale}, {"height", h * scale}}));
    if (name == "inner_position" || name == "outer_position")
      return reply(Outcome::success({{"x", x * scale}, {"y", y * scale}}));
    if (name == "scale_factor") return reply(Outcome::success(scale));
    if (name == "title") return reply(Outcome::success(gtk_window_get_title(win) ? gtk_window_get_title(win) : ""));
    if (name == "is_maximized") return reply(Outcome::success(bool(state & GDK_WINDOW_STATE_MAXIMIZED)));
    if (name == "is_minimized") return reply(Outcome::success(bool(state & GDK_WINDOW_STATE_ICONIFIED)));
    if (name == "is_fullscreen") return reply(Outcome::success(bool(state & GDK_WINDOW_STATE_FULLSCREEN)));
    if (name == "is_focused") return reply(Outcome::success(bool(gtk_window_is_active(win))));
    if (name == "is_visible") return reply(Outcome::success(bool(gtk_widget_get_visible(window))));
    if (name == "is_decorated") return reply(Outcome::success(bool(gtk_window_get_decorated(win))));
    if (name == "is_resizable" || name == "is_maximizable")
      return reply(Outcome::success(bool(gtk_window_get_resizable(win))));
    // Fixed answers: this shell never disables minimising or closing.
    if (name == "is_minimizable" || name == "is_closable") return reply(Outcome::success(true));
    if (name == "is_enabled") return reply(Outcome::success(bool(gtk_widget_get_sensitive(window))));
    if (name == "is_always_on_top") return reply(Outcome::success(bool(state & GDK_WINDOW_STATE_ABOVE)));
    if (name == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return reply(Outcome::success(dark ? "dark" : "light"));
    }
    if (name == "get_all_windows") {
      Json labels = Json::array();
      for (Window* each : app.windows()) labels.push_back(each->label());
      return reply(Outcome::success(labels));
    }
    // The decision uses the state read at entry, so a state change still in flight can be missed.
    if (name == "internal_toggle_maximize") {
      if (state & GDK_WINDOW_STATE_MAXIMIZED)
        gtk_window_unmaximize(win);
      else
        gtk_window_maximize(win);
      return reply(Outcome::success());
    }
    // The pointer position is read here, before the remaining commands. Both drag commands begin
    // from it using button 1, and cursor_position returns it.
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int px = 0, py = 0;
    gdk_device_get_position(pointer, nullptr, &px, &py);
    if (name == "start_dragging") {
      gtk_window_begin_move_drag(win, 1, px, py, GDK_CURRENT_TIME);
      return reply(Outcome::success());
    }
    if (name == "start_resize_dragging") {
      static const std::pair<const char*, GdkWindowEdge> kEdges[] = {{"East", GDK_WINDOW_EDGE_EAST},
                                                                     {"North", GDK_WINDOW_EDGE_NORTH},
                                                                     {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
                                                                     {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
                                                                     {"South", GDK_WINDOW_EDGE_SOUTH},
                                                                     {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
                                                                     {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
                                                                     {"West", GDK_WINDOW_EDGE_WEST}};
      // The edge name must match one of the eight entries exactly, including case. Anything else,
      // including a missing value, gives a failure that names the value.
      const std::string edge = arg_string(call, "value");
      for (const auto& [n, e] : kEdges)
        if (edge == n) {
          gtk_window_begin_resize_drag(win, e, 1, px, py, GDK_CURRENT_TIME);
          return reply(Outcome::success());
        }
      return reply(Outcome::failure("unknown resize direction " + edge));
    }
    if (name == "cursor_position") return reply(Outcome::success({{"x", px}, {"y", py}}));
    if (name == "current_monitor")
      return reply(Outcome::success(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : nullptr));
    if (name == "primary_monitor")
      return reply(Outcome::success(monitor_json(gdk_display_get_primary_monitor(display))));
    if (name == "monitor_from_point") {
      // Missing coordinates default to 0, which picks the monitor at the origin.
      const int mx = call.args.value("x", 0), my = call.args.value("y", 0);
      return reply(Outcome::success(monitor_json(gdk_display_get_monitor_at_point(display, mx, my))));
    }
    if (name == "available_monitors") {
      Json list = Json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return reply(Outcome::success(list));
    }
  }
  // The allocation is the view's area in logical pixels, relative to its parent window.
  if (module == "webview") {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    if (name == "get_all_webviews") {
      Json list = Json::array();
      // Each window has one view, so its window label serves as both labels.
      for (Window* each : app.windows()) list.push_back({{"label", each->label()}, {"windowLabel", each->label()}});
      return reply(Outcome::success(list));
    }
    if (name == "webview_position") return reply(Outcome::success({{"x", a.x}, {"y", a.y}}));
    if (name == "webview_size") return reply(Outcome::success({{"width", a.width}, {"height", a.height}}));
    if (name == "internal_toggle_devtools") {
      WebKitSettings* settings = webkit_web_view_get_settings(view);
      // Developer extras must be on before the inspector can be shown. The command shows the
      // inspector each time it is called.
      webkit_settings_set_enable_developer_extras(settings, TRUE);
      webkit_web_inspector_show(webkit_web_view_get_inspector(view));
      return reply(Outcome::success());
    }
  }
  // image, menu, resources and tray: granted, but this platform's shell has no native menus or tray.
  reply(Outcome::failure("plugin:" + module + "|" + name + " is not available on this platform"));
}

}  // namespace tessarind::host::gtk
