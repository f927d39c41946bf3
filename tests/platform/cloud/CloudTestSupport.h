#pragma once
// What the cloud client tests share: a read or an auth call carried to its
// completion (draining the main thread, bounded), and the shipped assets.
#include <gtest/gtest.h>
#include <signal.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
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
        return state->result.value_or(Result(CloudError::Faulted("no completion")));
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
    EXPECT_TRUE(read.IsCompleted()) << path << ": " << read.Error().message;
    return read.IsCompleted() ? (*read)->GetRawJsonValue() : std::nullopt;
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
    EXPECT_TRUE(result.IsCompleted()) << result.Error().message;
    EXPECT_TRUE(result.IsCompleted() && result->has_value());
    return result.IsCompleted() ? result->value_or(CloudUser{}) : CloudUser{};
}

inline AuthResult SignInWith(AuthService& auth, std::string code) {   // a game-services sign-in, waited for
    return Call([&](AuthCallback done) { auth.SignInWithCredential(Credential::GameServices(std::move(code)), std::move(done)); });
}

inline AuthResult LinkWith(AuthService& auth, const CloudUser& user, std::string code) {   // a link, waited for
    return Call([&](AuthCallback done) {
        auth.LinkWithCredential(user, Credential::GameServices(std::move(code)), std::move(done));
    });
}

// Runs one disabled test of this program (a "DISABLED_" name) in a child
// process with extra environment variables, as an app that is killed: the
// child ends with raise(SIGKILL). Its exit status once it ended (bounded),
// 128 + the signal when killed, -1 when it could not run or hung.
inline int RunChild(const std::string& test, const std::map<std::string, std::string>& env) {
    std::vector<std::string> texts;
    for (char** entry = environ; *entry != nullptr; ++entry) texts.push_back(*entry);
    for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
    std::vector<std::string> args{"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd entry{pidFd, POLLIN, 0};
    if (pidFd < 0 || poll(&entry, 1, static_cast<int>(TIMEOUT_SECONDS * 1000)) <= 0) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (pidFd >= 0) close(pidFd);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

inline std::string ChildSetting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace cloudtest
