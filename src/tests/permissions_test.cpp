#include <gtest/gtest.h>

#include "config/permissions.hpp"

using namespace tessarind;

namespace {
const Config kConfig = [] {
  Config c = build_config();
  return c;
}();
const Permissions kPermissions = build_permissions(kConfig);
}  // namespace

TEST(Permissions, OneGrantForWindowMainOnAppPages) {
  ASSERT_EQ(kPermissions.grants.size(), 1u);
  const Grant& g = kPermissions.grants.front();
  // The host's and facilities' sets (99 commands) and the restart after an update.
  EXPECT_EQ(g.commands.size(), 100u);
  EXPECT_TRUE(g.commands.contains("plugin:process|restart"));
  EXPECT_EQ(g.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(g.origin, "tessarind-app://localhost");
  // The window opens on the embedded entry page, which is of the granted origin.
  EXPECT_EQ(kConfig.start_url, "tessarind-app://localhost/index.html");
  EXPECT_EQ(origin_of(kConfig.start_url), g.origin);
  for (const char* used : {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:shell|open",
                           "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
                           "plugin:deep-link|get_current", "plugin:window-state|save_window_state"})
    EXPECT_TRUE(g.commands.contains(used)) << used;
}

TEST(Permissions, CheckAdmitsOnlyGrantedCommandsFromAppPagesOfMain) {
  const std::string app = "tessarind-app://localhost/index.html";
  struct Case {
    const char* what;
    std::string command, window, page, frame;
    bool allowed;
  } cases[] = {
      {"embedded page of main", "plugin:updater|check", "main", app, app, true},
      {"deep route of the embedded page", "plugin:shell|open", "main", "tessarind-app://localhost/inbox/1?x=1",
       "tessarind-app://localhost/inbox/1?x=1", true},
      {"hosted copy", "plugin:updater|check", "main", "http://127.0.0.1:4000/", "http://127.0.0.1:4000/", false},
      {"another window", "plugin:updater|check", "settings", app, app, false},
      {"frame of another origin inside the embedded page", "plugin:shell|open", "main", app,
       "https://example.com/embed", false},
      {"embedded frame inside a foreign page", "plugin:shell|open", "main", "https://example.com/", app, false},
      {"unknown command", "plugin:fs|read_file", "main", app, app, false},
      {"command without the plugin prefix", "updater|check", "main", app, app, false},
      {"another host under the app scheme", "plugin:updater|check", "main", "tessarind-app://evil/index.html",
       "tessarind-app://evil/index.html", false},
      {"user-info that names the app host", "plugin:updater|check", "main",
       "https://tessarind-app:%2F%2Flocalhost@evil.example/", "https://tessarind-app:%2F%2Flocalhost@evil.example/",
       false},
      {"a port on the app host", "plugin:updater|check", "main", "tessarind-app://localhost:8080/",
       "tessarind-app://localhost:8080/", false},
      {"no page at all", "plugin:updater|check", "main", "", "", false},
      {"about:blank", "plugin:updater|check", "main", "about:blank", "about:blank", false},
  };
  for (const auto& c : cases) {
    const Decision d = check_command(kPermissions, c.command, c.window, c.page, c.frame);
    EXPECT_EQ(d.allowed, c.allowed) << c.what;
    if (!c.allowed) EXPECT_NE(d.reason.find("not allowed"), std::string::npos) << c.what;
  }
}

TEST(Permissions, ShellOpenScope) {
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://example.com/page", true},
      {"http://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+15551234567", true},
      {"file:///etc/passwd", false},
      {"ftp://example.com/file", false},
      {"https://", false},
      {"mailto:", false},
      {"javascript:alert(1)", false},
      {"HTTPS://EXAMPLE.COM", false},
      {" https://example.com", false},
      {"https://example.com\nfile:///etc/passwd", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell_open_allowed(kConfig.shell_open_pattern, c.address), c.allowed) << c.address;
}

TEST(Permissions, OriginOf) {
  EXPECT_EQ(origin_of("tessarind-app://localhost/index.html"), "tessarind-app://localhost");
  EXPECT_EQ(origin_of("HTTP://Example.COM:8080/a?b#c"), "http://example.com:8080");
  EXPECT_EQ(origin_of("mailto:x@example.com"), "");
  EXPECT_EQ(origin_of("not a url"), "");
}
