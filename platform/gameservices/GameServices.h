#pragma once
// The platform's game-services sign-in as the game uses it: configure it
// (ask for a server authorisation code), make it the active sign-in
// service, authenticate the local player, read the server authorisation
// code that the cloud turns into a credential, sign out.
//
//     services.Configure({.requestServerAuthCode = true, .forceRefresh = false});
//     services.Activate();
//     services.Authenticate([&](bool ok) { if (ok) Use(services.GetServerAuthCode()); });
//
// Threads: call from the main thread; Authenticate's completion runs on the
// main thread, never inside the call that started it.
#include <functional>
#include <string>

struct GameServicesConfig {
    bool requestServerAuthCode = true;  // the game needs a code for the cloud
    bool forceRefresh = false;          // a new code even while one is still good
    std::string webClientId;            // the authentication project's web client; a build setting
};

class GameServices {
public:
    virtual ~GameServices() = default;

    virtual void Configure(const GameServicesConfig& config) = 0;  // before Activate
    virtual void Activate() = 0;                                   // makes it the active sign-in service
    virtual void Authenticate(std::function<void(bool success)> done) = 0;  // the local player; false on cancel or failure
    virtual bool IsAuthenticated() const = 0;
    virtual std::string DisplayName() const = 0;      // the authenticated player's name; "" when none
    virtual std::string GetServerAuthCode() = 0;      // a fresh single-use code; "" when not authenticated or not configured for codes
    virtual void SignOut() = 0;                        // forgets the local player
};
