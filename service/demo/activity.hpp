#pragma once
// Shared steps of the demo seed and simulated activity: each writes records
// through the one write path and answers the ids it wrote.
#include <boost/json.hpp>
#include <string>

#include "api/app.hpp"

namespace tsr::demo {

struct Writer {
  api::App& app;
  store::Db::Tx& tx;
  store::Actor actor;
  boost::json::array written;  // {table, id} of every write

  std::string put(std::string_view entity, boost::json::object fields);
  void change(std::string_view entity, const std::string& id, boost::json::object fields);
  std::string firstId(std::string_view entity, const std::string& column = {}, const std::string& value = {});
};

struct Caller {
  std::string firstName, lastName, phone, email;
};

// A contact found by phone or e-mail, or created.
std::string contactFor(Writer& w, const Caller& c, const std::string& ownerWu);
// An inbound call answered by the agent, with its transcript, summary decision and notification.
boost::json::object inboundCall(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                                const std::vector<std::pair<std::string, std::string>>& transcript);
boost::json::object inboundSms(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                               const std::string& text, const std::string& reply);
boost::json::object inboundEmail(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                                 const std::string& subject, const std::string& body);
// A pending proposal of the AI for a contact's field: its "Type" becomes customer.
std::string facetSuggestion(Writer& w, const std::string& contactId, const std::string& why);
boost::json::object aiSuggestion(Writer& w, const std::string& contactId, const std::string& title,
                                 const std::string& reasoning);

}  // namespace tsr::demo
