/*
 * Builds the database addresses of a player's records and writes single analytics counters to
 * them. The shorter WriteCounter checks that there is a player who may be written for, then passes
 * the database, user id and player state to the longer one, which does the write.
 */
#include "game/cloud/PlayerRecord.h"

#include "engine/core/Log.h"
#include "game/cloud/AuthManager.h"
#include "game/core/DAO.h"
#include "platform/cloud/CloudDatabase.h"

namespace PlayerRecord {
std::string PublicPath(const std::string& uid) { return std::string(PUBLIC) + "/" + uid; }
std::string PrivatePath(const std::string& uid) { return std::string(PRIVATE) + "/" + uid; }
std::string IdsPath(const std::string& uid) { return std::string(IDS) + "/" + uid; }
std::string CodePath(const std::string& code) { return std::string(CODES) + "/" + code; }

std::string CounterKey(Counter counter) {
    switch (counter) {
        case Counter::GemsSpend: return "analytics/gems-spend";
        case Counter::IapSpend: return "analytics/iap-spend";
        case Counter::IapTotal: return "analytics/iap-total";
        case Counter::LastIap: return "analytics/last-iap";
        case Counter::VideosWatched: return "analytics/videos-watched";
    }
    // Reached only by a value cast from outside the enumerators.
    return "analytics/unknown";
}

void WriteCounter(CloudDatabase& db, const std::string& uid, const DAO& dao, Counter counter) {
    // For uid "u1" and GemsSpend this is "user-private/u1/analytics/gems-spend".
    Reference ref = db.GetReference(PrivatePath(uid)).Child(CounterKey(counter));
    // The value sent is the current total, not an increment, so change the field first; repeating
    // a write does no harm.
    switch (counter) {
        case Counter::GemsSpend: ref.SetValueAsync(std::int32_t(dao.gemsSpend)); break;
        case Counter::IapSpend: ref.SetValueAsync(dao.iapSpend); break;
        case Counter::IapTotal: ref.SetValueAsync(std::int32_t(dao.iapTotal)); break;
        case Counter::LastIap: ref.SetValueAsync(dao.lastIap.Format()); break;
        case Counter::VideosWatched: ref.SetValueAsync(std::int32_t(dao.videosWatched)); break;
    }
}

bool WriteCounter(Counter counter) {
    AuthManager* account = AuthManager::instance;
    if (!account || !account->MayWrite() || !DAO::instance) {
        LOG_WARN("record: no signed-in player; \"{}\" not written", CounterKey(counter));
        return false;
    }
    // The two dereferences rest on MayWrite() having answered true.
    WriteCounter(*account->database, account->user->userId, *DAO::instance, counter);
    // True means the write was issued, not that it has arrived.
    return true;
}
}  // namespace PlayerRecord
