/*
 * Runs a confirmed contact import in batches. confirm moves an import from pending_review to
 * processing and schedules it. Each run of processBatch loads the job and resolves its mapped
 * columns to field definitions. It may first add missing select options, and then gives up to
 * kBatchRows stored rows to BatchWriter inside one transaction, recording each row's outcome, the
 * totals and lastRow so that the next run resumes after it. A run that finds no rows marks the
 * import completed, and an exception rolls the batch back and marks it failed. The status
 * conditions in the UPDATE statements stop a cancelled import, and resumeJobs reschedules imports
 * left processing.
 */
#include "imports/job.hpp"

#include <iostream>
#include <map>
#include <set>

#include "channels/addresses.hpp"
#include "core/clock.hpp"
#include "facets/types.hpp"
#include "facets/values.hpp"
#include "imports/store.hpp"
#include "imports/validate.hpp"

namespace json = boost::json;

namespace tsr::imports {

namespace {

// Gives an empty string when the key is missing or holds a non-string, so callers compare against
// "" instead of checking whether the key is present.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

struct Job {
  std::string id, workspaceId, status, strategy;
  std::optional<std::string> creator;
  bool createOptions = false, optionsAdded = false;
  int64_t lastRow = 0;
};

// Returns nullopt when no import has this id. The statement is reset after reading so the next
// call can step it again.
std::optional<Job> loadJob(store::Db& db, const std::string& id) {
  auto& st = db.prepare(
      "SELECT workspaceId, status, duplicateStrategy, createdByWorkspaceUserId, createMissingSelectOptions,"
      " optionsAdded, lastRow FROM imports WHERE id = ?");
  st.bindAll(id);
  std::optional<Job> job;
  if (st.step())
    job = Job{id,
              st.getText(0),
              st.getText(1),
              st.getText(2),
              st.getOptText(3),
              st.getInt(4) != 0,
              st.getInt(5) != 0,
              st.getInt(6)};
  st.reset();
  return job;
}

struct MappedColumn {
  std::string id, header;
  int64_t index = 0;
  json::object def;
  std::string valueKey;
  bool isStatic = false;
  std::string columnName;  // for static fields
  std::string fieldId, dataType, key;
};

// Keeps only columns mapped to a field. It throws 409 when a mapped field was deleted or cannot be
// imported, which processBatch turns into a failure of the whole import rather than of single
// rows.
std::vector<MappedColumn> mappedColumns(api::App& app, const Job& job) {
  std::vector<MappedColumn> out;
  for (auto& c : columns(app.db, job.id)) {
    auto& col = c.as_object();
    if (text(col, "status") != "mapped" || col.at("facetDefinitionId").is_null()) continue;
    auto def = app.records.get(job.workspaceId, "facetDefinition", text(col, "facetDefinitionId"));
    if (!def || !def->at("deletedAt").is_null())
      throw ApiError(409,
                     "The field of the column \xE2\x80\x9C" + text(col, "columnHeader") + "\xE2\x80\x9D was deleted.");
    if (auto reason = unimportableReason(*def); !reason.empty()) throw ApiError(409, reason);
    MappedColumn m{text(col, "id"),
                   text(col, "columnHeader"),
                   col.at("columnIndex").as_int64(),
                   *def,
                   std::string(facets::valueKeyOf(*def)),
                   text(*def, "storage") == "static_field",
                   text(*def, "columnName"),
                   text(*def, "id"),
                   text(*def, "dataType"),
                   text(*def, "key")};
    out.push_back(std::move(m));
  }
  return out;
}

// The status = 'processing' condition turns this into a no-op for an import that was cancelled in
// the meantime. So a cancel is never overwritten by completed or failed.
void finish(api::App& app, const std::string& importId, const std::string& status,
            const std::optional<std::string>& reason) {
  std::string now = isoNow();
  app.db
      .prepare(
          "UPDATE imports SET status = ?, failureReason = ?, completedAt = ?, updatedAt = ? WHERE id = ? AND status ="
          " 'processing'")
      .bindAll(status, reason ? store::SqlValue(*reason) : store::SqlValue(nullptr), now, now, importId)
      .run();
}

// Adds the options the file names but the select fields lack, then reads
// those columns again, so their cells now find their options.
void addMissingOptions(api::App& app, store::Db::Tx& tx, const Job& job, const std::vector<MappedColumn>& mapped) {
  store::Actor actor{job.workspaceId, job.creator};
  for (auto& m : mapped) {
    std::string type = text(m.def, "dataType");
    if (type != "single_select" && type != "multi_select") continue;
    auto& st = app.db.prepare(
        "SELECT missingOptions FROM import_values WHERE importColumnId = ? AND missingOptions IS NOT NULL");
    st.bindAll(m.id);
    std::vector<std::string> labels;
    std::set<std::string> seenValues;
    while (st.step()) {
      // Each stored missingOptions value is a JSON array of labels. The same label can come from
      // several cells, and the check against seenValues below adds it once.
      json::value missing = json::parse(st.getText(0));
      for (auto& v : missing.as_array()) labels.push_back(std::string(v.as_string()));
    }
    st.reset();
    if (labels.empty()) continue;
    json::object config = m.def.at("configJson").is_object() ? m.def.at("configJson").as_object() : json::object{};
    json::array options =
        config.contains("options") && config["options"].is_array() ? config["options"].as_array() : json::array{};
    // Values are compared in lowercase. A label whose value differs only in case from an existing
    // option, or from one added earlier in this loop, is not added again.
    for (auto& o : options) seenValues.insert(lowercase(text(o.as_object(), "value")));
    auto& palette = facets::palette();
    for (auto& label : labels) {
      std::string value = optionValueFor(label);
      if (!seenValues.insert(lowercase(value)).second) continue;
      // Colors cycle through the palette by position, and order continues after the existing
      // options. With 3 options and a 5-color palette, the next option gets palette[3] and order
      // 4.
      options.push_back(json::object{{"color", std::string(palette[options.size() % palette.size()])},
                                     {"label", label},
                                     {"order", static_cast<int64_t>(options.size() + 1)},
                                     {"value", value}});
    }
    config["options"] = std::move(options);
    // The new config goes through facets::checkConfig and is written in the batch's transaction,
    // so a rollback also drops the added options.
    json::value checked = facets::checkConfig(type, text(m.def, "targetObjectType"), config);
    app.records.update(tx, actor, "facetDefinition", text(m.def, "id"), json::object{{"configJson", checked}});
  }
  // Validation runs only after every field has its new options, so cells that failed for a missing
  // option are checked again against the updated config.
  for (auto& m : mapped) {
    std::string type = text(m.def, "dataType");
    if (type == "single_select" || type == "multi_select") validateColumn(app, job.workspaceId, job.id, m.id);
  }
  // Setting optionsAdded makes later batches skip this step. processBatch reads the columns again
  // afterwards so the writer sees the new definitions.
  app.db.prepare("UPDATE imports SET optionsAdded = 1 WHERE id = ?").bindAll(job.id).run();
}

struct Outcome {
  std::string status;  // created, updated, skipped, failed
  std::optional<std::string> reason, targetId;
};

// Turns one stored row into a contact write. begin must be given the open transaction before row
// is called, because row dereferences tx_.
class BatchWriter {
 public:
  BatchWriter(api::App& app, const Job& job, std::vector<MappedColumn> mapped)
      : app_(app),
        job_(job),
        actor_{job.workspaceId, job.creator},
        mapped_(std::move(mapped)),
        findValue_(app.db.prepare("SELECT status, parsedValue, errorMessage FROM import_values WHERE importColumnId = ?"
                                  " AND rawValue = ?")) {}

  // Checks every mapped cell before anything is written, so a row with any bad value writes
  // nothing. All of its problems are reported together, as "Header: message" joined by spaces.
  Outcome row(const json::array& cells) {
    std::vector<facets::ValueWrite> writes;
    json::object contactFields, valueColumns;
    std::string email, phone, problems;
    std::vector<std::pair<const MappedColumn*, json::object>> custom;
    for (auto& m : mapped_) {
      // A column past the end of a short row counts as empty. Blank or whitespace-only cells are
      // left out instead of clearing a value.
      std::string raw = m.index < static_cast<int64_t>(cells.size()) ? std::string(cells[m.index].as_string()) : "";
      if (trim(raw).empty()) continue;
      auto& find = findValue_;
      find.bindAll(m.id, raw);
      json::value value;
      std::string error;
      // The import_values row for this column and raw text holds the earlier validation result. A
      // raw value with no such row is reported as not validated.
      if (find.step()) {
        if (find.getText(0) == "valid")
          value = json::parse(find.getText(1));
        else
          error = find.getText(2);
      } else {
        error = "The value was not validated.";
      }
      find.reset();
      if (!error.empty()) {
        problems += (problems.empty() ? "" : " ") + m.header + ": " + error;
        continue;
      }
      std::vector<std::string> references;
      json::object columns;
      try {
        columns = facets::checkValue(m.def, m.valueKey, value, references);
      } catch (const ApiError& e) {
        problems += (problems.empty() ? "" : " ") + m.header + ": " + e.what();
        continue;
      }
      // Only the email field keyed email and the telephone field keyed phone feed the duplicate
      // check.
      if (m.dataType == "email" && m.key == "email") email = value.as_string();
      if (m.dataType == "telephone" && m.key == "phone") phone = value.as_string();
      writes.push_back(facets::ValueWrite{m.fieldId, m.valueKey, value, std::nullopt});
      // Static fields go into the contact's own columns when it is inserted. Custom fields become
      // facetValue records once the contact has an id.
      if (m.isStatic)
        contactFields[m.columnName] = columns.at(m.valueKey);
      else
        custom.emplace_back(&m, std::move(columns));
    }
    if (!problems.empty()) return {"failed", problems, std::nullopt};
    if (writes.empty()) return {"skipped", "The row has no values to import.", std::nullopt};

    // With the create strategy no duplicate search runs, and every row makes a new contact.
    if (job_.strategy != "create") {
      auto existing = duplicateOf(email, phone);
      if (existing) {
        if (job_.strategy == "skip")
          return {"skipped",
                  std::string("A contact with the same ") + (existing->second ? "e-mail address" : "phone number") +
                      " exists.",
                  existing->first};
        // The update path writes all checked values through writeValues onto the existing contact,
        // both static and custom. contactFields and custom are used only for new contacts.
        facets::writeValues(app_.records, *tx_, actor_, {"contact", existing->first}, writes);
        return {"updated", std::nullopt, existing->first};
      }
    }
    auto contact = app_.records.insert(*tx_, actor_, "contact", contactFields);
    std::string contactId(contact.at("id").as_string());
    std::string now = isoNow();
    for (auto& [m, columns] : custom) {
      json::object fields{{"facetDefinitionId", m->fieldId},
                          {"targetObjectType", "contact"},
                          {"targetObjectId", contactId},
                          {"resolvedAt", now}};
      for (auto& kv : columns) fields[kv.key()] = kv.value();
      app_.records.insert(*tx_, actor_, "facetValue", fields);
    }
    return {"created", std::nullopt, contactId};
  }

  void begin(store::Db::Tx& tx) { tx_ = &tx; }

 private:
  // The live contact with this e-mail address, else with this phone number
  // (both kept in their normal form); true when it was the address that matched.
  std::optional<std::pair<std::string, bool>> duplicateOf(const std::string& email, const std::string& phone) {
    // An empty value means the row gave none, so no query runs and that kind of match is skipped.
    auto lookup = [&](const char* sql, const std::string& value) -> std::optional<std::string> {
      if (value.empty()) return std::nullopt;
      auto& st = app_.db.prepare(sql);
      st.bindAll(value, job_.workspaceId);
      std::optional<std::string> id;
      if (st.step()) id = st.getText(0);
      st.reset();
      return id;
    };
    // Addresses differ in case more often than people do: Ada@ and ada@ are one contact.
    if (auto id = lookup("SELECT id FROM contacts WHERE lower(email) = lower(?) AND workspaceId = ? AND deletedAt IS"
                         " NULL ORDER BY createdAt LIMIT 1",
                         email))
      return std::make_pair(*id, true);
    // The phone number is tried only when no address matched. Either way the oldest live contact
    // in the workspace wins.
    if (auto id = lookup("SELECT id FROM contacts WHERE phoneNumber = ? AND workspaceId = ? AND deletedAt IS NULL"
                         " ORDER BY createdAt LIMIT 1",
                         phone))
      return std::make_pair(*id, false);
    return std::nullopt;
  }

  api::App& app_;
  const Job& job_;
  store::Actor actor_;
  std::vector<MappedColumn> mapped_;
  // Prepared once in the constructor and rebound for each cell.
  store::Stmt& findValue_;  // what a column's raw value means, read for every cell
  store::Db::Tx* tx_ = nullptr;
};

}  // namespace

// Only an import of this workspace that is in pending_review changes. A changes() count other than
// 1 means it was in another status, so a second confirm gets 409 and is not scheduled twice.
json::object confirm(api::App& app, const std::string& ws, const std::string& importId, const std::string& strategy,
                     bool createOptions) {
  if (strategy != "skip" && strategy != "update" && strategy != "create")
    throw ApiError(400, "duplicateStrategy is skip, update or create.");
  require(app.db, ws, importId);
  std::string now = isoNow();
  app.db
      .prepare(
          "UPDATE imports SET status = 'processing', duplicateStrategy = ?, createMissingSelectOptions = ?,"
          " startedAt = ?, updatedAt = ? WHERE id = ? AND workspaceId = ? AND status = 'pending_review'")
      .bindAll(strategy, static_cast<int64_t>(createOptions), now, now, importId, ws)
      .run();
  if (app.db.changes() != 1) throw ApiError(409, "This import is not waiting for confirmation.");
  schedule(app, importId);
  return require(app.db, ws, importId);
}

// Allowed from any status before processing ends. The next processBatch call sees the cancelled
// status and stops.
json::object cancel(api::App& app, const std::string& ws, const std::string& importId) {
  require(app.db, ws, importId);
  std::string now = isoNow();
  app.db
      .prepare(
          "UPDATE imports SET status = 'cancelled', completedAt = ?, updatedAt = ? WHERE id = ? AND workspaceId = ? AND"
          " status IN ('pending_mapping', 'pending_review', 'processing')")
      .bindAll(now, now, importId, ws)
      .run();
  if (app.db.changes() != 1) throw ApiError(409, "This import has already ended.");
  return require(app.db, ws, importId);
}

// Returns true when rows may remain, so the scheduler runs it again. It returns false when the
// import was cancelled, is gone, has completed or has failed.
bool processBatch(api::App& app, const std::string& importId) {
  auto job = loadJob(app.db, importId);
  if (!job || job->status != "processing") return false;  // cancelled (or gone) since the last batch
  try {
    auto mapped = mappedColumns(app, *job);
    store::Db::Tx tx(app.db);
    // Runs only once per import, because addMissingOptions sets optionsAdded in the same
    // transaction.
    if (job->createOptions && !job->optionsAdded) {
      addMissingOptions(app, tx, *job, mapped);
      mapped = mappedColumns(app, *job);
    }
    BatchWriter writer(app, *job, mapped);
    writer.begin(tx);
    auto started = std::chrono::steady_clock::now();
    auto& read = app.db.prepare(
        "SELECT rowNumber, cells, status, failureReason FROM import_rows WHERE importId = ? AND rowNumber > ?"
        " ORDER BY rowNumber LIMIT ?");
    // Reads the rows after lastRow in rowNumber order, at most kBatchRows of them. They are copied
    // out so the read statement is reset before any write.
    read.bindAll(importId, job->lastRow, kBatchRows);
    struct Pending {
      int64_t rowNumber;
      std::string cells, status;
      std::optional<std::string> reason;
    };
    std::vector<Pending> rows;
    while (read.step()) rows.push_back({read.getInt(0), read.getText(1), read.getText(2), read.getOptText(3)});
    read.reset();
    int64_t processed = 0, succeeded = 0, failed = 0, skipped = 0, last = job->lastRow;
    auto& mark = app.db.prepare(
        "UPDATE import_rows SET status = ?, failureReason = ?, targetObjectId = ? WHERE importId = ? AND"
        " rowNumber = ?");
    for (auto& r : rows) {
      Outcome out;
      // A row that failed when the file was read keeps its reason and is counted as failed.
      if (r.status == "failed") {
        out = {"failed", r.reason, std::nullopt};  // unreadable when the file was read
      } else {
        json::value cells = json::parse(r.cells);
        try {
          out = writer.row(cells.as_array());
        } catch (const ApiError& e) {
          // The write path checks every value before it writes one, so a refusal leaves nothing behind.
          out = {"failed", std::string(e.what()), std::nullopt};
        }
      }
      mark.bindAll(out.status, out.reason ? store::SqlValue(*out.reason) : store::SqlValue(nullptr),
                   out.targetId ? store::SqlValue(*out.targetId) : store::SqlValue(nullptr), importId, r.rowNumber)
          .run();
      ++processed;
      if (out.status == "failed")
        ++failed;
      else if (out.status == "skipped")
        ++skipped;
      else
        ++succeeded;
      last = r.rowNumber;
      // The time limit is checked after each row, so a batch always handles at least one row. last
      // then names the final row handled, and the rest are read in the next batch.
      if (std::chrono::steady_clock::now() - started > kBatchTime) break;
    }
    app.db
        .prepare(
            "UPDATE imports SET processedRows = processedRows + ?, succeededRows = succeededRows + ?, failedRows ="
            " failedRows + ?, skippedRows = skippedRows + ?, lastRow = ?, updatedAt = ? WHERE id = ?")
        .bindAll(processed, succeeded, failed, skipped, last, isoNow(), importId)
        .run();
    // An import completes only in a run that finds no rows left. That run still updates the totals
    // by zero and then sets the completed status.
    bool more = processed > 0;
    if (!more) finish(app, importId, "completed", std::nullopt);
    tx.commit();
    return more;
  } catch (const std::exception& e) {
    // The batch rolled back; what earlier batches wrote stays, and the import says why it stopped.
    std::string reason = dynamic_cast<const ApiError*>(&e) ? e.what() : "The import stopped: " + std::string(e.what());
    std::cerr << "[imports] " << importId << " failed: " << e.what() << std::endl;
    // tx has already gone out of scope here, so the failure status is written after the rollback
    // and is kept.
    finish(app, importId, "failed", reason);
    return false;
  }
}

// Each run schedules the next one only when processBatch returns true, waiting kBatchPause between
// batches.
void schedule(api::App& app, const std::string& importId, std::chrono::milliseconds delay) {
  app.deferred.after(delay, "import " + importId, [&app, importId] {
    if (processBatch(app, importId)) schedule(app, importId, kBatchPause);
  });
}

void resumeJobs(api::App& app) {
  // Deliberately beyond what clients rely on: an import that a stop cut short is
  // not left half-done, it goes on where its last committed batch ended, and the
  // history shows it processing again.
  std::vector<std::string> ids;
  // Ordered by creation, so older imports are scheduled first.
  auto& st = app.db.prepare("SELECT id FROM imports WHERE status = 'processing' ORDER BY createdAt");
  st.bindAll();
  while (st.step()) ids.push_back(st.getText(0));
  st.reset();
  for (auto& id : ids) schedule(app, id);
}

}  // namespace tsr::imports
