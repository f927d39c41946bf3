/*
 * Signs a local player in by account name and issues signed codes for that name. Configure and
 * Activate must both have run before Authenticate, which tries the current player, the fixed name
 * from the options, the remembered file and finally the prompt. A non-empty `account` is the whole
 * signed-in state: Accept sets it, SignOut clears it and GetServerAuthCode signs it.
 */
#include "platform/gameservices/SandboxGameServices.h"

#include <cstdlib>
#include <memory>

#include "backend/auth/GameServicesCode.h"
#include "backend/auth/Secret.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/EmbeddedCloud.h"

namespace {
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // The second search cannot fail, because a non-blank character was found above. For " ann "
    // first is 1 and last is 3, so 3 - 1 + 1 = 3 characters are kept.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// What the provider accepts as an account name: what a code can carry.
bool UsableAccount(const std::string& name) {
    if (name.empty() || name.size() > backend::GAMESERVICES_ACCOUNT_MAX_BYTES) return false;
    // Unsigned, because bytes of non-ASCII UTF-8 text could be negative as plain char and would
    // then be refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which std::string must not be built from; unset and
    // empty therefore look the same to callers.
    return value ? value : "";
}
}  // namespace

SandboxGameServices::Options SandboxGameServices::FromSettings(const std::string& dataDir, const std::string& cloudUrl,
                                                               std::string& error) {
    Options options;
    options.dataDir = dataDir;
    options.account = Trimmed(Setting("SCRATCH_GAMESERVICES_ACCOUNT"));
    if (cloudUrl.empty()) {
        // The embedded cloud's own key: made with the same call on first run.
        if (auto key = DeviceFiles::LoadOrCreateKey(EmbeddedCloud::GameServicesKeyFile(dataDir), error))
            options.providerKey = *key;
    } else if (auto key = backend::LoadSecret({Setting("SCRATCH_GAMESERVICES_KEY_FILE"), "SCRATCH_GAMESERVICES_KEY"},
                                              error)) {
        options.providerKey = *key;
    }
    return options;
}

SandboxGameServices::SandboxGameServices(Options o) : options(std::move(o)) {
    if (!options.clock) options.clock = backend::SystemClock();
    // Clearing an unusable name here lets Authenticate fall through to the remembered account and
    // then the prompt.
    if (!options.account.empty() && !UsableAccount(options.account)) {
        LOG_WARN("gameservices: the account setting is not a usable account name; the dialog asks instead");
        options.account.clear();
    }
}

std::string SandboxGameServices::AccountFile(const std::string& dataDir) { return dataDir + "/gameservices-account"; }

void SandboxGameServices::Configure(const GameServicesConfig& c) {
    config = c;
    configured = true;
}

void SandboxGameServices::Activate() {
    if (!configured) LOG_WARN("gameservices: activated before it was configured");
    active = true;
}

void SandboxGameServices::Accept(const std::string& name) {
    // Memory is set before the file is written, so a failed write costs only the silent sign-in at
    // the next launch.
    account = name;
    if (options.dataDir.empty()) return;
    std::string error;
    if (!DeviceFiles::WriteAtomically(AccountFile(options.dataDir), name + "\n", error))
        LOG_WARN("gameservices: the signed-in account cannot be remembered: {}", error);
}

void SandboxGameServices::Authenticate(std::function<void(bool)> done) {
    auto finish = [done = std::move(done)](bool ok) { MainThread::Post([done, ok] { done(ok); }); };
    if (!configured || !active) {
        LOG_WARN("gameservices: authenticate before Configure and Activate; not signed in");
        finish(false);
        return;
    }
    if (IsAuthenticated()) {
        finish(true);
        return;
    }
    std::string name = options.account;
    // A fixed name wins over the remembered one. Trimming also removes the newline that Accept
    // writes after the name.
    if (name.empty() && !options.dataDir.empty())
        name = Trimmed(DeviceFiles::Read(AccountFile(options.dataDir)).value_or(""));
    if (UsableAccount(name)) {
        Accept(name);
        LOG_INFO("gameservices: signed in");
        finish(true);
        return;
    }
    // Queued before the `asking` test, so a second call made while the dialog is open shares its
    // answer: two calls, one prompt, two completions.
    waiting.push_back(std::move(finish));
    if (asking) return;
    asking = true;
    Answer answer = [this, guard = std::weak_ptr<int>(alive)](std::optional<std::string> typed) {
        // The guard must be tested before any member is touched, since the dialog may hold this
        // callback longer than the provider lives.
        if (guard.expired()) return;  // the provider closed while the dialog was open
        asking = false;
        // A cancel becomes an empty name, which UsableAccount refuses, so cancelled and unusable
        // answers share one failure path.
        const std::string chosen = Trimmed(typed.value_or(""));
        const bool ok = UsableAccount(chosen);
        if (ok) {
            Accept(chosen);
            LOG_INFO("gameservices: signed in");
        } else {
            LOG_INFO("gameservices: sign-in {}", typed ? "refused: not a usable account name" : "cancelled");
        }
        auto calls = std::move(waiting);
        waiting.clear();
        for (auto& call : calls) call(ok);
    };
    if (!options.prompt) {
        LOG_WARN("gameservices: nobody to ask for an account name; not signed in");
        // Answering through the same callback resets `asking` and empties `waiting`; returning
        // without it would leave later calls queued for good.
        answer(std::nullopt);
        return;
    }
    options.prompt(std::move(answer));
}

std::string SandboxGameServices::GetServerAuthCode() {
    if (!IsAuthenticated()) return "";
    if (!config.requestServerAuthCode) {
        LOG_WARN("gameservices: no server authorisation code was asked for in Configure");
        return "";
    }
    if (options.providerKey.empty()) {
        LOG_WARN("gameservices: no provider key is set; no server authorisation code");
        return "";
    }
    backend::GameServicesCodes codes(options.providerKey, options.clock);
    return codes.Issue(account, "");
}

void SandboxGameServices::SignOut() {
    account.clear();
    // Without removing the file, the next Authenticate would read the name back and sign the same
    // player in again.
    if (!options.dataDir.empty()) DeviceFiles::Remove(AccountFile(options.dataDir));
    LOG_INFO("gameservices: signed out");
}
