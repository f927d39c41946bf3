#pragma once
// The two documents a fresh cloud starts from: the game's configuration
// ("game-variables") and the template of a new player ("new-user-setup").
// scratch-cloud's seed command and the embedded cloud's first run check and
// write them alike.
#include <nlohmann/json.hpp>

#include "backend/store/TreeStore.h"

namespace backend {

const char* MissingTemplateHalf(const nlohmann::json& newUser);   // "user-public" or "user-private" when not a non-empty object; null when both are
StoreResult<> WriteSeed(TreeStore& store, const nlohmann::json& config, const nlohmann::json& newUser);  // both, in one transaction

}  // namespace backend
