/*
 * Keeps the signed-in session in memory and mirrors each change to a file and its copy. The
 * constructor loads what an earlier run saved; after that Set, Renew, SetDisplayName and Forget
 * change the session under the mutex, and the first three write it out through Save. Get and User
 * return copies, so a caller may hold a session that another thread has since replaced or
 * forgotten. Renew and SetDisplayName therefore check the uid again before they change anything.
 */
#include "platform/cloud/CloudSession.h"

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/cloud/DeviceFiles.h"

CloudUser SavedSession::User() const {
    CloudUser user;
    user.userId = uid;
    user.displayName = displayName;
    user.isAnonymous = displayName.empty();   // a linked game-services account always has a name
    if (!user.isAnonymous) user.providers.push_back("game-services");
    return user;
}

CloudSession::CloudSession(std::string fileIn) : file(std::move(fileIn)) {
    // A missing file is a signed-out device: Forget removes the copy first,
    // so a copy alone never brings back a session that was signed out.
    const auto text = DeviceFiles::Read(file);
    if (!text) return;
    session = Parse(*text);
    if (session) return;
    if (const auto copy = DeviceFiles::Read(BackupOf(file))) session = Parse(*copy);
    if (!session) {
        LOG_WARN("cloud: the stored session {} and its copy are unreadable; signed out", file);
        return;
    }
    LOG_WARN("cloud: the stored session {} is damaged; the player is signed in from its copy", file);
    // Writes the recovered session back over the damaged file. No lock is needed, as no other
    // thread can reach the object during construction.
    Save();
}

std::string CloudSession::BackupOf(const std::string& file) { return file + ".backup"; }

// Gives nothing unless uid, idToken and refreshToken are all present as text. A missing name reads
// as anonymous, and a missing expiry reads as 0, which counts as run out, so the ID token is
// renewed before its first use.
std::optional<SavedSession> CloudSession::Parse(const std::string& text) {
    const auto json = ParseJson(text);
    if (!json.is_object()) return std::nullopt;
    SavedSession s;
    try {
        s.uid = json.at("uid").get<std::string>();
        s.displayName = json.value("displayName", "");
        s.idToken = json.at("idToken").get<std::string>();
        s.refreshToken = json.at("refreshToken").get<std::string>();
        s.idExpiresAt = json.value("idExpiresAt", std::int64_t{0});
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // An empty ID token is let through because the refresh token can fetch a new one; without a
    // uid or a refresh token the session is of no use.
    if (s.uid.empty() || s.refreshToken.empty()) return std::nullopt;
    return s;
}

// The replace handler swaps bytes that are not valid UTF-8 for a replacement character, where the
// default handler would throw in the middle of a save.
std::string CloudSession::Format(const SavedSession& s) {
    return nlohmann::json{{"uid", s.uid},
                          {"displayName", s.displayName},
                          {"idToken", s.idToken},
                          {"refreshToken", s.refreshToken},
                          {"idExpiresAt", s.idExpiresAt}}
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SavedSession> CloudSession::Get() const {
    std::lock_guard lock(mutex);
    return session;
}

std::optional<CloudUser> CloudSession::User() const {
    std::lock_guard lock(mutex);
    if (!session) return std::nullopt;
    return session->User();
}

void CloudSession::Set(const SavedSession& s) {
    std::lock_guard lock(mutex);
    session = s;
    Save();
}

bool CloudSession::Renew(const SavedSession& fresh) {
    std::lock_guard lock(mutex);
    if (!session || session->uid != fresh.uid) return false;   // signed out (or in as another) while it was renewed
    session = fresh;
    Save();
    return true;
}

bool CloudSession::Forget() {
    std::lock_guard lock(mutex);
    const bool had = session.has_value();
    // Memory is cleared first and alone decides the result, so a file that cannot be removed is
    // logged and the player is still signed out for this run.
    session.reset();
    if (!DeviceFiles::Remove(BackupOf(file))) LOG_ERROR("cloud: cannot remove the copy of the stored session {}", file);
    if (!DeviceFiles::Remove(file)) LOG_ERROR("cloud: cannot remove the stored session {}", file);
    return had;
}

bool CloudSession::SetDisplayName(const std::string& uid, const std::string& name) {
    std::lock_guard lock(mutex);
    if (!session || session->uid != uid) return false;
    session->displayName = name;
    Save();
    return true;
}

// Needs a session to be set, since it is dereferenced without a check. When the main file cannot
// be written, the copy is left as it was.
void CloudSession::Save() {
    std::string error;
    const std::string text = Format(*session);
    if (!DeviceFiles::WriteAtomically(file, text, error)) {
        LOG_ERROR("cloud: the session is kept for this run only: {}", error);  // error names the file, never its bytes
        return;
    }
    // Second, so that the copy never holds a session the file has not held.
    if (!DeviceFiles::WriteAtomically(BackupOf(file), text, error)) LOG_WARN("cloud: the session has no copy: {}", error);
}
