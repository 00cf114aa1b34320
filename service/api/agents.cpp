// The AI agents that work the inboxes and outbounds. The service creates each
// agent with its inbox or outbound; people only change what it may do.
//
//   GET   /agents          the workspace's agents
//   GET   /agents/{id}     one agent
//   PATCH /agents/{id}     any of prompt, enabledJobs, allowedAppointmentTypeIds
//
// Changing an agent is editing the inbox or outbound it works: workspace owners
// and admins, an inbox's owners and admins, an outbound's creator and owners.
#include <set>

#include "api/app.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

constexpr std::string_view kJobs[] = {"searchContext", "handoff", "booking"};

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool live(const std::optional<json::object>& row) { return row && row->at("deletedAt").is_null(); }

json::object requireAgent(Call& c, const std::string& id) {
  auto agent = c.app.records.get(c.workspaceId(), "agent", id);
  if (!live(agent)) throw ApiError(404, "Agent not found");
  return *agent;
}

// A blank text is no instructions at all.
json::value checkPrompt(const json::value& v) {
  if (v.is_null()) return nullptr;
  if (!v.is_string()) throw ApiError(400, "prompt must be text or null");
  std::string prompt = trim(v.as_string());
  if (prompt.empty()) return nullptr;
  limits::checkText(prompt, limits::kNote, "The agent instructions");
  return json::string(prompt);
}

// A list of distinct texts, in the order given.
std::vector<std::string> distinctTexts(const json::value& v, std::string_view key, size_t maxItems) {
  if (!v.is_array()) throw ApiError(400, std::string(key) + " must be a list of text");
  if (v.as_array().size() > maxItems)
    throw ApiError(400, std::string(key) + " holds at most " + std::to_string(maxItems) + " entries");
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  for (auto& item : v.as_array()) {
    if (!item.is_string()) throw ApiError(400, std::string(key) + " must be a list of text");
    std::string entry(item.as_string());
    if (!seen.insert(entry).second) throw ApiError(400, std::string(key) + " lists \"" + entry + "\" twice");
    out.push_back(std::move(entry));
  }
  return out;
}

json::array checkJobs(const json::value& v) {
  json::array out;
  for (auto& job : distinctTexts(v, "enabledJobs", std::size(kJobs))) {
    if (std::find(std::begin(kJobs), std::end(kJobs), job) == std::end(kJobs))
      throw ApiError(400, "Unknown job \"" + job + "\". Use searchContext, handoff or booking");
    out.push_back(json::string(job));
  }
  return out;
}

// Only the workspace's own appointment types: an agent never books into another's.
json::array checkAppointmentTypes(Call& c, const json::value& v) {
  json::array out;
  for (auto& id : distinctTexts(v, "allowedAppointmentTypeIds", limits::kListValues)) {
    if (!live(c.app.records.get(c.workspaceId(), "appointmentType", id)))
      throw ApiError(400, "Unknown appointment type \"" + id + "\"");
    out.push_back(json::string(id));
  }
  return out;
}

bool mayEdit(Call& c, const std::string& agentId) {
  const auto& role = c.member().role;
  if (role == "owner" || role == "admin") return true;
  auto wu = c.workspaceUserId();
  if (!wu) return false;
  const std::string& ws = c.workspaceId();
  for (auto& inbox : c.app.records.list(ws, "inbox", "agentId", agentId))
    for (auto& m : c.app.records.list(ws, "inboxMember", "inboxId", text(inbox, "id")))
      if (text(m, "workspaceUserId") == *wu && (text(m, "role") == "owner" || text(m, "role") == "admin")) return true;
  for (auto& outbound : c.app.records.list(ws, "outbound", "agentId", agentId)) {
    if (text(outbound, "createdByWorkspaceUserId") == *wu) return true;
    for (auto& m : c.app.records.list(ws, "outboundMember", "outboundId", text(outbound, "id")))
      if (text(m, "workspaceUserId") == *wu && text(m, "role") == "owner") return true;
  }
  return false;
}

}  // namespace

void addAgentRoutes(Routes& r) {
  r.add("GET", "/agents", Access::Workspace, [](Call& c) {
    json::array out;
    for (auto& agent : c.app.records.list(c.workspaceId(), "agent")) out.push_back(std::move(agent));
    return http::Response::json(200, out);
  });

  r.add("GET", "/agents/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, requireAgent(c, c.param("id"))); });

  r.add("PATCH", "/agents/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    const json::value* prompt = f.optValue("prompt");
    const json::value* jobs = f.optValue("enabledJobs");
    const json::value* types = f.optValue("allowedAppointmentTypeIds");
    f.finish();
    requireAgent(c, id);
    if (!mayEdit(c, id)) throw ApiError(403, "You don't have permission to edit this agent");
    json::object fields;
    if (prompt) fields["prompt"] = checkPrompt(*prompt);
    if (jobs) fields["enabledJobs"] = checkJobs(*jobs);
    if (types) fields["allowedAppointmentTypeIds"] = checkAppointmentTypes(c, *types);
    if (fields.empty()) throw ApiError(400, "Nothing to change");
    store::Db::Tx tx(c.app.db);
    auto agent = c.app.records.update(tx, c.actor(), "agent", id, fields);
    tx.commit();
    return http::Response::json(200, agent);
  });
}

}  // namespace tsr::api
