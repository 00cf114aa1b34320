#pragma once
// The end of the "archiving" grace period: numbers, domains, inbox receivers
// and outbound senders that have been archiving for seven days are archived
// (a number is released: it no longer belongs to the workspace).
#include <cstdint>

#include "api/app.hpp"

namespace tsr::channels {

inline constexpr int64_t kArchivingPeriodMs = 7LL * 24 * 3600 * 1000;

// Archives everything whose period has ended by `nowMs`, in every workspace;
// answers how many records changed.
int sweepArchiving(api::App& app, int64_t nowMs);

}  // namespace tsr::channels
