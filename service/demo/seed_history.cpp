// A believable past for the demo contacts: notes from both members over the last weeks, a few
// contacts handed to the owner with their type updated, so the owner finds unread notifications.
#include "api/app.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "facets/values.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

std::string typeField(api::App& app, const std::string& ws) {
  for (auto& d : app.records.list(ws, "facetDefinition", "targetObjectType", std::string("contact")))
    if (d.at("key") == "type") return std::string(d.at("id").as_string());
  return {};
}

}  // namespace

void seedHistory(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now) {
  auto contacts = app.records.list(ws, "contact");
  if (contacts.empty()) return;
  const store::Actor owner{ws, ownerWu}, member{ws, memberWu};
  const char* notes[] = {
      "Called back about the quote. Wants the revised figures before Friday.",
      "Prefers SMS over calls during work hours.",
      "Mentioned a referral from a neighbour; ask who, to thank them.",
      "Renewal due next month. Asked about the annual discount.",
      "Left a voicemail; will try again Thursday morning.",
      "Had a billing question, resolved. Happy with the service so far.",
  };
  for (size_t i = 0; i < std::size(notes) && i < contacts.size(); ++i) {
    const auto& author = i % 2 ? member : owner;
    // Never before the contact was added.
    int64_t added = msFromIso(contacts[i].at("createdAt").as_string()).value_or(0);
    StoryTime written(
        std::max(now - static_cast<int64_t>(i + 1) * 3 * kDay - static_cast<int64_t>(i) * 3600 * 1000, added + kDay));
    auto note = app.records.insert(tx, author, "note", json::object{{"content", notes[i]}});
    auto entry = store::activityOf("note_added", "contact", std::string(contacts[i].at("id").as_string()));
    entry.noteId = std::string(note.at("id").as_string());
    store::recordActivity(app.records, tx, author, entry);
  }
  // The member hands three contacts to the owner and marks them customers: the owner is told.
  std::string type = typeField(app, ws);
  for (size_t i = 1; i < contacts.size() && i < 4; ++i) {
    std::string id(contacts[i].at("id").as_string());
    // This morning's work, the latest change of each: the owner's notices are still unread.
    StoryTime handed(now - 2 * 3600 * 1000 + static_cast<int64_t>(i) * 20 * 60 * 1000);
    app.records.update(tx, member, "contact", id, json::object{{"ownerWorkspaceUserId", ownerWu}});
    if (!type.empty())
      facets::writeValues(app.records, tx, member, {"contact", id}, {{type, "valueText", "customer", {}}});
  }
}

}  // namespace tsr::demo
