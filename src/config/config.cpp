/*
 * Builds the shell's fixed Config from compiled-in values and build macros, and lets three of them
 * be overridden by non-empty environment variables. A development build sends the start page and
 * the origin to its UI server instead. app_url joins an origin and an asset path.
 */
#include "config/config.hpp"

#include "config/permissions.hpp"

#include <cstdlib>

#ifndef TESSARIND_HOSTED_URL
#error "TESSARIND_HOSTED_URL must be set by the build"
#endif

namespace tessarind {

namespace {
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so the build value holds.
  return v && *v ? v : fallback;
}

std::string running_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}
}  // namespace

Config build_config() {
  Config c;
  c.product_name = "Tessarind";
  c.version = TESSARIND_VERSION;
  c.identifier = "com.tessarind.desktop";
  c.description = "Tessarind desktop shell";
  c.app_scheme = "tessarind-app";
  c.app_origin = "tessarind-app://localhost";
  c.hosted_url = env_or("TESSARIND_HOSTED_URL", TESSARIND_HOSTED_URL);
  c.window = {"main", "index.html", "Tessarind", 1440, 920, 1100, 700};
  c.updater_endpoints = {env_or("TESSARIND_UPDATER_ENDPOINT", TESSARIND_UPDATER_ENDPOINT)};
  c.updater_public_key = env_or("TESSARIND_UPDATER_PUBKEY", TESSARIND_UPDATER_PUBKEY);
  c.updater_target = running_target();
  c.start_url = app_url(c, c.window.start_path);
  if (const std::string dev = TESSARIND_DEV_UI_URL; !dev.empty()) {
    // A development build serves the pages from the development server, which then holds the grant.
    c.start_url = dev;
    c.app_origin = origin_of(dev);
  }
  c.deep_link_schemes = {"tessarind"};
  c.shell_open_pattern = "^(https?://.+|mailto:.+|tel:.+)$";
  return c;
}

std::string app_url(const Config& config, const std::string& path) {
  // A single leading slash is dropped, so "/index.html" and "index.html" both give
  // "<origin>/index.html".
  return config.app_origin + "/" + (path.starts_with('/') ? path.substr(1) : path);
}

}  // namespace tessarind
