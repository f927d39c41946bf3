#pragma once
// The player record's addresses in the cloud database, written once: the
// two halves under the user id, the player-code index and claims, the new-player
// template, and the analytics counters that features write directly
// (game unlock, purchases, rewarded videos).
//
//     PlayerRecord::WriteCounter(PlayerRecord::Counter::VideosWatched);  // after videosWatched += 1
#include <optional>
#include <string>

class CloudDatabase;
class DAO;

namespace PlayerRecord {
inline constexpr const char* CONFIG = "game-variables";
inline constexpr const char* TEMPLATE = "new-user-setup";
inline constexpr const char* IDS = "user-ids";
inline constexpr const char* CODES = "user-codes";
inline constexpr const char* PUBLIC = "user-public";
inline constexpr const char* PRIVATE = "user-private";

std::string PublicPath(const std::string& uid);    // "user-public/" + uid
std::string PrivatePath(const std::string& uid);   // "user-private/" + uid
std::string IdsPath(const std::string& uid);       // "user-ids/" + uid
std::string CodePath(const std::string& code);     // "user-codes/" + code: the code's claim, holding its player's uid

// The counters of "user-private/" + uid + "/analytics/" that features write
// at once, each from its player-state field with its stored kind.
enum class Counter {
    GemsSpend,      // "gems-spend", gemsSpend, 32-bit integer
    IapSpend,       // "iap-spend", iapSpend, 32-bit float
    IapTotal,       // "iap-total", iapTotal, 32-bit integer
    LastIap,        // "last-iap", lastIap, date text
    VideosWatched,  // "videos-watched", videosWatched, 32-bit integer
};
std::string CounterKey(Counter counter);   // "analytics/gems-spend", ...
void WriteCounter(CloudDatabase& db, const std::string& uid, const DAO& dao, Counter counter);
// The same for the signed-in player through AuthManager and DAO::instance;
// false (and a log line) when there is no cloud or no signed-in user.
bool WriteCounter(Counter counter);
}  // namespace PlayerRecord
