/*
 * Builds and runs the single statement behind a conversation page. listSql assembles the text and
 * its positional arguments in matching order, joining the live contact and the newest message.
 * readList binds the arguments and splits each result row by column offsets into a conversation
 * object with nested contact and lastMessage. explainList runs the same statement under EXPLAIN
 * QUERY PLAN.
 */
#include "conversations/list.hpp"

#include "store/tables.hpp"

namespace json = boost::json;

namespace tsr::conversations {

namespace {

struct Sql {
  std::string text;
  std::vector<store::SqlValue> args;
};

// Lists every column of the table under the alias, in allColumns order; readColumns relies on that
// order to read the columns back by offset.
std::string columnsOf(const store::Table& t, std::string_view alias) {
  std::string out;
  for (auto& c : t.allColumns) {
    if (!out.empty()) out += ", ";
    out += std::string(alias) + "." + store::sqlQuote(c.name);
  }
  return out;
}

// Appends nothing for an empty list. Excluding ["a","b"] on status adds AND (c.status IS NULL OR
// c.status NOT IN (?, ?)) with both values as arguments. Including adds a plain IN, which a NULL
// never satisfies.
void anyOf(Sql& q, std::string_view column, const std::vector<std::string>& values, bool excluded) {
  if (values.empty()) return;
  q.text += " AND ";
  // NULL NOT IN (…) is not true, so a conversation without a value needs its own term.
  if (excluded) q.text += "(c." + std::string(column) + " IS NULL OR ";
  q.text += "c." + std::string(column) + (excluded ? " NOT IN (" : " IN (");
  for (size_t i = 0; i < values.size(); ++i) {
    q.text += i ? ", ?" : "?";
    q.args.push_back(values[i]);
  }
  q.text += excluded ? "))" : ")";
}

const store::Table& table(std::string_view entity) { return *store::tables().byEntity(entity); }

Sql listSql(const ListRequest& r) {
  const auto& conv = table("conversation");
  const auto& contact = table("contact");
  const auto& message = table("conversationMessage");
  Sql q;
  // The sort key is written as the list index writes it, so SQLite walks that index
  // from the start of the page and stops after `limit` rows.
  const std::string sortKey = "COALESCE(c.\"lastMessageAt\", c.\"createdAt\")";
  // The last message comes from a subquery ordered by messageAt, then sequence, newest first, so
  // each row joins at most one message. The contact join keeps only a live contact of the same
  // workspace.
  q.text = "SELECT " + columnsOf(conv, "c") + ", " + columnsOf(contact, "ct") +
           ", m.\"id\", m.\"channelType\", m.\"preview\", m.\"messageAt\", m.\"role\" FROM " +
           store::sqlQuote(conv.def->table) + " c LEFT JOIN " + store::sqlQuote(contact.def->table) +
           " ct ON ct.\"id\" = c.\"contactId\" AND ct.\"workspaceId\" = c.\"workspaceId\" AND ct.\"deletedAt\" IS NULL "
           "LEFT JOIN " +
           store::sqlQuote(message.def->table) + " m ON m.\"id\" = (SELECT l.\"id\" FROM " +
           store::sqlQuote(message.def->table) +
           " l WHERE l.\"workspaceId\" = c.\"workspaceId\" AND l.\"conversationId\" = c.\"id\" AND "
           "l.\"deletedAt\" IS NULL ORDER BY l.\"messageAt\" DESC, l.\"sequence\" DESC LIMIT 1) "
           "WHERE c.\"workspaceId\" = ? AND c.\"deletedAt\" IS NULL AND ";
  q.text += r.owner == ListOwner::Inbox ? "c.\"inboxId\" = ?" : "c.\"outboundId\" = ?";
  // From here on, arguments follow placeholder order: workspace, owner, the filters as appended,
  // the conversation id, the cursor pair and the limit.
  q.args = {r.workspaceId, r.ownerId};
  anyOf(q, "\"sentiment\"", r.sentiments, false);
  anyOf(q, "\"status\"", r.statuses, false);
  anyOf(q, "\"sentiment\"", r.excludedSentiments, true);
  anyOf(q, "\"status\"", r.excludedStatuses, true);
  if (r.conversationId) {
    q.text += " AND c.\"id\" = ?";
    q.args.push_back(*r.conversationId);
  }
  // The cursor applies only when both key and id are given. The row-value comparison keeps rows
  // strictly after the cursor in descending order, and id breaks ties on equal keys.
  if (r.beforeKey && r.beforeId) {
    q.text += " AND (" + sortKey + ", c.\"id\") < (?, ?)";
    q.args.push_back(*r.beforeKey);
    q.args.push_back(*r.beforeId);
  }
  q.text += " ORDER BY " + sortKey + " DESC, c.\"id\" DESC LIMIT ?";
  q.args.push_back(r.limit);
  return q;
}

void bindAll(store::Stmt& st, const Sql& q) {
  // SQLite numbers placeholders from 1.
  for (size_t i = 0; i < q.args.size(); ++i) st.bind(static_cast<int>(i + 1), q.args[i]);
}

json::object readColumns(const store::Table& t, const store::Stmt& st, int from) {
  json::object o;
  for (size_t i = 0; i < t.allColumns.size(); ++i)
    o[t.allColumns[i].name] = store::columnToJson(t.allColumns[i], st, from + static_cast<int>(i));
  return o;
}

}  // namespace

std::vector<json::object> readList(store::Db& db, const ListRequest& request) {
  const auto& conv = table("conversation");
  const auto& contact = table("contact");
  // Column offsets within each result row: the conversation's columns start at 0, the contact's at
  // contactAt, and the five message columns at messageAt.
  const int contactAt = static_cast<int>(conv.allColumns.size());
  const int messageAt = contactAt + static_cast<int>(contact.allColumns.size());
  auto q = listSql(request);
  // Prepared per request: the filters give the statement a different shape each time.
  store::Stmt st(db.handle(), q.text);
  bindAll(st, q);
  std::vector<json::object> out;
  while (st.step()) {
    auto row = readColumns(conv, st, 0);
    // A null here means the LEFT JOIN found no live contact, so the key is left out rather than
    // set to null.
    if (!st.isNull(contactAt)) row["contact"] = readColumns(contact, st, contactAt);
    if (!st.isNull(messageAt)) {
      // Only the preview may be null; the other message columns are read as text.
      auto preview = st.getOptText(messageAt + 2);
      row["lastMessage"] = json::object{{"id", st.getText(messageAt)},
                                        {"channelType", st.getText(messageAt + 1)},
                                        {"preview", preview ? json::value(*preview) : json::value(nullptr)},
                                        {"messageAt", st.getText(messageAt + 3)},
                                        {"role", st.getText(messageAt + 4)}};
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> explainList(store::Db& db, const ListRequest& request) {
  auto q = listSql(request);
  store::Stmt st(db.handle(), "EXPLAIN QUERY PLAN " + q.text);
  bindAll(st, q);
  // Column 3 of each SQLite query plan row holds the readable detail.
  std::vector<std::string> plan;
  while (st.step()) plan.push_back(st.getText(3));
  return plan;
}

}  // namespace tsr::conversations
