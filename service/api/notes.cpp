// Notes on a record.
//
//   POST /notes   content (trimmed, required), entityType, entityId
//
// The note is written with its "note_added" activity on the record's feed; the record must be a
// live one of the caller's workspace (404 otherwise, with nothing written).
#include "api/app.hpp"
#include "core/limits.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// The kinds of record whose feeds take notes, as the mirror names them.
bool takesNotes(std::string_view type) {
  return type == "contact" || type == "opportunity" || type == "task" || type == "conversation" ||
         type == "appointment" || type == "outbound";
}

}  // namespace

void addNoteRoutes(Routes& r) {
  r.add("POST", "/notes", Access::Workspace, [](Call& c) {
    auto body = c.body();
    std::string content = trim(body.requireString("content", limits::kNote * 4));
    std::string type = body.requireString("entityType", 64);
    std::string id = body.requireString("entityId", 200);
    body.finish();
    if (content.empty()) throw ApiError(400, "Note content is required");
    limits::checkText(content, limits::kNote, "The note");
    if (!takesNotes(type)) throw ApiError(400, "Notes cannot be added to this kind of record");
    const std::string& ws = c.workspaceId();
    auto record = c.app.records.get(ws, type, id);
    if (!record || !record->at("deletedAt").is_null()) throw ApiError(404, "Record not found");
    auto actor = c.actor();
    if (!actor.workspaceUserId) throw ApiError(403, "Only workspace members can add notes");
    store::Db::Tx tx(c.app.db);
    auto note = c.app.records.insert(tx, actor, "note", json::object{{"content", content}});
    auto entry = store::activityOf("note_added", type, id);
    entry.noteId = std::string(note.at("id").as_string());
    // A note on an opportunity or a task shows on its contact's feed too.
    for (auto column : {"contactId", "linkedContactId", "linkedOpportunityId"})
      if (auto* v = record->if_contains(column); v && v->is_string() && !v->as_string().empty())
        entry.related.emplace_back(std::string_view(column) == "linkedOpportunityId" ? "opportunity" : "contact",
                                   std::string(v->as_string()));
    store::recordActivity(c.app.records, tx, actor, entry);
    tx.commit();
    return http::Response::json(200, note);
  });
}

}  // namespace tsr::api
