// The demo workspace's e-mail domain, block list and knowledge base.
#include "api/knowledge_base.hpp"
#include "channels/dns.hpp"
#include "channels/store.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"

namespace json = boost::json;

namespace tsr::demo {

void seedChannels(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu, int64_t now) {
  Writer w{app, tx, {ws, ownerWu}, {}};
  // The story moment moves several times below, and not always forward: the block-list rows go 58
  // → 47 → 33 → about 9 days back, then the knowledge entries jump back to 170 days ago.
  StoryTime story(now - 58 * kDay);

  // A domain verified long ago, which the front desk's e-mail address lives on.
  const std::string domain = "demo-workspace.example";
  // The DKIM tokens, mail-from domain and mail-from records stored on the domain row come from
  // these generated records, while the statuses are simply written as verified and successful.
  auto records = channels::dnsRecordsFor(domain, channels::newDkimSelectors());
  std::string domainId = w.put("channelEmailDomain", {{"domain", domain},
                                                      {"type", "custom"},
                                                      {"status", "verified"},
                                                      {"dkimStatus", "success"},
                                                      {"mailFromStatus", "success"},
                                                      {"dkimTokens", records.dkimTokens},
                                                      {"mailFromDomain", records.mailFromDomain},
                                                      {"mailFromRecords", records.mailFromRecords},
                                                      {"verifiedAt", isoFromMs(now - 58 * kDay)},
                                                      {"lastCheckedAt", isoFromMs(now - 58 * kDay)}});
  // Links existing inbox receivers on this domain to the new domain row. It skips any receiver
  // whose address is missing or not a string, and it matches only on the "@demo-workspace.example"
  // suffix.
  for (auto& receiver : app.records.list(ws, "inboxReceiver")) {
    auto* address = receiver.if_contains("emailAddress");
    if (address && address->is_string() && std::string_view(address->as_string()).ends_with("@" + domain))
      w.change("inboxReceiver", std::string(receiver["id"].as_string()), {{"channelEmailDomainId", domainId}});
  }

  story.moveTo(now - 47 * kDay);
  channels::addSuppression(app.db, ws, "email", "old.address@example.net", "bounce", "US");
  story.moveTo(now - 33 * kDay);
  channels::addSuppression(app.db, ws, "email", "no.more.mail@example.com", "unsubscribe", "US");
  // The number that texted STOP to the support line.
  story.moveTo(now - 9 * kDay + 3600 * 1000);
  channels::addSuppression(app.db, ws, "phone", "+15125550187", "manual", "US");

  // Keeps only the date part of the ISO time, the first 10 characters, and parses it as an expiry
  // date. The result is dereferenced without a check, so it relies on that parse succeeding.
  auto day = [&](int64_t ms) { return *api::parseExpiryDate(json::value(isoFromMs(ms).substr(0, 10))); };
  struct Entry {
    const char* title;
    const char* content;
    std::optional<std::string> expiresAt;
  };
  const Entry entries[] = {
      {"Opening hours", "The clinic is open Monday to Friday from 8 AM to 6 PM. We are closed on weekends.",
       std::nullopt},
      {"Parking", "Free parking is available behind the building. The entrance is on Lavaca Street.", std::nullopt},
      {"Cancellation policy",
       "Appointments can be cancelled or moved free of charge up to 24 hours before they start. Later cancellations "
       "are charged a $40 fee.",
       std::nullopt},
      {"Summer assessment offer", "New patients who book before the end of the summer get their first assessment free.",
       day(now + 75 * kDay)},
      {"Spring open house", "Join our open house on the first Saturday of April for free posture checks.",
       day(now - 40 * kDay)},
  };
  // Pairs with entries by index. If an entry has no count of its own, the zero-filled slot stamps
  // it at now.
  const int addedDaysAgo[std::size(entries)] = {170, 165, 150, 20, 95};
  for (size_t i = 0; i < std::size(entries); ++i) {
    auto& e = entries[i];
    story.moveTo(now - addedDaysAgo[i] * kDay);
    json::value expires = e.expiresAt ? json::value(*e.expiresAt) : json::value(nullptr);
    // Only a set expiry already past now marks an entry expired. The spring open house (added 95
    // days ago, expiring 40 days ago) comes out expired, while the summer offer (+75 days) and the
    // entries without an expiry stay active.
    bool expired = e.expiresAt && api::expiryPassed(*e.expiresAt, now);
    w.put("knowledgeEntry", {{"title", e.title},
                             {"content", e.content},
                             {"expiresAt", expires},
                             {"status", expired ? "expired" : "active"}});
  }
}

}  // namespace tsr::demo
