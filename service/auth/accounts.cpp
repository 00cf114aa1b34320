/*
 * Keeps accounts in SQL tables: users, sessions, sign-in codes with a log of sends, organizations
 * with their members, and a waitlist. Accounts holds the database and a cookie secret, and
 * createTables has to have run before any other call. A session's random credential is stored only
 * as its SHA-256 hex. The cookie carries the credential plus an HMAC of it under the secret, which
 * sessionFromCookie checks before looking the hash up. Sign-in codes are stored hashed, one per
 * email, and the admin lists page by (createdAt, id) through pageNewestFirst.
 */
#include "auth/accounts.hpp"

#include <boost/json.hpp>

#include "core/clock.hpp"
#include "core/crypto.hpp"
#include "core/ids.hpp"

namespace json = boost::json;

namespace tsr::auth {

// An absent value becomes JSON null rather than a missing key, so the payloads always carry image
// and activeOrganizationId.
static json::value optJson(const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); }

// One page of a table, newest first, after or before a position; the admin lists page this
// way. `cols` and `table` are constants of this file, never input.
template <typename Read>
static auto pageNewestFirst(store::Db& db, std::string_view cols, std::string_view table, const ListRequest& req,
                            Read read) {
  using Row = decltype(read(std::declval<store::Stmt&>()));
  // Pages by the (createdAt, id) pair, not by offset. Each query fetches one row past the limit,
  // and that extra row only signals that more rows exist. With req.before the query walks upward
  // (newer rows, oldest first), and the page is then reversed into newest-first order. before wins
  // when both positions are given. Row must have createdAt and id, since edge reads them.
  const std::string select = "SELECT " + std::string(cols) + " FROM " + std::string(table);
  const std::string older = select + " WHERE (createdAt, id) < (?, ?) ORDER BY createdAt DESC, id DESC LIMIT ?";
  const std::string newer = select + " WHERE (createdAt, id) > (?, ?) ORDER BY createdAt, id LIMIT ?";
  // Probes with LIMIT 1 whether any row lies beyond a position in the given direction. It answers
  // for the side of the page the main query did not look past.
  auto exists = [&](const std::string& sql, const ListPosition& from) {
    auto& s = db.prepare(sql).bindAll(from.createdAt, from.id, int64_t(1));
    bool found = s.step();
    s.reset();
    return found;
  };
  ListPage<Row> page;
  const bool backwards = req.before.has_value();
  store::Stmt* s;
  if (backwards)
    s = &db.prepare(newer).bindAll(req.before->createdAt, req.before->id, int64_t(req.limit + 1));
  else if (req.after)
    s = &db.prepare(older).bindAll(req.after->createdAt, req.after->id, int64_t(req.limit + 1));
  else
    s = &db.prepare(select + " ORDER BY createdAt DESC, id DESC LIMIT ?").bindAll(int64_t(req.limit + 1));
  while (s->step()) page.items.push_back(read(*s));
  s->reset();
  // With limit 20, reading 21 rows sets more and drops the 21st. Reading 20 or fewer means the
  // page is the last in that direction.
  const bool more = static_cast<int>(page.items.size()) > req.limit;
  if (more) page.items.pop_back();
  if (backwards) std::reverse(page.items.begin(), page.items.end());
  auto edge = [](const Row& r) { return ListPosition{r.createdAt, r.id}; };
  if (backwards) {
    page.hasPreviousPage = more;
    // On an empty page the request's own position is probed in place of an item. Paging back past
    // the newest row still reports whether older rows exist.
    page.hasNextPage = exists(older, page.items.empty() ? *req.before : edge(page.items.back()));
  } else {
    page.hasNextPage = more;
    // Without after, the page starts at the newest row, so hasPreviousPage keeps the value
    // ListPage gives it.
    if (req.after) page.hasPreviousPage = exists(newer, page.items.empty() ? *req.after : edge(page.items.front()));
  }
  return page;
}

// The table name is joined into the SQL text, so callers pass only this file's constant names.
static int64_t countRows(store::Db& db, std::string_view table) {
  auto& s = db.prepare("SELECT COUNT(*) FROM " + std::string(table));
  s.step();
  auto n = s.getInt(0);
  s.reset();
  return n;
}

json::object User::toJson() const {
  return {{"id", id},
          {"name", name},
          {"email", email},
          {"image", optJson(image)},
          {"role", role},
          {"emailVerified", emailVerified},
          {"createdAt", createdAt},
          {"updatedAt", updatedAt}};
}

// The payload carries the session's token but neither the credential nor its hash.
json::object Session::toJson() const {
  return {{"id", id},
          {"token", token},
          {"userId", userId},
          {"activeOrganizationId", optJson(activeOrganizationId)},
          {"expiresAt", expiresAt},
          {"createdAt", createdAt},
          {"updatedAt", updatedAt},
          {"userAgent", userAgent},
          {"ipAddress", ipAddress}};
}

// Organizations store no logo or metadata, so both are always sent as null.
json::object Organization::toJson() const {
  return {{"id", id},        {"name", name},       {"slug", slug}, {"createdAt", createdAt},
          {"logo", nullptr}, {"metadata", nullptr}};
}

json::object Member::toJson() const {
  return {{"id", id}, {"organizationId", organizationId}, {"userId", userId}, {"role", role}, {"createdAt", createdAt}};
}

json::object Accounts::WaitlistEntry::toJson() const {
  return {{"id", id}, {"name", name}, {"email", email}, {"companyName", companyName}, {"createdAt", createdAt}};
}

Accounts::Accounts(store::Db& db, std::string cookieSecret) : db_(db), cookieSecret_(std::move(cookieSecret)) {}

// Every statement uses IF NOT EXISTS, so running it on an existing database leaves tables and data
// as they are. auth_codes holds one row per email. Session and code expiries are epoch
// milliseconds, so they compare directly with nowMs.
void Accounts::createTables(store::Db& db) {
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS auth_users (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT NOT NULL, image TEXT,
  role TEXT NOT NULL DEFAULT 'user', emailVerified INTEGER NOT NULL DEFAULT 0,
  lastActiveAt TEXT, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_sessions (
  id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE, credentialHash TEXT NOT NULL UNIQUE,
  userId TEXT NOT NULL, activeOrganizationId TEXT, userAgent TEXT NOT NULL, ipAddress TEXT NOT NULL,
  expiresAtMs INTEGER NOT NULL, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS auth_sessions_user_idx ON auth_sessions(userId);
CREATE TABLE IF NOT EXISTS auth_codes (
  email TEXT PRIMARY KEY, codeHash TEXT NOT NULL, expiresAtMs INTEGER NOT NULL, attempts INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS auth_code_sends (email TEXT NOT NULL, atMs INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS auth_code_sends_idx ON auth_code_sends(email, atMs);
CREATE TABLE IF NOT EXISTS auth_organizations (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL UNIQUE, createdAt TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_members (
  id TEXT PRIMARY KEY, organizationId TEXT NOT NULL, userId TEXT NOT NULL, role TEXT NOT NULL,
  createdAt TEXT NOT NULL, UNIQUE(organizationId, userId));
CREATE INDEX IF NOT EXISTS auth_members_user_idx ON auth_members(userId);
CREATE TABLE IF NOT EXISTS waitlist_entries (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT NOT NULL, companyName TEXT NOT NULL,
  createdAt TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS auth_users_created_idx ON auth_users(createdAt, id);
CREATE INDEX IF NOT EXISTS waitlist_entries_created_idx ON waitlist_entries(createdAt, id);
)SQL");
}

// The column order here is the index order readUser reads, so change both together.
static const char* kUserCols = "id, email, name, image, role, emailVerified, lastActiveAt, createdAt, updatedAt";

static User readUser(store::Stmt& s) {
  User u;
  u.id = s.getText(0);
  u.email = s.getText(1);
  u.name = s.getText(2);
  u.image = s.getOptText(3);
  u.role = s.getText(4);
  u.emailVerified = s.getInt(5) != 0;
  u.lastActiveAt = s.getOptText(6);
  u.createdAt = s.getText(7);
  u.updatedAt = s.getText(8);
  return u;
}

std::optional<User> Accounts::userByEmail(const std::string& email) {
  auto& s = db_.prepare(std::string("SELECT ") + kUserCols + " FROM auth_users WHERE email = ?").bindAll(email);
  if (!s.step()) return std::nullopt;
  auto u = readUser(s);
  s.reset();
  return u;
}

std::optional<User> Accounts::userById(const std::string& id) {
  auto& s = db_.prepare(std::string("SELECT ") + kUserCols + " FROM auth_users WHERE id = ?").bindAll(id);
  if (!s.step()) return std::nullopt;
  auto u = readUser(s);
  s.reset();
  return u;
}

// image, emailVerified and lastActiveAt are left to the table defaults: null, 0 and null. The
// UNIQUE email column refuses a second user with the same address, so callers look up by email
// first.
User Accounts::createUser(const std::string& email, const std::string& name, const std::string& role) {
  User u;
  u.id = newId("usr");
  u.email = email;
  u.name = name;
  u.role = role;
  u.createdAt = u.updatedAt = isoNow();
  db_.prepare("INSERT INTO auth_users (id, email, name, role, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?)")
      .bindAll(u.id, u.email, u.name, u.role, u.createdAt, u.updatedAt)
      .run();
  return u;
}

// Each outer optional says whether to change that field, and for image the inner one says set or
// clear. Name and image go in separate updates, each stamping updatedAt.
void Accounts::updateUser(const std::string& id, const std::optional<std::string>& name,
                          const std::optional<std::optional<std::string>>& image) {
  if (name)
    db_.prepare("UPDATE auth_users SET name = ?, updatedAt = ? WHERE id = ?").bindAll(*name, isoNow(), id).run();
  if (image) {
    store::SqlValue v = *image ? store::SqlValue(**image) : store::SqlValue(nullptr);
    auto& s = db_.prepare("UPDATE auth_users SET image = ?, updatedAt = ? WHERE id = ?");
    s.reset();
    s.bind(1, v).bind(2, isoNow()).bind(3, id);
    s.run();
  }
}

ListPage<User> Accounts::listUsers(const ListRequest& req) {
  return pageNewestFirst(db_, kUserCols, "auth_users", req, readUser);
}

int64_t Accounts::countUsers() { return countRows(db_, "auth_users"); }

// createSession calls this for every new session, which sets emailVerified to 1 as well as the
// last active time.
void Accounts::markSignedIn(const std::string& userId, const std::string& at) {
  db_.prepare("UPDATE auth_users SET lastActiveAt = ?, emailVerified = 1 WHERE id = ?").bindAll(at, userId).run();
}

// Counts sends strictly after sinceMs. recordSend deletes entries older than an hour, so a window
// reaching further back than an hour still sees only the last hour.
int Accounts::sendsSince(const std::string& email, int64_t sinceMs) {
  auto& s = db_.prepare("SELECT COUNT(*) FROM auth_code_sends WHERE email = ? AND atMs > ?").bindAll(email, sinceMs);
  s.step();
  int n = static_cast<int>(s.getInt(0));
  s.reset();
  return n;
}

void Accounts::recordSend(const std::string& email, int64_t atMs) {
  // The prune covers every email, not just this one, and runs before the new send is inserted.
  db_.prepare("DELETE FROM auth_code_sends WHERE atMs < ?").bindAll(atMs - 3600 * 1000).run();
  db_.prepare("INSERT INTO auth_code_sends (email, atMs) VALUES (?, ?)").bindAll(email, atMs).run();
}

void Accounts::storeCode(const std::string& email, const std::string& code, int64_t nowMs) {
  // INSERT OR REPLACE keeps one code per email: a new code replaces the old one and resets
  // attempts to 0. Only the hash, keyed by the secret and the email, is stored. It expires at
  // nowMs plus kCodeLifetimeMs.
  db_.prepare("INSERT OR REPLACE INTO auth_codes (email, codeHash, expiresAtMs, attempts) VALUES (?, ?, ?, 0)")
      .bindAll(email, hashCode(cookieSecret_, email, code), nowMs + kCodeLifetimeMs)
      .run();
}

CodeCheck Accounts::tryCode(const std::string& email, const std::string& code, int64_t nowMs) {
  auto& s = db_.prepare("SELECT codeHash, expiresAtMs, attempts FROM auth_codes WHERE email = ?").bindAll(email);
  // An email without a code row answers Wrong. This covers a code that was already accepted or
  // removed.
  if (!s.step()) return CodeCheck::Wrong;
  StoredCode stored{s.getText(0), s.getInt(1), static_cast<int>(s.getInt(2))};
  s.reset();
  CodeCheck result = checkCode(stored, cookieSecret_, email, code, nowMs);
  // Only a Wrong answer keeps the row, with stored.attempts written back. Every other result
  // deletes the row, so a second try with the same code finds nothing.
  if (result == CodeCheck::Wrong) {
    db_.prepare("UPDATE auth_codes SET attempts = ? WHERE email = ?").bindAll(int64_t(stored.attempts), email).run();
  } else {
    // Accepted codes are single-use; expired and used-up ones are gone for good.
    db_.prepare("DELETE FROM auth_codes WHERE email = ?").bindAll(email).run();
  }
  return result;
}

static const char* kSessionCols =
    "id, token, userId, activeOrganizationId, userAgent, ipAddress, expiresAtMs, createdAt, updatedAt";

static Session readSession(store::Stmt& s) {
  Session r;
  r.id = s.getText(0);
  r.token = s.getText(1);
  r.userId = s.getText(2);
  r.activeOrganizationId = s.getOptText(3);
  r.userAgent = s.getText(4);
  r.ipAddress = s.getText(5);
  r.expiresAt = isoFromMs(s.getInt(6));
  r.createdAt = s.getText(7);
  r.updatedAt = s.getText(8);
  return r;
}

Accounts::NewSession Accounts::createSession(const std::string& userId, const std::string& userAgent,
                                             const std::string& ip,
                                             const std::optional<std::string>& activeOrganizationId) {
  // The credential (32 random bytes) is what the cookie carries, and the table knows it only by
  // its SHA-256 hex. The token (24 random bytes) is a separate handle stored as is, which
  // deleteSessionByToken matches.
  std::string credential = crypto::base64url(crypto::randomBytes(32));
  Session s;
  s.id = newId("ses");
  s.token = crypto::base64url(crypto::randomBytes(24));
  s.userId = userId;
  s.activeOrganizationId = activeOrganizationId;
  s.userAgent = userAgent;
  s.ipAddress = ip;
  s.createdAt = s.updatedAt = isoNow();
  int64_t expires = nowMs() + kSessionLifetimeMs;
  s.expiresAt = isoFromMs(expires);
  auto& st = db_.prepare(
      "INSERT INTO auth_sessions (id, token, credentialHash, userId, activeOrganizationId, userAgent, ipAddress, "
      "expiresAtMs, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Binds by index because activeOrganizationId may have to bind as SQL null.
  st.reset();
  st.bind(1, s.id).bind(2, s.token).bind(3, crypto::hex(crypto::sha256(credential))).bind(4, userId);
  st.bind(5, activeOrganizationId ? store::SqlValue(*activeOrganizationId) : store::SqlValue(nullptr));
  st.bind(6, userAgent).bind(7, ip).bind(8, expires).bind(9, s.createdAt).bind(10, s.updatedAt);
  st.run();
  markSignedIn(userId, s.createdAt);
  std::string sig = crypto::base64url(crypto::hmacSha256(cookieSecret_, credential));
  // The cookie value is "credential.signature", where the signature is the base64url HMAC-SHA256
  // of the credential under the cookie secret.
  return {s, credential + "." + sig};
}

std::optional<Session> Accounts::sessionFromCookie(const std::string& cookieValue) {
  // Splits at the first dot. A value without a dot is no session.
  auto dot = cookieValue.find('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string credential = cookieValue.substr(0, dot);
  std::string expected = crypto::base64url(crypto::hmacSha256(cookieSecret_, credential));
  // The signature is compared in constant time before the database is queried, so a value with a
  // wrong signature returns before any lookup.
  if (!crypto::constantTimeEqual(expected, cookieValue.substr(dot + 1))) return std::nullopt;
  auto& s = db_.prepare(std::string("SELECT ") + kSessionCols + " FROM auth_sessions WHERE credentialHash = ?")
                .bindAll(crypto::hex(crypto::sha256(credential)));
  if (!s.step()) return std::nullopt;
  Session r = readSession(s);
  // readSession turned the expiry into ISO text, so the raw milliseconds are read again for the
  // comparison. A session expiring exactly now counts as expired and is deleted on this read.
  int64_t expires = s.getInt(6);
  s.reset();
  if (expires <= nowMs()) {
    deleteSession(r.id);
    return std::nullopt;
  }
  return r;
}

std::vector<Session> Accounts::sessionsOf(const std::string& userId) {
  std::vector<Session> out;
  // Only sessions not yet expired, oldest first.
  auto& s = db_.prepare(std::string("SELECT ") + kSessionCols +
                        " FROM auth_sessions WHERE userId = ? AND expiresAtMs > ? ORDER BY createdAt")
                .bindAll(userId, nowMs());
  while (s.step()) out.push_back(readSession(s));
  return out;
}

bool Accounts::deleteSessionByToken(const std::string& userId, const std::string& token) {
  // The userId condition limits the delete to that user's own session. changes() reports whether a
  // row went, so an unknown token or another user's token returns false.
  db_.prepare("DELETE FROM auth_sessions WHERE token = ? AND userId = ?").bindAll(token, userId).run();
  return db_.changes() > 0;
}

void Accounts::deleteSession(const std::string& id) {
  db_.prepare("DELETE FROM auth_sessions WHERE id = ?").bindAll(id).run();
}

void Accounts::setActiveOrganization(const std::string& sessionId, const std::optional<std::string>& orgId) {
  auto& s = db_.prepare("UPDATE auth_sessions SET activeOrganizationId = ?, updatedAt = ? WHERE id = ?");
  s.reset();
  // nullopt binds SQL null, clearing the session's active organization.
  s.bind(1, orgId ? store::SqlValue(*orgId) : store::SqlValue(nullptr)).bind(2, isoNow()).bind(3, sessionId);
  s.run();
}

static Organization readOrg(store::Stmt& s) { return {s.getText(0), s.getText(1), s.getText(2), s.getText(3)}; }

Organization Accounts::createOrganization(const std::string& name, const std::string& slug) {
  Organization o{newId("ws"), name, slug, isoNow()};
  db_.prepare("INSERT INTO auth_organizations (id, name, slug, createdAt) VALUES (?, ?, ?, ?)")
      .bindAll(o.id, o.name, o.slug, o.createdAt)
      .run();
  return o;
}

std::optional<Organization> Accounts::organization(const std::string& id) {
  auto& s = db_.prepare("SELECT id, name, slug, createdAt FROM auth_organizations WHERE id = ?").bindAll(id);
  if (!s.step()) return std::nullopt;
  auto o = readOrg(s);
  s.reset();
  return o;
}

void Accounts::renameOrganization(const std::string& id, const std::string& name) {
  db_.prepare("UPDATE auth_organizations SET name = ? WHERE id = ?").bindAll(name, id).run();
}

// The slug column is UNIQUE, so createOrganization's insert would refuse a slug this check reports
// as taken.
bool Accounts::slugTaken(const std::string& slug) {
  auto& s = db_.prepare("SELECT 1 FROM auth_organizations WHERE slug = ?").bindAll(slug);
  bool taken = s.step();
  s.reset();
  return taken;
}

// Organizations in the order the user joined them, by membership createdAt and then organization
// id.
std::vector<Organization> Accounts::organizationsOf(const std::string& userId) {
  std::vector<Organization> out;
  auto& s = db_.prepare(
                   "SELECT o.id, o.name, o.slug, o.createdAt FROM auth_organizations o JOIN auth_members m ON "
                   "m.organizationId = o.id WHERE m.userId = ? ORDER BY m.createdAt, o.id")
                .bindAll(userId);
  while (s.step()) out.push_back(readOrg(s));
  return out;
}

std::vector<std::string> Accounts::organizationIds() {
  std::vector<std::string> out;
  auto& s = db_.prepare("SELECT id FROM auth_organizations ORDER BY createdAt, id");
  while (s.step()) out.push_back(s.getText(0));
  return out;
}

static Member readMember(store::Stmt& s) {
  return {s.getText(0), s.getText(1), s.getText(2), s.getText(3), s.getText(4)};
}

// UNIQUE(organizationId, userId) refuses a second membership of the same user. The member route
// checks membership before calling this.
Member Accounts::addMember(const std::string& orgId, const std::string& userId, const std::string& role) {
  Member m{newId("mem"), orgId, userId, role, isoNow()};
  db_.prepare("INSERT INTO auth_members (id, organizationId, userId, role, createdAt) VALUES (?, ?, ?, ?, ?)")
      .bindAll(m.id, m.organizationId, m.userId, m.role, m.createdAt)
      .run();
  return m;
}

std::optional<Member> Accounts::membership(const std::string& orgId, const std::string& userId) {
  auto& s = db_.prepare(
                   "SELECT id, organizationId, userId, role, createdAt FROM auth_members WHERE organizationId = ? "
                   "AND userId = ?")
                .bindAll(orgId, userId);
  if (!s.step()) return std::nullopt;
  auto m = readMember(s);
  s.reset();
  return m;
}

std::optional<Member> Accounts::memberById(const std::string& memberId) {
  auto& s = db_.prepare("SELECT id, organizationId, userId, role, createdAt FROM auth_members WHERE id = ?")
                .bindAll(memberId);
  if (!s.step()) return std::nullopt;
  auto m = readMember(s);
  s.reset();
  return m;
}

std::vector<Member> Accounts::members(const std::string& orgId) {
  std::vector<Member> out;
  auto& s = db_.prepare(
                   "SELECT id, organizationId, userId, role, createdAt FROM auth_members WHERE organizationId = ? "
                   "ORDER BY createdAt, id")
                .bindAll(orgId);
  while (s.step()) out.push_back(readMember(s));
  return out;
}

void Accounts::setMemberRole(const std::string& memberId, const std::string& role) {
  db_.prepare("UPDATE auth_members SET role = ? WHERE id = ?").bindAll(role, memberId).run();
}

void Accounts::removeMember(const std::string& memberId) {
  // Removes only the membership row. The user and their sessions are not touched here.
  db_.prepare("DELETE FROM auth_members WHERE id = ?").bindAll(memberId).run();
}

static Accounts::WaitlistEntry readEntry(store::Stmt& s) {
  return {s.getText(0), s.getText(1), s.getText(2), s.getText(3), s.getText(4)};
}

std::pair<Accounts::WaitlistEntry, bool> Accounts::joinWaitlist(const std::string& name, const std::string& email,
                                                                const std::string& companyName) {
  // An email already on the list returns its stored entry with false, keeping the name and company
  // first given. Otherwise a new entry is inserted and returned with true.
  auto& s = db_.prepare("SELECT id, name, email, companyName, createdAt FROM waitlist_entries WHERE email = ?")
                .bindAll(email);
  if (s.step()) {
    auto e = readEntry(s);
    s.reset();
    return {e, false};
  }
  WaitlistEntry e{newId("wl"), name, email, companyName, isoNow()};
  db_.prepare("INSERT INTO waitlist_entries (id, name, email, companyName, createdAt) VALUES (?, ?, ?, ?, ?)")
      .bindAll(e.id, e.name, e.email, e.companyName, e.createdAt)
      .run();
  return {e, true};
}

ListPage<Accounts::WaitlistEntry> Accounts::listWaitlist(const ListRequest& req) {
  // Pages the waitlist by createdAt and id, the same way listUsers does.
  return pageNewestFirst(db_, "id, name, email, companyName, createdAt", "waitlist_entries", req, readEntry);
}

int64_t Accounts::countWaitlist() { return countRows(db_, "waitlist_entries"); }

}  // namespace tsr::auth
