/*
 * Tests the channel helpers: phone number offers and purchase checks, domain names and their DNS
 * records, block-list normalization and lookups, the archiving sweep and the per-contact message
 * limit. Two small helpers turn an expected ApiError into its message or status, so each refusal
 * fits in one assertion. ChannelsFixture builds an api::App over an in-memory database and writes
 * rows through app.records in committed transactions. Other tests call pure functions directly
 * with no database at all.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <regex>

#include "api/contact_limits.hpp"
#include "channels/addresses.hpp"
#include "channels/archiving.hpp"
#include "channels/dns.hpp"
#include "channels/numbers.hpp"
#include "channels/store.hpp"
#include "core/clock.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Returns the ApiError message, or an empty string when f returns normally; any other exception
// type passes through to the test.
template <class F>
std::string refusal(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.what();
  }
  return "";
}

// Returns the ApiError status, or 200 when f returns normally, so success and each refusal compare
// as numbers.
template <class F>
int status(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.status;
  }
  return 200;
}

struct ChannelsFixture : ::testing::Test {
  api::App app{Settings{}, ":memory:"};

  json::object put(const std::string& ws, const char* entity, json::object fields) {
    store::Db::Tx tx(app.db);
    // Rows are written as the workspace with no workspace user, and the transaction commits before
    // the row is returned.
    auto row = app.records.insert(tx, {ws, std::nullopt}, entity, fields);
    tx.commit();
    return row;
  }
  // Status defaults to "assigned"; tests pass "archiving" or "released" to see which states count
  // as owning a number.
  json::object owned(const std::string& ws, const std::string& number, const char* status = "assigned") {
    return put(ws, "channelPhoneNumber", {{"phoneNumber", number}, {"country", "US"}, {"status", status}});
  }
};

TEST(NumberOffers, MatchTheSearchAndAreRealNorthAmericanNumbers) {
  struct Case {
    const char* country;
    std::optional<int> areaCode;
    const char* contains;
  };
  const Case cases[] = {{"US", 415, ""},
                        {"CA", 604, ""},
                        {"US", std::nullopt, "777"},
                        {"US", 512, "4242"},
                        {"US", std::nullopt, "312"},
                        {"CA", std::nullopt, ""}};
  // Plus one, a three-digit area code and a seven-digit local part, the first digit of each group
  // being 2 to 9.
  const std::regex nanp(R"(\+1[2-9]\d\d[2-9]\d{6})");
  for (auto& c : cases) {
    channels::OfferSearch search{c.country, c.areaCode, c.contains, 10};
    auto offers = channels::generateOffers(
        search, [](const std::string&) { return false; }, 42);
    ASSERT_EQ(offers.size(), 10u) << c.country << " " << c.contains;
    for (auto& o : offers) {
      EXPECT_TRUE(std::regex_match(o.phoneNumber, nanp)) << o.phoneNumber;
      EXPECT_EQ(o.country, c.country);
      // After the two characters "+1" come the three digits of the area code.
      if (c.areaCode) EXPECT_EQ(o.phoneNumber.substr(2, 3), std::to_string(*c.areaCode));
      // The search text may appear anywhere in the digits after "+1", area code included.
      EXPECT_NE(o.phoneNumber.substr(2).find(c.contains), std::string::npos) << o.phoneNumber;
      // The three digits after the area code are never 555.
      EXPECT_NE(o.phoneNumber.substr(5, 3), "555");
      // What is offered is what a purchase gets.
      auto bought = channels::describeNumber(o.phoneNumber);
      EXPECT_EQ(bought.friendlyName, o.friendlyName);
      EXPECT_EQ(bought.sms, o.sms);
      EXPECT_EQ(bought.locality, o.locality);
    }
  }
  // An area code of the other country, or none of ours, offers nothing.
  EXPECT_TRUE(channels::generateOffers(
                  {"CA", 415, "", 10}, [](auto&) { return false; }, 1)
                  .empty());
  EXPECT_TRUE(channels::generateOffers(
                  {"US", 999, "", 10}, [](auto&) { return false; }, 1)
                  .empty());
}

TEST(NumberOffers, NeverOfferAnOwnedNumber) {
  // With nearly every number of a narrow search taken, the free ones still come and no taken one does.
  std::set<std::string> taken;
  auto all = channels::generateOffers(
      {"US", 415, "123456", 50}, [](auto&) { return false; }, 7);
  // Every offer but the last is marked taken, leaving at most one free number in this narrow
  // search.
  for (size_t i = 0; i + 1 < all.size(); ++i) taken.insert(all[i].phoneNumber);
  // The same search and the same last argument are reused, so the second call meets the numbers
  // marked taken.
  auto offers = channels::generateOffers(
      {"US", 415, "123456", 50}, [&](const std::string& n) { return taken.count(n) > 0; }, 7);
  for (auto& o : offers) EXPECT_EQ(taken.count(o.phoneNumber), 0u) << o.phoneNumber;
}

TEST(NumberOffers, SearchesAndPurchasesRefuseWhatIsMalformed) {
  using channels::checkOfferSearch;
  auto none = std::optional<std::string>();
  auto s = [](const char* t) { return std::optional<std::string>(t); };
  // With nothing given the search falls back to the US.
  EXPECT_EQ(checkOfferSearch(none, none, none, none).country, "US");
  EXPECT_EQ(*checkOfferSearch(s("CA"), s("604"), s("12"), s("5")).areaCode, 604);
  EXPECT_EQ(refusal([&] { checkOfferSearch(s("GB"), none, none, none); }),
            "Numbers are offered in the US (US) and Canada (CA)");
  // Area codes must be exactly three digits with no leading zero: too short, too long, leading
  // zero and letters are all refused.
  for (auto* bad : {"12", "0415", "041", "1xx", "4155"})
    EXPECT_EQ(status([&] { checkOfferSearch(none, s(bad), none, none); }), 400) << bad;
  // A % in the contains text is refused rather than taken as a pattern.
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, s("12%"), none); }), 400);
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, none, s("0")); }), 400);
  // A limit of 0 and a limit of 51 are both refused with 400.
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, none, s("51")); }), 400);

  // Refused spellings: no plus sign, a trailing letter, too few digits, a non-+1 country, area
  // code 999, and local parts starting 111 or 0.
  for (auto* bad : {"4155550123", "+14155550123x", "+1415555012", "+441632960000", "+19995550123", "+14155550123 ",
                    "+14151110123", "+14150550123"}) {
    if (std::string(bad) == "+14155550123 ") continue;  // surrounding blanks are trimmed
    EXPECT_EQ(status([&] { channels::describeNumber(bad); }), 400) << bad;
  }
  // Surrounding blanks are trimmed, the friendly name is formatted from the area code, and the
  // region comes from that area code.
  auto d = channels::describeNumber(" +14157650123 ");
  EXPECT_EQ(d.phoneNumber, "+14157650123");
  EXPECT_EQ(d.friendlyName, "(415) 765-0123");
  EXPECT_EQ(d.region, "CA");
}

TEST_F(ChannelsFixture, ANumberHasOneOwnerWhicheverPathWritesIt) {
  owned("ws_1", "+14157650123");
  EXPECT_TRUE(channels::numberOwned(app.db, "+14157650123"));
  EXPECT_FALSE(channels::numberOwned(app.db, "+14157650124"));
  // A second owner is refused by the store itself, even by a writer that did not check.
  EXPECT_THROW(owned("ws_2", "+14157650123"), std::exception);
  // A number that is archiving still belongs to its workspace, even when the same workspace writes
  // it again.
  EXPECT_THROW(owned("ws_1", "+14157650123", "archiving"), std::exception);
  // A released number is free again.
  auto released = owned("ws_3", "+14157650199", "released");
  EXPECT_FALSE(channels::numberOwned(app.db, "+14157650199"));
  EXPECT_NO_THROW(owned("ws_2", "+14157650199"));
}

TEST(Domains, NamesAreCheckedLikeTheAddDialogDoes) {
  struct Case {
    const char* given;
    const char* stored;  // nullptr: refused
  };
  // Names are trimmed and lower-cased; refused are edge hyphens, a single label, blanks, empty
  // labels, a trailing dot, underscores, non-ASCII letters and names under the service's own mail
  // host.
  const Case cases[] = {
      {"example.com", "example.com"},
      {"  Mail.Example.CO.uk ", "mail.example.co.uk"},
      {"a-b.c-d.example.com", "a-b.c-d.example.com"},
      {"-bad.example.com", nullptr},
      {"example", nullptr},
      {"bad-.example.com", nullptr},
      {"exa mple.com", nullptr},
      {"example..com", nullptr},
      {"example.com.", nullptr},
      {"ex_ample.com", nullptr},
      {"bücher.example", nullptr},
      {"x.mail.tessarind.example", nullptr},
  };
  for (auto& c : cases) {
    if (c.stored)
      EXPECT_EQ(channels::checkDomainName(c.given), c.stored);
    else
      EXPECT_EQ(status([&] { channels::checkDomainName(c.given); }), 400) << c.given;
  }
  EXPECT_EQ(refusal([] { channels::checkDomainName("  "); }), "Domain is required");
  // A 64-character label is refused with 400.
  EXPECT_EQ(status([] { channels::checkDomainName(std::string(64, 'a') + ".com"); }), 400);
}

TEST(Domains, RecordsNameTheDomainAndTheServiceMailHost) {
  // One CNAME-style token per selector: the name sits under _domainkey of the domain, the value
  // under the service's DKIM host.
  auto r = channels::dnsRecordsFor("example.com", {"sel1", "sel2", "sel3"});
  ASSERT_EQ(r.dkimTokens.size(), 3u);
  EXPECT_EQ(r.dkimTokens[0],
            (json::object{{"name", "sel1._domainkey.example.com"}, {"value", "sel1.dkim.mail.tessarind.example"}}));
  // The mail-from domain is "bounce." plus the domain, with an MX record and then an SPF record.
  EXPECT_EQ(r.mailFromDomain, "bounce.example.com");
  ASSERT_EQ(r.mailFromRecords.size(), 2u);
  EXPECT_EQ(r.mailFromRecords[0].at("type"), "MX");
  EXPECT_EQ(r.mailFromRecords[1].at("value"), "\"v=spf1 include:mail.tessarind.example ~all\"");
  EXPECT_EQ(channels::inboundMxRecord("example.com").at("value"), "10 inbound-smtp.mail.tessarind.example");
  // Each call yields three selectors, and the first two differ.
  auto selectors = channels::newDkimSelectors();
  EXPECT_EQ(selectors.size(), 3u);
  EXPECT_NE(selectors[0], selectors[1]);
}

TEST(Domains, LookupsFindTheRecordsAsTheyPropagate) {
  struct Step {
    int64_t after;
    const char *status, *dkim, *mailFrom;
  };
  // Status follows elapsed time: at 0 all pending; after kDkimSeenAfterMs DKIM succeeds; after
  // kMailFromSeenAfterMs mail-from succeeds as well.
  const Step steps[] = {{0, "pending", "pending", "pending"},
                        {channels::kDkimSeenAfterMs, "verified", "success", "pending"},
                        {channels::kMailFromSeenAfterMs, "verified", "success", "success"}};
  for (auto& s : steps) {
    // The arguments are the domain, the start time and the check time, so only their difference
    // matters here.
    auto c = channels::simulateDnsCheck("example.com", 1000, 1000 + s.after);
    EXPECT_EQ(c.status, s.status) << s.after;
    EXPECT_EQ(c.dkimStatus, s.dkim) << s.after;
    EXPECT_EQ(c.mailFromStatus, s.mailFrom) << s.after;
  }
  // A .invalid domain never verifies, and dnsCompleteAt reports 0 for it instead of a time.
  auto never = channels::simulateDnsCheck("shop.invalid", 0, 1'000'000);
  EXPECT_EQ(never.status, "failed");
  EXPECT_EQ(channels::dnsCompleteAt("shop.invalid", 0), 0);
  // For other domains the checks are complete at start plus kMailFromSeenAfterMs.
  EXPECT_EQ(channels::dnsCompleteAt("example.com", 100), 100 + channels::kMailFromSeenAfterMs);
}

TEST_F(ChannelsFixture, TheBlockListKeepsOneEntryPerAddressInAnySpelling) {
  // The last argument is the country used to read national phone spellings.
  channels::addSuppression(app.db, "ws_1", "email", " Jane.Doe@Example.com ", "manual", "US");
  channels::addSuppression(app.db, "ws_1", "phone", "+1 (512) 555-0142", "manual", "US");
  // Differently cased, differently spelled or display-name forms of an existing entry are refused
  // with 409, not stored twice.
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "email", "jane.doe@example.COM", "manual", "US"); }),
            409);
  EXPECT_EQ(
      status([&] { channels::addSuppression(app.db, "ws_1", "email", "Jane <jane.doe@example.com.>", "x", "US"); }),
      409);
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "phone", "512.555.0142", "bounce", "US"); }), 409);
  // Block lists are per workspace, so ws_2 can list the same address.
  EXPECT_NO_THROW(channels::addSuppression(app.db, "ws_2", "email", "jane.doe@example.com", "manual", "US"));
  auto listed = channels::listSuppressions(app.db, "ws_1", "phone", "");
  ASSERT_EQ(listed.size(), 1u);
  // The entry is stored in +1 E.164 form, the form every spelling is compared in.
  EXPECT_EQ(listed[0].identifier, "+15125550142") << "kept in the form every spelling is compared in";

  for (auto* bad : {"not-an-email", "a@b", "", "Jane <>"})
    EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "email", bad, "manual", "US"); }), 400) << bad;
  for (auto* bad : {"call me maybe", "+0123456789", "+1234", "(512) 555"})
    EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "phone", bad, "manual", "US"); }), 400) << bad;
  // A national number cut short is refused with this exact message.
  EXPECT_EQ(refusal([&] { channels::addSuppression(app.db, "ws_1", "phone", "(512) 555", "manual", "US"); }),
            "The phone number is too short to be a phone number.");
  // Only phone and email are channel types; fax is refused with 400.
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "fax", "+15125550142", "manual", "US"); }), 400);
}

// Every spelling of a blocked address is blocked, and a send to a spelling that
// cannot be read is never made: it might be a blocked address.
TEST_F(ChannelsFixture, EverySpellingOfABlockedAddressIsRefused) {
  channels::addSuppression(app.db, "ws_1", "phone", "+15125550142", "manual", "US");
  channels::addSuppression(app.db, "ws_1", "email", "jane.doe@example.com", "manual", "US");
  using V = channels::Recipient::Verdict;
  struct Case {
    const char* channel;
    const char* spelling;
    V verdict;
    const char* sentTo;  // the normal form, for the verdicts that have one
  };
  // E-mail domains are lower-cased but local parts keep their case in the address sent to, yet
  // still match the lower-case entry; trailing dots, angle brackets, display names, mailto: and
  // non-breaking spaces are stripped.
  const Case cases[] = {
      {"phone", "+15125550142", V::Blocked, "+15125550142"},
      {"phone", "(512) 555-0142", V::Blocked, "+15125550142"},
      {"phone", "512.555.0142", V::Blocked, "+15125550142"},
      {"phone", "5125550142", V::Blocked, "+15125550142"},
      {"phone", "15125550142", V::Blocked, "+15125550142"},
      {"phone", "1-512-555-0142", V::Blocked, "+15125550142"},
      {"phone", "+1 512 555 0142 ext. 12", V::Blocked, "+15125550142"},
      {"phone", "(512) 555-0142 x12", V::Blocked, "+15125550142"},
      {"phone", "0015125550142", V::Blocked, "+15125550142"},
      {"phone", "011 1 512 555 0142", V::Blocked, "+15125550142"},
      {"phone", "\u00a0+1 512-555-0142\u00a0", V::Blocked, "+15125550142"},
      {"phone", "(512) 555-0143", V::Send, "+15125550143"},
      {"phone", "(512) 555", V::Unusable, ""},
      {"phone", "call me", V::Unusable, ""},
      {"phone", "+1512555", V::Unusable, ""},
      {"email", "jane.doe@example.com", V::Blocked, "jane.doe@example.com"},
      {"email", "jane.doe@example.com.", V::Blocked, "jane.doe@example.com"},
      {"email", "<jane.doe@example.com>", V::Blocked, "jane.doe@example.com"},
      {"email", "Jane Doe <jane.doe@example.com>", V::Blocked, "jane.doe@example.com"},
      {"email", "\"Doe, Jane\" <Jane.Doe@EXAMPLE.com>", V::Blocked, "Jane.Doe@example.com"},
      {"email", "jane.doe@example.com\u00a0", V::Blocked, "jane.doe@example.com"},
      {"email", "  JANE.DOE@Example.Com  ", V::Blocked, "JANE.DOE@example.com"},
      {"email", "mailto:jane.doe@example.com", V::Blocked, "jane.doe@example.com"},
      {"email", "john@example.com", V::Send, "john@example.com"},
      {"email", "jane.doe@", V::Unusable, ""},
      {"email", "Jane Doe", V::Unusable, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.spelling);
    auto r = channels::checkRecipient(app.db, "ws_1", c.channel, c.spelling, "US");
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_EQ(r.address, c.sentTo);
    // A problem text is given exactly when the verdict is Unusable.
    EXPECT_EQ(r.problem.empty(), c.verdict != V::Unusable);
  }
  auto elsewhere = channels::checkRecipient(app.db, "ws_3", "phone", "(512) 555-0142", "US");
  // ws_3 has no entries, so the same spelling goes out there.
  EXPECT_EQ(elsewhere.verdict, V::Send) << "another workspace's block list does not apply";
}

TEST(Addresses, NationalNumbersAreReadInTheWorkspacesCountry) {
  // National spellings are read with the workspace's country, so the same digits fail under US; an
  // "00" international prefix is read whatever the country.
  EXPECT_EQ(channels::normalizePhone("020 7946 0018", "GB").address, "+442079460018");
  EXPECT_FALSE(channels::normalizePhone("020 7946 0018", "US").ok());
  EXPECT_EQ(channels::normalizePhone("00 44 20 7946 0018", "US").address, "+442079460018");
  EXPECT_EQ(channels::normalizePhone("(416) 555-0199", "CA").address, "+14165550199");
  EXPECT_EQ(channels::countryOfTimeZone("America/Chicago"), "US");
  EXPECT_EQ(channels::countryOfTimeZone("America/Toronto"), "CA");
  EXPECT_EQ(channels::countryOfTimeZone("Europe/London"), "GB");
  // A zone with no known country yields an empty string.
  EXPECT_EQ(channels::countryOfTimeZone("Mars/Olympus_Mons"), "");
}

TEST_F(ChannelsFixture, TheWorkspacesCountryIsThatOfItsTimeZone) {
  EXPECT_EQ(channels::workspaceCountry(app.records, "ws_1"), "CA") << "the default zone is America/Toronto";
  put("ws_1", "workspacePreference", {{"data", json::object{{"timezone", "Europe/London"}}}});
  EXPECT_EQ(channels::workspaceCountry(app.records, "ws_1"), "GB");
  put("ws_2", "workspacePreference", {{"data", json::object{{"timezone", "Etc/UTC"}}}});
  // For Etc/UTC, which maps to no country, the fallback is US.
  EXPECT_EQ(channels::workspaceCountry(app.records, "ws_2"), "US") << "a zone of no country: the phone input's own";
}

TEST_F(ChannelsFixture, EntriesStoredBeforeNormalFormsStillMatch) {
  // Rows as the block list kept them before: international numbers with their
  // separators stripped, lower-cased e-mail that could end in the domain's dot.
  app.db.exec(
      "INSERT INTO suppressions (id, workspaceId, channelType, identifier, reason, suppressedAt) VALUES "
      "('sup_a', 'ws_1', 'phone', '+15125550142', 'manual', '2026-01-01T00:00:00.000Z'), "
      "('sup_b', 'ws_1', 'email', 'old@example.com.', 'bounce', '2026-01-01T00:00:00.000Z'), "
      "('sup_c', 'ws_1', 'email', 'garbage', 'manual', '2026-01-01T00:00:00.000Z')");
  // createTables runs with these rows already present; the checks below show they still match
  // every spelling.
  channels::createTables(app.db);
  using V = channels::Recipient::Verdict;
  EXPECT_EQ(channels::checkRecipient(app.db, "ws_1", "phone", "(512) 555-0142", "US").verdict, V::Blocked);
  EXPECT_EQ(channels::checkRecipient(app.db, "ws_1", "email", "Old <OLD@example.com>", "US").verdict, V::Blocked);
  // Both stored e-mail entries are listed, the unreadable one included, and each identifier is
  // shown exactly as it was stored.
  auto kept = channels::listSuppressions(app.db, "ws_1", "email", "");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](auto& s) { return s.identifier == "old@example.com."; }))
      << "the stored identifier is shown as it was";
  // A new spelling of a number stored in the older form is still a duplicate.
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "phone", "512-555-0142", "manual", "US"); }), 409);
}

TEST_F(ChannelsFixture, BlockListSearchTakesTheTextLiterally) {
  // No country argument is passed here, so the default is used.
  channels::addSuppression(app.db, "ws_1", "email", "a_b@example.com", "manual");
  channels::addSuppression(app.db, "ws_1", "email", "axb@example.com", "manual");
  channels::addSuppression(app.db, "ws_1", "phone", "+14157650123", "manual");
  auto ids = [&](const std::string& search, std::optional<std::string> type = std::nullopt) {
    std::vector<std::string> out;
    for (auto& s : channels::listSuppressions(app.db, "ws_1", type, search)) out.push_back(s.identifier);
    std::sort(out.begin(), out.end());
    return out;
  };
  // The search ignores case and treats _ literally, so axb does not match.
  EXPECT_EQ(ids("A_B"), std::vector<std::string>{"a_b@example.com"}) << "_ is no wildcard";
  EXPECT_EQ(ids("%"), std::vector<std::string>{});
  // Quotes and SQL-like text only match literally, and nothing here contains them.
  EXPECT_EQ(ids("' OR 1=1 --"), std::vector<std::string>{});
  EXPECT_EQ(ids("").size(), 3u);
  EXPECT_EQ(ids("", "phone"), std::vector<std::string>{"+14157650123"});
  auto all = channels::listSuppressions(app.db, "ws_1", std::nullopt, "");
  // Removing succeeds for the owning workspace; another workspace's id lookup returns false and
  // removes nothing.
  EXPECT_TRUE(channels::removeSuppression(app.db, "ws_1", all[0].id));
  EXPECT_FALSE(channels::removeSuppression(app.db, "ws_2", all[1].id)) << "another workspace's entry stays";
  EXPECT_EQ(ids("").size(), 2u);
}

TEST_F(ChannelsFixture, ArchivingEndsAfterSevenDaysForEveryKindThatHasIt) {
  int64_t start = *msFromIso("2026-05-01T10:00:00Z");
  auto archiving = [&](const char* entity, json::object fields) {
    // fields is a by-value copy, so setting status and start time does not touch the caller's
    // object.
    fields["status"] = "archiving";
    fields["archivingStartedAt"] = isoFromMs(start);
    return std::string(put("ws_1", entity, fields)["id"].as_string());
  };
  auto number = archiving("channelPhoneNumber", {{"phoneNumber", "+14157650123"}, {"country", "US"}});
  auto domain = archiving("channelEmailDomain", {{"domain", "example.com"}});
  auto receiver = archiving("inboxReceiver", {{"inboxId", "inb_1"}, {"type", "email"}});
  auto sender = archiving("outboundSender", {{"outboundId", "ob_1"}, {"type", "email"}});
  auto kept = put("ws_1", "channelPhoneNumber",
                  {{"phoneNumber", "+14157650124"}, {"country", "US"}, {"status", "assigned"}})["id"];

  // One millisecond short of the period nothing ends; at exactly start plus kArchivingPeriodMs all
  // four archiving rows end.
  EXPECT_EQ(channels::sweepArchiving(app, start + channels::kArchivingPeriodMs - 1), 0);
  EXPECT_TRUE(channels::numberOwned(app.db, "+14157650123")) << "still the workspace's while archiving";
  EXPECT_EQ(channels::sweepArchiving(app, start + channels::kArchivingPeriodMs), 4);
  auto statusOf = [&](const char* entity, const std::string& id) {
    return std::string(app.records.get("ws_1", entity, id)->at("status").as_string());
  };
  // Phone numbers end as released, which frees them; the other kinds end as archived and get
  // archivedAt set.
  EXPECT_EQ(statusOf("channelPhoneNumber", number), "released");
  EXPECT_EQ(statusOf("channelEmailDomain", domain), "archived");
  EXPECT_EQ(statusOf("inboxReceiver", receiver), "archived");
  EXPECT_EQ(statusOf("outboundSender", sender), "archived");
  EXPECT_EQ(statusOf("channelPhoneNumber", std::string(kept.as_string())), "assigned");
  EXPECT_FALSE(app.records.get("ws_1", "channelEmailDomain", domain)->at("archivedAt").is_null());
  EXPECT_FALSE(channels::numberOwned(app.db, "+14157650123")) << "a released number can be bought again";
  // A later sweep finds nothing, since finished rows are no longer archiving.
  EXPECT_EQ(channels::sweepArchiving(app, start + 2 * channels::kArchivingPeriodMs), 0);
}

TEST(ContactLimits, PreferenceValuesAreChecked) {
  using api::checkContactLimitPreference;
  EXPECT_EQ(*checkContactLimitPreference("globalContactLimit", json::value(100)), json::value(100));
  // 1.0 is accepted and comes back as the whole number 1; 2.5, text, null, 0 and 101 get the same
  // message.
  EXPECT_EQ(*checkContactLimitPreference("globalContactLimit", json::value(1.0)), json::value(1));
  for (auto bad : {json::value(0), json::value(101), json::value(2.5), json::value("3"), json::value(nullptr)})
    EXPECT_EQ(refusal([&] { checkContactLimitPreference("globalContactLimit", bad); }),
              "The contact limit must be a whole number from 1 to 100")
        << json::serialize(bad);
  EXPECT_EQ(status([] { checkContactLimitPreference("globalContactLimitEnabled", json::value("yes")); }), 400);
  EXPECT_EQ(status([] { checkContactLimitPreference("globalContactLimitFrequency", json::value("hour")); }), 400);
  EXPECT_TRUE(checkContactLimitPreference("globalContactLimitFrequency", json::value("total")));
  // A key that is not a contact-limit setting returns an empty optional rather than a refusal.
  EXPECT_FALSE(checkContactLimitPreference("timezone", json::value("UTC")));
}

TEST_F(ChannelsFixture, TheContactLimitCountsOutboundMessagesInItsPeriod) {
  int64_t now = nowMs();
  EXPECT_FALSE(api::contactLimitReached(app, "ws_1", "ct_1", now)) << "off unless enabled";
  put("ws_1", "workspacePreference",
      {{"data",
        json::object{
            {"globalContactLimitEnabled", true}, {"globalContactLimit", 2}, {"globalContactLimitFrequency", "week"}}}});
  auto sms = [&](const char* contact, const char* direction) {
    put("ws_1", "channelSmsMessage",
        {{"contactId", contact},
         {"direction", direction},
         {"fromNumber", "+14157650123"},
         {"toNumber", "+14157650124"},
         {"messageBody", "Hello"}});
  };
  sms("ct_1", "outbound");
  sms("ct_1", "inbound");
  sms("ct_2", "outbound");
  // ct_1 has one outbound message (the inbound one and ct_2's do not count) against a limit of 2.
  EXPECT_FALSE(api::contactLimitReached(app, "ws_1", "ct_1", now));
  put("ws_1", "channelEmailMessage",
      {{"contactId", "ct_1"}, {"direction", "outbound"}, {"fromAddress", "a@example.com"}});
  // An outbound e-mail adds a second message, so SMS and e-mail count together and the limit is
  // reached.
  EXPECT_TRUE(api::contactLimitReached(app, "ws_1", "ct_1", now));
  // Eight days later both messages fall outside the weekly period.
  EXPECT_FALSE(api::contactLimitReached(app, "ws_1", "ct_1", now + 8LL * 24 * 3600 * 1000))
      << "messages older than the week no longer count";
  // ws_2 has no preference row, so its limit stays off.
  EXPECT_FALSE(api::contactLimitReached(app, "ws_2", "ct_1", now));
}

}  // namespace
