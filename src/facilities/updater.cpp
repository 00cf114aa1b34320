/*
 * Carries updates from the release feed to the installed executable and exposes them as the
 * updater and process facilities. check fetches the feed from each configured endpoint in turn,
 * parses it, compares its semantic version with the running one and, when newer, files a
 * PendingUpdate under a fresh rid in the shared UpdaterState. download fetches that package with
 * progress events and stores it only after its signature verifies; install extracts and installs
 * only a stored, verified package, so download must come first. Network and disk work runs on
 * detached threads that post replies and events back to the event loop. restart then executes the
 * installed file in place of this process.
 */
#include "facilities/updater.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "facilities/update_package.hpp"

namespace tessarind::facilities {

namespace {

using host::Json;
using host::Outcome;

bool parse_number(std::string_view s, unsigned long long& out) {
  // "0" is accepted but "01" is refused, as semantic versions forbid leading zeros; from_chars
  // also fails on a value that overflows 64 bits.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Always yields at least one part: "" gives [""], and "a..b" gives ["a", "", "b"], which lets
// callers spot empty identifiers.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

struct HttpResult {
  long status = 0;
  Bytes body;
  std::string error;
};

// Per-transfer context handed to curl as write data: the body to fill, the callbacks and whether
// the start callback has fired.
struct Transfer {
  Bytes* body;
  std::function<void(std::optional<std::uint64_t>)> on_start;
  std::function<void(std::size_t)> on_chunk;
  CURL* curl;
  bool started = false;
};

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t len = size * n;
  // On the first chunk the headers are complete, so the Content-Length (or -1 when the server sent
  // none) is read once and reported before any progress.
  if (!t->started) {
    t->started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (t->on_start) t->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  t->body->insert(t->body->end(), data, data + len);
  if (t->on_chunk) t->on_chunk(len);
  // Returning the full length tells curl the chunk was accepted; any other value would abort the
  // transfer.
  return len;
}

HttpResult http_get(const std::string& url, std::function<void(std::optional<std::uint64_t>)> on_start = {},
                    std::function<void(std::size_t)> on_chunk = {}) {
  HttpResult r;
  CURL* curl = curl_easy_init();
  if (!curl) return {0, {}, "the HTTP client failed to initialise"};
  Transfer t{&r.body, std::move(on_start), std::move(on_chunk), curl};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // Both the first request and any redirect are limited to http and https.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
  // A transfer slower than 1 byte per second for 60 seconds is aborted; NOSIGNAL keeps curl's
  // timeouts from using signals, as these calls run on worker threads.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  // curl's detailed error text is preferred; a completed transfer with status 400 or above also
  // counts as failed, though its body was read.
  if (code != CURLE_OK)
    r.error = *errbuf ? errbuf : curl_easy_strerror(code);
  else if (r.status >= 400)
    r.error = url + " answered " + std::to_string(r.status);
  curl_easy_cleanup(curl);
  return r;
}

struct PendingUpdate {
  std::string version;
  FeedPackage package;
  std::optional<Bytes> verified;  // after download
};

// Shared through a shared_ptr by every command and background thread; the mutex guards both the
// map and next_rid, which counts up from 1 so each check gets a new handle.
struct UpdaterState {
  std::mutex mutex;
  std::map<long, PendingUpdate> updates;
  long next_rid = 1;
};

// Resolved once at start: after an install renames a new file over the executable,
// /proc/self/exe names the old, deleted one.
const std::string& install_target() {
  static const std::string target = [] {
    if (const char* p = std::getenv("TESSARIND_INSTALL_PATH"); p && *p)
      return std::string(p);  // tests install elsewhere
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }();
  return target;
}

// /proc/self/cmdline holds the arguments separated by NUL bytes, program path first.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

// Runs `work` off the event loop and replies from it.
void in_background(host::App& app, host::Reply reply, std::function<Outcome()> work) {
  // The thread is detached, so the App it holds by reference must outlive it; the reply is posted
  // back to run on the event loop.
  std::thread([&app, reply = std::move(reply), work = std::move(work)]() mutable {
    Outcome result = work();
    app.post([reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
  }).detach();
}

std::optional<long> rid_of(const Json& args) {
  const auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<long>();
}

// Downloads and verifies; emits progress on the caller's channel.
Outcome download(host::App& app, UpdaterState& state, long rid, const std::string& channel) {
  // The entry is copied under the lock so the network transfer runs without holding it.
  PendingUpdate update;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.updates.find(rid);
    if (it == state.updates.end()) return Outcome::failure("no update with this handle");
    update = it->second;
  }
  // Events are posted to the event loop rather than sent from this thread; with no channel no
  // events are sent.
  auto send = [&app, channel](Json event) {
    if (!channel.empty()) app.post([&app, channel, event = std::move(event)] { app.send_to_channel(channel, event); });
  };
  HttpResult r = http_get(
      update.package.url,
      [&](std::optional<std::uint64_t> length) {
        Json data = Json::object();
        if (length) data["contentLength"] = *length;
        send({{"event", "Started"}, {"data", data}});
      },
      [&](std::size_t n) {
        send({{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
      });
  if (!r.error.empty()) return Outcome::failure("download failed: " + r.error);
  // The body is checked against the key from the configuration, and only a body that passes is
  // stored below, which is what install later relies on.
  if (auto bad = verify_signature(r.body, update.package.signature, app.config().updater_public_key))
    return Outcome::failure(*bad);
  send({{"event", "Finished"}});
  std::lock_guard lock(state.mutex);
  state.updates[rid].verified = std::move(r.body);
  return Outcome::success();
}

Outcome install(UpdaterState& state, long rid) {
  // Copies the verified bytes under the lock so extraction and disk writes run unlocked.
  Bytes package;
  {
    std::lock_guard lock(state.mutex);
    auto it = state.updates.find(rid);
    if (it == state.updates.end()) return Outcome::failure("no update with this handle");
    if (!it->second.verified) return Outcome::failure("the update has not been downloaded");
    package = *it->second.verified;
  }
  auto extracted = extract_executable(package);
  if (!extracted.executable) return Outcome::failure(extracted.error);
  const std::string target = install_target();
  if (target.empty()) return Outcome::failure("cannot find the running executable");
  if (auto error = install_executable(*extracted.executable, target)) return Outcome::failure(*error);
  return Outcome::success();
}

// Reads the channel name from the onEvent argument's "__channel" string; anything else yields an
// empty name and so a download with no events.
std::string channel_of(const Json& args) {
  const auto it = args.find("onEvent");
  if (it != args.end() && it->is_object() && it->contains("__channel") && (*it)["__channel"].is_string())
    return (*it)["__channel"].get<std::string>();
  return {};
}

}  // namespace

std::optional<SemVer> parse_version(std::string_view text) {
  // Example: "v1.2.3-rc.1+build.7" loses "v" and "+build.7", leaving core "1.2.3" and pre "rc.1".
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  if (const auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  SemVer v;
  std::string_view core = text;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    v.pre = std::string(text.substr(dash + 1));
    // "1.2.3-" is refused, as are empty identifiers like "rc..1" and numeric ones with leading
    // zeros like "rc.01".
    if (v.pre.empty()) return std::nullopt;
    for (auto id : split(v.pre, '.'))
      if (id.empty() || (is_numeric(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
  }
  const auto parts = split(core, '.');
  if (parts.size() != 3 || !parse_number(parts[0], v.major) || !parse_number(parts[1], v.minor) ||
      !parse_number(parts[2], v.patch))
    return std::nullopt;
  return v;
}

int compare_versions(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above any pre-release of the same core: 1.0.0-rc.1 < 1.0.0.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  const auto ai = split(a.pre, '.'), bi = split(b.pre, '.');
  for (std::size_t i = 0; i < std::min(ai.size(), bi.size()); ++i) {
    const bool an = is_numeric(ai[i]), bn = is_numeric(bi[i]);
    if (an && bn) {
      // Numeric identifiers have no leading zeros, so a longer one is larger ("10" > "9") and
      // equal lengths compare as text.
      if (ai[i].size() != bi[i].size()) return ai[i].size() < bi[i].size() ? -1 : 1;
      if (ai[i] != bi[i]) return ai[i] < bi[i] ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;  // numeric identifiers sort first
    } else if (ai[i] != bi[i]) {
      return ai[i] < bi[i] ? -1 : 1;
    }
  }
  // When all shared identifiers are equal the longer list wins: "alpha" < "alpha.1".
  if (ai.size() == bi.size()) return 0;
  return ai.size() < bi.size() ? -1 : 1;
}

FeedParse parse_feed(std::string_view text) {
  // Parsed without exceptions; malformed JSON comes back as a discarded value.
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {std::nullopt, "the release feed is not a JSON object"};
  Feed feed;
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return {std::nullopt, "the release feed has no version"};
  feed.version = version->get<std::string>();
  if (!parse_version(feed.version)) return {std::nullopt, "the release feed's version " + feed.version + " is invalid"};
  if (auto n = doc.find("notes"); n != doc.end() && n->is_string()) feed.notes = n->get<std::string>();
  if (auto d = doc.find("pub_date"); d != doc.end() && d->is_string()) feed.pub_date = d->get<std::string>();
  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return {std::nullopt, "the release feed has no platforms"};
  // Any entry of the platforms object without a non-empty url or signature fails the whole feed,
  // even for targets other than the running one.
  for (const auto& [target, entry] : platforms->items()) {
    const auto url = entry.is_object() ? entry.find("url") : entry.end();
    const auto sig = entry.is_object() ? entry.find("signature") : entry.end();
    if (!entry.is_object() || url == entry.end() || !url->is_string() || url->get<std::string>().empty())
      return {std::nullopt, "the release feed entry for " + target + " has no url"};
    if (sig == entry.end() || !sig->is_string() || sig->get<std::string>().empty())
      return {std::nullopt, "the release feed entry for " + target + " has no signature"};
    feed.platforms[target] = {url->get<std::string>(), sig->get<std::string>()};
  }
  return {std::move(feed), {}};
}

UpdateDecision decide_update(const Feed& feed, std::string_view current, std::string_view target) {
  const auto offered = parse_version(feed.version), running = parse_version(current);
  if (!offered || !running)
    return {false, {}, "cannot compare versions " + feed.version + " and " + std::string(current)};
  // An equal or older offer returns the default decision: not available and no error.
  if (compare_versions(*offered, *running) <= 0) return {};
  const auto it = feed.platforms.find(std::string(target));
  // A missing package for this target is reported only when a newer version is offered.
  if (it == feed.platforms.end()) return {false, {}, "the release feed has no package for " + std::string(target)};
  return {true, it->second, {}};
}

host::Facility updater() {
  auto state = std::make_shared<UpdaterState>();
  host::Facility f;
  f.module = "updater";
  f.setup = [](host::App&) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    install_target();
  };
  f.commands["check"] = [state](host::App& app, const host::Invocation&, host::Reply reply) {
    in_background(app, std::move(reply), [&app, state]() -> Outcome {
      const Config& config = app.config();
      std::string last_error = "no release feed endpoint is configured";
      // Endpoints are tried in order and only a failed fetch moves on to the next; a feed that is
      // fetched but invalid ends the check with its error.
      for (const auto& endpoint : config.updater_endpoints) {
        HttpResult r = http_get(endpoint);
        if (!r.error.empty()) {
          last_error = "cannot fetch the release feed: " + r.error;
          continue;
        }
        auto parsed = parse_feed(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()));
        if (!parsed.feed) return Outcome::failure(parsed.error);
        const auto decision = decide_update(*parsed.feed, config.version, config.updater_target);
        if (!decision.error.empty()) return Outcome::failure(decision.error);
        // No newer release replies with null instead of an update description.
        if (!decision.available) return Outcome::success(nullptr);
        std::lock_guard lock(state->mutex);
        const long rid = state->next_rid++;
        state->updates[rid] = {parsed.feed->version, decision.package, std::nullopt};
        return Outcome::success({{"rid", rid},
                                 {"version", parsed.feed->version},
                                 {"currentVersion", config.version},
                                 {"date", parsed.feed->pub_date},
                                 {"body", parsed.feed->notes}});
      }
      return Outcome::failure(last_error);
    });
  };
  f.commands["download"] = [state](host::App& app, const host::Invocation& call, host::Reply reply) {
    const auto rid = rid_of(call.args);
    if (!rid) return reply(Outcome::failure("download needs the update's rid"));
    in_background(app, std::move(reply),
                  [&app, state, rid = *rid, ch = channel_of(call.args)] { return download(app, *state, rid, ch); });
  };
  f.commands["install"] = [state](host::App& app, const host::Invocation& call, host::Reply reply) {
    const auto rid = rid_of(call.args);
    if (!rid) return reply(Outcome::failure("install needs the update's rid"));
    in_background(app, std::move(reply), [state, rid = *rid] { return install(*state, rid); });
  };
  f.commands["download_and_install"] = [state](host::App& app, const host::Invocation& call, host::Reply reply) {
    const auto rid = rid_of(call.args);
    if (!rid) return reply(Outcome::failure("download_and_install needs the update's rid"));
    in_background(app, std::move(reply), [&app, state, rid = *rid, ch = channel_of(call.args)] {
      Outcome downloaded = download(app, *state, rid, ch);
      // Install runs only when the download succeeded; otherwise the download's failure is the
      // reply.
      return downloaded.ok ? install(*state, rid) : downloaded;
    });
  };
  return f;
}

host::Facility process() {
  host::Facility f;
  f.module = "process";
  f.commands["restart"] = [](host::App& app, const host::Invocation&, host::Reply reply) {
    const std::string& target = install_target();
    std::vector<std::string> args = own_arguments();
    if (target.empty() || args.empty()) return reply(Outcome::failure("cannot find the installed executable"));
    // The new process starts from the installed file instead of whatever path this one was
    // launched by.
    args[0] = target;
    // State is saved first because execv replaces the process without running the normal exit
    // path.
    app.save_state();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(target.c_str(), argv.data());  // returns only on failure; this process goes on
    reply(Outcome::failure("cannot restart: " + std::string(std::strerror(errno))));
  };
  return f;
}

}  // namespace tessarind::facilities
