#pragma once
// Pipelines and their stages: the rules a stage's key, look and order follow,
// the stages every workspace starts with, and the lookups the opportunity
// endpoints share.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_query.hpp"
#include "store/records.hpp"

namespace tsr::opportunities {

// The pipeline id that names the Default pipeline (the stages without a pipeline).
inline constexpr std::string_view kDefaultPipeline = "_null";
// A board is one column per stage, and a pipeline's list is read through its stage ids.
inline constexpr size_t kMaxStagesPerPipeline = 200;

// The machine name a stage name gives: trimmed, lower-cased, every run of
// characters outside a-z and 0-9 made one "_", one leading and one trailing
// "_" dropped. Empty when the name has no letter or digit.
std::string stageKeyOf(std::string_view name);
// A key as a client sends it: 1 to 200 characters of a-z, 0-9 and "_" (any
// stage name a member may give has a key that fits).
bool validStageKey(std::string_view key);

inline constexpr std::string_view kStageIcons =
    "dashed_circle, solid_circle, quarter_circle, half_circle, three_quarter_circle, check_circle, cancel_circle";
bool isStageIcon(std::string_view name);

// A stage's `order` as a whole number of ten-billionths, so orders compare and
// add exactly: the column holds up to 20 digits, 10 of them after the point.
using Order = __int128;
inline constexpr Order kOrderScale = 10'000'000'000LL;
// Decimal text ("12", "-0.5", "1e3") rounded half away from zero to 10 fractional
// digits; nullopt when malformed or with more than 10 digits before the point.
std::optional<Order> parseOrder(std::string_view text);
// A request's value (a number or decimal text); ApiError(400) otherwise.
Order requireOrder(const boost::json::value& v);
// Plain decimal text without trailing zeros: "750000", "0.25", "-3.0000000001".
std::string formatOrder(Order order);
// The stored value as an Order (0 when it cannot be read).
Order storedOrder(const boost::json::object& stage);

// Where a new stage goes: after the last stage of its group (its pipeline and
// its side, "In progress" or "Done"), 1,000 further on, or halfway to the
// board's upper bound of 1,000,000 when that would reach it; 1,000 in an empty
// group. Orders of a group that was reordered on a screen stay below 1,000,000.
Order orderAfter(std::optional<Order> last);

struct SystemStage {
  std::string key, name, iconColor, iconName;
  bool isClosed, isWon;
  Order order;
};
// The Default pipeline's stages every workspace has: "New", "Qualified" and
// "Proposal" in progress, "Won" and "Lost" done, spaced as a screen's
// renumbering would space them.
const std::vector<SystemStage>& systemStages();

// Gives a workspace the system stages it lacks, through the write path. A user's
// stage holding a system key in the Default pipeline keeps it; that system
// stage is left out. A no-op on a workspace that has them all.
void ensureSystemStages(store::Records& records, store::Db::Tx& tx, const std::string& workspaceId);

// The unique index that keeps keys unique per workspace and pipeline, the
// Default pipeline included (its NULL pipeline id read as ""); idempotent, run at start.
void createIndexes(store::Db& db);

// Live stages of a pipeline (nullopt: the Default one), archived ones included.
std::vector<boost::json::object> stagesOf(store::Records& records, const std::string& workspaceId,
                                          const std::optional<std::string>& pipelineId);
// Whether any live opportunity sits in the stage.
bool stageHoldsOpportunities(store::Db& db, const std::string& workspaceId, const std::string& stageId);
// Sorts stages by order, then by creation.
void sortStages(std::vector<boost::json::object>& stages);

// Limits a list of opportunities to one pipeline's (`pipelineParam` a pipeline id
// or "_null"). Answers false when nothing can match: an unknown pipeline or one
// without stages.
bool scopeToPipeline(store::Records& records, const std::string& workspaceId, const std::string& pipelineParam,
                     store::ListQuery& query);

}  // namespace tsr::opportunities
