#pragma once
// Users, sessions, workspaces (organizations) and memberships, sign-in codes
// and the waiting list: the records of the authentication service.
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/codes.hpp"
#include "store/db.hpp"

namespace tsr::auth {

inline constexpr const char* kSessionCookie = "tessarind.session_token";
inline constexpr int64_t kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;

struct User {
  std::string id, name, email, role, createdAt, updatedAt;
  std::optional<std::string> image, lastActiveAt;
  bool emailVerified = false;
  boost::json::object toJson() const;
};

struct Session {
  std::string id, token, userId, createdAt, updatedAt, expiresAt, userAgent, ipAddress;
  std::optional<std::string> activeOrganizationId;
  boost::json::object toJson() const;
};

struct Organization {
  std::string id, name, slug, createdAt;
  boost::json::object toJson() const;
};

struct Member {
  std::string id, organizationId, userId, role, createdAt;
  boost::json::object toJson() const;
};

// The administration lists run newest first; a position in them is a row's
// creation time and id, so rows created in the same moment keep one order.
struct ListPosition {
  std::string createdAt, id;
};
struct ListRequest {
  std::optional<ListPosition> after, before;  // at most one of them
  int limit = 25;
};
template <class Row>
struct ListPage {
  std::vector<Row> items;
  bool hasNextPage = false, hasPreviousPage = false;
};

class Accounts {
 public:
  Accounts(store::Db& db, std::string cookieSecret);
  static void createTables(store::Db& db);

  // Users
  std::optional<User> userByEmail(const std::string& email);
  std::optional<User> userById(const std::string& id);
  User createUser(const std::string& email, const std::string& name, const std::string& role);
  void updateUser(const std::string& id, const std::optional<std::string>& name,
                  const std::optional<std::optional<std::string>>& image);
  ListPage<User> listUsers(const ListRequest& req);
  int64_t countUsers();
  // A sign-in told after the fact (the demo's accounts): the account is verified and was last active then.
  void markSignedIn(const std::string& userId, const std::string& at);

  // Sign-in codes
  int sendsSince(const std::string& email, int64_t sinceMs);
  void recordSend(const std::string& email, int64_t atMs);
  void storeCode(const std::string& email, const std::string& code, int64_t nowMs);
  // Judges a try and keeps the stored state in step (attempts, removal).
  CodeCheck tryCode(const std::string& email, const std::string& code, int64_t nowMs);

  // Sessions. The cookie carries a credential and its signature; the store
  // keeps only a hash of the credential. `token` is a public handle of the session.
  struct NewSession {
    Session session;
    std::string cookieValue;
  };
  NewSession createSession(const std::string& userId, const std::string& userAgent, const std::string& ip,
                           const std::optional<std::string>& activeOrganizationId);
  std::optional<Session> sessionFromCookie(const std::string& cookieValue);
  std::vector<Session> sessionsOf(const std::string& userId);
  bool deleteSessionByToken(const std::string& userId, const std::string& token);
  void deleteSession(const std::string& sessionId);
  void setActiveOrganization(const std::string& sessionId, const std::optional<std::string>& orgId);

  // Organizations and members
  Organization createOrganization(const std::string& name, const std::string& slug);
  std::optional<Organization> organization(const std::string& id);
  void renameOrganization(const std::string& id, const std::string& name);
  std::vector<Organization> organizationsOf(const std::string& userId);
  std::vector<std::string> organizationIds();  // every workspace, oldest first
  Member addMember(const std::string& orgId, const std::string& userId, const std::string& role);
  std::optional<Member> membership(const std::string& orgId, const std::string& userId);
  std::optional<Member> memberById(const std::string& memberId);
  std::vector<Member> members(const std::string& orgId);
  void setMemberRole(const std::string& memberId, const std::string& role);
  void removeMember(const std::string& memberId);
  bool slugTaken(const std::string& slug);

  // Waiting list
  struct WaitlistEntry {
    std::string id, name, email, companyName, createdAt;
    boost::json::object toJson() const;
  };
  // Returns the entry and whether it was created now.
  std::pair<WaitlistEntry, bool> joinWaitlist(const std::string& name, const std::string& email,
                                              const std::string& companyName);
  ListPage<WaitlistEntry> listWaitlist(const ListRequest& req);
  int64_t countWaitlist();

 private:
  store::Db& db_;
  std::string cookieSecret_;
};

}  // namespace tsr::auth
