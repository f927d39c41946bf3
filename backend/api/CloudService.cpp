/*
 * Checks who is calling and what they may do, then hands the work to Accounts or the TreeStore and
 * turns their failures into an ApiError. Tree calls that take an ID token resolve it with
 * CurrentUser and, except for Create, pass the User on to the overload that does the work. That
 * path goes through Authorise, and the store gets the normalised path it returns, not the caller's
 * text. WriteAsync follows the same order but answers through a callback, while RecordEventsAsync
 * writes to paths built from the uid and so skips Authorise. The class holds only references, so
 * the store and the accounts must outlive it.
 */
#include "backend/api/CloudService.h"

namespace backend {
namespace {

// What a write's change leaves at its path, as the access rules see it.
Written WrittenBy(const Value* value, const nlohmann::json* json) {
    // At most one pointer is expected to be set, and value wins if both are. Both null means a
    // removal. For example, the JSON "hi" sets text to hi, null and {} set removes, and {"a": 1}
    // leaves both fields at their defaults.
    Written written;
    if (value != nullptr) {
        if (const auto* text = std::get_if<std::string>(value)) written.text = *text;
    } else if (json != nullptr) {
        if (json->is_string()) written.text = json->get<std::string>();
        written.removes = json->is_null() || (json->is_object() && json->empty());
    } else {
        // Neither a typed value nor JSON: the caller is removing the node, so the rules see the
        // same removal as for a raw null.
        written.removes = true;
    }
    return written;
}

}  // namespace

nlohmann::json ApiError::ToJson() const {
    // nlohmann::json reads a braced list as an object when each element is a pair that starts with
    // a string, so these nested braces give an object inside an object, not arrays.
    return {{"error", {{"status", status}, {"code", code}, {"message", message}}}};
}

ApiError BadRequest(std::string code, std::string message) { return {400, std::move(code), std::move(message)}; }

ApiError FromAuth(AuthError error) {
    const std::string message = ToString(error);
    // Each case returns, and there is no default, so a compiler that checks enum switches can
    // point out an enumerator added later without a status. Success is not a refusal; if it gets
    // here it falls out of the switch and answers 500.
    switch (error) {
        case AuthError::InvalidToken: return {401, "invalid-token", message};
        case AuthError::UserDeleted: return {401, "user-deleted", message};
        case AuthError::InvalidCredential: return {401, "invalid-credential", message};
        case AuthError::CredentialInUse: return {409, "credential-already-in-use", message};
        case AuthError::ProviderAlreadyLinked: return {409, "provider-already-linked", message};
        case AuthError::NotConfigured: return {501, "not-configured", message};
        case AuthError::Storage: return {503, "unavailable", message};
        case AuthError::Success: break;
    }
    return {500, "internal", message};
}

ApiError FromStore(Error error) {
    const std::string message = ToString(error);
    // Faults in the request give 400, 413 or 409. Unavailable gives 503 and Storage 500, so a
    // client can tell a request it must change from a failure on the server's side.
    switch (error) {
        case Error::InvalidPath: return {400, "invalid-path", message};
        case Error::InvalidKey: return {400, "invalid-key", message};
        case Error::KeyTooLong: return {400, "key-too-long", message};
        case Error::TooDeep: return {400, "too-deep", message};
        case Error::InvalidValue: return {400, "invalid-value", message};
        case Error::PathTooLong: return {400, "path-too-long", message};
        case Error::ValueTooLarge: return {413, "value-too-large", message};
        case Error::RequestTooLarge: return {413, "request-too-large", message};
        case Error::Exists: return {409, "already-exists", message};
        case Error::Unavailable: return {503, "unavailable", message};
        case Error::Storage: return {500, "storage", message};
        case Error::Success: break;
    }
    return {500, "internal", message};
}

CloudService::CloudService(TreeStore& storeIn, Accounts& accountsIn) : store(storeIn), accounts(accountsIn) {}

ApiResult<Session> CloudService::SignInAnonymously() {
    auto session = accounts.SignInAnonymously();
    if (!session) return FromAuth(session.Error());
    return *session;
}

ApiResult<Session> CloudService::SignInWithCredential(std::string_view code) {
    auto session = accounts.SignInWithCredential(code);
    if (!session) return FromAuth(session.Error());
    return *session;
}

ApiResult<Session> CloudService::Refresh(std::string_view refreshToken) {
    auto session = accounts.Refresh(refreshToken);
    if (!session) return FromAuth(session.Error());
    return *session;
}

ApiResult<User> CloudService::CurrentUser(std::string_view idToken) {
    // A missing session gets its own code, unauthenticated, so a client can tell it from a token
    // that was presented and refused. Accounts is not asked at all.
    if (idToken.empty()) return ApiError{401, "unauthenticated", "sign in first"};
    auto user = accounts.Authenticate(idToken);
    if (!user) return FromAuth(user.Error());
    return *user;
}

ApiResult<User> CloudService::Link(std::string_view idToken, std::string_view code) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    // Passing a User instead of a token picks the overload below, which does not check the token
    // again.
    return Link(*user, code);
}

ApiResult<User> CloudService::Link(const User& user, std::string_view code) {
    auto linked = accounts.Link(user.uid, code);
    if (!linked) return FromAuth(linked.Error());
    return *linked;
}

ApiResult<Done> CloudService::DeleteUser(std::string_view idToken) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    // The uid comes from the checked token, never from the caller, so a session can delete only
    // its own account.
    auto deleted = accounts.Delete(user->uid);
    if (!deleted) return FromAuth(deleted.Error());
    return Done{};
}

ApiResult<std::string> CloudService::Authorise(const User& user, Access access, std::string_view path,
                                               const Written& written) {
    // Splitting comes first because the rules judge keys, not text. A malformed path is therefore
    // answered as a 400 before any rule is asked, even where the rules would have refused it.
    auto keys = Paths::Split(path);
    if (!keys) return FromStore(keys.Error());
    const Decision decision = AccessRules::Check(user.uid, access, *keys, written);
    if (!decision.allowed) return ApiError{403, "permission-denied", decision.reason};
    // Joined from the very keys that were checked, so the store acts on the path the rules
    // allowed. Callers must use this result and not their own path.
    return Paths::Join(*keys);
}

ApiResult<nlohmann::json> CloudService::Read(std::string_view idToken, std::string_view path) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    return Read(*user, path);
}

ApiResult<Done> CloudService::SetValue(std::string_view idToken, std::string_view path, const Value& value) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    return SetValue(*user, path, value);
}

ApiResult<Done> CloudService::SetRaw(std::string_view idToken, std::string_view path, const nlohmann::json& json) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    return SetRaw(*user, path, json);
}

ApiResult<Done> CloudService::Remove(std::string_view idToken, std::string_view path) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    return Remove(*user, path);
}

ApiResult<Done> CloudService::Create(std::string_view idToken, std::string_view path, const Value& value) {
    auto user = CurrentUser(idToken);
    if (!user) return user.Error();
    // Asked as Access::Create rather than Write, so the rules can treat making a node differently
    // from changing one.
    auto where = Authorise(*user, Access::Create, path, WrittenBy(&value, nullptr));
    if (!where) return where.Error();
    // The store tests for absence as part of the write. A separate read here would let another
    // writer in between the test and the write. A node that is already there comes back as
    // Error::Exists, which FromStore turns into 409.
    Write write{.path = std::move(*where), .change = value, .onlyIfAbsent = true};
    if (auto written = store.Apply({std::move(write)}); !written) return FromStore(written.Error());
    return Done{};
}

ApiResult<nlohmann::json> CloudService::Read(const User& user, std::string_view path) {
    auto where = Authorise(user, Access::Read, path);
    if (!where) return where.Error();
    auto node = store.Read(*where);
    if (!node) return FromStore(node.Error());
    // The node is moved out because it may be a large subtree, and returning it by name would copy
    // it.
    return std::move(*node);
}

ApiResult<Done> CloudService::SetValue(const User& user, std::string_view path, const Value& value) {
    auto where = Authorise(user, Access::Write, path, WrittenBy(&value, nullptr));
    if (!where) return where.Error();
    if (auto written = store.SetValue(*where, value); !written) return FromStore(written.Error());
    return Done{};
}

ApiResult<Done> CloudService::SetRaw(const User& user, std::string_view path, const nlohmann::json& json) {
    auto where = Authorise(user, Access::Write, path, WrittenBy(nullptr, &json));
    if (!where) return where.Error();
    if (auto written = store.SetRaw(*where, json); !written) return FromStore(written.Error());
    return Done{};
}

ApiResult<Done> CloudService::Remove(const User& user, std::string_view path) {
    auto where = Authorise(user, Access::Write, path, WrittenBy(nullptr, nullptr));
    if (!where) return where.Error();
    if (auto removed = store.Remove(*where); !removed) return FromStore(removed.Error());
    return Done{};
}

void CloudService::WriteAsync(const User& user, Write write, std::function<void(ApiResult<Done>)> done) {
    // Both get_if calls give null when the change holds neither a Value nor JSON, which WrittenBy
    // takes as a removal. Authorise only borrows the path and the change, so the write must not be
    // moved from before this returns.
    auto where = Authorise(user, write.onlyIfAbsent ? Access::Create : Access::Write, write.path,
                           WrittenBy(std::get_if<Value>(&write.change), std::get_if<nlohmann::json>(&write.change)));
    // A refusal runs done right here, on the caller's thread, before WriteAsync returns. The
    // caller must not hold a lock that done also takes.
    if (!where) return done(where.Error());
    write.path = std::move(*where);
    // done moves into the store's callback, since this function returns before the write is
    // finished.
    store.ApplyAsync({std::move(write)}, [done = std::move(done)](Error result) {
        if (result == Error::Success) done(Done{});
        else done(FromStore(result));
    });
}

void CloudService::RecordEventsAsync(const User& user, const EventBatch& batch, std::function<void(ApiResult<Done>)> done) {
    std::vector<Write> writes;
    // One write for each path that EventWrites yields. They go to the store in a single call, so
    // the batch gets one answer.
    for (auto& [path, counts] : EventWrites(user.uid, batch)) writes.push_back({path, std::move(counts)});
    // A batch that yields no writes succeeds at once, on the caller's thread, without going to the
    // store.
    if (writes.empty()) return done(Done{});
    store.ApplyAsync(writes, [done = std::move(done)](Error result) {
        if (result == Error::Success) done(Done{});
        else done(FromStore(result));
    });
}

}  // namespace backend
