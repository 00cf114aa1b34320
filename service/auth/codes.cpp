/*
 * Implements the sign-in code rules: drawing a random digit code, hashing it under a secret
 * together with the e-mail, judging one try against the stored hash, attempt count and expiry, and
 * turning a verdict into a user-facing message.
 */
#include "auth/codes.hpp"

#include "core/crypto.hpp"

namespace tsr::auth {

std::string newCode() { return crypto::randomString(kCodeLength, "0123456789"); }

// The newline joins e-mail and code into one HMAC message, so the same digits sent to two
// addresses give two different hashes.
std::string hashCode(std::string_view secret, std::string_view email, std::string_view code) {
  std::string msg(email);
  msg += '\n';
  msg += code;
  return crypto::hex(crypto::hmacSha256(secret, msg));
}

CodeCheck checkCode(StoredCode& stored, std::string_view secret, std::string_view email, std::string_view input,
                    int64_t nowMs) {
  // The attempt limit is checked before expiry, so a used-up code keeps reporting TooManyAttempts
  // after it has also expired.
  if (stored.attempts >= kMaxCodeAttempts) return CodeCheck::TooManyAttempts;
  if (nowMs >= stored.expiresAtMs) return CodeCheck::Expired;
  if (crypto::constantTimeEqual(hashCode(secret, email, input), stored.codeHash)) return CodeCheck::Accepted;
  ++stored.attempts;
  // With a limit of 3, wrong tries one and two return Wrong, the third sets attempts to 3 and
  // returns TooManyAttempts, and any later try stops at the first check without counting.
  return stored.attempts >= kMaxCodeAttempts ? CodeCheck::TooManyAttempts : CodeCheck::Wrong;
}

bool maySend(int sendsInWindow, int limitPerWindow) { return sendsInWindow < limitPerWindow; }

std::string_view describe(CodeCheck c) {
  switch (c) {
    case CodeCheck::Accepted:
      return "OK";
    case CodeCheck::Wrong:
      return "Invalid code";
    case CodeCheck::Expired:
      return "Code expired, please request a new one";
    case CodeCheck::TooManyAttempts:
      return "Too many attempts, please request a new code";
  }
  return "Invalid code";
}

}  // namespace tsr::auth
