#pragma once
// The cloud's JSON tree, kept as one row per leaf keyed by its full slash
// path in an ordered index: reading a node is one range scan, setting a node
// deletes its range and inserts the new leaves in one transaction. Two
// engines sit behind this interface (SQLite for the embedded cloud and the
// default server, PostgreSQL for scale-out); both group concurrent writes
// into shared durable commits. Every call is thread-safe and blocks until
// its transaction is committed (writes) or its snapshot is taken (reads),
// except ApplyAsync, which answers through its callback.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "backend/core/Result.h"
#include "backend/core/Value.h"

namespace backend {

// Limits of the hosted JSON tree. A request beyond one is refused whole and
// writes nothing.
inline constexpr int MAX_DEPTH = 32;                             // keys from the root to the deepest leaf
inline constexpr std::size_t MAX_KEY_BYTES = 768;                // UTF-8 bytes of one key
inline constexpr std::size_t MAX_VALUE_BYTES = 10 * 1024 * 1024;  // a text leaf's bytes, or a raw set as compact JSON text
// One request as stored: every new leaf's full path and value, every
// removal's path. Counting the full paths bounds what a small body of long
// nested keys can cost; the HTTP layer caps bodies with the same figure.
inline constexpr std::size_t MAX_REQUEST_BYTES = 16 * 1024 * 1024;

enum class Error {
    Success,          // the request was carried out
    InvalidPath,      // a path that addresses nothing writable (e.g. a leaf at the root)
    InvalidKey,       // empty, not UTF-8, or holds . $ # [ ] / or a control character
    KeyTooLong,       // a key over MAX_KEY_BYTES
    TooDeep,          // a leaf deeper than MAX_DEPTH
    ValueTooLarge,    // a value over MAX_VALUE_BYTES
    RequestTooLarge,  // a request that would store more than MAX_REQUEST_BYTES
    InvalidValue,     // not storable: NaN or infinite number, text that is not UTF-8
    PathTooLong,      // the full path of a leaf is longer than the engine can index
    Exists,           // a write only for an absent node found it holding something; nothing was written
    Unavailable,      // the store is closed or its database cannot be reached
    Storage,          // the database failed the transaction; details are in the log
};

const char* ToString(Error error);  // a short English text for logs and error answers

// The outcome of a store call: a value, or the Error that refused it.
template <typename T = void>
using StoreResult = Result<T, Error>;

// One change of a multi-path request.
struct Write {
    struct Remove {};                                     // deletes the node and its subtree
    std::string path;                                     // slash path from the root
    std::variant<Remove, Value, nlohmann::json> change;   // a leaf, a raw subtree (null or {} removes), or removal
    // Only where the node holds nothing (no leaf, no children) as the request
    // starts; else the whole request writes nothing and answers Error::Exists.
    // Two such requests for one node never both succeed. Not at the root.
    bool onlyIfAbsent = false;
};

// Called once with a write's outcome, when it is durable or refused; on a
// store thread (or at once on the caller's, when refused before queueing).
// It must be quick and must not wait for the store.
using WriteDone = std::function<void(Error)>;

class TreeStore {
public:
    virtual ~TreeStore() = default;

    virtual StoreResult<nlohmann::json> Read(std::string_view path) = 0;  // the node's subtree; null when absent; arrays read back as objects keyed "0", "1", ...
    virtual StoreResult<> SetValue(std::string_view path, const Value& value) = 0;  // replaces the node (and any leaf above it) by one leaf
    virtual StoreResult<> SetRaw(std::string_view path, const nlohmann::json& json) = 0;  // replaces the node by the subtree; null or {} removes it
    virtual StoreResult<> Remove(std::string_view path) = 0;  // deletes the node and its subtree; absent is fine
    virtual StoreResult<> Apply(const std::vector<Write>& writes) = 0;  // several changes in order, in one transaction: all or none
    // Apply without waiting: done gets the result. For callers that serve
    // many requests from one thread; the default waits for Apply. Like the
    // writes of concurrent callers, writes handed in before an earlier one
    // is answered may be applied in either order.
    virtual void ApplyAsync(const std::vector<Write>& writes, WriteDone done) { done(Apply(writes).Error()); }
    virtual void Close() = 0;  // finishes writes already handed in; later calls answer Error::Unavailable
};

// Opens (creating if needed) a store: "sqlite:PATH" for a SQLite file, or a
// PostgreSQL URL ("postgresql://...", "postgres://...") or libpq keyword
// string ("host=... dbname=..."). The URL is never logged (it may hold a password).
StoreResult<std::unique_ptr<TreeStore>> OpenTreeStore(const std::string& url);

// Slash paths: "user-public/abc/stats/wins". Leading, trailing and doubled
// slashes are ignored; "" and "/" are the root.
namespace Paths {
StoreResult<std::vector<std::string>> Split(std::string_view path);  // the keys, each checked; refuses a path deeper than MAX_DEPTH
Error CheckKey(std::string_view key);                         // Error::Success, or why a key is refused
std::string Join(const std::vector<std::string>& keys);       // "a/b/c"; "" for the root
}  // namespace Paths

}  // namespace backend
