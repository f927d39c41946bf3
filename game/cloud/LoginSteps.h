#pragma once
// The steps of the start-up chain that sign-in calls out to. The start-up
// controller implements them; tests stand a recording double in its place.
#include <functional>
#include <string>

class LoginSteps {
public:
    virtual ~LoginSteps() = default;
    virtual void InitializedPurchasing() = 0;             // the player code is known
    virtual void SetGameSetup() = 0;                      // the configuration and both record halves are read
    virtual void DebugText(const std::string& msg) = 0;   // the loading screen shows the localised msg
    // A read of start-up failed and is tried again in `seconds`: `what` names
    // it for the player ("your progress"), `error` is the cloud's own words.
    virtual void Retrying(const std::string& /*what*/, const std::string& /*error*/, double /*seconds*/) {}
    // The player confirmed deleting the account: the records, then the
    // authentication account, then the game quits (Sair) once that succeeded;
    // failed is called (on the main thread) when the account is still there.
    virtual void ResetScene(std::function<void()> failed) { (void)failed; }
};
