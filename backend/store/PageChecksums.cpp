#include "backend/store/PageChecksums.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace backend::page_checksums {
namespace {

constexpr const char* VFS_NAME = "scratch-checksums";
constexpr int HEADER_BYTES = 100;  // the database header at the start of page 1

// A 64-bit hash of the page's bytes (all but the checksum) and its number,
// four independent lanes of multiply-rotate rounds so it runs at memory
// speed; the number catches a sound page written to the wrong place.
constexpr std::uint64_t K1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t K2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t K3 = 0x165667B19E3779F9ull;

std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) { return Rotl(lane + word * K2, 31) * K1; }

std::uint64_t Load(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t Checksum(const unsigned char* page, int bytes, std::uint64_t number) {
    std::uint64_t lanes[4] = {K1 + K2, K2, number * K3, ~number};
    const auto words = static_cast<std::size_t>(bytes) / 8;  // a page's size less 8 is a multiple of 8
    std::size_t i = 0;
    for (; i + 4 <= words; i += 4)
        for (int l = 0; l < 4; ++l) lanes[l] = Round(lanes[l], Load(page + 8 * (i + static_cast<std::size_t>(l))));
    for (; i < words; ++i) lanes[0] = Round(lanes[0], Load(page + 8 * i));
    std::uint64_t sum = Rotl(lanes[0], 1) + Rotl(lanes[1], 7) + Rotl(lanes[2], 12) + Rotl(lanes[3], 18);
    sum ^= sum >> 33;
    sum *= K2;
    sum ^= sum >> 29;
    return sum;
}

// What the file's header says about its pages.
struct Layout {
    int pageSize = 0;      // 0 while the file holds no header (new, or every page still in the WAL)
    bool checked = false;  // each page ends in a checksum
};

bool ReadLayout(const unsigned char* header, Layout* layout) {
    if (std::memcmp(header, "SQLite format 3", 16) != 0) return false;
    int size = (header[16] << 8) | header[17];
    if (size == 1) size = 65536;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return false;
    layout->pageSize = size;
    layout->checked = header[20] == PAGE_CHECKSUM_BYTES;
    return true;
}

// Our file wraps the system VFS's file, which lives in the same allocation
// right after it.
struct File {
    sqlite3_file base;  // first, so SQLite's pointer is ours
    sqlite3_file* real = nullptr;
    const char* name = "";  // SQLite keeps the name alive while the file is open
    bool database = false;  // a named database file; journals, WALs and temporary files pass through
    Layout layout;
    std::vector<unsigned char> page;  // the page being written, with its checksum
};

File& Of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Of(file).real; }

// Refreshed as each transaction starts: a checkpoint on another connection
// may have rewritten page 1 since.
void RefreshLayout(File& file) {
    unsigned char header[HEADER_BYTES];
    if (file.real->pMethods->xRead(file.real, header, HEADER_BYTES, 0) == SQLITE_OK) ReadLayout(header, &file.layout);
}

bool IsPage(const File& file, int amount, sqlite3_int64 offset) {
    return file.database && file.layout.checked && amount == file.layout.pageSize && offset % amount == 0;
}

int Close(sqlite3_file* file) {
    File& f = Of(file);
    const int rc = f.real->pMethods->xClose(f.real);
    f.~File();
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    File& f = Of(file);
    const int rc = f.real->pMethods->xRead(f.real, buffer, amount, offset);
    if (rc != SQLITE_OK || !f.database) return rc;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (offset == 0 && amount >= HEADER_BYTES) ReadLayout(bytes, &f.layout);
    if (!IsPage(f, amount, offset)) return rc;
    const auto number = static_cast<std::uint64_t>(offset / amount) + 1;
    const int body = amount - PAGE_CHECKSUM_BYTES;
    if (Checksum(bytes, body, number) != Load(bytes + body)) {
        spdlog::error("store: page {} of the SQLite database {} fails its checksum: the file is damaged", number, f.name);
        return SQLITE_IOERR_DATA;
    }
    return rc;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    File& f = Of(file);
    if (f.database && offset == 0 && amount >= HEADER_BYTES)
        ReadLayout(static_cast<const unsigned char*>(buffer), &f.layout);
    if (!IsPage(f, amount, offset)) return f.real->pMethods->xWrite(f.real, buffer, amount, offset);
    // SQLite's copy stays as it was (the WAL's frame checksums cover it as is).
    f.page.assign(static_cast<const unsigned char*>(buffer), static_cast<const unsigned char*>(buffer) + amount);
    const int body = amount - PAGE_CHECKSUM_BYTES;
    const std::uint64_t sum = Checksum(f.page.data(), body, static_cast<std::uint64_t>(offset / amount) + 1);
    std::memcpy(f.page.data() + body, &sum, sizeof sum);
    return f.real->pMethods->xWrite(f.real, f.page.data(), amount, offset);
}

int Lock(sqlite3_file* file, int level) {
    File& f = Of(file);
    const int rc = f.real->pMethods->xLock(f.real, level);
    if (rc == SQLITE_OK && level == SQLITE_LOCK_SHARED && f.database) RefreshLayout(f);
    return rc;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); }
int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) { return Real(file)->pMethods->xCheckReservedLock(Real(file), out); }
int FileControl(sqlite3_file* file, int op, void* arg) { return Real(file)->pMethods->xFileControl(Real(file), op, arg); }
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) { return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags); }
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int remove) { return Real(file)->pMethods->xShmUnmap(Real(file), remove); }
// No memory-mapped pages: every page comes through Read, which checks it.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods METHODS = {
    3,        Close,      Read,     Write,  Truncate,   Sync,     FileSize, Lock,  Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

sqlite3_vfs* System(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File& f = *new (file) File();
    f.base.pMethods = nullptr;
    f.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
    f.name = name != nullptr ? name : "";
    // A temporary database (VACUUM's copy) may spill pages before its
    // header is written, so its layout is not known in time: it passes.
    f.database = (flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_DELETEONCLOSE) == 0;
    const int rc = System(vfs)->xOpen(System(vfs), name, f.real, flags, outFlags);
    if (rc != SQLITE_OK || f.real->pMethods == nullptr) {
        // SQLite calls no Close for a file that did not open.
        if (f.real->pMethods != nullptr) f.real->pMethods->xClose(f.real);
        f.~File();
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f.base.pMethods = &METHODS;
    if (f.database) RefreshLayout(f);
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int sync) { return System(vfs)->xDelete(System(vfs), name, sync); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) { return System(vfs)->xAccess(System(vfs), name, flags, out); }
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return System(vfs)->xFullPathname(System(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return System(vfs)->xDlOpen(System(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { System(vfs)->xDlError(System(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) { return System(vfs)->xDlSym(System(vfs), handle, symbol); }
void DlClose(sqlite3_vfs* vfs, void* handle) { System(vfs)->xDlClose(System(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return System(vfs)->xRandomness(System(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int micros) { return System(vfs)->xSleep(System(vfs), micros); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return System(vfs)->xCurrentTime(System(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return System(vfs)->xGetLastError(System(vfs), size, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) { return System(vfs)->xCurrentTimeInt64(System(vfs), out); }

sqlite3_vfs* Register() {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    if (system == nullptr) return nullptr;
    static sqlite3_vfs vfs = {};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + system->szOsFile;
    vfs.mxPathname = system->mxPathname;
    vfs.zName = VFS_NAME;
    vfs.pAppData = system;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return &vfs;
}

}  // namespace

const char* VfsName() {
    static sqlite3_vfs* vfs = Register();
    if (vfs == nullptr) spdlog::error("store: cannot register the page-checksum VFS; SQLite files are read unchecked");
    return vfs != nullptr ? VFS_NAME : nullptr;
}

bool Checked(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods != &METHODS)
        return false;
    RefreshLayout(Of(file));
    return Of(file).layout.checked;
}

}  // namespace backend::page_checksums
