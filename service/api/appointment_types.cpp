// Appointment types: bookable meeting templates with their advisors and
// booking questions.
//
//   GET    /appointments/types                  every type of the workspace, each with its `advisors`
//   POST   /appointments/types                  title, slug, duration, color, description, advisorWorkspaceUserIds
//   PATCH  /appointments/types/{id}             the editor's settings, or status alone
//   DELETE /appointments/types/{id}             archives the type
//   GET    /appointments/types/{id}/questions   in their order
//   PUT    /appointments/types/{id}/questions   questions: the complete ordered list
//
// Advisor rows are kept when an advisor is taken off (isActive false), so
// their priority and last assignment survive being added back.
#include <algorithm>
#include <set>

#include "api/app.hpp"
#include "core/limits.hpp"
#include "facets/types.hpp"
#include "scheduling/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// A missing key and a non-string value both read as an empty string.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Only a real JSON true counts. A missing key, false, or a string "true" all give false.
bool flag(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_bool() && v->as_bool();
}

// Only deletedAt hides a type. A type archived through status stays readable and editable.
json::object requireType(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "appointmentType", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Appointment type not found");
  return *row;
}

// The limit applies to the trimmed title, and a title of only spaces is refused.
std::string checkTitle(const std::string& raw) {
  std::string title = trim(raw);
  if (title.empty()) throw ApiError(400, "Title is required.");
  limits::checkText(title, limits::kLabel, "The title");
  return title;
}

// An absent or blank description is stored as null rather than an empty string.
json::value checkDescription(const std::optional<std::string>& raw) {
  std::string d = raw ? trim(*raw) : std::string();
  if (d.empty()) return nullptr;
  limits::checkText(d, limits::kDescription, "The description");
  return json::value(d);
}

// The colour must match a palette entry exactly.
std::string checkColor(const std::string& color) {
  auto& palette = facets::palette();
  if (std::find(palette.begin(), palette.end(), color) == palette.end())
    throw ApiError(400, "Please choose a valid color.");
  return color;
}

// A missing value or one below min is refused. For example, a duration of 0 with min 1 fails.
int64_t checkWhole(std::optional<int64_t> v, int64_t min, std::string_view what) {
  if (!v || *v < min)
    throw ApiError(400, std::string(what) + " must be a whole number of " + std::to_string(min) + " or more.");
  return *v;
}

// No two types of a workspace share a slug, archived ones included: their links
// would collide.
void checkSlugFree(Call& c, const std::string& slug, const std::string& exceptId) {
  // The lookup covers every type with the slug, archived ones too. exceptId lets a PATCH keep its
  // own slug, and POST passes an empty id.
  for (auto& t : c.app.records.list(c.workspaceId(), "appointmentType", "slug", slug))
    if (text(t, "id") != exceptId)
      throw ApiError(409, "Another appointment type already uses the link name \"" + slug + "\".");
}

// Only workspace users whose status is "active" may be advisors. Repeated ids collapse, keeping
// the first position: ["a","b","a"] becomes ["a","b"]. An empty result is refused.
std::vector<std::string> checkAdvisors(Call& c, const json::value* v) {
  if (!v || !v->is_array()) throw ApiError(400, "advisorWorkspaceUserIds must be a list.");
  std::set<std::string> active;
  for (auto& wu : c.app.records.list(c.workspaceId(), "workspaceUser"))
    if (text(wu, "status") == "active") active.insert(text(wu, "id"));
  std::vector<std::string> out;
  for (auto& id : v->as_array()) {
    if (!id.is_string()) throw ApiError(400, "advisorWorkspaceUserIds must be a list of ids.");
    std::string s(id.as_string());
    if (!active.count(s)) throw ApiError(400, "Advisors must be active members of the workspace.");
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  if (out.empty()) throw ApiError(400, "Select at least one advisor.");
  return out;
}

// Existing rows are switched on or off to match the chosen list, and are written only when their
// isActive differs. Users with no row yet get a new active row with priority 0. Rows are never
// deleted here.
void writeAdvisors(Call& c, store::Db::Tx& tx, const std::string& typeId, const std::vector<std::string>& chosen) {
  std::set<std::string> seen;
  for (auto& row : c.app.records.list(c.workspaceId(), "appointmentTypeAdvisor", "appointmentTypeId", typeId)) {
    std::string wu = text(row, "workspaceUserId");
    bool wanted = std::find(chosen.begin(), chosen.end(), wu) != chosen.end();
    seen.insert(wu);
    if (wanted != flag(row, "isActive"))
      c.app.records.update(tx, c.actor(), "appointmentTypeAdvisor", text(row, "id"),
                           json::object{{"isActive", wanted}});
  }
  for (auto& wu : chosen)
    if (!seen.count(wu))
      c.app.records.insert(tx, c.actor(), "appointmentTypeAdvisor",
                           json::object{{"appointmentTypeId", typeId},
                                        {"workspaceUserId", wu},
                                        {"isActive", true},
                                        {"priority", 0},
                                        {"lastAssignedAt", nullptr}});
}

// A number qualifies when the workspace holds it, it can send SMS and it is
// reserved for appointment reminders.
void checkPhoneNumber(Call& c, const std::string& id) {
  // The number must exist, not be deleted, be "assigned", be reserved for reminders, and have the
  // sms capability.
  auto row = c.app.records.get(c.workspaceId(), "channelPhoneNumber", id);
  bool ok = row && row->at("deletedAt").is_null() && text(*row, "status") == "assigned" &&
            flag(*row, "reservedForAppointmentReminders");
  if (ok) {
    auto* caps = row->if_contains("capabilities");
    // A missing or non-object "capabilities" fails the check, just as a false sms flag does.
    ok = caps && caps->is_object() && flag(caps->as_object(), "sms");
  }
  if (!ok) throw ApiError(400, "Choose a phone number of this workspace that is reserved for appointment reminders.");
}

void checkEmailDomain(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "channelEmailDomain", id);
  // Both the domain status and its DKIM status must show success.
  bool ok = row && row->at("deletedAt").is_null() && text(*row, "status") == "verified" &&
            text(*row, "dkimStatus") == "success";
  if (!ok) throw ApiError(400, "Choose a verified e-mail domain of this workspace.");
}

// Attaches every advisor row of the type, inactive ones included, and normalises the stored
// notification settings for the answer.
json::object withAdvisors(Call& c, json::object type) {
  json::array advisors;
  for (auto& a : c.app.records.list(c.workspaceId(), "appointmentTypeAdvisor", "appointmentTypeId", text(type, "id")))
    advisors.push_back(std::move(a));
  type["notificationSettings"] = scheduling::notificationSettingsOf(type["notificationSettings"]);
  type["advisors"] = std::move(advisors);
  return type;
}

std::optional<std::string> optText(Fields& f, std::string_view key, size_t max) { return f.optString(key, max); }

// The editor's settings object; only the fields sent are changed.
json::object readSettings(Call& c, Fields& f, const json::object& stored,
                          std::optional<std::vector<std::string>>& advisors) {
  // Only keys present in the body are validated and written, so an empty result means no type
  // field is changing.
  json::object out;
  if (f.has("title")) out["title"] = checkTitle(f.requireString("title", 100000));
  if (f.has("slug")) {
    std::string slug = f.requireString("slug", 1000);
    scheduling::checkSlug(slug);
    out["slug"] = slug;
  }
  if (f.has("description")) out["description"] = checkDescription(optText(f, "description", 100000));
  if (f.has("color")) out["color"] = checkColor(f.requireString("color", 100));
  if (f.has("duration")) out["duration"] = checkWhole(f.optInt("duration"), 1, "Duration");
  for (auto key : {"bufferBefore", "bufferAfter"})
    if (f.has(key)) {
      // Buffers may be 0, unlike duration. The key names the field in the message, and the
      // scheduling rules then add their own check.
      int64_t v = checkWhole(f.optInt(key), 0, key);
      scheduling::checkBuffer(v, key == std::string_view("bufferBefore") ? "The buffer before" : "The buffer after");
      out[key] = v;
    }
  if (f.has("minimumNotice")) out["minimumNotice"] = checkWhole(f.optInt("minimumNotice"), 0, "Minimum notice");
  if (f.has("maxAdvanceDays")) out["maxAdvanceDays"] = checkWhole(f.optInt("maxAdvanceDays"), 0, "Max advance days");
  if (f.has("slotInterval")) {
    auto v = f.optInt("slotInterval");
    scheduling::checkSlotInterval(v);
    // slotInterval may be cleared: an absent number is stored as null after
    // scheduling::checkSlotInterval accepts it.
    out["slotInterval"] = v ? json::value(*v) : json::value(nullptr);
  }
  for (auto key : {"requiresConfirmation", "disableCancelling", "disableRescheduling"})
    if (f.has(key)) {
      auto v = f.optBool(key);
      // A key that is present but not a boolean is refused rather than ignored.
      if (!v) throw ApiError(400, std::string(key) + " must be true or false.");
      out[key] = *v;
    }
  if (f.has("assignmentStrategy")) {
    std::string s = f.requireString("assignmentStrategy", 100);
    scheduling::checkAssignmentStrategy(s);
    out["assignmentStrategy"] = s;
  }
  if (f.has("phoneNumberId")) {
    auto id = optText(f, "phoneNumberId", 200);
    // A number chosen earlier stays acceptable as it is: only a new choice is checked.
    if (id && !id->empty() && *id != text(stored, "phoneNumberId")) checkPhoneNumber(c, *id);
    // An empty string clears the number to null.
    out["phoneNumberId"] = id && !id->empty() ? json::value(*id) : json::value(nullptr);
  }
  if (f.has("emailDomainId")) {
    auto id = optText(f, "emailDomainId", 200);
    if (id && !id->empty() && *id != text(stored, "emailDomainId")) checkEmailDomain(c, *id);
    out["emailDomainId"] = id && !id->empty() ? json::value(*id) : json::value(nullptr);
  }
  if (f.has("emailFromAddress")) {
    auto local = scheduling::checkFromAddress(optText(f, "emailFromAddress", 1000));
    out["emailFromAddress"] = local ? json::value(*local) : json::value(nullptr);
  }
  // A sender address needs its domain: without one the local part means nothing.
  bool hasDomain =
      out.contains("emailDomainId") ? !out["emailDomainId"].is_null() : !text(stored, "emailDomainId").empty();
  // If the domain is cleared, or no domain is stored or sent, the sender address becomes null. For
  // example, sending emailDomainId null with emailFromAddress "book" still stores null.
  if (!hasDomain && (out.contains("emailDomainId") || out.contains("emailFromAddress")))
    out["emailFromAddress"] = nullptr;
  if (auto* ns = f.optValue("notificationSettings"))
    out["notificationSettings"] = scheduling::checkNotificationSettings(*ns);
  // Advisors are rows of another record type, so they return through the out parameter instead of
  // the type's fields.
  if (auto* ids = f.optValue("advisorWorkspaceUserIds")) advisors = checkAdvisors(c, ids);
  if (f.has("status")) {
    std::string status = f.requireString("status", 100);
    if (status != "active" && status != "archived") throw ApiError(400, "status must be active or archived.");
    out["status"] = status;
  }
  return out;
}

// Keeps the validated fields together with the lower-cased identifier used to match stored
// questions.
struct Question {
  json::object fields;
  std::string key;  // the identifier in lower case
};

std::vector<Question> checkQuestions(Call& c, const json::value* v) {
  if (!v || !v->is_array()) throw ApiError(400, "questions must be a list.");
  // The count is checked before any question is validated.
  if (v->as_array().size() > limits::kSelectOptions) throw ApiError(400, "Too many questions.");
  std::vector<Question> out;
  std::set<std::string> keys;
  for (auto& item : v->as_array()) {
    if (!item.is_object()) throw ApiError(400, "Each question must be an object.");
    Fields q(item.as_object());
    std::string identifier = trim(q.requireString("identifier", 1000));
    scheduling::checkQuestionIdentifier(identifier);
    std::string key = lowercase(identifier);
    // Identifiers clash regardless of case: "Phone" and "phone" are refused as a pair.
    if (!keys.insert(key).second) throw ApiError(400, "Two questions share the identifier \"" + identifier + "\".");
    std::string label = trim(q.requireString("label", 100000));
    if (label.empty()) throw ApiError(400, "Each question needs a name.");
    limits::checkText(label, limits::kLabel, "A question name");
    std::string inputType = q.requireString("inputType", 100);
    auto& types = scheduling::questionInputTypes();
    if (std::find(types.begin(), types.end(), inputType) == types.end())
      throw ApiError(400, "Unknown question type \"" + inputType + "\".");
    json::object fields{{"identifier", identifier}, {"label", label}, {"inputType", inputType}};
    auto placeholder = q.optString("placeholder", 100000);
    std::string hint = placeholder ? trim(*placeholder) : std::string();
    // The placeholder is trimmed first. An empty one passes and is stored as null.
    limits::checkText(hint, limits::kLabel, "A placeholder");
    fields["placeholder"] = hint.empty() ? json::value(nullptr) : json::value(hint);
    fields["required"] = q.optBool("required").value_or(false);
    fields["enabled"] = q.optBool("enabled").value_or(true);
    const json::value* options = q.optValue("options");
    // Options count as absent when missing, null, or an empty array.
    bool noOptions = !options || options->is_null() || (options->is_array() && options->as_array().empty());
    // Select questions take their options from facets::checkConfig. A missing options key is
    // passed on as a null value.
    if (scheduling::isSelectType(inputType))
      fields["configJson"] =
          facets::checkConfig(inputType, "contact", json::object{{"options", options ? *options : json::value()}});
    else if (!noOptions)
      throw ApiError(400, "Only select questions have options.");
    else
      fields["configJson"] = nullptr;
    auto mapped = q.optString("facetDefinitionId", 200);
    if (mapped && !mapped->empty()) {
      if (scheduling::isSelectType(inputType))
        throw ApiError(400, "Select types cannot be mapped to contact properties.");
      auto def = c.app.records.get(c.workspaceId(), "facetDefinition", *mapped);
      // The mapped property must be a live contact property that is not archived and whose data
      // type equals the question's input type.
      if (!def || !def->at("deletedAt").is_null() || text(*def, "targetObjectType") != "contact" ||
          text(*def, "status") == "archived" || text(*def, "dataType") != inputType)
        throw ApiError(400, "\"" + label + "\" can only be mapped to a contact property of the same type.");
      fields["facetDefinitionId"] = *mapped;
    } else {
      fields["facetDefinitionId"] = nullptr;
    }
    q.finish();
    out.push_back({std::move(fields), key});
  }
  return out;
}

json::array questionsOf(Call& c, const std::string& typeId) {
  auto rows = c.app.records.list(c.workspaceId(), "appointmentTypeQuestion", "appointmentTypeId", typeId);
  // The stable sort keeps the listing order for questions with equal sortOrder.
  std::stable_sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
    return a.at("sortOrder").to_number<int64_t>() < b.at("sortOrder").to_number<int64_t>();
  });
  json::array out;
  for (auto& r : rows) out.push_back(std::move(r));
  return out;
}

}  // namespace

void addAppointmentTypeRoutes(Routes& r) {
  r.add("GET", "/appointments/types", Access::Workspace, [](Call& c) {
    json::array out;
    for (auto& t : c.app.records.list(c.workspaceId(), "appointmentType")) out.push_back(withAdvisors(c, std::move(t)));
    return http::Response::json(200, out);
  });

  r.add("POST", "/appointments/types", Access::Workspace, [](Call& c) {
    auto f = c.body();
    // A new type defaults to colour "gray" and status "active", with default notification settings
    // built from null.
    std::string title = checkTitle(f.requireString("title", 100000));
    std::string slug = f.requireString("slug", 1000);
    scheduling::checkSlug(slug);
    json::object fields{{"title", title},
                        {"slug", slug},
                        {"description", checkDescription(optText(f, "description", 100000))},
                        {"color", checkColor(f.optString("color", 100).value_or("gray"))},
                        {"duration", checkWhole(f.optInt("duration"), 1, "Duration")},
                        {"status", "active"},
                        {"notificationSettings", scheduling::notificationSettingsOf(nullptr)}};
    auto advisors = checkAdvisors(c, f.optValue("advisorWorkspaceUserIds"));
    // The body is fully read and validated before the slug lookup and before any write begins.
    f.finish();
    checkSlugFree(c, slug, {});
    store::Db::Tx tx(c.app.db);
    auto type = c.app.records.insert(tx, c.actor(), "appointmentType", fields);
    // The advisor rows are written in the same transaction as the type, so they commit together
    // with it.
    writeAdvisors(c, tx, text(type, "id"), advisors);
    tx.commit();
    return http::Response::json(200, withAdvisors(c, std::move(type)));
  });

  r.add("PATCH", "/appointments/types/:id", Access::Workspace, [](Call& c) {
    // The type is loaded first, so an unknown id gives 404 before the body is validated.
    auto stored = requireType(c, c.param("id"));
    auto f = c.body();
    std::optional<std::vector<std::string>> advisors;
    auto fields = readSettings(c, f, stored, advisors);
    f.finish();
    // An advisors-only change is valid even though it leaves the type's own fields untouched.
    if (fields.empty() && !advisors) throw ApiError(400, "Nothing to change");
    if (fields.contains("slug")) checkSlugFree(c, std::string(fields["slug"].as_string()), c.param("id"));
    store::Db::Tx tx(c.app.db);
    // When only advisors change, the stored record is answered without updating the type itself.
    auto type = fields.empty() ? stored : c.app.records.update(tx, c.actor(), "appointmentType", c.param("id"), fields);
    if (advisors) writeAdvisors(c, tx, c.param("id"), *advisors);
    tx.commit();
    return http::Response::json(200, withAdvisors(c, std::move(type)));
  });

  r.add("DELETE", "/appointments/types/:id", Access::Workspace, [](Call& c) {
    requireType(c, c.param("id"));
    store::Db::Tx tx(c.app.db);
    // Deleting only sets status "archived". The row remains, keeps its slug, and is still found by
    // requireType.
    auto type =
        c.app.records.update(tx, c.actor(), "appointmentType", c.param("id"), json::object{{"status", "archived"}});
    tx.commit();
    return http::Response::json(200, withAdvisors(c, std::move(type)));
  });

  r.add("GET", "/appointments/types/:id/questions", Access::Workspace, [](Call& c) {
    requireType(c, c.param("id"));
    return http::Response::json(200, questionsOf(c, c.param("id")));
  });

  // Questions are matched to the stored ones by identifier (ignoring case), so
  // an edited question keeps its id; every stored one not sent is removed.
  r.add("PUT", "/appointments/types/:id/questions", Access::Workspace, [](Call& c) {
    std::string typeId = c.param("id");
    requireType(c, typeId);
    auto f = c.body();
    auto questions = checkQuestions(c, f.optValue("questions"));
    f.finish();
    // Maps each stored lower-cased identifier to its row id. If two stored rows share one, emplace
    // keeps the first.
    std::map<std::string, std::string> storedIds;
    for (auto& row : c.app.records.list(c.workspaceId(), "appointmentTypeQuestion", "appointmentTypeId", typeId))
      storedIds.emplace(lowercase(text(row, "identifier")), text(row, "id"));
    store::Db::Tx tx(c.app.db);
    int64_t order = 0;
    for (auto& q : questions) {
      // Order follows the list sent: the first question gets 0, the next 1, and so on.
      q.fields["sortOrder"] = order++;
      auto it = storedIds.find(q.key);
      if (it != storedIds.end()) {
        c.app.records.update(tx, c.actor(), "appointmentTypeQuestion", it->second, q.fields);
        // Each match is erased, so what is left afterwards are the stored questions the request no
        // longer contains.
        storedIds.erase(it);
      } else {
        q.fields["appointmentTypeId"] = typeId;
        c.app.records.insert(tx, c.actor(), "appointmentTypeQuestion", q.fields);
      }
    }
    for (auto& [key, id] : storedIds) c.app.records.remove(tx, c.actor(), "appointmentTypeQuestion", id);
    tx.commit();
    // Answers with the freshly stored list in its new order, ids included.
    return http::Response::json(200, questionsOf(c, typeId));
  });
}

}  // namespace tsr::api
