// Sign-in with e-mail codes, the session, and the list of sessions.
#include <iostream>

#include "api/app.hpp"
#include "core/clock.hpp"

namespace json = boost::json;

namespace tsr::api {

// Sign-out and revoking the current session call this with an empty value and a Max-Age of 0,
// which makes the browser drop the cookie.
static std::string sessionCookie(const std::string& value, int64_t maxAgeSeconds) {
  return std::string(auth::kSessionCookie) + "=" + value +
         "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(maxAgeSeconds);
}

static std::string normalizedEmail(Fields& f) {
  // Lowercasing and trimming give one form per address, so account lookups, send counts and stored
  // codes all agree.
  std::string email = lowercase(trim(f.requireString("email", 254)));
  if (!looksLikeEmail(email)) throw ApiError(400, "Invalid email address", "INVALID_EMAIL");
  return email;
}

static json::object sessionRecord(const auth::Session& s, const auth::User& u) {
  return {{"session", s.toJson()}, {"user", u.toJson()}};
}

static http::Response ok() { return http::Response::json(200, json::object{{"success", true}}); }

void addAuthRoutes(Routes& r) {
  r.add("POST", "/auth/email-otp/send-verification-otp", Access::Public, [](Call& c) {
    auto f = c.body();
    std::string email = normalizedEmail(f);
    std::string type = f.requireString("type", 40);
    f.finish();
    if (type != "sign-in") throw ApiError(400, "Unsupported code type: " + type);
    int64_t now = nowMs();
    // Counts the sends to this address within the window ending now. Sends to addresses without an
    // account count as well, because recordSend runs before the account check.
    if (!auth::maySend(c.app.accounts.sendsSince(email, now - auth::kSendWindowMs), c.app.settings.codeSendLimit))
      throw ApiError(429, "Too many requests. Please try again later.", "TOO_MANY_REQUESTS");
    c.app.accounts.recordSend(email, now);
    // Unknown addresses get the same answer, so the call does not reveal who has an account.
    if (c.app.accounts.userByEmail(email)) {
      std::string code = auth::newCode();
      c.app.accounts.storeCode(email, code, now);
      c.app.outbox.sendSignInCode(email, code);
    }
    return ok();
  });

  r.add("POST", "/auth/sign-in/email-otp", Access::Public, [](Call& c) {
    auto f = c.body();
    std::string email = normalizedEmail(f);
    std::string otp = trim(f.requireString("otp", 64));
    f.finish();
    auto user = c.app.accounts.userByEmail(email);
    // An unknown address is treated as a wrong code, so it gets the same INVALID_OTP reply as a
    // bad code.
    auto verdict = user ? c.app.accounts.tryCode(email, otp, nowMs()) : auth::CodeCheck::Wrong;
    if (verdict != auth::CodeCheck::Accepted) {
      const char* code = verdict == auth::CodeCheck::Expired           ? "OTP_EXPIRED"
                         : verdict == auth::CodeCheck::TooManyAttempts ? "TOO_MANY_ATTEMPTS"
                                                                       : "INVALID_OTP";
      // Too many attempts answers 403; an expired or wrong code answers 400.
      throw ApiError(verdict == auth::CodeCheck::TooManyAttempts ? 403 : 400, std::string(auth::describe(verdict)),
                     code);
    }
    auto orgs = c.app.accounts.organizationsOf(user->id);
    std::optional<std::string> active;
    // The session starts with the user's first organization active, or with none when the user
    // belongs to none.
    if (!orgs.empty()) active = orgs.front().id;
    auto created =
        c.app.accounts.createSession(user->id, c.req.header("user-agent").value_or(""), c.req.remoteAddress, active);
    // The lifetime is kept in milliseconds, but Max-Age takes seconds, hence the division by 1000.
    c.setCookies.emplace_back("Set-Cookie", sessionCookie(created.cookieValue, auth::kSessionLifetimeMs / 1000));
    auto fresh = c.app.accounts.userById(user->id);
    return http::Response::json(200, json::object{{"token", created.session.token}, {"user", fresh->toJson()}});
  });

  r.add("GET", "/auth/get-session", Access::Public, [](Call& c) {
    auto s = c.optionalSession();
    // A caller without a session gets 200 with a JSON null body rather than an error.
    if (!s) return http::Response::json(200, nullptr);
    return http::Response::json(200, sessionRecord(*s, c.user()));
  });

  r.add("POST", "/auth/sign-out", Access::Public, [](Call& c) {
    // Ending a session also withdraws every channel grant tied to it. The cookie is cleared even
    // when no session was found.
    if (auto s = c.optionalSession()) {
      c.app.accounts.deleteSession(s->id);
      c.app.withdrawGrants([&](const App::ChannelGrant& g) { return g.sessionId == s->id; });
    }
    c.setCookies.emplace_back("Set-Cookie", sessionCookie("", 0));
    return ok();
  });

  r.add("GET", "/auth/list-sessions", Access::SignedIn, [](Call& c) {
    json::array out;
    for (auto& s : c.app.accounts.sessionsOf(c.user().id)) {
      out.push_back(json::object{{"id", s.id},
                                 {"token", s.token},
                                 {"userId", s.userId},
                                 {"userAgent", s.userAgent},
                                 {"ipAddress", s.ipAddress},
                                 {"createdAt", s.createdAt},
                                 {"updatedAt", s.updatedAt},
                                 {"expiresAt", s.expiresAt}});
    }
    return http::Response::json(200, out);
  });

  r.add("POST", "/auth/revoke-session", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    std::string token = f.requireString("token", 200);
    f.finish();
    // Only the caller's own sessions can be revoked; another user's token reads as unknown.
    std::string revokedId;
    // The session id is found before deletion, since it is needed afterwards to withdraw grants.
    // When the token is unknown, deleteSessionByToken fails and the call answers 404 before any
    // grant is withdrawn.
    for (auto& s : c.app.accounts.sessionsOf(c.user().id))
      if (s.token == token) revokedId = s.id;
    if (!c.app.accounts.deleteSessionByToken(c.user().id, token)) throw ApiError(404, "Session not found");
    c.app.withdrawGrants([&](const App::ChannelGrant& g) { return g.sessionId == revokedId; });
    // Revoking the session this request was made with also clears the caller's cookie.
    if (token == c.session().token) c.setCookies.emplace_back("Set-Cookie", sessionCookie("", 0));
    return http::Response::json(200, json::object{{"status", true}});
  });

  r.add("POST", "/auth/update-user", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    std::optional<std::string> name;
    if (f.has("name")) {
      name = trim(f.requireString("name", 200));
      if (name->empty()) throw ApiError(400, "Name must not be empty");
    }
    // The outer optional records whether image was sent. The inner one, from optString, carries
    // either the new value or nothing.
    std::optional<std::optional<std::string>> image;
    if (f.has("image")) image = f.optString("image", 2048);
    f.finish();
    c.app.accounts.updateUser(c.user().id, name, image);
    return http::Response::json(200, json::object{{"status", true}});
  });
}

}  // namespace tsr::api
