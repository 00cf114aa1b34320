/*
 * Turns each stored write into audit activities and in-app notifications. afterWrite receives the
 * entity name, the operation and the before and after rows, and dispatches to a recorder for
 * tracked records, field values, messages, appointments or appointment participants. The recorders
 * build an ActivityEntry for recordActivity, which inserts one auditActivity row and one
 * auditActivityEntity link per distinct entity, while owner notices go through tellOwner and
 * notify, which consult the recipient's preferences. A per-transaction TxMemo caches field
 * definitions and remembers contacts created in the transaction, so afterWrite must run in the
 * same Db::Tx as the write.
 */
#include "store/activity_recorder.hpp"

#include <map>
#include <set>

#include "core/clock.hpp"
#include "store/records.hpp"

namespace json = boost::json;

namespace tsr::store {

namespace {

// A missing key and a non-string value both read as an empty string, which callers treat as
// absent.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Bookkeeping columns that change without anyone editing the record.
bool bookkeeping(std::string_view column) {
  // Columns that recordTracked skips when comparing the before and after rows, so timestamps, sync
  // counters and agent output never produce a field_changed entry.
  static const std::set<std::string_view> skip = {"id",
                                                  "object",
                                                  "workspaceId",
                                                  "syncVersion",
                                                  "createdAt",
                                                  "updatedAt",
                                                  "deletedAt",
                                                  "createdByWorkspaceUserId",
                                                  "updatedByWorkspaceUserId",
                                                  "aiSummary",
                                                  "contactAgentStatus",
                                                  "contactAgentLastRunAt",
                                                  "lastInteractionAt",
                                                  "aiReasoning",
                                                  "sourceId",
                                                  "sourceType",
                                                  "completedAt"};
  return skip.count(column) > 0;
}

// Tasks keep their owner as the assignee; every other entity uses ownerWorkspaceUserId.
std::string ownerColumn(std::string_view entity) {
  return entity == "task" ? "assigneeWorkspaceUserId" : "ownerWorkspaceUserId";
}

// Tasks have no field definitions: their own columns read by these names.
std::string taskFieldLabel(std::string_view column) {
  // A column outside this table keeps its raw name as label.
  static const std::pair<const char*, const char*> labels[] = {
      {"title", "Title"}, {"description", "Description"}, {"status", "Status"}, {"dueDate", "Due date"}};
  for (auto& [c, label] : labels)
    if (column == c) return label;
  return std::string(column);
}

// Unknown or non-string statuses give an empty string, which leaves the display value to later
// steps.
std::string taskStatusName(const json::value& v) {
  if (v == "completed") return "Completed";
  if (v == "in_progress") return "In progress";
  if (v == "todo") return "To Do";
  return {};
}

// An empty id or a member that is not found gives an empty name, which callers replace by the id
// or leave unset.
std::string memberName(Records& r, const std::string& ws, const std::string& wuId) {
  if (wuId.empty()) return {};
  auto wu = r.get(ws, "workspaceUser", wuId);
  return wu ? text(*wu, "displayName") : std::string();
}

// Falls back from full name to e-mail to phone number: first name "Ana" with no last name gives
// "Ana", and a contact with none of these reads "a contact".
std::string contactName(const json::object& c) {
  std::string name = text(c, "firstName");
  std::string last = text(c, "lastName");
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  if (name.empty()) name = text(c, "email");
  if (name.empty()) name = text(c, "phoneNumber");
  return name.empty() ? "a contact" : name;
}

// Entities other than contact, opportunity and task get an empty name.
std::string recordName(Records& r, const std::string& ws, std::string_view entity, const json::object& row) {
  if (entity == "contact") return contactName(row);
  if (entity == "opportunity") return text(row, "name").empty() ? "an opportunity" : text(row, "name");
  if (entity == "task") return text(row, "title").empty() ? "a task" : text(row, "title");
  (void)r;
  (void)ws;
  return {};
}

// Paths used as a notification href; any other entity gives an empty href, which notify then
// omits.
std::string hrefOf(std::string_view entity, const std::string& id) {
  if (entity == "contact") return "/contacts/" + id;
  if (entity == "opportunity") return "/opportunities/" + id;
  if (entity == "task") return "/tasks/" + id;
  return {};
}

// The records besides itself whose feeds show what happens to a record.
std::vector<std::pair<std::string, std::string>> relatedOf(std::string_view entity, const json::object& row) {
  // A pair is added only when the column holds a non-empty string; recordActivity later drops
  // repeated pairs.
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const char* type, std::string_view column) {
    if (auto id = text(row, column); !id.empty()) out.emplace_back(type, id);
  };
  if (entity == "opportunity") add("contact", "contactId");
  if (entity == "task") {
    add("contact", "linkedContactId");
    add("opportunity", "linkedOpportunityId");
  }
  if (entity == "conversation") add("contact", "contactId");
  return out;
}

// What one transaction has learnt: a transaction that writes many records (an
// import's batch, say) reads each field definition once, and knows which
// contacts it created itself, and when.
struct TxMemo {
  // Field definitions per (workspace, target type), fetched with one list call and searched in
  // memory.
  std::map<std::pair<std::string, std::string>, std::vector<json::object>> definitionsOf;  // (workspace, kind)
  // Lookups by (workspace, definition id), misses included, so an absent definition is fetched
  // only once.
  std::map<std::pair<std::string, std::string>, std::optional<json::object>> definitionById;
  // Time in milliseconds at which each contact was inserted in this transaction, read by
  // partOfCreation.
  std::map<std::pair<std::string, std::string>, int64_t> createdContacts;  // (workspace, id) → moment
};

// Values written with a contact, in the transaction and the moment that created
// it, are part of its creation. The demo's past is written in one transaction
// too, but its later chapters are told hours or days later, and stay changes;
// the moment is a minute wide so that a busy machine never splits a creation.
bool partOfCreation(Db::Tx& tx, const std::string& ws, const std::string& contactId) {
  // The memo is bound to this transaction, so contacts created in other transactions are never
  // found here.
  auto& created = tx.memo<TxMemo>().createdContacts;
  auto it = created.find({ws, contactId});
  if (it == created.end()) return false;
  // A value written 30 s after the creation is part of it, one written after 90 s is a change, and
  // a negative age from the clock stepping back counts as not part of it.
  int64_t since = nowMs() - it->second;
  return since >= 0 && since < 60 * 1000;
}

// The field definition that shows a record column, for its label and option names.
std::optional<json::object> definitionOf(Records& r, Db::Tx& tx, const std::string& ws, std::string_view entity,
                                         std::string_view column) {
  // The first lookup for a (workspace, entity) pair lists all its definitions; later columns reuse
  // that list until afterWrite clears the memo.
  auto& known = tx.memo<TxMemo>().definitionsOf;
  auto key = std::make_pair(ws, std::string(entity));
  auto it = known.find(key);
  if (it == known.end()) it = known.emplace(key, r.list(ws, "facetDefinition", "targetObjectType", key.second)).first;
  for (auto& d : it->second)
    if (text(d, "columnName") == column || text(d, "key") == column) return d;
  return std::nullopt;
}

std::optional<json::object> definitionById(Records& r, Db::Tx& tx, const std::string& ws, const std::string& id) {
  auto& known = tx.memo<TxMemo>().definitionById;
  auto key = std::make_pair(ws, id);
  auto it = known.find(key);
  // The result is cached whether or not it exists, so a missing definition is not fetched again in
  // this transaction.
  if (it == known.end()) it = known.emplace(key, r.get(ws, "facetDefinition", id)).first;
  return it->second;
}

// Looks in configJson.options for the entry whose value equals the stored one; any other shape or
// no match gives an empty name, so callers fall back to other texts.
std::string optionName(const json::object& definition, const std::string& value) {
  auto* config = definition.if_contains("configJson");
  if (!config || !config->is_object()) return {};
  auto* options = config->as_object().if_contains("options");
  if (!options || !options->is_array()) return {};
  for (auto& o : options->as_array())
    if (o.is_object() && text(o.as_object(), "value") == value) return text(o.as_object(), "label");
  return {};
}

// A contact as people read it; its id when it has no name, e-mail or phone.
std::string contactLabel(const json::object& c, const std::string& id) {
  // Compares with the placeholder that contactName returns, so a contact with no name, e-mail or
  // phone reads as its id.
  std::string name = contactName(c);
  return name == "a contact" ? id : name;
}

// What a reference field's ids read as: members by name, contacts and opportunities by their
// label, the id itself when the record is gone. Empty for any other field.
std::string referenceNames(Records& r, const std::string& ws, const json::object& definition,
                           const json::value& value) {
  // Only reference fields whose configJson names a target resolve names; targets other than
  // members, contacts and opportunities keep their ids.
  if (text(definition, "dataType") != "reference") return {};
  auto* config = definition.if_contains("configJson");
  if (!config || !config->is_object()) return {};
  std::string target = text(config->as_object(), "relatedTargetObjectType");
  auto nameOf = [&](const std::string& id) -> std::string {
    if (target == "workspace_user") {
      std::string name = memberName(r, ws, id);
      return name.empty() ? id : name;
    }
    if (target != "contact" && target != "opportunity") return id;
    auto row = r.get(ws, target, id);
    if (!row) return id;
    if (target == "contact") return contactLabel(*row, id);
    return text(*row, "name").empty() ? id : text(*row, "name");
  };
  std::string joined;
  // Empty and non-string items are skipped and names are joined with ", ": ["u1", "", "u2"] for
  // members Ana and Ben reads "Ana, Ben".
  auto add = [&](const json::value& item) {
    if (!item.is_string() || item.as_string().empty()) return;
    joined += (joined.empty() ? "" : ", ") + nameOf(std::string(item.as_string()));
  };
  if (value.is_array())
    for (auto& item : value.as_array()) add(item);
  else
    add(value);
  return joined;
}

// One changed field. The field's type and definition go with it, so a reader can show the
// value in its own zone and formats; `newDisplayValue` is only set where the text does not
// depend on who reads it (option labels, names of people and records).
json::object change(const std::string& field, const std::string& label, const json::value& value,
                    const std::string& display, const json::object* definition = nullptr) {
  // newDisplayValue is null rather than an empty string when nothing resolved, so a reader formats
  // newValue itself.
  json::object c{{"field", field}, {"fieldLabel", label}, {"newValue", value}};
  c["newDisplayValue"] = display.empty() ? json::value(nullptr) : json::value(display);
  if (definition) {
    c["facetDefinitionId"] = text(*definition, "id");
    c["dataType"] = text(*definition, "dataType");
  }
  return c;
}

// The stored value of a field value row, as one JSON value.
json::value valueOf(const json::object& fv) {
  // Typed columns are tried in this order and the first non-null one wins, valueJson last; a row
  // with every column null reads as null, like a cleared field.
  for (auto key : {"valueText", "valueNumber", "valueBoolean", "valueDate", "valueDateTime", "valueTextArray"})
    if (auto* v = fv.if_contains(key); v && !v->is_null()) return *v;
  if (auto* v = fv.if_contains("valueJson"); v && !v->is_null()) return *v;
  return nullptr;
}

// Maps a notification type to its per-kind preference key; types outside the table are gated only
// by the general inAppNotifications switch.
const char* notifyKindKey(std::string_view type) {
  static const std::pair<const char*, const char*> keys[] = {{"contact_assigned", "notifyContactAssignedInApp"},
                                                             {"contact_updated", "notifyContactUpdatedInApp"},
                                                             {"opportunity_assigned", "notifyOppAssignedInApp"},
                                                             {"opportunity_stage_changed", "notifyOppStageChangeInApp"},
                                                             {"opportunity_updated", "notifyOppUpdatedInApp"},
                                                             {"mention", "notifyMentionInApp"},
                                                             {"appointment_booked", "notifyAppointmentBookedInApp"},
                                                             {"task_assigned", "notifyTaskAssignedInApp"},
                                                             {"task_reminder", "notifyTaskReminderInApp"}};
  for (auto& [t, k] : keys)
    if (type == t) return k;
  return nullptr;
}

// A preference is on unless stored as false; the user's own keys win over the workspace defaults.
bool preferenceOn(Records& r, const std::string& ws, const std::string& wuId, const char* key) {
  // Scans every workspacePreference document: one carrying this member's id supplies `own`, one
  // with no or a null member id supplies the workspace `fallback`, and a later document overrides
  // an earlier one of the same kind.
  std::optional<bool> own, fallback;
  for (auto& doc : r.list(ws, "workspacePreference")) {
    auto* data = doc.if_contains("data");
    if (!data || !data->is_object()) continue;
    auto* v = data->as_object().if_contains(key);
    if (!v || !v->is_bool()) continue;
    auto* who = doc.if_contains("workspaceUserId");
    if (who && who->is_string() && who->as_string() == wuId)
      own = v->as_bool();
    else if (!who || who->is_null())
      fallback = v->as_bool();
  }
  // Only stored booleans count, so no document at all leaves the preference on; workspace false
  // with own true gives true.
  return own.value_or(fallback.value_or(true));
}

void tellOwner(Records& r, Db::Tx& tx, const Actor& actor, std::string_view entity, const json::object& row,
               const char* type, const std::string& title, const std::optional<std::string>& body = std::nullopt) {
  // No owner means no notice; notify may still decline, for example when the owner made the
  // change.
  std::string owner = text(row, ownerColumn(entity));
  if (owner.empty()) return;
  std::string id = text(row, "id");
  notify(r, tx, actor, {owner, type, title, body, hrefOf(entity, id), std::string(entity), id});
}

void assignmentNotice(Records& r, Db::Tx& tx, const Actor& actor, std::string_view entity, const json::object& row) {
  // The record's name becomes the body; entities other than contact, opportunity and task send no
  // notice.
  std::string name = recordName(r, actor.workspaceId, entity, row);
  if (entity == "contact")
    tellOwner(r, tx, actor, entity, row, "contact_assigned", "Contact assigned to you", name);
  else if (entity == "opportunity")
    tellOwner(r, tx, actor, entity, row, "opportunity_assigned", "Opportunity assigned to you", name);
  else if (entity == "task")
    tellOwner(r, tx, actor, entity, row, "task_assigned", "Task assigned to you", name);
}

void recordTracked(Records& r, Db::Tx& tx, const Actor& actor, std::string_view entity, const char* op,
                   const json::object* before, const json::object& after) {
  const std::string& ws = actor.workspaceId;
  std::string id = text(after, "id");
  auto related = relatedOf(entity, after);
  // Every entry for this record carries the same related records, read from the after row.
  auto entry = [&](std::string action, json::object metadata = {}) {
    auto e = activityOf(std::move(action), std::string(entity), id, std::move(metadata));
    e.related = related;
    return e;
  };
  std::string_view operation(op);
  if (operation == "insert") {
    // Stamping the creation time lets partOfCreation treat values written shortly after this
    // insert, in the same transaction, as part of the creation.
    if (entity == "contact") tx.memo<TxMemo>().createdContacts[{ws, id}] = nowMs();
    recordActivity(r, tx, actor, entry("created"));
    // A record created with an owner notifies that owner too, unless the creator is the owner.
    if (!text(after, ownerColumn(entity)).empty()) assignmentNotice(r, tx, actor, entity, after);
    return;
  }
  if (operation == "delete") {
    recordActivity(r, tx, actor, entry("deleted"));
    return;
  }
  // The grace period applies to contacts only, and it is checked after the owner and stage
  // branches, so those are still recorded for a new contact.
  bool justCreated = entity == "contact" && partOfCreation(tx, ws, id);
  json::array changes;
  for (auto& kv : after) {
    std::string column(kv.key());
    if (bookkeeping(column)) continue;
    // A column that is new or whose JSON value differs counts as changed.
    auto* old = before->if_contains(column);
    if (old && *old == kv.value()) continue;
    // An owner change becomes its own "assigned" activity, with the new member's name or null when
    // unassigned, plus a notice to the new owner; it never enters the field_changed list.
    if (column == ownerColumn(entity)) {
      std::string owner = kv.value().is_string() ? std::string(kv.value().as_string()) : std::string();
      json::object meta;
      meta["newOwner"] =
          owner.empty() ? json::value(nullptr) : json::value(json::object{{"name", memberName(r, ws, owner)}});
      recordActivity(r, tx, actor, entry("assigned", std::move(meta)));
      if (!owner.empty()) assignmentNotice(r, tx, actor, entity, after);
      continue;
    }
    if (entity == "opportunity" && column == "opportunityStageId") {
      // Stage ids are resolved to names now; a non-string id or a stage that is not found gives
      // null.
      auto stageName = [&](const json::value* v) -> json::value {
        if (!v || !v->is_string()) return nullptr;
        auto stage = r.get(ws, "opportunityStage", std::string(v->as_string()));
        return stage ? json::value(json::object{{"name", text(*stage, "name")}}) : json::value(nullptr);
      };
      json::object meta{{"previousStage", stageName(old)}, {"newStage", stageName(&kv.value())}};
      std::string to = meta["newStage"].is_object() ? text(meta["newStage"].as_object(), "name") : std::string();
      recordActivity(r, tx, actor, entry("stage_changed", std::move(meta)));
      tellOwner(r, tx, actor, entity, after, "opportunity_stage_changed",
                "Opportunity moved" + (to.empty() ? std::string() : " to " + to), recordName(r, ws, entity, after));
      continue;
    }
    // Only plain field changes remain past this point, and a contact just created reports none of
    // them.
    if (justCreated) continue;
    auto def = definitionOf(r, tx, ws, entity, column);
    // The label comes from the field definition, then from the task column labels, and otherwise
    // is the raw column name.
    std::string label = def ? text(*def, "label") : entity == "task" ? taskFieldLabel(column) : column;
    std::string display;
    // Later steps override earlier ones: an option label replaces a task status name, and
    // reference names are tried only while the display is still empty.
    if (entity == "task" && column == "status") display = taskStatusName(kv.value());
    if (def && kv.value().is_string()) display = optionName(*def, std::string(kv.value().as_string()));
    if (def && display.empty()) display = referenceNames(r, ws, *def, kv.value());
    changes.push_back(change(column, label, kv.value(), display, def ? &*def : nullptr));
  }
  // When every difference was bookkeeping, owner or stage, neither a field_changed entry nor an
  // update notice is written; tasks never get an update notice.
  if (changes.empty()) return;
  recordActivity(r, tx, actor, entry("field_changed", json::object{{"changes", std::move(changes)}}));
  if (entity == "contact")
    tellOwner(r, tx, actor, entity, after, "contact_updated", "Contact updated", recordName(r, ws, entity, after));
  else if (entity == "opportunity")
    tellOwner(r, tx, actor, entity, after, "opportunity_updated", "Opportunity updated",
              recordName(r, ws, entity, after));
}

void recordFieldValue(Records& r, Db::Tx& tx, const Actor& actor, const char* op, const json::object* before,
                      const json::object& after) {
  const std::string& ws = actor.workspaceId;
  // Clearing a field removes its value row: the field now reads empty.
  bool removed = std::string_view(op) == "delete";
  // A delete reads as null, the same as a row with every value column empty.
  json::value value = removed ? json::value(nullptr) : valueOf(after);
  // An update that leaves the stored value equal produces nothing.
  if (before && !removed && valueOf(*before) == value) return;
  std::string type = text(after, "targetObjectType");
  std::string target = text(after, "targetObjectId");
  // Values written together with a just-created contact belong to its creation activity.
  if (type == "contact" && partOfCreation(tx, ws, target)) return;
  auto record = r.get(ws, type, target);
  // A deleted record's values go with it; its deletion is the one activity.
  if (!record || !record->at("deletedAt").is_null()) return;
  // An unknown definition falls back to "field" for both label and key.
  auto def = definitionById(r, tx, ws, text(after, "facetDefinitionId"));
  std::string label = def ? text(*def, "label") : "field";
  std::string display;
  if (def && value.is_string()) display = optionName(*def, std::string(value.as_string()));
  // Arrays join option labels and keep the raw item where no option matches: ["a", "zz"], with
  // option a labelled Alpha, reads "Alpha, zz".
  if (def && value.is_array()) {
    std::string joined;
    for (auto& item : value.as_array()) {
      if (!item.is_string()) continue;
      std::string name = optionName(*def, std::string(item.as_string()));
      joined += (joined.empty() ? "" : ", ") + (name.empty() ? std::string(item.as_string()) : name);
    }
    display = joined;
  }
  if (def) {
    // Reference names, when any resolve, take precedence over option labels.
    if (auto names = referenceNames(r, ws, *def, value); !names.empty()) display = names;
  }
  auto e = activityOf("field_changed", type, target,
                      json::object{{"changes", json::array{change(def ? text(*def, "key") : "field", label, value,
                                                                  display, def ? &*def : nullptr)}}});
  // The entry is filed under the target record and linked to that record's related records through
  // relatedOf.
  e.related = relatedOf(type, *record);
  recordActivity(r, tx, actor, e);
  if (type == "contact" || type == "opportunity")
    tellOwner(r, tx, actor, type, *record, type == "contact" ? "contact_updated" : "opportunity_updated",
              type == "contact" ? "Contact updated" : "Opportunity updated", recordName(r, ws, type, *record));
}

// A message without a contact produces nothing; the activity belongs to the contact and is linked
// to the conversation when there is one.
void recordMessage(Records& r, Db::Tx& tx, const Actor& actor, std::string_view entity, const json::object& row) {
  std::string contact = text(row, "contactId");
  if (contact.empty()) return;
  bool inbound = text(row, "direction") == "inbound";
  auto e = activityOf("", "contact", contact);
  if (auto conv = text(row, "conversationId"); !conv.empty()) e.related.emplace_back("conversation", conv);
  std::string id = text(row, "id");
  if (entity == "channelSmsMessage") {
    e.action = inbound ? "sms_received" : "sms_sent";
    e.metadata["smsMessageId"] = id;
  } else if (entity == "channelEmailMessage") {
    e.action = inbound ? "email_received" : "email_sent";
    e.emailMessageId = id;
  } else {
    // Any entity other than SMS and e-mail is treated as a call: a completed call is
    // call_completed whatever its direction, otherwise the direction chooses received or placed.
    e.action = text(row, "status") == "completed" ? "call_completed" : inbound ? "call_received" : "call_placed";
    e.callMessageId = id;
    e.metadata = {{"toNumber", text(row, "toNumber")},
                  {"fromNumber", text(row, "fromNumber")},
                  {"direction", text(row, "direction")}};
  }
  recordActivity(r, tx, actor, e);
}

void recordAppointment(Records& r, Db::Tx& tx, const Actor& actor, const char* op, const json::object* before,
                       const json::object& after) {
  std::string_view operation(op);
  // A delete, or a write that newly sets status to cancelled, is a cancellation (an insert already
  // marked cancelled included); other updates are updates, and remaining inserts are scheduled.
  std::string action = "appointment_scheduled";
  if (operation == "delete" ||
      (text(after, "status") == "cancelled" && (!before || text(*before, "status") != "cancelled")))
    action = "appointment_cancelled";
  else if (operation == "update")
    action = "appointment_updated";
  auto e = activityOf(action, "appointment", text(after, "id"), json::object{{"title", text(after, "title")}});
  e.appointmentId = text(after, "id");
  // An opportunity link also brings in that opportunity's contact.
  if (auto opp = text(after, "opportunityId"); !opp.empty()) {
    e.related.emplace_back("opportunity", opp);
    if (auto o = r.get(actor.workspaceId, "opportunity", opp); o && !text(*o, "contactId").empty())
      e.related.emplace_back("contact", text(*o, "contactId"));
  }
  // Its contacts see a change or a cancellation too (new ones are linked as they are added).
  for (auto& p : r.list(actor.workspaceId, "appointmentParticipant", "appointmentId", text(after, "id")))
    if (auto contact = text(p, "contactId"); !contact.empty()) e.related.emplace_back("contact", contact);
  recordActivity(r, tx, actor, e);
}

// A contact added to an appointment sees the change that added them (its
// booking, or the edit) in their own feed: participants are written right
// after their appointment, so that is the appointment's latest activity.
void linkAppointmentContact(Records& r, Db::Tx& tx, const Actor& actor, const json::object& participant) {
  std::string contactId = text(participant, "contactId");
  if (contactId.empty()) return;
  // The last activity listed for the appointment is taken as its latest one, the activity written
  // just before this participant.
  auto activities = r.list(actor.workspaceId, "auditActivity", "appointmentId", text(participant, "appointmentId"));
  if (activities.empty()) return;
  std::string activityId = text(activities.back(), "id");
  // When the activity already links this contact, for instance through the appointment's
  // opportunity, no second link is added.
  for (auto& link : r.list(actor.workspaceId, "auditActivityEntity", "auditActivityId", activityId))
    if (text(link, "entityType") == "contact" && text(link, "entityId") == contactId) return;
  r.insert(tx, actor, "auditActivityEntity",
           {{"auditActivityId", activityId}, {"entityType", "contact"}, {"entityId", contactId}, {"role", "related"}});
}

}  // namespace

// Null, empty strings and empty arrays read "empty" and booleans read Yes or No; string array
// items are used as they are and other items are serialized, so ["a", 2] gives "a, 2".
std::string displayValueOf(const json::value& v) {
  if (v.is_null()) return "empty";
  if (v.is_bool()) return v.as_bool() ? "Yes" : "No";
  if (v.is_string()) return v.as_string().empty() ? "empty" : std::string(v.as_string());
  if (v.is_array()) {
    std::string out;
    for (auto& item : v.as_array())
      out += (out.empty() ? "" : ", ") + (item.is_string() ? std::string(item.as_string()) : json::serialize(item));
    return out.empty() ? "empty" : out;
  }
  return json::serialize(v);
}

std::string recordActivity(Records& records, Db::Tx& tx, const Actor& actor, const ActivityEntry& e) {
  // occurredAt defaults to the current time when the entry does not set one.
  json::object fields{{"action", e.action},
                      {"entityType", e.entityType},
                      {"entityId", e.entityId},
                      {"metadata", e.metadata},
                      {"occurredAt", e.occurredAt ? *e.occurredAt : isoNow()}};
  // The actor id is written only when a member acted; otherwise the column is left out.
  if (actor.workspaceUserId) fields["actorWorkspaceUserId"] = *actor.workspaceUserId;
  if (e.noteId) fields["noteId"] = *e.noteId;
  if (e.emailMessageId) fields["emailMessageId"] = *e.emailMessageId;
  if (e.callMessageId) fields["callMessageId"] = *e.callMessageId;
  if (e.appointmentId) fields["appointmentId"] = *e.appointmentId;
  auto row = records.insert(tx, actor, "auditActivity", fields);
  std::string id(row["id"].as_string());
  // One link per (type, id): the primary entity is linked first, so a related pair naming the same
  // record is dropped, and empty ids are never linked.
  std::set<std::pair<std::string, std::string>> linked;
  auto link = [&](const std::string& type, const std::string& entityId, const char* role) {
    if (entityId.empty() || !linked.insert({type, entityId}).second) return;
    records.insert(tx, actor, "auditActivityEntity",
                   {{"auditActivityId", id}, {"entityType", type}, {"entityId", entityId}, {"role", role}});
  };
  link(e.entityType, e.entityId, "primary");
  for (auto& [type, entityId] : e.related) link(type, entityId, "related");
  return id;
}

bool notify(Records& records, Db::Tx& tx, const Actor& actor, const NotificationEntry& n) {
  // Returns false and writes nothing when there is no recipient, when the recipient is the actor,
  // when the member is missing or deleted, or when a preference is off.
  if (n.recipientWorkspaceUserId.empty()) return false;
  // Nobody is told about what they did themselves.
  if (actor.workspaceUserId && *actor.workspaceUserId == n.recipientWorkspaceUserId) return false;
  auto recipient = records.get(actor.workspaceId, "workspaceUser", n.recipientWorkspaceUserId);
  if (!recipient || !recipient->at("deletedAt").is_null()) return false;
  const std::string& ws = actor.workspaceId;
  // The global inAppNotifications switch is checked first, then the per-kind key when the type has
  // one.
  if (!preferenceOn(records, ws, n.recipientWorkspaceUserId, "inAppNotifications")) return false;
  if (auto key = notifyKindKey(n.type); key && !preferenceOn(records, ws, n.recipientWorkspaceUserId, key))
    return false;
  json::object fields{{"workspaceUserId", n.recipientWorkspaceUserId}, {"type", n.type}, {"title", n.title}};
  if (n.body && !n.body->empty()) fields["body"] = *n.body;
  if (n.href && !n.href->empty()) fields["href"] = *n.href;
  if (n.relatedEntityType) fields["relatedEntityType"] = *n.relatedEntityType;
  if (n.relatedEntityId) fields["relatedEntityId"] = *n.relatedEntityId;
  if (actor.workspaceUserId) fields["actorWorkspaceUserId"] = *actor.workspaceUserId;
  records.insert(tx, actor, "notification", fields);
  return true;
}

void afterWrite(Records& records, Db::Tx& tx, const Actor& actor, std::string_view entity, const char* op,
                const json::object* before, const json::object& after) {
  // Cleared before dispatch so that later lookups in this transaction read definitions again;
  // createdContacts is kept.
  if (entity == "facetDefinition") {
    // Labels and options read from here on are the new ones.
    auto& memo = tx.memo<TxMemo>();
    memo.definitionsOf.clear();
    memo.definitionById.clear();
  }
  // Messages are recorded only on insert and participants only when added; writes to any other
  // entity record nothing.
  if (entity == "contact" || entity == "opportunity" || entity == "task")
    recordTracked(records, tx, actor, entity, op, before, after);
  else if (entity == "facetValue")
    recordFieldValue(records, tx, actor, op, before, after);
  else if ((entity == "channelSmsMessage" || entity == "channelEmailMessage" || entity == "channelCallMessage") &&
           std::string_view(op) == "insert")
    recordMessage(records, tx, actor, entity, after);
  else if (entity == "appointment")
    recordAppointment(records, tx, actor, op, before, after);
  else if (entity == "appointmentParticipant" && std::string_view(op) == "insert")
    linkAppointmentContact(records, tx, actor, after);
}

}  // namespace tsr::store
