// The Linux backend of the host: GTK 3 window, WebKitGTK 4.1 web view, the app
// protocol as a custom URI scheme, and the command channel.
#include <gdk/gdk.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "assets/app_protocol.hpp"
#include "host/gtk/core_commands.hpp"
#include "host/gtk/page_scripts.hpp"
#include "host/host.hpp"

// The window icon's PNG bytes and their length, linked in as C symbols.
extern "C" const unsigned char tessarind_window_icon_png[];
extern "C" const unsigned long tessarind_window_icon_png_size;

namespace tessarind::host {

namespace gtk {

// Names of the isolated script worlds. The command bridge and the link script run in these worlds,
// apart from the page's own globals.
constexpr const char* kBridgeWorld = "tessarind";
constexpr const char* kLinkWorld = "tessarind-links";

class GtkHostWindow;

// The GTK implementation of App. It owns the configuration, the facilities and the windows, and it
// runs the GTK main loop.
class GtkHostApp final : public App {
 public:
  GtkHostApp(Context context, std::vector<Facility> facilities)
      : context_(std::move(context)), facilities_(std::move(facilities)) {}

  const Config& config() const override { return context_.config; }
  Window* window(const std::string& label) override;
  std::vector<Window*> windows() override;
  void emit(const std::string& event, const Json& payload) override;
  void send_to_channel(const std::string& channel, const Json& message) override;
  // Moves the work onto the main loop. The heap copy is run once, because the callback returns
  // G_SOURCE_REMOVE, and the destroy notify then deletes it.
  void post(std::function<void()> work) override {
    auto* boxed = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  void quit() override;
  void save_state() override;
  void set_link_opener(std::function<void(const std::string&)> opener) override { link_opener_ = std::move(opener); }

  std::optional<RunError> run(const std::function<void(App&)>& setup_step);

  const Context& context() const { return context_; }
  void dispatch(GtkHostWindow& window, const std::string& message, WebKitScriptMessageReply* reply, JSCContext* js);
  void open_link(const std::string& href) {
    if (link_opener_) link_opener_(href);
  }
  void deliver(const Json& message);

 private:
  void create_window();
  void serve(WebKitURISchemeRequest* request);

  Context context_;
  std::vector<Facility> facilities_;
  // Owns the windows. Signal handlers hold raw pointers to them, so entries must outlive the main
  // loop.
  std::vector<std::unique_ptr<GtkHostWindow>> windows_;
  std::function<void(const std::string&)> link_opener_;
  // Created in run() and shared by every view, so cookies, storage and the app scheme handler are
  // common to all of them.
  WebKitWebContext* web_context_ = nullptr;
  // Makes sure quit() saves state only once.
  bool exiting_ = false;
};

// Wraps one GTK window and its web view. It mirrors the maximised and full-screen flags, and keeps
// in normal_ the last geometry seen while neither flag was set, so saving while maximised still
// stores the size to restore.
class GtkHostWindow final : public Window {
 public:
  GtkHostWindow(GtkHostApp& app, std::string label, GtkWidget* window, WebKitWebView* view)
      : app_(app), label_(std::move(label)), window_(window), view_(view) {}

  const std::string& label() const override { return label_; }
  void show() override { gtk_widget_show_all(window_); }
  void focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void navigate(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }
  std::string url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }
  // The geometry comes from normal_, while the flags, visibility and decoration are current.
  WindowState state() const override {
    WindowState s = normal_;
    s.maximized = maximized_;
    s.fullscreen = fullscreen_;
    s.visible = gtk_widget_get_visible(window_);
    s.decorated = gtk_window_get_decorated(GTK_WINDOW(window_));
    return s;
  }
  void apply_state(const WindowState& s) override;

  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool start_visible() const { return start_visible_; }

  // Follows moves and resizes of the normal (not maximised, not full-screen) window.
  void track_geometry() {
    // Geometry seen while maximised or full-screen is ignored, so normal_ keeps the size to return
    // to.
    if (maximized_ || fullscreen_) return;
    int x, y, w, h;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    normal_.x = x;
    normal_.y = y;
    normal_.prev_x = x;
    normal_.prev_y = y;
    normal_.width = static_cast<std::uint32_t>(w);
    normal_.height = static_cast<std::uint32_t>(h);
  }
  void track_flags(GdkWindowState state) {
    maximized_ = state & GDK_WINDOW_STATE_MAXIMIZED;
    fullscreen_ = state & GDK_WINDOW_STATE_FULLSCREEN;
  }

 private:
  GtkHostApp& app_;
  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
  WindowState normal_;
  // start_visible_ stays true unless apply_state runs before the window is first shown.
  bool maximized_ = false, fullscreen_ = false, start_visible_ = true;
};

// Restores a saved state. Size is clamped to between the configured minimum and 32768: a width of
// 0 with a minimum of 400 becomes 400, and 100000 becomes 32768. The position is applied only when
// both coordinates are present and the rectangle overlaps some monitor. Visibility is only
// recorded until the window is realised.
void GtkHostWindow::apply_state(const WindowState& s) {
  const auto& cfg = app_.config().window;
  const int w = std::max<int>(static_cast<int>(std::min<std::uint32_t>(s.width, 1u << 15)), cfg.min_width);
  const int h = std::max<int>(static_cast<int>(std::min<std::uint32_t>(s.height, 1u << 15)), cfg.min_height);
  // The default size takes effect on first show, and resize covers a window that is already
  // mapped.
  gtk_window_set_default_size(GTK_WINDOW(window_), w, h);
  gtk_window_resize(GTK_WINDOW(window_), w, h);
  normal_.width = static_cast<std::uint32_t>(w);
  normal_.height = static_cast<std::uint32_t>(h);
  if (s.x && s.y) {
    // A place on a monitor that is gone would hide the window: keep the host's place then.
    GdkDisplay* display = gtk_widget_get_display(window_);
    bool on_screen = false;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkRectangle area;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
      // The overlap test uses the clamped size, so a window that overlaps a monitor by even one
      // pixel keeps its saved place.
      GdkRectangle win{*s.x, *s.y, w, h}, overlap;
      if (gdk_rectangle_intersect(&area, &win, &overlap)) on_screen = true;
    }
    if (on_screen) {
      gtk_window_move(GTK_WINDOW(window_), *s.x, *s.y);
      normal_.x = s.x;
      normal_.y = s.y;
      normal_.prev_x = s.prev_x;
      normal_.prev_y = s.prev_y;
    }
  }
  gtk_window_set_decorated(GTK_WINDOW(window_), s.decorated);
  if (s.maximized)
    gtk_window_maximize(GTK_WINDOW(window_));
  else
    gtk_window_unmaximize(GTK_WINDOW(window_));
  if (s.fullscreen)
    gtk_window_fullscreen(GTK_WINDOW(window_));
  else
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  start_visible_ = s.visible;
  // Before realisation, create_window reads start_visible_ to choose between showing and only
  // realising.
  if (gtk_widget_get_realized(window_)) gtk_widget_set_visible(window_, s.visible);
}

// Linear search that returns the first window with the label, or nullptr.
Window* GtkHostApp::window(const std::string& label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

std::vector<Window*> GtkHostApp::windows() {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

void GtkHostApp::deliver(const Json& message) {
  // The JSON text is a valid JavaScript literal. The guard makes delivery a no-op on pages where
  // the bridge has not defined the receiver.
  const std::string script = "window.__tessarindDeliver && window.__tessarindDeliver(" + message.dump() + ")";
  for (auto& w : windows_) {
    if (origin_of(w->url()) != context_.config.app_origin) continue;  // only pages that hold a grant
    // Evaluated in the bridge world, where the bridge script defines the receiver.
    webkit_web_view_evaluate_javascript(w->view(), script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr,
                                        nullptr);
  }
}

void GtkHostApp::emit(const std::string& event, const Json& payload) {
  deliver({{"kind", "event"}, {"event", event}, {"payload", payload}});
}

void GtkHostApp::send_to_channel(const std::string& channel, const Json& message) {
  deliver({{"kind", "channel"}, {"channel", channel}, {"payload", message}});
}

// Runs every facility's exiting hook, in registration order.
void GtkHostApp::save_state() {
  for (auto& f : facilities_)
    if (f.exiting) f.exiting(*this);
}

// The window's delete-event and the signals can both call quit, and state is saved only on the
// first call. gtk_main_quit still runs each time.
void GtkHostApp::quit() {
  if (!exiting_) {
    exiting_ = true;
    save_state();
  }
  gtk_main_quit();
}

// Takes ownership of the reply and context references handed over by the signal handler. finish
// releases both, so each path must call it exactly once. Facility commands receive it as their
// Reply and may call it later.
void GtkHostApp::dispatch(GtkHostWindow& window, const std::string& message, WebKitScriptMessageReply* reply,
                          JSCContext* js) {
  auto finish = [reply, js](Outcome outcome) {
    if (outcome.ok) {
      // A successful value reaches the page as a JSON string for the bridge to parse.
      JSCValue* value = jsc_value_new_string(js, outcome.value.dump().c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  // Parsing without exceptions: bad text comes back as a discarded value instead of throwing.
  const Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string())
    return finish(Outcome::failure("malformed command"));
  Invocation call;
  call.command = parsed["cmd"].get<std::string>();
  call.args = parsed.value("args", Json::object());
  // Arguments that are not an object are replaced with an empty object, so commands can look up
  // keys without type checks.
  if (!call.args.is_object()) call.args = Json::object();
  call.window_label = window.label();
  call.page_url = window.url();
  // The frame URL is taken from the message, while the window label and page URL come from the
  // host.
  call.frame_url = parsed.value("frame", std::string());

  const Decision decision =
      check_command(context_.permissions, call.command, call.window_label, call.page_url, call.frame_url);
  // Denied commands never reach a facility or the core commands, and the reply carries the
  // checker's reason.
  if (!decision.allowed) return finish(Outcome::failure(decision.reason));

  // "plugin:<module>|<name>"
  const auto bar = call.command.find('|');
  // The 7 skips the "plugin:" prefix: "plugin:window|title" gives module "window" and name
  // "title".
  const std::string module = call.command.substr(7, bar - 7), name = call.command.substr(bar + 1);
  // A facility command takes precedence over a core command with the same module and name, and the
  // first matching facility wins.
  for (auto& f : facilities_) {
    if (f.module != module) continue;
    if (auto it = f.commands.find(name); it != f.commands.end()) return it->second(*this, call, finish);
  }
  run_core_command(*this, window.widget(), window.view(), module, name, call, finish);
}

void GtkHostApp::serve(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  assets::Response r = assets::serve(*context_.assets, path ? path : "");
  // A non-200 result is logged, but its body and status are still sent to the page.
  if (r.status != 200) std::cerr << "asset not found: " << (path ? path : "") << "\n";
  // g_bytes_new copies the body, so r can go out of scope after the request is finished.
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  // fetch() reads the type from the headers, and streaming WebAssembly compilation needs it there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", r.content_type.c_str());
  soup_message_headers_replace(headers, "Content-Length", std::to_string(r.body.size()).c_str());
  // Only the app origin may read these responses across origins.
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", context_.config.app_origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

namespace {

// A null world injects into the page's main world. The allow list limits injection to matching
// URLs, and a null list allows every page.
WebKitUserScript* script(const char* source, WebKitUserContentInjectedFrames frames, const char* world,
                         const char* const* allow) {
  if (!world)
    return webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  return webkit_user_script_new_for_world(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow,
                                          nullptr);
}

std::string user_dir(const char* base, const std::string& identifier) {
  return (std::filesystem::path(base) / identifier).string();
}

}  // namespace

// Builds the single window: scripts and message handlers, the GTK window, the view, signal hooks,
// then the facility hooks, and only after those the load and first show.
void GtkHostApp::create_window() {
  const Config& cfg = context_.config;
  const std::string app_pages = cfg.app_origin + "/*";
  const char* allow[] = {app_pages.c_str(), nullptr};

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tessarind", kBridgeWorld);
  // The shim runs in the main world and the bridge in the isolated bridge world. Both go into top
  // frames of app pages only.
  webkit_user_content_manager_add_script(ucm, script(kPageShim, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr, allow));
  webkit_user_content_manager_add_script(ucm,
                                         script(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kBridgeWorld, allow));
  // The link script and its handler exist only if an opener was set before the window was created.
  // They are injected into every page.
  if (link_opener_) {
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tessarindLink", kLinkWorld);
    webkit_user_content_manager_add_script(
        ucm, script(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kLinkWorld, nullptr));
  }

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), cfg.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(win), cfg.window.width, cfg.window.height);
  GdkGeometry hints{};
  hints.min_width = cfg.window.min_width;
  hints.min_height = cfg.window.min_height;
  // Only the minimum-size hint is set, so the window manager imposes no maximum.
  gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
  {
    GInputStream* in = g_memory_input_stream_new_from_data(
        tessarind_window_icon_png, static_cast<gssize>(tessarind_window_icon_png_size), nullptr);
    // If the PNG does not decode, the window keeps the default icon.
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(in, nullptr, nullptr)) {
      gtk_window_set_icon(GTK_WINDOW(win), icon);
      g_object_unref(icon);
    }
    g_object_unref(in);
  }

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", ucm, nullptr));
  // The view holds its own reference to the content manager.
  g_object_unref(ucm);
  // The view cannot be smaller than the window's minimum either, which keeps the
  // minimum even where no window manager enforces the size hints.
  gtk_widget_set_size_request(GTK_WIDGET(view), cfg.window.min_width, cfg.window.min_height);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));

  // The window takes its label from the configuration.
  auto hosted = std::make_unique<GtkHostWindow>(*this, cfg.window.label, win, view);
  GtkHostWindow* w = hosted.get();
  windows_.push_back(std::move(hosted));

  struct Link {
    GtkHostApp* app;
    GtkHostWindow* window;
  };
  // The Link is deleted by the closure's destroy notify when the handler is disconnected.
  auto* link = new Link{this, w};
  g_signal_connect_data(
      ucm, "script-message-with-reply-received::tessarind",
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, Link* l) -> gboolean {
        char* text = jsc_value_to_string(value);
        // The context and the reply are referenced because dispatch may finish after this handler
        // returns. Returning TRUE tells WebKit that a reply will follow.
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        l->app->dispatch(*l->window, text ? text : "", webkit_script_message_reply_ref(reply), js);
        g_free(text);
        return TRUE;
      }),
      link, [](gpointer data, GClosure*) { delete static_cast<Link*>(data); }, GConnectFlags(0));
  // Hands the href to the opener and replies null at once, so the page never waits on the opener.
  g_signal_connect(ucm, "script-message-with-reply-received::tessarindLink",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  GtkHostApp* app) -> gboolean {
                     char* href = jsc_value_to_string(value);
                     if (href) app->open_link(href);
                     g_free(href);
                     JSCValue* done = jsc_value_new_null(jsc_value_get_context(value));
                     webkit_script_message_reply_return_value(reply, done);
                     g_object_unref(done);
                     return TRUE;
                   }),
                   this);
  // Pages get no new windows; links meant for outside go through the link script.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  // Returning FALSE lets GTK continue its own handling of the event.
  g_signal_connect(win, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, GtkHostWindow* self) -> gboolean {
                     self->track_geometry();
                     return FALSE;
                   }),
                   w);
  g_signal_connect(win, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, GtkHostWindow* self) -> gboolean {
                     self->track_flags(e->new_window_state);
                     return FALSE;
                   }),
                   w);
  // Returning FALSE lets the window close after quit has saved state and stopped the loop.
  g_signal_connect(win, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, GtkHostApp* app) -> gboolean {
                     app->quit();
                     return FALSE;
                   }),
                   this);

  if (g_getenv("TESSARIND_BENCH_FIRST_PAINT")) {
    // For bench/shell: say once when the first page has been painted.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       // Static, so the marker is printed once per process even if the page
                       // reloads.
                       static bool said = false;
                       if (e != WEBKIT_LOAD_FINISHED || said) return;
                       said = true;
                       // Waiting for two animation frames means at least one frame has been
                       // painted before "first-paint" is printed.
                       webkit_web_view_call_async_javascript_function(
                           v,
                           "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;",
                           -1, nullptr, nullptr, nullptr, nullptr,
                           +[](GObject*, GAsyncResult*, gpointer) {
                             std::printf("first-paint\n");
                             std::fflush(stdout);
                           },
                           nullptr);
                     }),
                     nullptr);
  }
  // Facilities run before the load and the first show, so a restored state, including staying
  // hidden, applies before the window appears.
  for (auto& f : facilities_)
    if (f.window_created) f.window_created(*this, *w);
  webkit_web_view_load_uri(view, cfg.start_url.c_str());
  if (w->start_visible())
    gtk_widget_show_all(win);
  else
    gtk_widget_realize(win);
  // Records the starting geometry in case no configure event arrives before saving.
  w->track_geometry();
}

// Facility setup runs before GTK is initialised. A missing display ends the run with an error, and
// the window is never created.
std::optional<RunError> GtkHostApp::run(const std::function<void(App&)>& setup_step) {
  for (auto& f : facilities_)
    if (f.setup) f.setup(*this);
  if (!gtk_init_check(nullptr, nullptr)) return RunError{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)"};

  const Config& cfg = context_.config;
  // Website data and cache go into per-identifier folders under the user's data and cache
  // directories.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", user_dir(g_get_user_data_dir(), cfg.identifier).c_str(), "base-cache-directory",
      user_dir(g_get_user_cache_dir(), cfg.identifier).c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // Keep the session cookie across starts, as a browser would: signing in once is enough.
  webkit_cookie_manager_set_persistent_storage(
      webkit_web_context_get_cookie_manager(web_context_),
      (std::filesystem::path(user_dir(g_get_user_data_dir(), cfg.identifier)) / "cookies.sqlite").c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, cfg.app_scheme.c_str());
  // Marking the app scheme secure and CORS-enabled lets its pages use secure-context features and
  // fetch.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, cfg.app_scheme.c_str());
  webkit_web_context_register_uri_scheme(
      web_context_, cfg.app_scheme.c_str(),
      +[](WebKitURISchemeRequest* request, gpointer app) { static_cast<GtkHostApp*>(app)->serve(request); }, this,
      nullptr);

  // Each handler removes itself after its first call, and quit makes sure state is saved once.
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        sig,
        +[](gpointer app) -> gboolean {
          static_cast<GtkHostApp*>(app)->quit();
          return G_SOURCE_REMOVE;
        },
        this);

  create_window();
  // Posted so the setup step runs inside the main loop, after the window exists.
  if (setup_step) post([this, setup_step] { setup_step(*this); });
  gtk_main();
  // Reached after gtk_main returns, which happens on quit.
  return std::nullopt;
}

}  // namespace gtk

// The Builder's facilities and setup step move into a stack-held app that lives for the whole main
// loop.
std::optional<RunError> Builder::run(Context context) {
  gtk::GtkHostApp app(std::move(context), std::move(facilities_));
  return app.run(setup_);
}

}  // namespace tessarind::host
