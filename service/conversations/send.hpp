#pragma once
// The one way a text or an e-mail leaves the workspace: a member's reply and
// the campaign runner's touches both check the recipient here, write the
// channel message and the conversation message through the write path, and
// hand the message to the carrier (pending, then sent, then delivered).
#include <boost/json.hpp>
#include <optional>
#include <string>

#include "api/app.hpp"

namespace tsr::conversations {

// What a send needs: where it goes, where it leaves from and what it says.
struct Outgoing {
  std::string conversationId;
  std::string contactId;
  std::string channel;  // "sms" or "email"
  std::string from;     // the workspace's number or address
  std::string fromId;   // the number's id (sms) or the domain's id (e-mail), may be empty for e-mail
  std::string to;       // the contact's address in its normal form (see checkRecipientOf)
  std::string message;
  // E-mail: the subject of a new thread; a conversation that already has
  // e-mail answers its latest one ("Re: …") whatever this says.
  std::string subject;
  std::optional<std::string> idempotencyKey;         // kept on the channel message
  std::optional<std::string> sentByWorkspaceUserId;  // the member who wrote it, if any
};

// The contact's address for the channel in the normal form a send goes to,
// after the block list and the workspace's contact limit have had their say.
// Throws ApiError: 422 ADDRESS_UNUSABLE (a spelling the block list cannot
// read is never sent to: it might be a blocked address), 403 CONTACT_BLOCKED,
// 409 CONTACT_LIMIT_REACHED. `country` reads national numbers.
std::string checkRecipientOf(api::App& app, const std::string& workspaceId, const std::string& channel,
                             const std::string& address, const std::string& contactId, const std::string& country,
                             int64_t nowMs);

struct Written {
  boost::json::object message;  // the conversation message
  std::string channelEntity;    // channelSmsMessage or channelEmailMessage
  std::string channelMessageId;
};

// Writes the channel message (status pending) and the conversation message in
// the caller's transaction, moves the conversation's lastMessageAt and the
// contact's last interaction. Hand the result to `carry` once committed.
Written writeOutgoing(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const Outgoing& out);

// Hands a written message to the local carrier from the status it is in:
// pending, then sent, then delivered, each step a moment after the last.
// `onStep` (may be empty) runs after each step's commit with the new status.
using CarrierListener = std::function<void(const std::string& status)>;
void carry(api::App& app, const store::Actor& actor, const std::string& entity, const std::string& id,
           const std::string& status, CarrierListener onStep = {});

// GSM-7 segments of 160 (153 when joined); anything beyond ASCII counts as UCS-2 (70, 67).
int64_t segmentsOf(const std::string& message);

}  // namespace tsr::conversations
