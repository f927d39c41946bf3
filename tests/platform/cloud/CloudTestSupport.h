#pragma once
// What the cloud client tests share: a read or an auth call carried to its
// completion (draining the main thread, bounded), and the shipped assets.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "tests/support/Wait.h"

namespace cloudtest {

inline const std::string ASSETS_CLOUD = std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud";
constexpr double TIMEOUT_SECONDS = 30;   // a sanitized build on a busy machine

// A completion that may arrive on any thread.
template <typename Result>
class Outcome {
public:
    std::function<void(const Result&)> Callback() {
        return [state = state](const Result& result) {
            std::lock_guard lock(state->mutex);
            state->result = result;
            ++state->calls;
        };
    }
    bool Wait() {
        return WaitUntil([&] { return Calls() > 0; }, TIMEOUT_SECONDS);
    }
    int Calls() const {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
    Result Get() const {
        std::lock_guard lock(state->mutex);
        return state->result.value_or(Result{});
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<Result> result;
        int calls = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

inline ReadResult ReadNow(CloudDatabase& db, const std::string& path) {
    Outcome<ReadResult> outcome;
    db.GetReference(path).GetValueAsync(outcome.Callback());
    EXPECT_TRUE(outcome.Wait()) << "no completion for a read of " << path;
    return outcome.Get();
}

inline std::optional<std::string> RawAt(CloudDatabase& db, const std::string& path) {
    const ReadResult read = ReadNow(db, path);
    EXPECT_TRUE(read.IsCompleted()) << path << ": " << read.error;
    return read.snapshot ? read.snapshot->GetRawJsonValue() : std::nullopt;
}

inline AuthResult Call(const std::function<void(AuthCallback)>& start) {
    Outcome<AuthResult> outcome;
    start(outcome.Callback());
    EXPECT_TRUE(outcome.Wait()) << "no completion for an auth call";
    EXPECT_EQ(outcome.Calls(), 1);
    return outcome.Get();
}

inline CloudUser SignInAnonymously(AuthService& auth) {
    const AuthResult result = Call([&](AuthCallback done) { auth.SignInAnonymously(std::move(done)); });
    EXPECT_TRUE(result.IsCompleted()) << result.error;
    EXPECT_TRUE(result.user.has_value());
    return result.user.value_or(CloudUser{});
}

}  // namespace cloudtest
