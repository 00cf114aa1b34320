#pragma once
// Links of the application's own scheme. A lone argument that is a URL of a
// configured scheme becomes the current deep link, at start and when a second
// start hands its arguments over; pages then get "deep-link://new-url".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace tessarind::facilities {

// The deep link carried by a command line (arguments after the program path):
// exactly one argument, a valid URL whose scheme is configured.
std::optional<std::string> select_deep_link(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes);

struct DeepLinks {
  std::vector<std::string> current;  // at most one URL
};

host::Facility deep_link(std::shared_ptr<DeepLinks> state, std::vector<std::string> argv);

// For the single-instance callback: argv holds the program path first.
void receive_deep_link(host::App& app, DeepLinks& state, const std::vector<std::string>& argv);

}  // namespace tessarind::facilities
