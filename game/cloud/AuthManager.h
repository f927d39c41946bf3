#pragma once
// The player's cloud account: sign-in at start-up (anonymous with retries,
// or the game-services account), the 12-digit player code, reading the
// configuration and both halves of the player record for the loaders
// (creating a new player from the template first), the upgrade of an
// anonymous player to a game-services account, the cloud sync that writes
// every change of the player state back as its event fires, and the
// removal of the player's records.
//
// A singleton component; the start-up wires it (Connect) before
// InitializeCloudAccount. Everything here runs on the main thread: auth
// completions that arrive on another thread are handed over with
// MainThread::Post, database read completions already arrive there.
//
// Sections of AuthManager.cpp: start-up sign-in, player code, configuration
// and record, game-services sign-in, state changes, deletion. The cloud
// sync is AuthManagerSync.cpp.
#include <functional>
#include <memory>
#include <array>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "engine/time/Random.h"
#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/gameservices/GameServices.h"

class LoginSteps;

class AuthManager : public Singleton<AuthManager> {
public:
    AuthManager();

    // AuthManager::instance: the account of this run.

    // Wiring, before InitializeCloudAccount. login may be null (then the
    // start-up steps are only logged).
    void Connect(std::shared_ptr<CloudDatabase> database, std::shared_ptr<AuthService> auth,
                 std::shared_ptr<GameServices> gameServices, LoginSteps* login);

    std::shared_ptr<AuthService> auth;           // the authentication service
    std::shared_ptr<CloudDatabase> database;     // the player record's database
    std::shared_ptr<GameServices> gameServices;  // the platform's game-services sign-in
    LoginSteps* login = nullptr;                 // the start-up chain this sign-in feeds
    std::string webClientId;                     // the game-services configuration's web client; a build setting

    std::optional<CloudUser> user;               // the signed-in user as the state-changed handler last saw it
    SnapshotPtr snapshot_gamesetup;              // "game-variables", read once at start-up
    SnapshotPtr snapshot_privateuser;            // "user-private/" + user id, read at start-up
    SnapshotPtr snapshot_publicuser;             // "user-public/" + user id, read at start-up
    std::string tokenId;                         // the player code
    bool googlesignin = false;                   // signed in through the game services
    bool starsession = true;                     // start-up still runs; cleared by start-up when the lobby opens

    Random codeRandom;                           // draws player codes; seeded from the clock (tests reseed it)

    // Start-up and sign-in.
    void InitializeCloudAccount();               // starts sign-in; start-up calls it when the loading screen shows
    void GameSetupRealTime();                    // reads the configuration and the record; then login->SetGameSetup()
    void SignWithGoogle();                       // game-services sign-in: at start-up, or the upgrade in place later
    void SignOutWithGoogle();                    // signs out of the game services when signed in there
    std::string GetUserId() const;               // the user id of `user`; "" when none
    void AuthStateChanged();                     // the state-changed handler: `user` follows the service (main thread)
    void GetTokenId();                           // the player-code step; then login->InitializedPurchasing()
    void callbackGoogleSignIn(bool signin);      // the game-services sign-in's report
    void callbackAnonymous(bool failed);         // the anonymous sign-in's report: the code step, a retry or the final message
    static std::string DrawCode(Random& random); // 12 decimal digits, leading zeros allowed

    // A read of start-up that fails is tried again, the pause doubling from
    // FIRST_RETRY up to LONGEST_RETRY seconds of game time, and
    // login->Retrying tells the player; start-up never stops at a read.
    static constexpr double FIRST_RETRY = 0.5;
    static constexpr double LONGEST_RETRY = 16;
    // The player asked to try again: a waiting retry runs at once, and an
    // anonymous sign-in that gave up starts over with fresh retries. False
    // when nothing was waiting.
    bool RetryNow();
    // The record read at start-up lacks keys the loaders require (a write
    // that outlived a deletion, say): each missing leaf is taken from the
    // new-player template, written back and logged, then login->SetGameSetup()
    // runs again. Once per run; false (logged) when it ran already.
    bool CompleteRecord();
    // Whether the writers may write for the signed-in user now: never for a
    // user whose records were removed this run, nor while the upgrade waits
    // to learn what the linked account holds.
    bool MayWrite() const;

    // Cloud sync.
    void UpdateServerSetup();                    // subscribes the 19 writers; once, right after the record loaded
    void CallAllUpdates(float time);             // UpdateallData after `time` seconds of game time
    void UpdateallData();                        // the full write of both records, except "user-id"

    // Deletion.
    void DeleteDataFromDataBase();               // removes both record halves and the code of the signed-in user; nothing is written for that user again this run

    static constexpr const char* FAILED_TEXT = "No connecting with the server. Please try again later";

    void OnDestroy() override;

private:
    // Sign-in steps.
    void CreateTokenId();                        // draws a code no other player holds, stores it, then GetTokenId
    void ClaimCode(int draw);                    // claims a fresh draw; a code taken already is drawn again
    void ReadRecord();                           // steps 2-5 of GameSetupRealTime
    void CreatePlayer();                         // the records from the template, then ReadRecord again
    void SignInWithCode();                       // steps 4-5 of SignWithGoogle: the code's own account becomes current
    void LinkInPlace();                          // after start-up: the code is attached to the anonymous account; one of another account signs in to it
    void OnCredentialSignIn(const std::string& before);  // step 5 of SignWithGoogle; before: the uid played on until then
    void CopyProgress();                         // the upgrade's copy to the account now signed in, once its record was read
    void AdoptProgress(SnapshotPtr publicRecord, SnapshotPtr privateRecord);  // the account had progress of its own

    // The writers, in their subscription order.
    void UpdateCoin();
    void UpdatCardsPlayed();
    void UpdateJackpotNumber();
    void UpdateBiggestWin();
    void UpdatetWins();
    void UpdateExp();
    void UpdateGem();
    void UpdateAvatar();
    void UpdateProfile();
    void UpdateLvUp();
    void UpdateCatalog();
    void UpdateFirstTimeLogin();
    void UpdateLastTimeLogin();
    void UpdateStreaks();
    void UpdateTerms();
    void UpdateTrophy();
    void UpdateLanguage();
    void UpdateSession();
    void UpdateLastSpin();
    void UpdateQuests();     // OnUpdateQuests: "daily-quests/<i>" and "daily-counters/<name>" for each paid flag or counter changed since read or written

    std::array<bool, 5> questsStored = {};   // the paid flags as the record holds them (read at load, then as written)
    std::array<double, 5> countersStored = {};   // the day's counters likewise, in the order of DailyCounters

    // Where the writers write: "user-public/" + id + "/" + key, ...; none without a user.
    std::optional<Reference> Public(const std::string& key) const;
    std::optional<Reference> Private(const std::string& key) const;
    void WriteRecordPictures();                  // "avatar-border", then "avatar-image"

    // Start-up reads: a failure logs, tells the player and runs `again` after the pause.
    void RetryLater(const std::string& what, const std::string& error, std::function<void()> again);
    void ReadAnswered() { retryPause = FIRST_RETRY; }   // a start-up read succeeded: the next failure waits the first pause again

    // Work that a completion hands to the main thread runs only while this lives.
    std::function<void()> Guarded(std::function<void()> fn);
    std::function<void(bool)> Guarded1(std::function<void(bool)> fn);
    template <typename Result>
    std::function<void(const Result&)> GuardedResult(std::function<void(const Result&)> fn);

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    bool createdPlayer = false;                  // this read of the record created the player
    bool googleSignInRunning = false;            // a game-services sign-in is on its way
    bool anonymousGaveUp = false;                // the anonymous sign-in used its retries; RetryNow starts it over
    bool completedRecord = false;                // CompleteRecord ran this run
    bool holdWrites = false;                     // the upgrade waits for the linked account's record
    std::function<void()> pendingRetry;          // the start-up read that waits out its pause
    Timers::Handle retryTimer = 0;
    double retryPause = FIRST_RETRY;             // the pause after the next failure
    std::set<std::string> deletedUsers;          // whose records were removed this run
    Subscriptions authSubs;                      // the state-changed handler
    Subscriptions syncSubs;                      // the 19 writers
};
