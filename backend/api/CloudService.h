#pragma once
// The cloud's operations as a caller sees them: sign-in and sessions
// (Accounts) and reads and writes of the tree, each checked against the
// session and the access rules before the store is touched. scratch-cloud
// serves this over HTTP (CloudServer); the embedded cloud calls it
// directly, so both answer every request alike, errors included.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "backend/auth/Accounts.h"
#include "backend/api/AnalyticsEvents.h"
#include "backend/core/Result.h"
#include "backend/rules/AccessRules.h"
#include "backend/store/TreeStore.h"

namespace backend {

// A refusal as the caller sees it: an HTTP status, a stable code for
// programs and a message for people. Never holds a token or a secret.
struct ApiError {
    int status = 500;
    std::string code;
    std::string message;

    nlohmann::json ToJson() const;   // {"error": {"status", "code", "message"}}
};

ApiError FromAuth(AuthError error);                           // the status and code an account refusal answers with
ApiError FromStore(Error error);                              // the status and code a store failure answers with
ApiError BadRequest(std::string code, std::string message);   // a 400 for a request that cannot be understood

// The outcome of a cloud call: its value, or the ApiError that refused it.
template <typename T>
using ApiResult = Result<T, ApiError>;

struct Done {};   // the value of a write that was carried out

class CloudService {
public:
    CloudService(TreeStore& store, Accounts& accounts);

    // Authentication. The session-taking calls want the ID token, not the uid,
    // so an in-process caller is checked exactly as a remote one.
    ApiResult<Session> SignInAnonymously();                              // a new anonymous user and its session
    ApiResult<Session> SignInWithCredential(std::string_view code);      // the provider account's user, made on first sign-in
    ApiResult<Session> Refresh(std::string_view refreshToken);           // a fresh session for the same user
    ApiResult<User> CurrentUser(std::string_view idToken);               // who holds this token; refused for a deleted user
    ApiResult<User> Link(std::string_view idToken, std::string_view code);  // attaches the provider account; the uid stays
    ApiResult<Done> DeleteUser(std::string_view idToken);                // the account goes; its tokens stop working at once

    // The tree. An empty idToken is a caller without a session.
    ApiResult<nlohmann::json> Read(std::string_view idToken, std::string_view path);   // null when absent
    ApiResult<Done> SetValue(std::string_view idToken, std::string_view path, const Value& value);       // one typed leaf
    ApiResult<Done> SetRaw(std::string_view idToken, std::string_view path, const nlohmann::json& json);  // a whole subtree; null or {} removes
    ApiResult<Done> Remove(std::string_view idToken, std::string_view path);                             // the node and all below it
    ApiResult<Done> Create(std::string_view idToken, std::string_view path, const Value& value);  // one leaf only where the node is absent; 409 already-exists else

    // The same for a caller already checked by CurrentUser in this request,
    // so a request that is checked early is not checked twice.
    ApiResult<User> Link(const User& user, std::string_view code);
    ApiResult<nlohmann::json> Read(const User& user, std::string_view path);
    ApiResult<Done> SetValue(const User& user, std::string_view path, const Value& value);
    ApiResult<Done> SetRaw(const User& user, std::string_view path, const nlohmann::json& json);
    ApiResult<Done> Remove(const User& user, std::string_view path);
    // A write that answers through `done` once it is durable (or refused;
    // one with onlyIfAbsent is checked as a Create),
    // so a server thread can take other requests meanwhile. `done` runs once,
    // on a store thread or at once on the caller's; it must not block.
    void WriteAsync(const User& user, Write write, std::function<void(ApiResult<Done>)> done);
    // Keeps a batch of the user's analytics events (AnalyticsEvents.h), all
    // days in one transaction; `done` as for WriteAsync. The path is the
    // server's own: no access rule lets a player reach it.
    void RecordEventsAsync(const User& user, const EventBatch& batch, std::function<void(ApiResult<Done>)> done);

private:
    // The normalised path if the user may do this there, else the refusal.
    static ApiResult<std::string> Authorise(const User& user, Access access, std::string_view path,
                                            const Written& written = {});

    TreeStore& store;
    Accounts& accounts;
};

}  // namespace backend
