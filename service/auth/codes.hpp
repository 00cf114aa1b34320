#pragma once
// Rules of e-mail sign-in codes, as pure functions of values and time so the
// tests can walk through expiry and attempt limits without a clock.
#include <cstdint>
#include <string>
#include <string_view>

namespace tsr::auth {

inline constexpr int kCodeLength = 6;
inline constexpr int64_t kCodeLifetimeMs = 5 * 60 * 1000;
inline constexpr int kMaxCodeAttempts = 3;
inline constexpr int64_t kSendWindowMs = 60 * 1000;

struct StoredCode {
  std::string codeHash;  // keyed hash of the code, never the code itself
  int64_t expiresAtMs = 0;
  int attempts = 0;  // failed tries so far
};

enum class CodeCheck { Accepted, Wrong, Expired, TooManyAttempts };

std::string newCode();  // six digits
std::string hashCode(std::string_view secret, std::string_view email, std::string_view code);
// Judges one try. A wrong try counts against the code; the caller stores the
// new attempt count (and drops the code once it is used up or accepted).
CodeCheck checkCode(StoredCode& stored, std::string_view secret, std::string_view email, std::string_view input,
                    int64_t nowMs);
// Whether another code may be sent, given the send times (ms) in the window.
bool maySend(int sendsInWindow, int limitPerWindow);
// The user-facing reason for a refused try.
std::string_view describe(CodeCheck c);

}  // namespace tsr::auth
