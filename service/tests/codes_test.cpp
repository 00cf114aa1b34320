/*
 * Tests the one-time sign-in code flow and session cookies. The helpers newCode, hashCode and
 * checkCode are first run directly against a StoredCode held in memory. Accounts is then driven
 * against an in-memory store::Db, with its tables created before it is constructed. These tests
 * check that codes are kept only as hashes, are consumed on success or after the third miss, and
 * are replaced by a newer code. They also check that sends are counted per address within a
 * window, and that a cookie works only with a valid signature and a live session row.
 */
#include <gtest/gtest.h>

#include <set>

#include "auth/accounts.hpp"
#include "auth/codes.hpp"

using namespace tsr;
using namespace tsr::auth;

namespace {

StoredCode fresh(const std::string& code, int64_t now) {
  return StoredCode{hashCode("secret", "a@example.com", code), now + kCodeLifetimeMs, 0};
}

TEST(Codes, AreSixDigitsAndVary) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto c = newCode();
    ASSERT_EQ(c.size(), 6u);
    for (char ch : c) EXPECT_TRUE(ch >= '0' && ch <= '9');
    seen.insert(c);
  }
  // Six digits give a million values, so 50 draws should almost never repeat; requiring more than
  // 40 distinct leaves room for a rare collision while still catching a constant or narrow
  // generator.
  EXPECT_GT(seen.size(), 40u);
}

TEST(Codes, JudgeTriesByValueTimeAndAttempts) {
  const int64_t t0 = 1'000'000;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int64_t>> tries;  // input, time offset
    CodeCheck last;
  };
  // Each case replays its tries against one fresh code in order and checks only the final result;
  // the expiry pair shows a try at t0 + kCodeLifetimeMs - 1 is accepted but exactly at the
  // lifetime is Expired.
  const Case cases[] = {
      {"right code", {{"123456", 0}}, CodeCheck::Accepted},
      {"wrong code", {{"654321", 0}}, CodeCheck::Wrong},
      {"right code after one miss", {{"000000", 0}, {"123456", 10}}, CodeCheck::Accepted},
      {"right code just before expiry", {{"123456", kCodeLifetimeMs - 1}}, CodeCheck::Accepted},
      {"right code at expiry", {{"123456", kCodeLifetimeMs}}, CodeCheck::Expired},
      {"third miss uses the code up", {{"1", 0}, {"2", 0}, {"3", 0}}, CodeCheck::TooManyAttempts},
      {"right code after three misses", {{"1", 0}, {"2", 0}, {"3", 0}, {"123456", 0}}, CodeCheck::TooManyAttempts},
      {"empty input", {{"", 0}}, CodeCheck::Wrong},
  };
  for (auto& c : cases) {
    StoredCode stored = fresh("123456", t0);
    CodeCheck result = CodeCheck::Wrong;
    // The same stored object is passed to every try of a case, so misses recorded by checkCode
    // carry over; this is how the third miss reaches TooManyAttempts and why a right code
    // afterwards is still refused.
    for (auto& [input, dt] : c.tries) result = checkCode(stored, "secret", "a@example.com", input, t0 + dt);
    EXPECT_EQ(result, c.last) << c.name;
  }
  // The hash binds the address: the same code for another address does not match.
  StoredCode other{hashCode("secret", "b@example.com", "123456"), t0 + kCodeLifetimeMs, 0};
  EXPECT_EQ(checkCode(other, "secret", "a@example.com", "123456", t0), CodeCheck::Wrong);
}

TEST(Codes, StoredCodesAreSingleUseAndNeverKeptInClear) {
  store::Db db(":memory:");
  Accounts::createTables(db);
  Accounts accounts(db, "secret");
  accounts.storeCode("a@example.com", "123456", 1000);
  auto& s = db.prepare("SELECT codeHash FROM auth_codes");
  ASSERT_TRUE(s.step());
  // The column must hold a hash: the plain six digits may not appear anywhere in its text.
  EXPECT_EQ(s.getText(0).find("123456"), std::string::npos);
  s.reset();
  EXPECT_EQ(accounts.tryCode("a@example.com", "123456", 2000), CodeCheck::Accepted);
  // A second use reads as Wrong rather than Expired, showing the accepted code's row is gone.
  EXPECT_EQ(accounts.tryCode("a@example.com", "123456", 2000), CodeCheck::Wrong) << "a used code does not work twice";

  accounts.storeCode("a@example.com", "111111", 1000);
  EXPECT_EQ(accounts.tryCode("a@example.com", "1", 2000), CodeCheck::Wrong);
  EXPECT_EQ(accounts.tryCode("a@example.com", "2", 2000), CodeCheck::Wrong);
  // Two misses report Wrong and the third reports TooManyAttempts, the same count as the in-memory
  // table above.
  EXPECT_EQ(accounts.tryCode("a@example.com", "3", 2000), CodeCheck::TooManyAttempts);
  // Unlike the in-memory case, where the right code after three misses still reports
  // TooManyAttempts, the stored code is deleted once used up, so the right code now reads as
  // Wrong.
  EXPECT_EQ(accounts.tryCode("a@example.com", "111111", 2000), CodeCheck::Wrong) << "a used-up code is gone";

  // A new code replaces the old one.
  accounts.storeCode("a@example.com", "222222", 1000);
  accounts.storeCode("a@example.com", "333333", 1000);
  EXPECT_EQ(accounts.tryCode("a@example.com", "222222", 2000), CodeCheck::Wrong);
  EXPECT_EQ(accounts.tryCode("a@example.com", "333333", 2000), CodeCheck::Accepted);
}

TEST(Codes, SendLimitCountsOnlyTheWindow) {
  store::Db db(":memory:");
  Accounts::createTables(db);
  Accounts accounts(db, "secret");
  const int64_t t = 10'000'000;
  // Three sends for a at t, t+1 and t+2, and one for b, so the limit of 3 is reached for a only.
  for (int i = 0; i < 3; ++i) accounts.recordSend("a@example.com", t + i);
  accounts.recordSend("b@example.com", t);
  EXPECT_FALSE(maySend(accounts.sendsSince("a@example.com", t - kSendWindowMs), 3));
  EXPECT_TRUE(maySend(accounts.sendsSince("b@example.com", t - kSendWindowMs), 3));
  // A window starting at t+2 sees at most the last of a's three sends, which stays under the
  // limit.
  EXPECT_TRUE(maySend(accounts.sendsSince("a@example.com", t + 2), 3)) << "sends before the window do not count";
}

TEST(Sessions, CookieMustCarryAValidSignatureAndALiveSession) {
  store::Db db(":memory:");
  Accounts::createTables(db);
  Accounts accounts(db, "secret");
  auto u = accounts.createUser("a@example.com", "A", "user");
  auto s = accounts.createSession(u.id, "ua", "127.0.0.1", std::nullopt);
  ASSERT_TRUE(accounts.sessionFromCookie(s.cookieValue));
  std::string tampered = s.cookieValue;
  // Swapping the first character for a different letter alters the cookie without changing its
  // length.
  tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
  // Refused forms: empty, no dot separator, a changed first half, an extra trailing character, and
  // the bare public token, which must not act as a cookie.
  const std::string bad[] = {"", "nodot", tampered, s.cookieValue + "x", s.session.token};
  for (auto& v : bad) EXPECT_FALSE(accounts.sessionFromCookie(v)) << v;
  // The store holds no usable credential: the cookie's first half is not in it.
  auto& st = db.prepare("SELECT credentialHash FROM auth_sessions");
  ASSERT_TRUE(st.step());
  // The stored credential hash must not appear as a substring of the cookie, so reading the table
  // does not yield a usable cookie.
  EXPECT_EQ(s.cookieValue.find(st.getText(0)), std::string::npos);
  st.reset();
  // Revoking by the public token ends it; another user cannot.
  auto other = accounts.createUser("b@example.com", "B", "user");
  // Another user's id cannot revoke the session: the call returns false and the cookie keeps
  // working.
  EXPECT_FALSE(accounts.deleteSessionByToken(other.id, s.session.token));
  EXPECT_TRUE(accounts.sessionFromCookie(s.cookieValue));
  EXPECT_TRUE(accounts.deleteSessionByToken(u.id, s.session.token));
  EXPECT_FALSE(accounts.sessionFromCookie(s.cookieValue));
}

}  // namespace
