// Saved views of the record lists.
//
//   GET    /views?targetObjectType=   views the user may see: the workspace's shared ones and his own
//   POST   /views                     a new private view owned by the user
//   PATCH  /views/{id}                name; visibility; or display, filter logic and filters together
//   DELETE /views/{id}
//   POST   /views/{id}/duplicate      a private copy owned by the user
//
// Only the owner (the workspace user who created a view) changes or deletes it;
// another user's private view does not exist for anyone else.
#include "api/app.hpp"
#include "core/limits.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Caps on list lengths in filtersJson and on displayJson columns; a longer list is refused with
// 400, never cut short.
constexpr size_t kMaxFilters = 50;
constexpr size_t kMaxColumns = 100;

// Exact, case-sensitive match against a short fixed list, so "Task" does not match "task".
bool oneOf(std::string_view v, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed)
    if (v == a) return true;
  return false;
}

// Returns the text unchanged so callers can store it directly.
std::string checkTargetObjectType(const std::string& t) {
  if (!oneOf(t, {"contact", "opportunity", "task"}))
    throw ApiError(400, "targetObjectType must be contact, opportunity or task");
  return t;
}

// Trims before the emptiness test, so a name of only spaces is refused as missing; the trimmed
// text is what is stored and measured against limits::kLabel.
std::string checkName(const std::string& raw) {
  std::string name = trim(raw);
  if (name.empty()) throw ApiError(400, "A view needs a name");
  limits::checkText(name, limits::kLabel, "The view name");
  return name;
}

std::string checkVisibility(const std::string& v) {
  if (!oneOf(v, {"private", "workspace"})) throw ApiError(400, "visibility must be private or workspace");
  return v;
}

// How the stored filters combine when a list is filtered.
std::string checkLogic(const std::string& v) {
  if (!oneOf(v, {"and", "or"})) throw ApiError(400, "filterLogic must be and or or");
  return v;
}

// Stored filters keep exactly facetDefinitionId, operator and value; what the
// value means is checked when a list is filtered by them, against the fields
// the list has then.
json::array checkFilters(const json::value& v) {
  // Each filter is rebuilt from only the three keys read here, so nothing else the client sent is
  // stored; a missing value is stored as null.
  if (!v.is_array()) throw ApiError(400, "filtersJson must be a list of filters");
  auto& list = v.as_array();
  // The count is checked before any filter is read, so an oversized list fails without parsing its
  // entries.
  if (list.size() > kMaxFilters)
    throw ApiError(400, "A view holds at most " + std::to_string(kMaxFilters) + " filters");
  json::array out;
  for (auto& item : list) {
    if (!item.is_object()) throw ApiError(400, "Each filter must be an object");
    Fields f(item.as_object());
    std::string field = f.requireString("facetDefinitionId", 200);
    std::string op = f.requireString("operator", 10);
    if (!store::parseFilterOp(op)) throw ApiError(400, "Unknown filter operator \"" + op + "\"");
    const json::value* value = f.optValue("value");
    f.finish();
    out.push_back(json::object{{"facetDefinitionId", field}, {"operator", op}, {"value", value ? *value : nullptr}});
  }
  // The byte size is checked on the rebuilt list, so even 50 or fewer filters are refused when
  // their values are large.
  limits::checkDocument(out, limits::kDocumentBytes, "filtersJson");
  return out;
}

// Builds a fresh object: columns are cut down to their id alone, sortBy is kept as given, and
// sortDirection must be asc or desc.
json::object checkDisplay(const json::value& v) {
  if (!v.is_object()) throw ApiError(400, "displayJson must be an object");
  Fields f(v.as_object());
  std::string layout = f.requireString("layout", 10);
  if (!oneOf(layout, {"table", "board"})) throw ApiError(400, "layout must be table or board");
  const json::value* columns = f.optValue("columns");
  auto sortBy = f.optString("sortBy", 200);
  auto sortDirection = f.optString("sortDirection", 10);
  f.finish();
  json::array cols;
  // An absent or null columns field stores an empty list rather than omitting the key.
  if (columns && !columns->is_null()) {
    if (!columns->is_array()) throw ApiError(400, "columns must be a list");
    if (columns->as_array().size() > kMaxColumns) throw ApiError(400, "Too many columns");
    for (auto& c : columns->as_array()) {
      if (!c.is_object()) throw ApiError(400, "Each column must be an object with an id");
      Fields cf(c.as_object());
      std::string id = cf.requireString("id", 200);
      cf.finish();
      cols.push_back(json::object{{"id", id}});
    }
  }
  json::object out{{"layout", layout}, {"columns", std::move(cols)}};
  if (sortBy) out["sortBy"] = *sortBy;
  // sortDirection is checked only after f.finish(), so a body that fails both checks reports the
  // earlier Fields error first.
  if (sortDirection) {
    if (!oneOf(*sortDirection, {"asc", "desc"})) throw ApiError(400, "sortDirection must be asc or desc");
    out["sortDirection"] = *sortDirection;
  }
  return out;
}

// The first `n` code points of a UTF-8 text.
std::string withinCharacters(const std::string& s, size_t n) {
  // A byte of the form 10xxxxxx continues a character and is skipped; every other byte starts one.
  // For "héllo" and n = 2, h and é are counted, and the cut comes at l's byte 3, giving "hé". A
  // multi-byte character is never split.
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (count++ == n) return s.substr(0, i);
  }
  return s;
}

// Missing or non-string fields read as an empty string, so comparisons against them fail instead
// of throwing.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The caller's own workspace user: views belong to one.
std::string ownerId(Call& c) {
  // Refuses callers that have no workspace user here; routes use it both to get the owner id and
  // only for this refusal.
  auto wu = c.workspaceUserId();
  if (!wu) throw ApiError(403, "Only members of this workspace can keep views");
  return *wu;
}

// A caller without a workspace user sees only shared views, because the second test needs wu.
bool visibleTo(const json::object& view, const std::optional<std::string>& wu) {
  return text(view, "visibility") == "workspace" || (wu && text(view, "createdByWorkspaceUserId") == *wu);
}

// Deleted views and other users' private views answer the same 404 as a missing id, so a private
// view's existence is not revealed.
json::object visibleView(Call& c, const std::string& id) {
  auto view = c.app.records.get(c.workspaceId(), "view", id);
  if (!view || !view->at("deletedAt").is_null() || !visibleTo(*view, c.workspaceUserId()))
    throw ApiError(404, "View not found");
  return *view;
}

// Visibility is checked first, so a view the caller cannot see gives 404; another user's shared
// view gives 403 with NOT_VIEW_OWNER.
json::object ownView(Call& c, const std::string& id) {
  auto view = visibleView(c, id);
  if (text(view, "createdByWorkspaceUserId") != ownerId(c))
    throw ApiError(403, "Only the owner of this view can change it", "NOT_VIEW_OWNER");
  return view;
}

}  // namespace

void addViewRoutes(Routes& r) {
  // An empty targetObjectType counts as absent; the type filter runs in the store query, the
  // visibility filter here in memory.
  r.add("GET", "/views", Access::Workspace, [](Call& c) {
    auto type = c.req.queryParam("targetObjectType");
    if (type && !type->empty()) checkTargetObjectType(*type);
    auto wu = c.workspaceUserId();
    json::array out;
    for (auto& view : type && !type->empty() ? c.app.records.list(c.workspaceId(), "view", "targetObjectType", *type)
                                             : c.app.records.list(c.workspaceId(), "view"))
      if (visibleTo(view, wu)) out.push_back(std::move(view));
    return http::Response::json(200, out);
  });

  // The whole body is validated before ownerId, so a malformed body from a non-member gets 400
  // before the 403.
  r.add("POST", "/views", Access::Workspace, [](Call& c) {
    auto f = c.body();
    json::object fields{{"name", checkName(f.requireString("name", 4000))},
                        {"targetObjectType", checkTargetObjectType(f.requireString("targetObjectType", 40))}};
    // Absent filterLogic defaults to "and"; absent or null filtersJson stores an empty list.
    fields["filterLogic"] = checkLogic(f.optString("filterLogic", 10).value_or("and"));
    const json::value* filters = f.optValue("filtersJson");
    fields["filtersJson"] = filters && !filters->is_null() ? checkFilters(*filters) : json::array();
    const json::value* display = f.optValue("displayJson");
    // displayJson is the one required structured field; unlike filtersJson, null is passed on to
    // checkDisplay, which refuses it.
    if (!display) throw ApiError(400, "Missing field: displayJson");
    fields["displayJson"] = checkDisplay(*display);
    fields["visibility"] = checkVisibility(f.optString("visibility", 20).value_or("private"));
    f.finish();
    ownerId(c);
    store::Db::Tx tx(c.app.db);
    auto view = c.app.records.insert(tx, c.actor(), "view", fields);
    tx.commit();
    return http::Response::json(200, view);
  });

  r.add("PATCH", "/views/:id", Access::Workspace, [](Call& c) {
    auto f = c.body();
    json::object fields;
    // A name up to 4000 bytes is read, then checkName applies the stored limit.
    if (auto name = f.optString("name", 4000)) fields["name"] = checkName(*name);
    if (auto visibility = f.optString("visibility", 20)) fields["visibility"] = checkVisibility(*visibility);
    const json::value* display = f.optValue("displayJson");
    const json::value* logic = f.optValue("filterLogic");
    const json::value* filters = f.optValue("filtersJson");
    f.finish();
    // Display, logic and filters are replaced as one unit, so a stored view never mixes a new
    // filter list with old logic.
    if (display || logic || filters) {
      if (!display || !logic || !filters)
        throw ApiError(400, "displayJson, filterLogic and filtersJson are changed together");
      // optValue gives the raw value, so its type is checked here before as_string.
      if (!logic->is_string()) throw ApiError(400, "filterLogic must be and or or");
      fields["displayJson"] = checkDisplay(*display);
      fields["filterLogic"] = checkLogic(std::string(logic->as_string()));
      fields["filtersJson"] = checkFilters(*filters);
    }
    // An empty change is refused before the ownership lookup.
    if (fields.empty()) throw ApiError(400, "Nothing to change");
    // Only the fields present in the body are sent to update; the view read here is used just for
    // the ownership check.
    ownView(c, c.param("id"));
    store::Db::Tx tx(c.app.db);
    auto view = c.app.records.update(tx, c.actor(), "view", c.param("id"), fields);
    tx.commit();
    return http::Response::json(200, view);
  });

  r.add("DELETE", "/views/:id", Access::Workspace, [](Call& c) {
    ownView(c, c.param("id"));
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "view", c.param("id"));
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });

  // Any visible view, another user's shared one included, can be copied; the copy is private and
  // owned by the caller.
  r.add("POST", "/views/:id/duplicate", Access::Workspace, [](Call& c) {
    auto view = visibleView(c, c.param("id"));
    ownerId(c);
    // Keeps kLabel − 7 characters and adds the 7 characters of " (copy)", so a name already at the
    // limit loses its last seven characters.
    std::string name = withinCharacters(text(view, "name"), limits::kLabel - 7) + " (copy)";
    // Filters and display are copied as stored, without running checkFilters or checkDisplay
    // again.
    json::object fields{{"name", name},
                        {"targetObjectType", view.at("targetObjectType")},
                        {"filterLogic", view.at("filterLogic")},
                        {"filtersJson", view.at("filtersJson")},
                        {"displayJson", view.at("displayJson")},
                        {"visibility", "private"}};
    store::Db::Tx tx(c.app.db);
    auto copy = c.app.records.insert(tx, c.actor(), "view", fields);
    tx.commit();
    return http::Response::json(200, copy);
  });
}

}  // namespace tsr::api
