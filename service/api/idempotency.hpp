#pragma once
// Answers remembered for writes sent with an `Idempotency-Key` header, so that a
// client that retries one action (its answer was lost, it timed out, or the
// service restarted in between) gets the first answer instead of a second
// record, a second message or a second e-mail.
//
// They live in the database, not in memory: a restart between a write and its
// retry is exactly when clients retry.
#include <functional>
#include <string>

#include "http/message.hpp"
#include "store/db.hpp"

namespace tsr::api {

// How long an answer is remembered; after that the key may be used afresh.
constexpr int64_t kIdempotencyKeyLifetimeMs = 24LL * 60 * 60 * 1000;

void createIdempotencyTables(store::Db& db);

// Runs `answer` for `req` unless the same `scope` (who is asking, in which
// workspace) already sent this request with this key: then the first answer
// comes back as it was, marked `Idempotent-Replayed: true`. The same key with
// another method, path, query or body is refused with 422. Only successful
// answers are remembered: a refused or failed request wrote nothing, so running
// it again is what a retry should do. Requests are answered one at a time on
// the server's loop, so a duplicate sent at the same moment finds the first
// one's answer already stored.
http::Response answerOnce(store::Db& db, const http::Request& req, const std::string& scope,
                          const std::function<http::Response()>& answer);

}  // namespace tsr::api
