/*
 * Exercises the HTTP layer's pieces one at a time: query and path decoding, route patterns, the
 * CORS policy, cookie reading, the static site, request-body field checks, ISO instant parsing,
 * the email shape check and idempotent replay. Each test builds Request values by hand and
 * inspects the returned Response or parsed value directly, with no server started. Only the
 * idempotency test keeps state between steps: an in-memory Db whose tables are created before
 * answerOnce is called, and a StoryTime clock that the last step moves forward. Table-driven tests
 * stream each row's name or input into its expectations, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/idempotency.hpp"
#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "http/cors.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "store/db.hpp"

using namespace tsr;
using namespace tsr::http;

namespace {

TEST(Query, DecodesPairsInOrderAndRepeatsKeys) {
  // Six pairs go in and five come out: bad=%zz has an undecodable escape and is dropped, not kept
  // raw; + decodes to a space, and a key with no = gets an empty value.
  auto q = parseQuery("ids=a&ids=b&when=2026-01-02T03%3A04%3A05.000Z&name=J%C3%BCrgen+M&flag&bad=%zz");
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(q[0], (std::pair<std::string, std::string>{"ids", "a"}));
  EXPECT_EQ(q[1].second, "b");
  EXPECT_EQ(q[2].second, "2026-01-02T03:04:05.000Z");
  EXPECT_EQ(q[3].second, "J\xC3\xBCrgen M");
  EXPECT_EQ(q[4], (std::pair<std::string, std::string>{"flag", ""}));
  // decodePath gives an empty optional both for a truncated escape and for one that decodes to a
  // NUL byte.
  EXPECT_FALSE(decodePath("/a%2"));
  EXPECT_FALSE(decodePath("/a%00b"));
}

TEST(Routes, PatternsBindParametersAndNeverMatchEmptySegments) {
  // Literal segments must match exactly and :id binds one non-empty segment, so a path with a
  // segment missing, an extra segment or a different literal fails.
  PathPattern p("/inboxes/:id/members");
  PathParams params;
  EXPECT_TRUE(p.match("/inboxes/inb_1/members", params));
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].second, "inb_1");
  for (auto path : {"/inboxes/members", "/inboxes/inb_1", "/inboxes/inb_1/members/x", "/inbox/inb_1/members"})
    EXPECT_FALSE(p.match(path, params)) << path;
}

TEST(Cors, AnswersOnlyConfiguredOrigins) {
  CorsPolicy cors({"http://127.0.0.1:4000", "tessarind-app://localhost"});
  struct Case {
    const char* method;
    const char* origin;
    bool refused;
    bool decorated;
  };
  // Only a POST from an unlisted origin is refused; a GET from it still runs but gets no
  // Allow-Origin header. An origin that merely starts with an allowed one counts as unlisted, so
  // matching is exact. With no origin header the request is neither refused nor decorated.
  const Case cases[] = {{"GET", "http://127.0.0.1:4000", false, true},
                        {"POST", "tessarind-app://localhost", false, true},
                        {"POST", "http://evil.example", true, false},
                        {"GET", "http://evil.example", false, false},
                        {"POST", "http://127.0.0.1:4000.evil.example", true, false},
                        {"POST", nullptr, false, false}};
  for (auto& c : cases) {
    Request req;
    req.method = c.method;
    // A null origin in the table means the header is left out entirely.
    if (c.origin) req.headers.emplace_back("origin", c.origin);
    EXPECT_EQ(cors.refuses(req), c.refused) << c.method << " " << (c.origin ? c.origin : "-");
    Response res;
    cors.decorate(req, res);
    bool has = false;
    for (auto& [k, v] : res.headers)
      if (k == "Access-Control-Allow-Origin") {
        has = true;
        // The allowed origin is echoed back exactly as the request sent it.
        EXPECT_EQ(v, c.origin);
      }
    EXPECT_EQ(has, c.decorated) << (c.origin ? c.origin : "-");
  }
  Request pre;
  // A preflight from an unlisted origin is answered 403 directly.
  pre.method = "OPTIONS";
  pre.headers.emplace_back("origin", "http://evil.example");
  EXPECT_EQ(cors.preflight(pre).status, 403);
}

TEST(Cookies, ReadsOneNamedCookie) {
  Request req;
  // Quotes around a value are stripped, and names match whole, so session_token does not match the
  // longer name that ends with it.
  req.headers.emplace_back("cookie", "a=1; tessarind.session_token=abc.def; b=\"2\"");
  EXPECT_EQ(req.cookie("tessarind.session_token"), "abc.def");
  EXPECT_EQ(req.cookie("b"), "2");
  EXPECT_FALSE(req.cookie("session_token"));
}

TEST(StaticSite, ServesFilesAndTheEntryPageButNothingOutsideTheRoot) {
  namespace fs = std::filesystem;
  // The directory name carries the process id so separate test processes don't share it;
  // outside.txt is written one level above the root, beside it.
  fs::path root = fs::temp_directory_path() / ("tsr-static-" + std::to_string(::getpid()));
  fs::create_directories(root / "assets");
  std::ofstream(root / "index.html") << "<html>entry</html>";
  std::ofstream(root / "assets" / "app-1234.js") << "console.log(1)";
  std::ofstream(root / ".env") << "SECRET=1";
  std::ofstream(root.parent_path() / "outside.txt") << "outside";
  StaticSite site(root.string());
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  // Every path that is not a servable file inside the root falls back to index.html with status
  // 200: deep-link paths, dot-dot paths reaching the sibling file, and the .env dotfile.
  const Case cases[] = {{"/assets/app-1234.js", "console.log(1)", "text/javascript; charset=utf-8"},
                        {"/", "<html>entry</html>", "text/html; charset=utf-8"},
                        {"/contacts/ct_1", "<html>entry</html>", "text/html; charset=utf-8"},
                        {"/../outside.txt", "<html>entry</html>", "text/html; charset=utf-8"},
                        {"/assets/../../outside.txt", "<html>entry</html>", "text/html; charset=utf-8"},
                        {"/.env", "<html>entry</html>", "text/html; charset=utf-8"}};
  for (auto& c : cases) {
    Request req;
    req.method = "GET";
    req.path = c.path;
    auto res = site.serve(req);
    EXPECT_EQ(res.status, 200) << c.path;
    EXPECT_EQ(res.body, c.body) << c.path;
  }
  Request post;
  post.method = "POST";
  post.path = "/";
  // Only GET is served; a POST gets 405.
  EXPECT_EQ(site.serve(post).status, 405);
  fs::remove_all(root);
  fs::remove(root.parent_path() / "outside.txt");
}

TEST(Bodies, FieldsAreCheckedAtTheEdge) {
  struct Case {
    const char* body;
    const char* message;
  };
  // parse rejects empty, malformed and non-object bodies, requireString then checks presence and
  // type, and finish rejects leftover fields, so the extra-field row reaches finish only because
  // its email is valid text.
  const Case cases[] = {
      {"", "Request body must be a JSON object"},    {"{", "Malformed JSON body"},
      {"[1]", "Request body must be a JSON object"}, {R"({"email":1})", "Field email must be text"},
      {R"({"other":"x"})", "Missing field: email"},  {R"({"email":"a@b.co","extra":true})", "Unknown field: extra"}};
  for (auto& c : cases) {
    try {
      auto f = Fields::parse(c.body);
      f.requireString("email");
      f.finish();
      // Getting here means all three steps accepted the body.
      ADD_FAILURE() << "accepted " << c.body;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_STREQ(e.what(), c.message) << c.body;
    }
  }
}

TEST(Instants, ParseWithZoneAndRenderInUtc) {
  EXPECT_EQ(msFromIso("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(msFromIso("2026-12-15T12:00:00.250+01:00"), msFromIso("2026-12-15T11:00:00.250Z"));
  // The -05:30 offset is added to reach UTC, carrying the time past midnight and past the leap day
  // into the next month.
  EXPECT_EQ(isoFromMs(*msFromIso("2024-02-29T23:59:59.999-05:30")), "2024-03-01T05:29:59.999Z");
  for (auto bad :
       {"2026-12-15T12:00:00", "2026-12-15", "yesterday", "2026-13-01T00:00:00Z", "2026-12-15T12:00:00Zjunk"})
    EXPECT_FALSE(msFromIso(bad)) << bad;
}

TEST(Emails, ShapeCheck) {
  for (auto ok : {"a@b.co", "demo@example.com", "first.last+tag@sub.example.org"})
    EXPECT_TRUE(looksLikeEmail(ok)) << ok;
  // Each rejected value breaks one part of the shape: a single @, a non-empty local part, a domain
  // with an inner dot, no spaces.
  for (auto bad : {"", "a", "a@b", "@b.co", "a@.co", "a@b.", "a b@c.co", "a@b@c.co"})
    EXPECT_FALSE(looksLikeEmail(bad)) << bad;
}

TEST(Idempotency, ARepeatGetsTheFirstAnswerOnlyForTheSameRequestOfTheSameCaller) {
  store::Db db(":memory:");
  api::createIdempotencyTables(db);
  int runs = 0;
  // Each handler counts its runs and names the run number in its message, so a replayed body still
  // reads run 1 however many runs followed.
  auto answer = [&](int status) {
    return [&runs, status] {
      ++runs;
      return Response::error(status, "run " + std::to_string(runs));
    };
  };
  auto request = [](std::string key, std::string body, std::string path = "/notes") {
    Request r;
    r.method = "POST";
    r.path = std::move(path);
    r.body = std::move(body);
    if (!key.empty()) r.headers.emplace_back("idempotency-key", std::move(key));
    return r;
  };
  // The key lifetime is measured on this clock; moving it forward expires stored keys.
  StoryTime t(1'000'000'000'000);
  struct Case {
    const char* what;
    Request req;
    std::string scope;
    int status;    // the answer given
    int wantRuns;  // runs so far, after this request
    bool replayed;
  };
  // Rows depend on their order, since each sees the run count and stored keys left by the rows
  // above. A 409 answer is not stored, so repeating k2 runs the handler again.
  const Case cases[] = {
      {"first use runs", request("k1", "{}"), "u1", 200, 1, false},
      {"a repeat is answered from memory", request("k1", "{}"), "u1", 200, 1, true},
      {"another caller's same key runs", request("k1", "{}"), "u2", 200, 2, false},
      {"another body is refused", request("k1", "{\"a\":1}"), "u1", 422, 2, false},
      {"another path is refused", request("k1", "{}", "/views"), "u1", 422, 2, false},
      {"no key always runs", request("", "{}"), "u1", 200, 3, false},
      {"no key always runs, again", request("", "{}"), "u1", 200, 4, false},
      {"a refusal runs", request("k2", "{}"), "u1", 409, 5, false},
      {"a refusal is not remembered", request("k2", "{}"), "u1", 409, 6, false},
      {"a key with a space is refused", request("a b", "{}"), "u1", 400, 6, false},
  };
  for (auto& c : cases) {
    // For rows expecting 422 or 400 the handler would answer 200, so the expected status can only
    // come from answerOnce refusing before it runs; the unchanged run count in those rows confirms
    // this.
    int given = c.status == 422 || c.status == 400 ? 200 : c.status;
    Response res = api::answerOnce(db, c.req, c.scope, answer(given));
    EXPECT_EQ(res.status, c.status) << c.what;
    EXPECT_EQ(runs, c.wantRuns) << c.what;
    bool replayed = false;
    // A replay is marked only by the Idempotent-Replayed header.
    for (auto& [k, v] : res.headers) replayed |= k == "Idempotent-Replayed";
    EXPECT_EQ(replayed, c.replayed) << c.what;
    if (c.replayed) EXPECT_EQ(res.body, R"({"message":"run 1"})") << c.what;
  }
  // A day later the key is free again.
  t.moveTo(1'000'000'000'000 + api::kIdempotencyKeyLifetimeMs + 1);
  // Past the lifetime, k1 with a different body runs fresh instead of being refused as a mismatch.
  EXPECT_EQ(api::answerOnce(db, request("k1", "{\"a\":1}"), "u1", answer(200)).status, 200);
  EXPECT_EQ(runs, 7);
}

}  // namespace
