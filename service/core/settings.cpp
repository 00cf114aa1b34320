/*
 * Turns the command line into a Settings value, fills unset paths from the environment and the
 * executable's location, and keeps the data folder's secrets file. parseCommandLine has to run
 * first so that dataDir is known; protectDataFolder and loadOrCreateSecrets then work on that
 * folder, and the latter fills the two secret fields of the same Settings. Usage problems surface
 * as std::invalid_argument, an unreadable secrets file as std::runtime_error, and failed directory
 * creation or rename as filesystem exceptions.
 */
#include "core/settings.hpp"

#include <sys/stat.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/crypto.hpp"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace tsr {

std::string usage() {
  return "usage: tessarind-service --data DIR [--demo] [--dev] [--app-port N] [--api-port N] [--ui DIR]\n"
         "                         [--releases DIR] [--recordings DIR] [--allow-origin ORIGIN]... [--code-send-limit "
         "N]\n"
         "                         [--log-requests] [--max-connections N] [--max-connections-per-address N]\n"
         "                         [--realtime-stall-ms N]\n";
}

// Accepts only a whole decimal number in 0..65535: strtol stops at the first non-digit, so "80x"
// leaves end on 'x' and is refused, and an empty string is refused even though strtol reads it as
// 0. The code send limit and both connection limits are parsed here too, so they share the 65535
// ceiling.
static int parsePort(const std::string& v) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end || n < 0 || n > 65535) throw std::invalid_argument("invalid port: " + v);
  return static_cast<int>(n);
}

// Tries XDG_DATA_HOME, then HOME's .local/share, then a folder relative to the working directory;
// a variable that is set but empty counts as unset.
static std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tessarind-service";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/tessarind-service";
  return "tessarind-data";
}

static std::string defaultUiDir(const char* argv0) {
  // build/bin/tessarind-service → <repo>/platform/dist
  std::error_code ec;
  // On Linux /proc/self/exe resolves to the running binary; if that fails, argv0 is made absolute
  // against the working directory, which points at the binary only when it was started by a path.
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  // Walks up from the binary's folder toward the root and stops at the first ancestor holding a
  // platform folder; the dist path below it is returned even when dist does not exist yet.
  for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (fs::exists(p / "platform" / "dist")) return (p / "platform" / "dist").string();
    if (fs::exists(p / "platform")) return (p / "platform" / "dist").string();
  }
  return "platform/dist";
}

static std::string defaultRecordingsDir(const char* argv0) {
  // build/bin/tessarind-service → build/share/recordings
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  // Two levels above the binary, so a binary in build/bin gives build/share/recordings.
  return (exe.parent_path().parent_path() / "share" / "recordings").string();
}

Settings parseCommandLine(int argc, char** argv) {
  Settings s;
  bool explicitOrigins = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as this option's value and advances i so the loop skips it; an
    // option given last without its value throws instead of reading past argv.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument("missing value for " + a);
      return argv[++i];
    };
    if (a == "--data")
      s.dataDir = value();
    else if (a == "--demo")
      s.demo = true;
    else if (a == "--dev")
      s.dev = true;
    else if (a == "--app-port")
      s.appPort = parsePort(value());
    else if (a == "--api-port")
      s.apiPort = parsePort(value());
    else if (a == "--ui")
      s.uiDir = value();
    else if (a == "--releases")
      s.releasesDir = value();
    else if (a == "--recordings")
      s.recordingsDir = value();
    else if (a == "--allow-origin") {
      s.allowedOrigins.push_back(value());
      explicitOrigins = true;
    } else if (a == "--code-send-limit")
      s.codeSendLimit = parsePort(value());
    else if (a == "--log-requests")
      s.logRequests = true;
    else if (a == "--max-connections") {
      s.maxConnections = parsePort(value());
      if (s.maxConnections < 1) throw std::invalid_argument("--max-connections must be at least 1");
    } else if (a == "--max-connections-per-address") {
      s.maxConnectionsPerAddress = parsePort(value());
      if (s.maxConnectionsPerAddress < 1)
        throw std::invalid_argument("--max-connections-per-address must be at least 1");
    } else if (a == "--realtime-stall-ms") {
      std::string v = value();
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // Same whole-number check as parsePort, but limited to 100 ms through 600000 ms (ten
      // minutes).
      if (v.empty() || *end || n < 100 || n > 600000)
        throw std::invalid_argument("--realtime-stall-ms must be between 100 and 600000");
      s.realtimeStallMs = static_cast<int>(n);
    } else if (a == "--help" || a == "-h")
      throw std::invalid_argument("");
    else
      throw std::invalid_argument("unknown option: " + a);
  }
  (void)explicitOrigins;
  // Defaults are filled only after every option is read, so an explicit value wins wherever it
  // appears on the line.
  if (s.dataDir.empty()) s.dataDir = defaultDataDir();
  if (s.uiDir.empty()) s.uiDir = defaultUiDir(argc > 0 ? argv[0] : "tessarind-service");
  if (s.recordingsDir.empty()) s.recordingsDir = defaultRecordingsDir(argc > 0 ? argv[0] : "tessarind-service");
  const std::string app = std::to_string(s.appPort);
  // The local origins are appended after any --allow-origin values, so they stay allowed either
  // way; they use the final appPort, so --app-port may come after --allow-origin.
  for (std::string o : {"http://127.0.0.1:" + app, "http://localhost:" + app, std::string("tessarind-app://localhost"),
                        std::string("http://127.0.0.1:3041"), std::string("http://localhost:3041")})
    s.allowedOrigins.push_back(o);
  // Zero means the option was not given: 30 codes per minute with --dev, otherwise 5.
  if (s.codeSendLimit == 0) s.codeSendLimit = s.dev ? 30 : 5;
  // The environment key replaces the built-in default; an empty variable is ignored.
  if (const char* k = std::getenv("TESSARIND_PUSHER_KEY"); k && *k) s.pusherKey = k;
  return s;
}

void protectDataFolder(const std::string& dataDir) {
  ::umask(077);
  for (const char* name :
       {"secrets.json", "service.sqlite", "service.sqlite-wal", "service.sqlite-shm", "outbox.jsonl"}) {
    fs::path file = fs::path(dataDir) / name;
    std::error_code ec;
    // Errors land in ec and are ignored, so a missing file or one whose mode cannot be changed
    // does not stop start-up.
    if (fs::exists(file, ec)) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
  }
}

void loadOrCreateSecrets(Settings& s) {
  // The folder is created before reading; failure throws filesystem_error.
  fs::create_directories(s.dataDir);
  fs::path file = fs::path(s.dataDir) / "secrets.json";
  json::object obj;
  if (fs::exists(file)) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    json::error_code ec;
    auto v = json::parse(ss.str(), ec);
    // A present but malformed file is an error rather than being replaced, so stored secrets are
    // never overwritten with new ones.
    if (ec || !v.is_object()) throw std::runtime_error("cannot read " + file.string());
    obj = v.as_object();
  }
  bool changed = false;
  // Keeps the stored value unless it is missing, not a string or empty; then it writes 32 random
  // bytes as hex (64 characters) and marks the file for rewriting.
  auto ensure = [&](const char* key) {
    if (!obj.contains(key) || !obj[key].is_string() || obj[key].as_string().empty()) {
      obj[key] = crypto::hex(crypto::randomBytes(32));
      changed = true;
    }
    return std::string(obj[key].as_string());
  };
  s.pusherSecret = ensure("realtimeAppSecret");
  s.cookieSecret = ensure("cookieSecret");
  // The environment secret is applied after ensure, so a stored secret still exists on disk; the
  // environment value itself is never written.
  if (const char* env = std::getenv("TESSARIND_PUSHER_SECRET"); env && *env) s.pusherSecret = env;
  if (changed) {
    // Writes a temporary file, sets it to 0600 and renames it over secrets.json, so the file is
    // replaced in one step; the inner scope closes the stream before chmod and rename.
    fs::path tmp = file;
    tmp += ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << json::serialize(obj) << "\n";
    }
    ::chmod(tmp.c_str(), 0600);
    fs::rename(tmp, file);
  }
}

}  // namespace tsr
