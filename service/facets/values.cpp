/*
 * Checks and stores the field values of contacts and opportunities, and builds the facetValues
 * arrays that record payloads carry. parseWriteItems turns the request list into ValueWrite items.
 * writeValues then checks each one against its definition and the record before anything is
 * written, writes built-in fields as one update of the record's columns, and inserts, updates or
 * removes facet_values rows for the custom ones. recordFacetValues and attachFacetValues read the
 * same picture back for one or many records, using staticValue to build a value for each built-in
 * field whose column is not null. optionValuesInUse counts the records that hold given select
 * options.
 */
#include "facets/values.hpp"

#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "channels/addresses.hpp"
#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"
#include "facets/system.hpp"
#include "facets/types.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;

namespace tsr::facets {

namespace {

// A missing key and a non-string value both read as an empty string, so callers compare against ""
// instead of handling absence.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// A row counts as live only when it exists and its deletedAt is null; at() expects every row to
// carry a deletedAt key.
bool live(const std::optional<json::object>& row) { return row && row->at("deletedAt").is_null(); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Stored numbers read back as doubles, so numbers compare by value.
bool sameValue(const json::value& a, const json::value& b) {
  // For example an int64 3 and a double 3.0 compare equal, while a number and the string "3" do
  // not.
  if (a.is_number() && b.is_number()) return a.to_number<double>() == b.to_number<double>();
  return a == b;
}

// Any type other than workspace_user or contact falls through to opportunity, including the empty
// type read from a missing config.
const char* recordEntity(std::string_view relatedType) {
  if (relatedType == "workspace_user") return "workspaceUser";
  if (relatedType == "contact") return "contact";
  return "opportunity";
}

// The same mapping, to the word used in messages: workspace_user reads as "member".
const char* recordName(std::string_view relatedType) {
  if (relatedType == "workspace_user") return "member";
  if (relatedType == "contact") return "contact";
  return "opportunity";
}

// A built-in field's value as a facet value. It is no stored row (the value
// lives in the record's column), so it takes the record's version and times,
// and an id made of the definition's and the record's.
json::object staticValue(const json::object& def, const json::object& record, const std::string& objectType) {
  // Definition "d1" and record "r7" give the id "d1:r7", which stays stable across reads because
  // nothing is stored.
  std::string defId = text(def, "id"), recordId = text(record, "id");
  json::object v{{"id", defId + ":" + recordId},
                 {"object", "facetValue"},
                 {"workspaceId", record.at("workspaceId")},
                 {"syncVersion", record.at("syncVersion")},
                 {"createdAt", record.at("createdAt")},
                 {"updatedAt", record.at("updatedAt")},
                 {"deletedAt", nullptr},
                 {"createdByWorkspaceUserId", record.at("createdByWorkspaceUserId")},
                 {"updatedByWorkspaceUserId", record.at("updatedByWorkspaceUserId")},
                 {"facetDefinitionId", defId},
                 {"resolvedAt", record.at("updatedAt")},
                 {"sourceChecksum", nullptr},
                 {"targetObjectId", recordId},
                 {"targetObjectType", objectType}};
  // Every value column starts null so the payload has the same shape as a stored row; only the
  // column for the definition's write key is filled next.
  for (auto key :
       {"valueBoolean", "valueDate", "valueDateTime", "valueJson", "valueNumber", "valueText", "valueTextArray"})
    v[key] = nullptr;
  // at() throws if the definition's columnName is not a key of the record.
  v[valueKeyOf(def)] = record.at(text(def, "columnName"));
  return v;
}

// Phone numbers and e-mail addresses are kept in their normal form, so sends
// and the block list compare one spelling. A value that has none (a number
// still being typed) is kept as it came; nothing is ever sent to it.
void keepNormalAddress(json::object& columns, std::string_view dataType,
                       const std::function<const std::string&()>& country) {
  if (dataType != "telephone" && dataType != "email") return;
  auto* v = columns.if_contains("valueText");
  if (!v || !v->is_string()) return;
  // The country is a callback so the workspace country is fetched only when a telephone value
  // actually needs normalizing.
  auto normal = dataType == "email" ? channels::normalizeEmail(v->as_string())
                                    : channels::normalizePhone(v->as_string(), country());
  // When normalization fails, the text stays as checkValue returned it.
  if (normal.ok()) *v = normal.address;
}

// One checked write waiting to be stored: its definition, and the columns to store or nullopt when
// the write clears the value.
struct Planned {
  json::object def;
  std::optional<json::object> columns;  // nullopt: clear
};

}  // namespace

// The whole batch fails on the first malformed item. The size limit is checked before any item is
// read.
std::vector<ValueWrite> parseWriteItems(const json::value& values) {
  if (!values.is_array()) throw ApiError(400, "values must be a list.");
  if (values.as_array().size() > limits::kBatchItems)
    throw ApiError(400, "A batch holds at most " + std::to_string(limits::kBatchItems) + " values.");
  std::vector<ValueWrite> out;
  for (auto& item : values.as_array()) {
    if (!item.is_object()) throw ApiError(400, "Each value must be an object.");
    ValueWrite w;
    int keys = 0;
    for (auto& kv : item.as_object()) {
      if (kv.key() == "facetDefinitionId") {
        if (!kv.value().is_string() || kv.value().as_string().empty())
          throw ApiError(400, "Each value needs a facetDefinitionId.");
        w.facetDefinitionId = kv.value().as_string();
        continue;
      }
      // Any key other than facetDefinitionId must be a value key, so typos and extra keys fail
      // here; this parser never sets w.address.
      auto& names = valueKeys();
      if (std::find(names.begin(), names.end(), kv.key()) == names.end())
        throw ApiError(400, "Unknown field in a value: " + std::string(kv.key()));
      w.key = kv.key();
      w.value = kv.value();
      ++keys;
    }
    if (w.facetDefinitionId.empty()) throw ApiError(400, "Each value needs a facetDefinitionId.");
    // Keys are counted rather than remembered:
    // {"facetDefinitionId":"d","valueText":"a","valueNumber":1} gives keys == 2 and is refused,
    // although w.key already holds the last key.
    if (keys != 1)
      throw ApiError(400,
                     "Each value needs exactly one of valueText, valueTextArray, valueNumber, valueBoolean, "
                     "valueDate and valueDateTime.");
    out.push_back(std::move(w));
  }
  return out;
}

json::object requireRecord(store::Records& records, const std::string& ws, const Target& target) {
  // An unknown object type gives 400 before the lookup; a missing or soft-deleted row gives 404.
  checkTargetObjectType(target.objectType);
  auto row = records.get(ws, target.objectType, target.id);
  if (!live(row)) throw ApiError(404, target.objectType == "contact" ? "Contact not found." : "Opportunity not found.");
  return *row;
}

json::array writeValues(store::Records& records, store::Db::Tx& tx, const store::Actor& actor, const Target& target,
                        const std::vector<ValueWrite>& writes) {
  const std::string& ws = actor.workspaceId;
  json::object record = requireRecord(records, ws, target);

  // Everything is checked before the first write.
  std::vector<Planned> plan;
  // Filled lazily by the keepNormalAddress callback, so it is read at most once per batch.
  std::string country;  // read once, for the first phone number
  std::set<std::string> seen;
  for (auto& w : writes) {
    // A definition named twice would plan two writes to the same value, so the batch is refused.
    if (!seen.insert(w.facetDefinitionId).second)
      throw ApiError(400, "The field " + w.facetDefinitionId + " is named twice.");
    auto def = records.get(ws, "facetDefinition", w.facetDefinitionId);
    if (!live(def)) throw ApiError(404, "Field not found: " + w.facetDefinitionId);
    std::string field = "Field " + quoted(labelOf(*def));
    if (text(*def, "targetObjectType") != target.objectType)
      throw ApiError(400, field + " belongs to " + text(*def, "targetObjectType") + " records, not to " +
                              target.objectType + " records.");
    // The checks run in a fixed order, so each write gets the first matching status: 404 missing,
    // 400 wrong object type, 409 archived, 403 read-only, 400 wrong key, 403 built-in column that
    // may not be written.
    if (text(*def, "status") == "archived") throw ApiError(409, field + " is archived.");
    if (def->at("readOnly").as_bool())
      throw ApiError(403, field + " is kept up to date by the service and cannot be changed.");
    if (w.key != valueKeyOf(*def))
      throw ApiError(400, field + " takes " + std::string(valueKeyOf(*def)) + ", not " + w.key + ".");
    bool isStatic = text(*def, "storage") == "static_field";
    if (isStatic && !writableColumn(target.objectType, text(*def, "columnName")))
      throw ApiError(403, field + " cannot be changed.");
    Planned p{*def, std::nullopt};
    // A null value skips every value check and leaves columns as nullopt, which later clears the
    // value.
    if (!w.value.is_null()) {
      std::vector<std::string> references;
      p.columns = checkValue(*def, w.key, w.value, references);
      keepNormalAddress(*p.columns, text(*def, "dataType"), [&]() -> const std::string& {
        if (country.empty()) country = channels::workspaceCountry(records, ws);
        return country;
      });
      // Structured address parts replace the valueJson that checkValue derived, and only for
      // address fields.
      if (w.address && text(*def, "dataType") == "address") {
        limits::checkDocument(*w.address, limits::kDocumentBytes, field + "'s address");
        (*p.columns)["valueJson"] = *w.address;
      }
      // Each referenced id must be a live record of the related type in this workspace, or the
      // whole batch is refused.
      if (!references.empty()) {
        const auto& config = def->at("configJson");
        std::string related = config.is_object() ? text(config.as_object(), "relatedTargetObjectType") : "";
        for (auto& id : references)
          if (!live(records.get(ws, recordEntity(related), id)))
            throw ApiError(400, field + ": no " + recordName(related) + " " + quoted(id) + " in this workspace.");
      }
    }
    plan.push_back(std::move(p));
  }

  // Only built-in columns whose value really changes go into one record update; the updated record
  // is kept so staticValue later reports its new version and times.
  json::object columnChanges;
  for (auto& p : plan) {
    if (text(p.def, "storage") != "static_field") continue;
    std::string column = text(p.def, "columnName");
    // A cleared built-in field writes null into its column.
    json::value v = p.columns ? p.columns->at(valueKeyOf(p.def)) : json::value(nullptr);
    if (!sameValue(record.at(column), v)) columnChanges[column] = v;
  }
  if (!columnChanges.empty()) record = records.update(tx, actor, target.objectType, target.id, columnChanges);

  // Rows are keyed by definition id and filtered to the target's object type, because
  // targetObjectId alone is matched in the list.
  std::map<std::string, json::object> stored;  // by definition
  for (auto& row : records.list(ws, "facetValue", "targetObjectId", target.id))
    if (text(row, "targetObjectType") == target.objectType) stored[text(row, "facetDefinitionId")] = row;

  json::array out;
  for (auto& p : plan) {
    std::string defId = text(p.def, "id");
    if (text(p.def, "storage") == "static_field") {
      // A cleared built-in field adds nothing to the answer, matching "each write that did not
      // clear".
      if (p.columns) out.push_back(staticValue(p.def, record, target.objectType));
      continue;
    }
    auto it = stored.find(defId);
    if (!p.columns) {
      // Clearing removes the stored row; clearing a value that has no row does nothing.
      if (it != stored.end()) records.remove(tx, actor, "facetValue", text(it->second, "id"));
      continue;
    }
    if (it == stored.end()) {
      json::object fields{{"facetDefinitionId", defId},
                          {"targetObjectType", target.objectType},
                          {"targetObjectId", target.id},
                          {"resolvedAt", isoNow()}};
      for (auto& kv : *p.columns) fields[kv.key()] = kv.value();
      // A first value for this definition inserts a new row with a fresh resolvedAt.
      out.push_back(records.insert(tx, actor, "facetValue", fields));
      continue;
    }
    bool same = true;
    // Only the columns checkValue returned are compared, so other columns of the stored row cannot
    // make an unchanged value look changed.
    for (auto& kv : *p.columns) same = same && sameValue(it->second.at(kv.key()), kv.value());
    if (same) {
      // Forms send every value on each save; only changes reach the change log.
      out.push_back(it->second);
      continue;
    }
    json::object fields = *p.columns;
    // resolvedAt moves only when the value really changed.
    fields["resolvedAt"] = isoNow();
    out.push_back(records.update(tx, actor, "facetValue", text(it->second, "id"), fields));
  }
  return out;
}

// Counts distinct records per option, matching either a single value in valueText or an element of
// valueTextArray through json_each. The statement is prepared once, then bound and reset for each
// value. For example, "red" held by two records gives ("red", 2), and an unused option is left
// out.
std::vector<std::pair<std::string, int64_t>> optionValuesInUse(store::Db& db, const std::string& ws,
                                                               const std::string& definitionId,
                                                               const std::vector<std::string>& values) {
  auto& st = db.prepare(
      "SELECT count(DISTINCT \"targetObjectId\") FROM \"facet_values\" WHERE \"facetDefinitionId\" = ?1 AND "
      "\"deletedAt\" IS NULL AND \"workspaceId\" = ?2 AND (\"valueText\" = ?3 OR EXISTS (SELECT 1 FROM "
      "json_each(\"valueTextArray\") WHERE value = ?3))");
  std::vector<std::pair<std::string, int64_t>> out;
  for (auto& value : values) {
    st.bindAll(definitionId, ws, value);
    // A step that yields no row counts as zero.
    int64_t n = st.step() ? st.getInt(0) : 0;
    st.reset();
    if (n > 0) out.emplace_back(value, n);
  }
  return out;
}

// Built-in values come first, then the stored rows of this object type.
json::array recordFacetValues(store::Records& records, const std::string& ws, const std::string& objectType,
                              const json::object& record) {
  json::array out;
  for (auto& def : records.list(ws, "facetDefinition", "targetObjectType", objectType)) {
    if (text(def, "storage") != "static_field") continue;
    auto* column = record.if_contains(text(def, "columnName"));
    if (column && !column->is_null()) out.push_back(staticValue(def, record, objectType));
  }
  for (auto& row : records.list(ws, "facetValue", "targetObjectId", text(record, "id")))
    if (text(row, "targetObjectType") == objectType) out.push_back(row);
  return out;
}

// The definitions are listed once, and the stored values are fetched in chunks: 1200 rows make
// three queries, of 500, 500 and 200 ids.
void attachFacetValues(store::Records& records, store::Db& db, const std::string& ws, const std::string& objectType,
                       std::vector<json::object*>& rows) {
  std::vector<json::object> columns;
  for (auto& def : records.list(ws, "facetDefinition", "targetObjectType", objectType))
    if (text(def, "storage") == "static_field") columns.push_back(std::move(def));
  std::vector<std::string> ids;
  for (auto* row : rows) ids.push_back(text(*row, "id"));
  std::unordered_map<std::string, std::vector<json::object>> stored;
  // Bound parameters per statement stay well under SQLite's limit.
  constexpr size_t kChunk = 500;
  for (size_t i = 0; i < ids.size(); i += kChunk) {
    std::vector<std::string> part(ids.begin() + static_cast<std::ptrdiff_t>(i),
                                  ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), i + kChunk)));
    for (auto& [id, values] : store::valuesOfRecords(db, ws, objectType, part)) stored[id] = std::move(values);
  }
  for (auto* row : rows) {
    json::array values;
    for (auto& def : columns) {
      auto* column = row->if_contains(text(def, "columnName"));
      if (column && !column->is_null()) values.push_back(staticValue(def, *row, objectType));
    }
    // A row with no stored values still gets an array, holding only its built-in values or
    // nothing.
    if (auto it = stored.find(text(*row, "id")); it != stored.end())
      for (auto& v : it->second) values.push_back(v);
    (*row)["facetValues"] = std::move(values);
  }
}

}  // namespace tsr::facets
