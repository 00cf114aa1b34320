#pragma once
// What the shell is and how it is set up, fixed when it is built. Build settings
// (hosted address, updater endpoint and key) come from CMake cache variables.
#include <string>
#include <vector>

namespace tessarind {

struct WindowConfig {
  std::string label;
  std::string start_path;  // resolved against the app protocol
  std::string title;
  int width, height;
  int min_width, min_height;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string app_scheme;  // the custom scheme that serves the asset index
  std::string app_origin;  // scheme://host of the embedded pages (the grant's origin)
  std::string start_url;   // window main's first page
  std::string hosted_url;  // where the setup step sends window "main"
  WindowConfig window;
  std::vector<std::string> updater_endpoints;
  std::string updater_public_key;  // Base64 of a minisign public key file
  std::string updater_target;      // key of the release feed's platforms object
  std::vector<std::string> deep_link_schemes;
  std::string shell_open_pattern;
};

// The compiled-in configuration. A few build settings can be pointed elsewhere by
// test-only environment variables (TESSARIND_HOSTED_URL, TESSARIND_UPDATER_ENDPOINT,
// TESSARIND_UPDATER_PUBKEY); without them the build settings hold.
Config build_config();

// The app-protocol address of a path of the asset index ("index.html" -> scheme://localhost/index.html).
std::string app_url(const Config& config, const std::string& path);

}  // namespace tessarind
