#pragma once
// The signed update package of the Linux target: a .tar.gz holding the new
// `tessarind` executable, signed in the minisign format. Installing verifies the
// signature, extracts the executable to a temporary file beside the target and
// renames it over the target, so the running program is never half replaced.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::facilities {

using Bytes = std::vector<unsigned char>;

// `signature` and `public_key` are Base64 of the minisign signature file and public
// key file. Returns the reason the data is not signed by that key, or nothing.
std::optional<std::string> verify_signature(const Bytes& data, std::string_view signature, std::string_view public_key);

struct Extracted {
  std::optional<Bytes> executable;
  std::string error;
};
// The `tessarind` regular file of a gzip-compressed tar archive. Other entries are
// ignored and no path from the archive is ever used on disk.
Extracted extract_executable(const Bytes& package);

// Writes `executable` to a temporary file in the target's folder and renames it over
// `target`. Returns the failure, if any.
std::optional<std::string> install_executable(const Bytes& executable, const std::string& target);

// Verify, extract, install.
std::optional<std::string> install_package(const Bytes& package, std::string_view signature,
                                           std::string_view public_key, const std::string& target);

}  // namespace tessarind::facilities
