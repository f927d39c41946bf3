#pragma once
// Small private files of the cloud clients in the data folder: the session,
// the embedded cloud's token secret and game-services key. Each is written
// whole or not at all (temporary file, fsync, rename, fsync of the folder)
// and readable by this user only (0600), so a crash never leaves half a
// session and no other account on the device can read a token.
#include <memory>
#include <optional>
#include <string>

namespace DeviceFiles {
bool EnsureFolder(const std::string& folder, std::string& error);   // creates it (0700) with its parents when missing
bool WriteAtomically(const std::string& path, const std::string& bytes, std::string& error);  // replaces path whole, 0600
std::optional<std::string> Read(const std::string& path);            // none when missing or unreadable
bool Remove(const std::string& path);                                 // true when it is gone (or never was)

// A random key of 32 bytes (base64) in `path`, made on the first call and
// read back on every later one. None (and error) when the file cannot be
// written or holds too short a key; the key itself is never in error.
std::optional<std::string> LoadOrCreateKey(const std::string& path, std::string& error);

// This process's hold on a data folder: an exclusive lock on a file in it,
// which the system drops when the holder goes, however it ends (SIGKILL
// too), so a crashed game never keeps the folder. Two copies of the game
// on one folder would each write their own balances over the other's.
class FolderLock {
public:
    // None when the lock cannot be taken: `busy` says another process holds it, else error says why.
    static std::unique_ptr<FolderLock> Take(const std::string& lockFile, bool& busy, std::string& error);
    ~FolderLock();   // releases it
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd(fd) {}
    int fd;
};
}  // namespace DeviceFiles
