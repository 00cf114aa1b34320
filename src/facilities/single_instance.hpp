#pragma once
// Only one running copy per user. The first start binds an abstract Unix socket
// named from the identifier, the user id and the configuration folder; a later start connects, sends the
// hand-off message and exits 0 before it opens anything of its own.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.hpp"

namespace tessarind::facilities {

// The working directory, the program path and each argument joined with "|".
// A literal "|" or "%" inside a field travels as "%7C" / "%25", so arguments
// that contain the separator arrive whole.
std::string encode_handoff(const std::string& cwd, const std::vector<std::string>& argv);

struct Handoff {
  std::string cwd;
  std::vector<std::string> argv;  // program path, then the arguments
};
std::optional<Handoff> parse_handoff(std::string_view message);

// One running copy per user and configuration folder: a run with another
// XDG_CONFIG_HOME is another profile (its own window state and web data).
std::string instance_socket_name(const std::string& identifier, uid_t uid, const std::string& config_dir);

using InstanceCallback = std::function<void(host::App&, const Handoff&)>;
host::Facility single_instance(std::vector<std::string> argv, InstanceCallback callback);

}  // namespace tessarind::facilities
