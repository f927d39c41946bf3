/*
 * Reads, replaces and removes small private files, and takes the lock on a data folder.
 * WriteAtomically fills a temporary file, flushes it and renames it over the target, so a reader
 * finds either the old bytes or the new ones. LoadOrCreateKey builds on it for keys that must stay
 * the same from run to run. Failures come back as a result with a reason, never as a thrown error
 * of their own.
 */
#include "platform/cloud/DeviceFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "backend/auth/Secret.h"

namespace fs = std::filesystem;

namespace DeviceFiles {
namespace {
// A single write may take only part of the bytes, so the loop goes on from where the last one
// ended; a call broken off by a signal is tried again.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, since a write that makes no progress would keep the loop
        // spinning.
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

bool EnsureFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    // A folder that is already there keeps its permissions; only one made below is set to 0700.
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the folder " + folder + ": " + ec.message();
        return false;
    }
    fs::permissions(folder, fs::perms::owner_all, ec);
    return true;
}

bool WriteAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const fs::path target(path);
    // The temporary file sits beside the target because a rename is atomic only within one
    // filesystem. mkostemp replaces the X characters in place, so temp holds the real name
    // afterwards.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600 from the start: the bytes are never readable by others
    if (fd < 0) {
        error = "cannot create a file next to " + path + ": " + std::strerror(errno);
        return false;
    }
    // The bytes must reach the disk before the rename, or a power cut could leave the final name
    // on an empty or partial file.
    const bool written = WriteAll(fd, bytes) && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    // The close below may change errno, so the reason for a failed write is kept first.
    const int saved = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : saved);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(target.parent_path());  // the rename itself survives a power cut
    return true;
}

std::optional<std::string> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool Remove(const std::string& path) {
    // A file that was never there counts as removed, so a repeated call succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    SyncFolder(fs::path(path).parent_path());
    return true;
}

std::optional<std::string> LoadOrCreateKey(const std::string& path, std::string& error) {
    std::error_code ec;
    // An existing key file is never overwritten: a new key would not match anything made with the
    // old one.
    if (!fs::exists(path, ec)) {
        if (sodium_init() < 0) {
            error = "no random source for a new key";
            return std::nullopt;
        }
        unsigned char raw[32];
        randombytes_buf(raw, sizeof raw);
        // 32 bytes become 44 base64 characters, and the length macro adds one for the terminator,
        // 45 in all.
        char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_ORIGINAL);
        sodium_memzero(raw, sizeof raw);
        const bool written = WriteAtomically(path, std::string(text) + "\n", error);
        sodium_memzero(text, sizeof text);
        if (!written) return std::nullopt;
    }
    // A new key is read back from the file too, so the first run and later ones pass the same
    // checks and get the same text.
    return backend::LoadSecret(backend::SecretSource{path, ""}, error);
}

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& lockFile, bool& busy, std::string& error) {
    busy = false;
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + lockFile + ": " + std::strerror(errno);
        return nullptr;
    }
    int locked;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of blocking the launch until
    // the other process ends.
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        busy = errno == EWOULDBLOCK;
        error = busy ? "the data folder is in use by another copy of the game (" + lockFile + " is held)"
                     : "cannot lock " + lockFile + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

// Closing the descriptor drops the lock. The lock file stays behind, which does no harm: the lock
// on it counts, not its presence.
FolderLock::~FolderLock() { ::close(fd); }

}  // namespace DeviceFiles
