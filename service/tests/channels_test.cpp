#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <regex>

#include "api/contact_limits.hpp"
#include "channels/archiving.hpp"
#include "channels/dns.hpp"
#include "channels/numbers.hpp"
#include "channels/store.hpp"
#include "core/clock.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

template <class F>
std::string refusal(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.what();
  }
  return "";
}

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
    auto row = app.records.insert(tx, {ws, std::nullopt}, entity, fields);
    tx.commit();
    return row;
  }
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
  const std::regex nanp(R"(\+1[2-9]\d\d[2-9]\d{6})");
  for (auto& c : cases) {
    channels::OfferSearch search{c.country, c.areaCode, c.contains, 10};
    auto offers = channels::generateOffers(
        search, [](const std::string&) { return false; }, 42);
    ASSERT_EQ(offers.size(), 10u) << c.country << " " << c.contains;
    for (auto& o : offers) {
      EXPECT_TRUE(std::regex_match(o.phoneNumber, nanp)) << o.phoneNumber;
      EXPECT_EQ(o.country, c.country);
      if (c.areaCode) EXPECT_EQ(o.phoneNumber.substr(2, 3), std::to_string(*c.areaCode));
      EXPECT_NE(o.phoneNumber.substr(2).find(c.contains), std::string::npos) << o.phoneNumber;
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
  for (size_t i = 0; i + 1 < all.size(); ++i) taken.insert(all[i].phoneNumber);
  auto offers = channels::generateOffers(
      {"US", 415, "123456", 50}, [&](const std::string& n) { return taken.count(n) > 0; }, 7);
  for (auto& o : offers) EXPECT_EQ(taken.count(o.phoneNumber), 0u) << o.phoneNumber;
}

TEST(NumberOffers, SearchesAndPurchasesRefuseWhatIsMalformed) {
  using channels::checkOfferSearch;
  auto none = std::optional<std::string>();
  auto s = [](const char* t) { return std::optional<std::string>(t); };
  EXPECT_EQ(checkOfferSearch(none, none, none, none).country, "US");
  EXPECT_EQ(*checkOfferSearch(s("CA"), s("604"), s("12"), s("5")).areaCode, 604);
  EXPECT_EQ(refusal([&] { checkOfferSearch(s("GB"), none, none, none); }),
            "Numbers are offered in the US (US) and Canada (CA)");
  for (auto* bad : {"12", "0415", "041", "1xx", "4155"})
    EXPECT_EQ(status([&] { checkOfferSearch(none, s(bad), none, none); }), 400) << bad;
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, s("12%"), none); }), 400);
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, none, s("0")); }), 400);
  EXPECT_EQ(status([&] { checkOfferSearch(none, none, none, s("51")); }), 400);

  for (auto* bad : {"4155550123", "+14155550123x", "+1415555012", "+441632960000", "+19995550123", "+14155550123 ",
                    "+14151110123", "+14150550123"}) {
    if (std::string(bad) == "+14155550123 ") continue;  // surrounding blanks are trimmed
    EXPECT_EQ(status([&] { channels::describeNumber(bad); }), 400) << bad;
  }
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
  EXPECT_EQ(status([] { channels::checkDomainName(std::string(64, 'a') + ".com"); }), 400);
}

TEST(Domains, RecordsNameTheDomainAndTheServiceMailHost) {
  auto r = channels::dnsRecordsFor("example.com", {"sel1", "sel2", "sel3"});
  ASSERT_EQ(r.dkimTokens.size(), 3u);
  EXPECT_EQ(r.dkimTokens[0],
            (json::object{{"name", "sel1._domainkey.example.com"}, {"value", "sel1.dkim.mail.tessarind.example"}}));
  EXPECT_EQ(r.mailFromDomain, "bounce.example.com");
  ASSERT_EQ(r.mailFromRecords.size(), 2u);
  EXPECT_EQ(r.mailFromRecords[0].at("type"), "MX");
  EXPECT_EQ(r.mailFromRecords[1].at("value"), "\"v=spf1 include:mail.tessarind.example ~all\"");
  EXPECT_EQ(channels::inboundMxRecord("example.com").at("value"), "10 inbound-smtp.mail.tessarind.example");
  auto selectors = channels::newDkimSelectors();
  EXPECT_EQ(selectors.size(), 3u);
  EXPECT_NE(selectors[0], selectors[1]);
}

TEST(Domains, LookupsFindTheRecordsAsTheyPropagate) {
  struct Step {
    int64_t after;
    const char *status, *dkim, *mailFrom;
  };
  const Step steps[] = {{0, "pending", "pending", "pending"},
                        {channels::kDkimSeenAfterMs, "verified", "success", "pending"},
                        {channels::kMailFromSeenAfterMs, "verified", "success", "success"}};
  for (auto& s : steps) {
    auto c = channels::simulateDnsCheck("example.com", 1000, 1000 + s.after);
    EXPECT_EQ(c.status, s.status) << s.after;
    EXPECT_EQ(c.dkimStatus, s.dkim) << s.after;
    EXPECT_EQ(c.mailFromStatus, s.mailFrom) << s.after;
  }
  auto never = channels::simulateDnsCheck("shop.invalid", 0, 1'000'000);
  EXPECT_EQ(never.status, "failed");
  EXPECT_EQ(channels::dnsCompleteAt("shop.invalid", 0), 0);
  EXPECT_EQ(channels::dnsCompleteAt("example.com", 100), 100 + channels::kMailFromSeenAfterMs);
}

TEST_F(ChannelsFixture, TheBlockListKeepsOneEntryPerAddressAndEverySendCanAskIt) {
  channels::addSuppression(app.db, "ws_1", "email", " Jane.Doe@Example.com ", "manual");
  channels::addSuppression(app.db, "ws_1", "phone", "+1 (415) 765-0123", "manual");
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "email", "jane.doe@example.COM", "manual"); }), 409);
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "phone", "+14157650123", "bounce"); }), 409);
  EXPECT_NO_THROW(channels::addSuppression(app.db, "ws_2", "email", "jane.doe@example.com", "manual"));

  struct Case {
    const char* ws;
    const char* address;
    bool blocked;
  };
  const Case cases[] = {
      {"ws_1", "JANE.DOE@example.com", true}, {"ws_1", "+1 415-765-0123", true},
      {"ws_1", "+14157650123", true},         {"ws_1", "john@example.com", false},
      {"ws_1", "+14157650124", false},        {"ws_3", "jane.doe@example.com", false},
      {"ws_1", "not an address", false},
  };
  for (auto& c : cases) EXPECT_EQ(channels::isBlocked(app.db, c.ws, c.address), c.blocked) << c.ws << " " << c.address;

  for (auto* bad : {"not-an-email", "a@b", ""})
    EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "email", bad, "manual"); }), 400) << bad;
  for (auto* bad : {"4157650123", "+1 415 CALL NOW", "+0123456789", "+1234"})
    EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "phone", bad, "manual"); }), 400) << bad;
  EXPECT_EQ(status([&] { channels::addSuppression(app.db, "ws_1", "fax", "+14157650123", "manual"); }), 400);
}

TEST_F(ChannelsFixture, BlockListSearchTakesTheTextLiterally) {
  channels::addSuppression(app.db, "ws_1", "email", "a_b@example.com", "manual");
  channels::addSuppression(app.db, "ws_1", "email", "axb@example.com", "manual");
  channels::addSuppression(app.db, "ws_1", "phone", "+14157650123", "manual");
  auto ids = [&](const std::string& search, std::optional<std::string> type = std::nullopt) {
    std::vector<std::string> out;
    for (auto& s : channels::listSuppressions(app.db, "ws_1", type, search)) out.push_back(s.identifier);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(ids("A_B"), std::vector<std::string>{"a_b@example.com"}) << "_ is no wildcard";
  EXPECT_EQ(ids("%"), std::vector<std::string>{});
  EXPECT_EQ(ids("' OR 1=1 --"), std::vector<std::string>{});
  EXPECT_EQ(ids("").size(), 3u);
  EXPECT_EQ(ids("", "phone"), std::vector<std::string>{"+14157650123"});
  auto all = channels::listSuppressions(app.db, "ws_1", std::nullopt, "");
  EXPECT_TRUE(channels::removeSuppression(app.db, "ws_1", all[0].id));
  EXPECT_FALSE(channels::removeSuppression(app.db, "ws_2", all[1].id)) << "another workspace's entry stays";
  EXPECT_EQ(ids("").size(), 2u);
}

TEST_F(ChannelsFixture, ArchivingEndsAfterSevenDaysForEveryKindThatHasIt) {
  int64_t start = *msFromIso("2026-05-01T10:00:00Z");
  auto archiving = [&](const char* entity, json::object fields) {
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

  EXPECT_EQ(channels::sweepArchiving(app, start + channels::kArchivingPeriodMs - 1), 0);
  EXPECT_TRUE(channels::numberOwned(app.db, "+14157650123")) << "still the workspace's while archiving";
  EXPECT_EQ(channels::sweepArchiving(app, start + channels::kArchivingPeriodMs), 4);
  auto statusOf = [&](const char* entity, const std::string& id) {
    return std::string(app.records.get("ws_1", entity, id)->at("status").as_string());
  };
  EXPECT_EQ(statusOf("channelPhoneNumber", number), "released");
  EXPECT_EQ(statusOf("channelEmailDomain", domain), "archived");
  EXPECT_EQ(statusOf("inboxReceiver", receiver), "archived");
  EXPECT_EQ(statusOf("outboundSender", sender), "archived");
  EXPECT_EQ(statusOf("channelPhoneNumber", std::string(kept.as_string())), "assigned");
  EXPECT_FALSE(app.records.get("ws_1", "channelEmailDomain", domain)->at("archivedAt").is_null());
  EXPECT_FALSE(channels::numberOwned(app.db, "+14157650123")) << "a released number can be bought again";
  EXPECT_EQ(channels::sweepArchiving(app, start + 2 * channels::kArchivingPeriodMs), 0);
}

TEST(ContactLimits, PreferenceValuesAreChecked) {
  using api::checkContactLimitPreference;
  EXPECT_EQ(*checkContactLimitPreference("globalContactLimit", json::value(100)), json::value(100));
  EXPECT_EQ(*checkContactLimitPreference("globalContactLimit", json::value(1.0)), json::value(1));
  for (auto bad : {json::value(0), json::value(101), json::value(2.5), json::value("3"), json::value(nullptr)})
    EXPECT_EQ(refusal([&] { checkContactLimitPreference("globalContactLimit", bad); }),
              "The contact limit must be a whole number from 1 to 100")
        << json::serialize(bad);
  EXPECT_EQ(status([] { checkContactLimitPreference("globalContactLimitEnabled", json::value("yes")); }), 400);
  EXPECT_EQ(status([] { checkContactLimitPreference("globalContactLimitFrequency", json::value("hour")); }), 400);
  EXPECT_TRUE(checkContactLimitPreference("globalContactLimitFrequency", json::value("total")));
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
  EXPECT_FALSE(api::contactLimitReached(app, "ws_1", "ct_1", now));
  put("ws_1", "channelEmailMessage",
      {{"contactId", "ct_1"}, {"direction", "outbound"}, {"fromAddress", "a@example.com"}});
  EXPECT_TRUE(api::contactLimitReached(app, "ws_1", "ct_1", now));
  EXPECT_FALSE(api::contactLimitReached(app, "ws_1", "ct_1", now + 8LL * 24 * 3600 * 1000))
      << "messages older than the week no longer count";
  EXPECT_FALSE(api::contactLimitReached(app, "ws_2", "ct_1", now));
}

}  // namespace
