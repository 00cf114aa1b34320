#pragma once
// The web-view host that the shell is assembled from: a window from the
// configuration, the app protocol over the asset index, the page-to-native
// command channel under the permission tables, and events back to the pages.
// Facilities talk only to this interface; src/host/gtk/ implements it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_index.hpp"
#include "config/config.hpp"
#include "config/permissions.hpp"

namespace tessarind::host {

using Json = nlohmann::json;

// A command's result: a value for the page, or an error text it receives as a rejection.
struct Outcome {
  bool ok = true;
  Json value;
  std::string error;
  static Outcome success(Json v = nullptr) { return {true, std::move(v), {}}; }
  static Outcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};
using Reply = std::function<void(Outcome)>;

struct Invocation {
  std::string command;  // "plugin:<module>|<command>"
  Json args;
  std::string window_label;
  std::string page_url;   // the window's current page
  std::string frame_url;  // the frame that sent the call
};

// Window state as the window-state facility keeps it.
struct WindowState {
  std::uint32_t width = 0, height = 0;
  std::optional<std::int32_t> x, y;  // unset: the host places the window
  std::int32_t prev_x = 0, prev_y = 0;
  bool maximized = false, visible = true, decorated = true, fullscreen = false;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual void navigate(const std::string& url) = 0;  // asynchronous; failures are the page's business
  virtual std::string url() const = 0;
  virtual WindowState state() const = 0;
  virtual void apply_state(const WindowState& state) = 0;
};

class App {
 public:
  virtual ~App() = default;
  virtual const Config& config() const = 0;
  virtual Window* window(const std::string& label) = 0;
  virtual std::vector<Window*> windows() = 0;
  // Delivers an event to every app-protocol page; `channel` pages get it through invoke callbacks.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // Delivers a message to the page callback that an invocation passed as a channel.
  virtual void send_to_channel(const std::string& channel, const Json& message) = 0;
  // Runs work on the event-loop thread; callable from any thread.
  virtual void post(std::function<void()> work) = 0;
  // Ends the event loop; the facilities' exit hooks run first.
  virtual void quit() = 0;
  // Runs the facilities' exit hooks (window state) without ending, before the process is replaced.
  virtual void save_state() = 0;
  // Installs the host's external-link script on every page; a trusted click on a
  // link with target "_blank" to a web, mail or phone address is handed to `opener`.
  virtual void set_link_opener(std::function<void(const std::string&)> opener) = 0;
};

using Command = std::function<void(App&, const Invocation&, Reply)>;

struct Facility {
  std::string module;               // commands are "plugin:<module>|<name>"
  std::function<void(App&)> setup;  // in registration order, before any window exists
  std::map<std::string, Command> commands;
  std::function<void(App&, Window&)> window_created;  // before the window is first shown
  std::function<void(App&)> exiting;                  // window closed, or SIGTERM/SIGINT/SIGHUP
};

struct Context {
  Config config;
  Permissions permissions;
  const assets::AssetIndex* assets = nullptr;
};

// Failure of run: the reason the application could not start.
struct RunError {
  std::string message;
};

class Builder {
 public:
  Builder& facility(Facility f) {
    facilities_.push_back(std::move(f));
    return *this;
  }
  Builder& setup(std::function<void(App&)> step) {
    setup_ = std::move(step);
    return *this;
  }
  // Blocks for the life of the application; returns an error only when it cannot start.
  std::optional<RunError> run(Context context);

 private:
  std::vector<Facility> facilities_;
  std::function<void(App&)> setup_;
};

}  // namespace tessarind::host
