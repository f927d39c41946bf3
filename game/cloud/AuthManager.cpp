/*
 * Runs the player's cloud session: it signs in at start-up, finds or claims a player code, loads
 * the configuration and both halves of the record, and later attaches a game-services account or
 * removes the records. Each step starts the next from its completion, and `login` takes over at
 * InitializedPurchasing and SetGameSetup. Connect has to come before InitializeCloudAccount.
 * `user` is a cached copy that AuthStateChanged refreshes, so steps that depend on a change of
 * account call that first. Completions check a weak reference to `alive` and do nothing after
 * OnDestroy.
 */
#include "game/cloud/AuthManager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/time/MainThread.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/cloud/LoginSteps.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/JsonSnapshot.h"

using namespace PlayerRecord;

// The clock seeds the generator so that runs draw different codes. Two devices that start from the
// same seed would draw the same code, which ClaimCode settles.
AuthManager::AuthManager()
    : codeRandom(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}

// The three services are shared, but `steps` is kept as a bare pointer that is not owned here, so
// it must stay valid for as long as `login` is used.
void AuthManager::Connect(std::shared_ptr<CloudDatabase> db, std::shared_ptr<AuthService> service,
                          std::shared_ptr<GameServices> services, LoginSteps* steps) {
    database = std::move(db);
    auth = std::move(service);
    gameServices = std::move(services);
    login = steps;
}

void AuthManager::OnDestroy() {
    authSubs.Clear();
    syncSubs.Clear();
    alive.reset();  // completions still on their way find nothing to run
}

// The check happens when the wrapper runs, not when it is made, so one queued before OnDestroy
// still turns into a no-op after it. The captured reference is weak and does not keep `alive`
// going.
std::function<void()> AuthManager::Guarded(std::function<void()> fn) {
    return [guard = std::weak_ptr<int>(alive), fn = std::move(fn)] {
        if (!guard.expired()) fn();
    };
}

// Adds the same check to a completion that takes a result. It does not move the call to another
// thread, which is why LinkInPlace posts its result to the main thread itself.
template <typename Result>
std::function<void(const Result&)> AuthManager::GuardedResult(std::function<void(const Result&)> fn) {
    return [guard = std::weak_ptr<int>(alive), fn = std::move(fn)](const Result& result) {
        if (!guard.expired()) fn(result);
    };
}

// An empty string means that no user is signed in.
std::string AuthManager::GetUserId() const { return user ? user->userId : ""; }

// Twelve digits give 10^12 possible codes. The code is a string, so leading zeros count:
// "000000000042" is a full code.
std::string AuthManager::DrawCode(Random& random) {
    static constexpr char DIGITS[] = "0123456789";
    std::string code(12, '0');
    for (char& c : code) c = DIGITS[random.RandInt(0, 10)];
    return code;
}

// ---------------------------------------------------------------- start-up sign-in

void AuthManager::InitializeCloudAccount() {
    // While this is true, a game-services answer continues the start-up chain in
    // callbackGoogleSignIn, and a credential signs in instead of being linked.
    starsession = true;
    if (!auth || !database) {
        LOG_ERROR("auth: no cloud to sign in to; start-up cannot go on");
        return;
    }
    // Dropping the old subscription first keeps a second call from handling each change twice.
    authSubs.Clear();
    // The service may raise it on its worker; the handler runs on the main thread.
    authSubs.Add(auth->OnStateChanged, this, [post = Guarded([this] { AuthStateChanged(); })] { MainThread::Post(post); });
    // A session may exist from before the subscription, so the current user is also read directly;
    // the branch on `user` below depends on it.
    AuthStateChanged();

    // Set before the branches because callbackGoogleSignIn can fall back to an anonymous sign-in
    // as well, and its report comes through this static slot. The slot can outlive this object,
    // hence the weak guard.
    Anonymous::callback = [guard = std::weak_ptr<int>(alive), this](bool failed) {
        if (!guard.expired()) callbackAnonymous(failed);
    };
    if (user) {
        LOG_INFO("auth: signed in already, display name \"{}\"", user->displayName);
        // An empty display name is what marks an anonymous account here. Such a player goes
        // straight to the player code; a named one renews the game-services sign-in first.
        if (user->displayName.empty())
            GetTokenId();
        else
            SignWithGoogle();
        return;
    }
    Anonymous::Auth(*auth);
}

// Decides between going on, another attempt and giving up. With maxcount at 10, the first failure
// finds count 0 and schedules retry 1, while the eleventh finds count 10, logs 11 failures and
// stops until RetryNow.
void AuthManager::callbackAnonymous(bool failed) {
    if (!failed) {
        // The state handler is posted and may not have run yet, while CreateTokenId needs `user`
        // at once.
        AuthStateChanged();
        CreateTokenId();  // a new anonymous account never has a code
        return;
    }
    if (Anonymous::count >= Anonymous::maxcount) {
        LOG_ERROR("auth: anonymous sign-in failed {} times; giving up until the player asks again", Anonymous::count + 1);
        anonymousGaveUp = true;
        if (login) login->DebugText(FAILED_TEXT);
        return;
    }
    Anonymous::count += 1;
    Invoke(1.0, [this] {
        if (auth) Anonymous::Auth(*auth);
    });
}

// ---------------------------------------------------------------- player code

void AuthManager::GetTokenId() {
    if (!user) {
        LOG_ERROR("auth: the player-code step without a signed-in user");
        return;
    }
    database->GetReference(IdsPath(user->userId)).GetValueAsync(GuardedResult<ReadResult>([this](const ReadResult& read) {
        if (read.IsFaulted()) {
            LOG_ERROR("error: True ({})", read.Error().message);
            return RetryLater("your player code", read.Error().message, [this] { GetTokenId(); });
        }
        ReadAnswered();
        const auto value = (*read)->Value();
        // No entry, or an empty one, means that the account has no code yet. Creating one ends in
        // this method again, which then takes the path below.
        if (!value || value->empty()) {
            CreateTokenId();
            return;
        }
        tokenId = *value;
        LOG_INFO("auth: player code known");
        // The chain leaves this class here. The configuration and record are not read until
        // GameSetupRealTime is called.
        if (login) login->InitializedPurchasing();
    }));
}

void AuthManager::CreateTokenId() {
    if (!user) {
        LOG_ERROR("auth: a player code without a signed-in user");
        return;
    }
    ClaimCode(1);
}

// A code is this player's once its claim under "user-codes" is created:
// one point write, whatever the number of players, and of two devices that
// draw the same code at once only one gets it.
void AuthManager::ClaimCode(int draw) {
    // A taken code is rare (100,000 players hold one in ten million); so
    // many in a row means the claims are not what they seem.
    constexpr int MAX_DRAWS = 32;
    const std::string code = DrawCode(codeRandom);
    // Copied so that the completion can tell whether the same account is still signed in.
    const std::string uid = user->userId;
    database->GetReference(CodePath(code))
        .CreateValueAsync(uid, GuardedResult<CreateResult>([this, code, uid, draw](const CreateResult& claim) {
            if (claim.IsFaulted()) {
                LOG_ERROR("auth: the player code could not be claimed under \"user-codes\" ({}); look at the "
                          "database's access rules",
                          claim.Error().message);
                // A fault does not count as a taken code: the retry draws a new code but keeps the
                // draw number. `user` is checked again because ClaimCode dereferences it.
                return RetryLater("your player code", claim.Error().message, [this, draw] {
                    if (user) ClaimCode(draw);
                });
            }
            // The claim carries the old user id, so its code must not go to an account signed in
            // meanwhile.
            if (!user || user->userId != uid) return;
            // A false claim is an answer, not an error: somebody holds that code already. Draws 1
            // to 31 each lead to another draw; if the 32nd is taken too, the chain ends with
            // tokenId unchanged.
            if (!*claim) {
                if (draw < MAX_DRAWS) return ClaimCode(draw + 1);
                LOG_ERROR("auth: {} player codes drawn in a row were all taken; no code for this run", draw);
                return;
            }
            tokenId = code;
            // Written only after the claim succeeded, so this entry never points to a code that
            // another player won.
            database->GetReference(IdsPath(uid)).SetValueAsync(code);
            GetTokenId();  // finds it now: a read sees this device's writes at once
        }));
}

// ---------------------------------------------------------------- configuration and record

void AuthManager::GameSetupRealTime() {
    if (!user || !database) {
        LOG_ERROR("auth: reading the record without a signed-in user");
        return;
    }
    // Each new pass may create the player from the template once. ReadRecord's own retries leave
    // the flag alone, so they cannot start a second creation.
    createdPlayer = false;
    database->GetReference(CONFIG).GetValueAsync(GuardedResult<ReadResult>([this](const ReadResult& read) {
        if (read.IsFaulted()) {
            LOG_ERROR("auth: the configuration \"game-variables\" is unreadable ({}); look at the database's access rules",
                      read.Error().message);
            return RetryLater("the game's settings", read.Error().message, [this] { GameSetupRealTime(); });
        }
        ReadAnswered();
        snapshot_gamesetup = *read;
        ReadRecord();
    }));
}

// Reads the public half and, inside its completion, the private one, so both snapshots are there
// when they are judged. A fault in either half starts again from the public half, so the pair
// comes from a single pass.
void AuthManager::ReadRecord() {
    if (!user) return;
    const std::string uid = user->userId;
    database->GetReference(PublicPath(uid)).GetValueAsync(GuardedResult<ReadResult>([this, uid](const ReadResult& pub) {
        if (pub.IsFaulted()) {
            LOG_ERROR("error: True ({})", pub.Error().message);
            return RetryLater("your progress", pub.Error().message, [this] { ReadRecord(); });
        }
        ReadAnswered();
        snapshot_publicuser = *pub;
        database->GetReference(PrivatePath(uid))
            .GetValueAsync(GuardedResult<ReadResult>([this](const ReadResult& priv) {
                if (priv.IsFaulted()) {
                    LOG_ERROR("error: True ({})", priv.Error().message);
                    return RetryLater("your progress", priv.Error().message, [this] { ReadRecord(); });
                }
                ReadAnswered();
                snapshot_privateuser = *priv;
                // A record counts as present only when both halves have children. If either is
                // empty, CreatePlayer writes both from the template.
                if (snapshot_publicuser->ChildrenCount() > 0 && snapshot_privateuser->ChildrenCount() > 0) {
                    if (GameSetup::instance) {
                        GameSetup::instance->gameVariables = snapshot_gamesetup;
                        GameSetup::instance->userPublic = snapshot_publicuser;
                        GameSetup::instance->userPrivate = snapshot_privateuser;
                    }
                    LOG_INFO("auth: configuration and record read");
                    if (login) login->SetGameSetup();
                    return;
                }
                if (createdPlayer) {
                    // The template's copy did not arrive: creating it again would loop for ever.
                    LOG_ERROR("auth: the new player's record is still missing after it was created; start-up stops");
                    return;
                }
                CreatePlayer();
            }));
    }));
}

void AuthManager::CreatePlayer() {
    database->GetReference(TEMPLATE).GetValueAsync(GuardedResult<ReadResult>([this](const ReadResult& read) {
        if (read.IsFaulted()) {
            LOG_ERROR("error: True ({})", read.Error().message);
            return RetryLater("a new player's start", read.Error().message, [this] { CreatePlayer(); });
        }
        ReadAnswered();
        const auto pub = (*read)->Child(PUBLIC)->GetRawJsonValue();
        const auto priv = (*read)->Child(PRIVATE)->GetRawJsonValue();
        if (!pub || !priv || !user) {
            LOG_ERROR("auth: the new-player template \"new-user-setup\" lacks \"user-public\" or \"user-private\"; "
                      "no player can be created");
            return;
        }
        const std::string uid = user->userId;
        LOG_INFO("auth: a new player from the template");
        // Set before ReadRecord runs again, because it is what stops that read from coming back
        // here when the record is still empty.
        createdPlayer = true;
        database->GetReference(PublicPath(uid)).SetRawJsonValueAsync(*pub);
        database->GetReference(PrivatePath(uid)).SetRawJsonValueAsync(*priv);
        // Has to follow the write of the whole public half, which replaces everything under that
        // path, this key included.
        database->GetReference(PublicPath(uid)).Child("user-id").SetValueAsync(tokenId);
        // The writes above are not waited for; as in ClaimCode, the read counts on seeing this
        // device's own writes at once.
        ReadRecord();
    }));
}

// ---------------------------------------------------------------- retries and completion

void AuthManager::RetryLater(const std::string& what, const std::string& error, std::function<void()> again) {
    // Keeps a single pending step: a new failure cancels the earlier timer and replaces its step.
    // The pause used is the one before doubling, so from a pause p, failures in a row wait p, 2p,
    // 4p and so on up to LONGEST_RETRY.
    const double pause = retryPause;
    retryPause = std::min(retryPause * 2, LONGEST_RETRY);
    LOG_WARN("auth: reading {} failed; trying again in {} s", what, pause);
    if (retryTimer) CancelInvoke(retryTimer);
    pendingRetry = std::move(again);
    retryTimer = Invoke(pause, [this] {
        // The timer has fired, so its id is cleared before anything could try to cancel it. The
        // step is moved out before it runs because it may fail at once and store a new one through
        // RetryLater, which clearing afterwards would erase.
        retryTimer = 0;
        auto run = std::move(pendingRetry);
        pendingRetry = nullptr;
        if (run) run();
    });
    if (login) login->Retrying(what, error, pause);
}

// Runs the waiting step at once or, when anonymous sign-in has given up, starts that over with a
// fresh count. False means there was nothing to hurry; the one-second wait between anonymous
// attempts is not covered.
bool AuthManager::RetryNow() {
    if (pendingRetry) {
        LOG_INFO("auth: trying again now, as the player asked");
        if (retryTimer) CancelInvoke(retryTimer);
        retryTimer = 0;
        // The back-off starts over too, so if this attempt fails the next wait is the shortest
        // one.
        retryPause = FIRST_RETRY;
        auto run = std::move(pendingRetry);
        pendingRetry = nullptr;
        run();
        return true;
    }
    if (anonymousGaveUp && auth) {
        LOG_INFO("auth: anonymous sign-in starts over, as the player asked");
        anonymousGaveUp = false;
        Anonymous::count = 0;
        Anonymous::Auth(*auth);
        return true;
    }
    return false;
}

// Fills the gaps of a record that was read but lacks keys, then hands it to SetGameSetup again.
// True only says that the work has started; the outcome reaches `login` later.
bool AuthManager::CompleteRecord() {
    if (completedRecord) {
        LOG_ERROR("auth: the record was completed from the template already and still does not load");
        return false;
    }
    if (!user || !database || !snapshot_publicuser || !snapshot_privateuser) {
        LOG_ERROR("auth: no record read to complete");
        return false;
    }
    // Set before the read, so a second call is refused while the first is under way. A faulted
    // read clears it again, otherwise the retry would be turned away by the check at the top.
    completedRecord = true;
    const std::string uid = user->userId;
    database->GetReference(TEMPLATE).GetValueAsync(GuardedResult<ReadResult>([this, uid](const ReadResult& read) {
        if (read.IsFaulted()) {
            completedRecord = false;
            return RetryLater("a new player's start", read.Error().message, [this] { CompleteRecord(); });
        }
        ReadAnswered();
        if (!user || user->userId != uid) return;
        // Adds to one half the template leaves that the record lacks and leaves the values it
        // holds as they are. False means that the template has no object for this half; a half
        // with nothing missing still gives true.
        auto complete = [&](const char* half, const std::string& path, SnapshotPtr& record) -> bool {
            const auto wantedRaw = (*read)->Child(half)->GetRawJsonValue();
            const nlohmann::json wanted = wantedRaw ? ParseJson(*wantedRaw) : nlohmann::json();
            if (!wanted.is_object()) return false;
            const auto heldRaw = record->GetRawJsonValue();
            nlohmann::json held = heldRaw ? ParseJson(*heldRaw) : nlohmann::json();
            // A half that is missing or is not an object starts out empty, so all of the
            // template's leaves are added to it.
            if (!held.is_object()) held = nlohmann::json::object();
            bool added = false;
            // Flattening turns {"a": {"b": 1}} into {"/a/b": 1}. Each leaf is thus tested and
            // written by itself, and a partly filled object keeps the children it has.
            const nlohmann::json leaves = wanted.flatten();  // kept: the loop walks it
            for (const auto& [pointer, value] : leaves.items()) {
                // An empty template half flattens to one null entry with an empty pointer, so this
                // skip also keeps substr(1) below from throwing.
                if (value.is_null()) continue;  // an empty object of the template
                const nlohmann::json::json_pointer at(pointer);
                try {
                    if (held.contains(at)) continue;
                    held[at] = value;
                } catch (const nlohmann::json::exception&) {
                    continue;  // a leaf of the record stands where the template has an object: the loader says so
                }
                // Drops the leading slash, so "/a/b" becomes the child path "a/b".
                const std::string key = pointer.substr(1);
                LOG_WARN("record: \"{}\" was missing from {}/{}; completed from the new-player template", key, half, uid);
                database->GetReference(path).Child(key).SetRawJsonValueAsync(value.dump());
                added = true;
            }
            // The snapshot is rebuilt from the merged copy in memory, so the loader gets the added
            // keys without another read. `record` is a reference, so this replaces the member
            // itself.
            if (added) record = JsonSnapshot::FromJson(held, uid);
            return true;
        };
        if (!complete(PUBLIC, PublicPath(uid), snapshot_publicuser) ||
            !complete(PRIVATE, PrivatePath(uid), snapshot_privateuser)) {
            LOG_ERROR("auth: the new-player template \"new-user-setup\" lacks \"user-public\" or \"user-private\"; "
                      "the record cannot be completed");
            return;
        }
        if (GameSetup::instance) {
            GameSetup::instance->userPublic = snapshot_publicuser;
            GameSetup::instance->userPrivate = snapshot_privateuser;
        }
        if (login) login->SetGameSetup();
    }));
    return true;
}

// ---------------------------------------------------------------- game-services sign-in

void AuthManager::SignWithGoogle() {
    // GoogleSignIn keeps its callback and service in statics, so both are set before any exit
    // below reports through them. The weak guard is there because the statics can outlive this
    // object.
    GoogleSignIn::callback = [guard = std::weak_ptr<int>(alive), this](bool signin) {
        if (!guard.expired()) callbackGoogleSignIn(signin);
    };
    GoogleSignIn::auth = auth.get();
    if (!gameServices || !auth) {
        LOG_ERROR("auth: no game-services sign-in on this device");
        GoogleSignIn::callback(false);
        return;
    }
    gameServices->Configure({.requestServerAuthCode = true, .forceRefresh = false, .webClientId = webClientId});
    gameServices->Activate();
    LOG_INFO("SignWithGoogle");
    if (googlesignin) return;
    if (googleSignInRunning) {
        LOG_INFO("auth: a game-services sign-in is already running");
        return;
    }
    // Keeps a second press from starting a parallel authentication. It stays set through
    // SignInWithCode or LinkInPlace, so any new way for an attempt to end must clear it, or later
    // presses are refused.
    googleSignInRunning = true;
    gameServices->Authenticate(Guarded1([this](bool ok) {
        if (!ok) {
            googleSignInRunning = false;
            googlesignin = false;
            LOG_INFO("auth: game-services authentication failed");
            GoogleSignIn::callback(false);
            return;
        }
        GoogleSignIn::authCode = gameServices->GetServerAuthCode();
        AuthStateChanged();
        // After start-up an anonymous player keeps its account: the
        // credential is attached to it, and only an identity that belongs
        // to another account signs in to that one (LinkInPlace).
        if (!starsession && user && user->displayName.empty()) {
            LinkInPlace();
            return;
        }
        // Reached during start-up, without a user, or with one that already has a display name;
        // these sign in with the code instead of linking.
        SignInWithCode();
    }));
}

void AuthManager::SignInWithCode() {
    // Taken before the sign-in can change the current user; OnCredentialSignIn compares it with
    // the id afterwards to see whether the account changed.
    const std::string before = user ? user->userId : std::string();
    GoogleSignIn::SignInWithCode([guard = std::weak_ptr<int>(alive), this, before](const Credential&,
                                                                                  const AuthResult& result) {
        if (guard.expired()) return;
        googleSignInRunning = false;
        if (result.IsCanceled()) {
            LOG_ERROR("auth: game-services sign-in to the cloud was cancelled");
            GoogleSignIn::callback(false);
        } else if (result.IsFaulted()) {
            LOG_ERROR("auth: game-services sign-in to the cloud failed: {}", result.Error().message);
            GoogleSignIn::callback(false);
        } else {
            OnCredentialSignIn(before);
        }
    });
}

// Attaches the credential to the current anonymous account, so the user id and the paths built
// from it stay the same and no progress has to be copied.
void AuthManager::LinkInPlace() {
    const Credential credential = Credential::GameServices(GoogleSignIn::authCode);
    const std::string uid = user->userId;
    auth->LinkWithCredential(
        *user, credential,
        [post = GuardedResult<AuthResult>([this, uid](const AuthResult& result) {
             if (result.IsCompleted()) {
                 googleSignInRunning = false;
                 GoogleSignIn::authCode.clear();
                 googlesignin = true;
                 AuthStateChanged();
                 LOG_INFO("auth: game-services account linked to {}; the progress stays where it is", uid);
                 GoogleSignIn::callback(true);
                 return;
             }
             const std::string code = result.Error().Code();
             if (!result.IsCanceled() && (code == "credential-already-in-use" || code == "provider-already-linked")) {
                 // The identity has an account of its own: sign in to it
                 // with the same code (a refused link leaves it unused) and
                 // carry the progress over (OnCredentialSignIn).
                 LOG_INFO("auth: the game-services account belongs to another user ({}); signing in to it",
                          result.Error().message);
                 // The attempt goes on, so googleSignInRunning stays set and authCode is kept; the
                 // sign-in's completion clears the flag.
                 SignInWithCode();
                 return;
             }
             // Nothing is signed in elsewhere, so nothing is copied: the
             // player stays on this account and may try again.
             googleSignInRunning = false;
             GoogleSignIn::authCode.clear();
             LOG_ERROR("auth: linking the game-services account {}: {}",
                       result.IsCanceled() ? "was cancelled" : "failed", result.Error().message);
             GoogleSignIn::callback(false);
         })](const AuthResult& result) { MainThread::Post([post, result] { post(result); }); });
}

std::function<void(bool)> AuthManager::Guarded1(std::function<void(bool)> fn) {
    return [guard = std::weak_ptr<int>(alive), fn = std::move(fn)](bool value) {
        if (!guard.expired()) fn(value);
    };
}

// Chooses by the user id from before the sign-in. Start-up only reports, since
// callbackGoogleSignIn then goes on to the player code. The same id needs no copy. A changed id,
// or an empty `before`, goes to CopyProgress, which holds back the success report until the
// account's record is settled.
void AuthManager::OnCredentialSignIn(const std::string& before) {
    googlesignin = true;
    AuthStateChanged();  // `user` is the account now signed in
    if (starsession) {
        GoogleSignIn::callback(true);
        return;
    }
    if (!user) {
        LOG_ERROR("auth: signed in to the game services, but no user is current");
        GoogleSignIn::callback(false);
        return;
    }
    if (user->userId == before) {
        // The account this run already plays on: its record is the one loaded.
        LOG_INFO("auth: game-services account linked to {}", GetUserId());
        GoogleSignIn::callback(true);
        return;
    }
    // Another account: its own progress is loaded, or this run's is copied to it.
    CopyProgress();
}

// Settles which progress the newly signed-in account goes on with. Both halves are read first: if
// both have children, the account's own record is adopted; otherwise the one this run read is
// written to it. Here too a record with one empty half does not count as present.
void AuthManager::CopyProgress() {
    AuthStateChanged();
    if (!user) return;
    const std::string uid = user->userId;
    // Until the linked account's record is known, nothing is written to it:
    // a writer's key would land over progress it may hold. The full write
    // that follows the copy (or the adopted record) makes up for what waited.
    holdWrites = true;
    // An account that holds progress of its own (signed in on another
    // device before) keeps it: copying this run's start-up record over it
    // would lose that progress. So the copy waits for an answer: a failed
    // read is tried again, never taken for an empty account.
    database->GetReference(PublicPath(uid)).GetValueAsync(GuardedResult<ReadResult>([this, uid](const ReadResult& pub) {
        database->GetReference(PrivatePath(uid))
            .GetValueAsync(GuardedResult<ReadResult>([this, uid, pub](const ReadResult& priv) {
                if (!user || user->userId != uid) return;
                if (pub.IsFaulted() || priv.IsFaulted()) {
                    const std::string error = pub.IsFaulted() ? pub.Error().message : priv.Error().message;
                    LOG_ERROR("auth: the game-services account's record is unreadable ({}); nothing is copied over it; "
                              "trying again in {} s",
                              error, retryPause);
                    const double pause = retryPause;
                    retryPause = std::min(retryPause * 2, LONGEST_RETRY);
                    // Shares the growing pause with RetryLater but not its pending step, so
                    // `login` is not told and RetryNow does not hurry it. holdWrites stays set
                    // during the wait.
                    Invoke(pause, [this] { CopyProgress(); });
                    return;
                }
                retryPause = FIRST_RETRY;
                // MayWrite answers false while this is set, so it has to be cleared before the
                // updates that follow either branch.
                holdWrites = false;
                if ((*pub)->ChildrenCount() > 0 && (*priv)->ChildrenCount() > 0) {
                    AdoptProgress(*pub, *priv);
                    return;
                }
                if (snapshot_publicuser && snapshot_privateuser) {
                    if (auto raw = snapshot_publicuser->GetRawJsonValue())
                        database->GetReference(PublicPath(uid)).SetRawJsonValueAsync(*raw);
                    if (auto raw = snapshot_privateuser->GetRawJsonValue())
                        database->GetReference(PrivatePath(uid)).SetRawJsonValueAsync(*raw);
                }
                // The player keeps its code on the new account. This follows the copy of the
                // public half, which would otherwise replace the key, and the index entry below
                // lets GetTokenId find the code at the next start.
                database->GetReference(PublicPath(uid)).Child("user-id").SetValueAsync(tokenId);
                database->GetReference(IdsPath(uid)).SetValueAsync(tokenId);
                LOG_INFO("auth: progress copied to the game-services account {}", uid);
                CallAllUpdates(0.3f);
                GoogleSignIn::callback(true);
            }));
    }));
}

// Switches the running game to the account's own record: the snapshots are replaced first, then
// DAO is loaded from them, then the player code is looked up. The screens are refreshed last, so
// they show the loaded values.
void AuthManager::AdoptProgress(SnapshotPtr publicRecord, SnapshotPtr privateRecord) {
    LOG_WARN("auth: the game-services account {} has progress of its own; it is loaded instead of overwritten",
             GetUserId());
    snapshot_publicuser = std::move(publicRecord);
    snapshot_privateuser = std::move(privateRecord);
    if (GameSetup::instance) {
        GameSetup::instance->userPublic = snapshot_publicuser;
        GameSetup::instance->userPrivate = snapshot_privateuser;
    }
    if (DAO::instance) {
        DAO& dao = *DAO::instance;
        // The configuration is still the one read at start-up, as it does not belong to an
        // account. SetupUser runs only if SetupGame returned no error.
        auto error = GameSetup::SetupGame(snapshot_gamesetup.get(), snapshot_privateuser.get(), dao);
        if (!error)
            error = GameSetup::SetupUser(snapshot_publicuser.get(), snapshot_privateuser.get(), snapshot_gamesetup.get(),
                                         dao, EventManager::instance, Device::SystemLanguage());
        if (error) LOG_ERROR("auth: the game-services account's record does not load: {}", error->ToString());
    }
    const std::string uid = GetUserId();
    database->GetReference(IdsPath(uid)).GetValueAsync(GuardedResult<ReadResult>([this, uid](const ReadResult& read) {
        const auto code = read.IsCompleted() ? (*read)->Value() : std::nullopt;
        if (code && !code->empty())
            tokenId = *code;
        else
            database->GetReference(IdsPath(uid)).SetValueAsync(tokenId);
        // What the screens show follows the loaded record.
        if (EventManager* hub = EventManager::instance) {
            hub->CallAddCoins();
            hub->CallAddGems();
            hub->CallUpdateAvatar();
            hub->CallUpdateProfile();
            hub->CallUpdateCatalog();
        }
        GoogleSignIn::callback(true);
    }));
}

// After start-up this only logs. During start-up both answers lead on: success goes to the player
// code, and so does failure when a user is still signed in. Failure without a user falls back to
// an anonymous sign-in, which reports to callbackAnonymous.
void AuthManager::callbackGoogleSignIn(bool signin) {
    if (!starsession) {
        if (signin)
            LOG_INFO("auth: signed in to the game services as {}", GetUserId());
        else
            LOG_INFO("auth: not signed in to the game services");
        return;
    }
    if (signin) {
        LOG_INFO("auth: signed in to the game services");
        GetTokenId();
        return;
    }
    LOG_INFO("auth: not signed in to the game services");
    AuthStateChanged();
    if (!user) {
        if (auth) Anonymous::Auth(*auth);
        return;
    }
    GetTokenId();
}

// Leaves the cloud user and the loaded record in place. Clearing the flag lets SignWithGoogle
// authenticate again.
void AuthManager::SignOutWithGoogle() {
    if (!googlesignin) return;
    if (gameServices) gameServices->SignOut();
    googlesignin = false;
}

// ---------------------------------------------------------------- state changes

void AuthManager::AuthStateChanged() {
    std::optional<CloudUser> current = auth ? auth->CurrentUser() : std::nullopt;
    // Only presence, id and display name are compared, so repeated notices for one user change
    // nothing, while a display name gained by linking does count. Reading `user` in the second
    // half is valid: it is reached only when both are present or both absent, and `current` is
    // tested first.
    const bool differs = current.has_value() != user.has_value() ||
                         (current && (current->userId != user->userId || current->displayName != user->displayName));
    if (!differs) return;
    if (!current && user) LOG_INFO("Signed out {}", user->userId);
    user = std::move(current);
}

// ---------------------------------------------------------------- deletion

void AuthManager::DeleteDataFromDataBase() {
    if (!user || !database) {
        LOG_WARN("auth: no signed-in user whose records could be removed");
        return;
    }
    // The paths are built from the user id, so this has to run while the user is still signed in.
    // The removals are not waited for.
    const std::string uid = user->userId;
    database->GetReference(PublicPath(uid)).RemoveValueAsync();
    database->GetReference(PrivatePath(uid)).RemoveValueAsync();
    database->GetReference(IdsPath(uid)).RemoveValueAsync();
    // Should the account outlive this (deleting it failed, offline say),
    // a writer must not bring back a few keys of a record that is gone: the
    // next start would find a record without most of its keys.
    deletedUsers.insert(uid);
    LOG_INFO("auth: the player's records removed");
}

// The gate for writers: it needs a signed-in user and a database, and refuses while CopyProgress
// is undecided or once the user's records were removed. deletedUsers holds ids, so another account
// signed in later in the same run may write again.
bool AuthManager::MayWrite() const {
    return user && database && !holdWrites && !deletedUsers.contains(user->userId);
}
