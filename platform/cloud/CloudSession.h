#pragma once
// The signed-in session as a cloud client keeps it on the device: who is
// signed in and the tokens that prove it. A new launch reads it back, so
// the player stays signed in without the network. Thread-safe; the file is
// replaced atomically (DeviceFiles) and neither it nor a token is logged.
//
// A copy of the file is kept beside it (BackupOf), written after it: a
// session file damaged from outside (a bad sector, a hand edit) is read
// back from the copy, since losing the session would start a new player
// and leave the progress behind under an account nobody can sign in to.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/AuthService.h"

struct SavedSession {
    std::string uid;
    std::string displayName;   // "" while anonymous
    std::string idToken;
    std::string refreshToken;
    std::int64_t idExpiresAt = 0;   // unix seconds after which the ID token is traded for a new one

    CloudUser User() const;    // the game's view of this user
};

class CloudSession {
public:
    explicit CloudSession(std::string file);   // reads the file (its copy when it is damaged); a missing one, or both unreadable, is no session

    std::optional<SavedSession> Get() const;
    std::optional<CloudUser> User() const;
    void Set(const SavedSession& session);      // keeps it in memory and on disk; a disk failure is logged
    bool Renew(const SavedSession& fresh);       // a refreshed session of the current user; false (kept out) after a sign-out
    bool Forget();                               // no session any more; true when there was one
    bool SetDisplayName(const std::string& uid, const std::string& name);  // after a link; false when uid is not current

    const std::string& File() const { return file; }

    // The file format, for tools and tests that look inside.
    static std::optional<SavedSession> Parse(const std::string& text);
    static std::string Format(const SavedSession& session);
    static std::string BackupOf(const std::string& file);   // where the copy of a session file is kept

private:
    void Save();   // caller holds mutex

    const std::string file;
    mutable std::mutex mutex;
    std::optional<SavedSession> session;
};
