#pragma once
// Replies on their way: a reply the carrier had not yet taken or delivered when
// the service stopped is taken up again at start, so it does not stay pending.
#include "api/app.hpp"

namespace tsr::api {

void resumeReplyDeliveries(App& app);

}  // namespace tsr::api
