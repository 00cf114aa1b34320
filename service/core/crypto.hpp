#pragma once
#include <string>
#include <string_view>

namespace tsr::crypto {

std::string randomBytes(size_t n);
std::string hex(std::string_view bytes);
std::string base64url(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view message);  // raw digest
std::string sha256(std::string_view data);                               // raw digest
bool constantTimeEqual(std::string_view a, std::string_view b);
// A uniformly drawn string of `length` characters from `alphabet`.
std::string randomString(size_t length, std::string_view alphabet);

}  // namespace tsr::crypto
