#pragma once
// When the business last dealt with a contact (lastInteractionAt), kept by the
// service: every call, text or e-mail with the contact, in either direction,
// moves it forward.
#include <string>

#include "store/records.hpp"

namespace tsr::contacts {

// Moves the contact's lastInteractionAt to `atIso` unless it already holds a
// later moment (a message that arrives late does not move it back). Answers
// whether it changed. Throws ApiError(404) for a missing contact.
bool recordInteraction(store::Records& records, store::Db::Tx& tx, const store::Actor& actor,
                       const std::string& contactId, const std::string& atIso);

}  // namespace tsr::contacts
