#pragma once
// Indexes the conversation lists rely on beyond the tables' own: an inbox's or an
// outbound's conversations in list order, and a conversation's messages newest
// first (its last message). Idempotent, run at start.
#include "store/db.hpp"

namespace tsr::conversations {

void createIndexes(store::Db& db);

}  // namespace tsr::conversations
