#pragma once
// Updates: read the release feed, compare its version with the running one,
// download the running target's package with progress events, verify its
// signature and install it (see update_package.hpp for the Linux package).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.hpp"

namespace tessarind::facilities {

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre;  // pre-release identifiers, without the "-"
};
std::optional<SemVer> parse_version(std::string_view text);
// <0, 0, >0 by semantic-version precedence (build metadata ignored).
int compare_versions(const SemVer& a, const SemVer& b);

struct FeedPackage {
  std::string url;
  std::string signature;
};
struct Feed {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, FeedPackage> platforms;
};
struct FeedParse {
  std::optional<Feed> feed;
  std::string error;
};
FeedParse parse_feed(std::string_view text);

struct UpdateDecision {
  bool available = false;
  FeedPackage package;  // when available
  std::string error;    // non-empty on failure
};
// Whether `feed` offers a newer release for `target` than `current`.
UpdateDecision decide_update(const Feed& feed, std::string_view current, std::string_view target);

host::Facility updater();

// "plugin:process|restart": after an update is installed, run the installed
// executable in place of this process with the same arguments (window state is
// saved first). Registered after the five facilities of the start-up list.
host::Facility process();

}  // namespace tessarind::facilities
