/*
 * Checks a new-player template for its two required halves and writes it with the configuration;
 * WriteSeed does no check, so callers run MissingTemplateHalf first.
 */
#include "backend/api/Seed.h"

namespace backend {

const char* MissingTemplateHalf(const nlohmann::json& newUser) {
    for (const char* half : {"user-public", "user-private"}) {
        if (!newUser.contains(half) || !newUser[half].is_object() || newUser[half].empty()) return half;
    }
    return nullptr;
}

StoreResult<> WriteSeed(TreeStore& store, const nlohmann::json& config, const nlohmann::json& newUser) {
    return store.Apply({{"game-variables", config}, {"new-user-setup", newUser}});
}

}  // namespace backend
