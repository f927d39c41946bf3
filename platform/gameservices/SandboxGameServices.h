#pragma once
// The game-services sign-in of this machine, behaving like the real one in
// its test mode: the local player is an account name, typed into a small
// dialog or given by a setting, and the server authorisation code is a
// short-lived code signed with the provider key that the cloud verifies
// (backend::GameServicesCodes). The same account name always reaches the
// same cloud account, from any device whose cloud shares the key.
//
// Where the key comes from (FromSettings): the embedded cloud verifies
// codes with the key file in its data folder, so with the embedded cloud
// the provider signs with that file. With a scratch-cloud server the key
// is the server's: the file named by $SCRATCH_GAMESERVICES_KEY_FILE, else
// $SCRATCH_GAMESERVICES_KEY. No key is built in; without one no code is
// issued. $SCRATCH_GAMESERVICES_ACCOUNT names the player without a dialog;
// the dialog itself is the game's (Options::prompt).
//
// Once a player has signed in, the account name is kept in the data folder
// ("gameservices-account"), so the next launch signs in silently, as the
// phone's own service does; SignOut forgets it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/auth/Tokens.h"
#include "platform/gameservices/GameServices.h"

class SandboxGameServices final : public GameServices {
public:
    using Answer = std::function<void(std::optional<std::string> account)>;  // none: cancelled
    using Prompt = std::function<void(Answer answer)>;                       // asks for an account name

    struct Options {
        std::string providerKey;   // shared with the cloud that verifies the codes; "" issues none
        std::string account;       // a fixed account name (tests, play without a dialog); "" asks
        std::string dataDir;       // where the signed-in account is remembered; "" remembers nothing
        Prompt prompt;             // the game's sign-in dialog; empty: nobody is asked (not signed in)
        backend::Clock clock;      // code expiry; the system clock when empty
    };

    // The options for this device: the key as described above, the account
    // from the setting; the caller adds its prompt. error says why no key
    // was found (the provider still works, but issues no code).
    static Options FromSettings(const std::string& dataDir, const std::string& cloudUrl, std::string& error);

    explicit SandboxGameServices(Options options);

    static std::string AccountFile(const std::string& dataDir);  // the remembered account name

    void Configure(const GameServicesConfig& config) override;
    void Activate() override;
    void Authenticate(std::function<void(bool success)> done) override;
    bool IsAuthenticated() const override { return !account.empty(); }
    std::string DisplayName() const override { return account; }
    std::string GetServerAuthCode() override;
    void SignOut() override;

    const GameServicesConfig& Config() const { return config; }

private:
    void Accept(const std::string& name);  // becomes the local player, remembered

    Options options;
    GameServicesConfig config;
    bool configured = false;
    bool active = false;
    bool asking = false;   // a prompt is open; a second Authenticate waits for it
    std::vector<std::function<void(bool)>> waiting;
    std::string account;   // the authenticated player; "" when none
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // answers that outlive the provider see it gone
};
