/*
 * Picks the engine behind a database address, checks and normalizes slash paths, and puts errors
 * into words. Split cuts a path into keys and passes each to CheckKey, so its result can go
 * straight into Join, which gives the one spelling used for storage. CheckKey also serves keys
 * that come from JSON objects instead of paths.
 */
#include "backend/store/TreeStore.h"

#include "backend/store/PostgresTreeStore.h"
#include "backend/store/SqliteTreeStore.h"
#include "backend/store/TreeRows.h"

#include <spdlog/spdlog.h>

namespace backend {

// The figures in these texts are written out by hand, so a changed limit constant needs its text
// changed too.
const char* ToString(Error error) {
    switch (error) {
    case Error::Success: return "success";
    case Error::InvalidPath: return "invalid path";
    case Error::InvalidKey: return "invalid key (empty, not UTF-8, or holding . $ # [ ] / or a control character)";
    case Error::KeyTooLong: return "key longer than 768 bytes";
    case Error::TooDeep: return "tree deeper than 32 levels";
    case Error::ValueTooLarge: return "value larger than 10 MB";
    case Error::RequestTooLarge: return "request larger than 16 MB (as stored, with each leaf's full path)";
    case Error::InvalidValue: return "invalid value (not a finite number or not UTF-8 text)";
    case Error::PathTooLong: return "path too long for the database index";
    case Error::Exists: return "the node exists already";
    case Error::Unavailable: return "store unavailable";
    case Error::Storage: return "storage failure";
    }
    return "unknown error";
}

namespace Paths {

StoreResult<std::vector<std::string>> Split(std::string_view path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        // The last key has no slash after it; taking the end instead moves start past the size and
        // ends the loop. Empty pieces are skipped, so "/a//b/" gives "a" and "b".
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) {
            std::string_view key = path.substr(start, slash - start);
            if (Error error = CheckKey(key); error != Error::Success) return error;
            if (static_cast<int>(keys.size()) == MAX_DEPTH) return Error::TooDeep;
            keys.emplace_back(key);
        }
        start = slash + 1;
    }
    return keys;
}

Error CheckKey(std::string_view key) {
    if (key.empty()) return Error::InvalidKey;
    if (key.size() > MAX_KEY_BYTES) return Error::KeyTooLong;
    for (char c : key) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return Error::InvalidKey;
        switch (c) {
        // Split never passes a slash, but a JSON key can hold one, and joined into a path it would
        // read as two keys.
        case '.': case '$': case '#': case '[': case ']': case '/':
            return Error::InvalidKey;
        default:
            break;
        }
    }
    if (!rows::ValidUtf8(key)) return Error::InvalidKey;
    return Error::Success;
}

std::string Join(const std::vector<std::string>& keys) {
    std::string path;
    for (const std::string& key : keys) {
        if (!path.empty()) path += '/';
        path += key;
    }
    return path;
}

}  // namespace Paths

StoreResult<std::unique_ptr<TreeStore>> OpenTreeStore(const std::string& url) {
    constexpr std::string_view sqlite = "sqlite:";
    if (url.starts_with(sqlite)) {
        std::string file = url.substr(sqlite.size());
        if (file.empty()) {
            spdlog::error("store: sqlite: needs a file path");
            return Error::Unavailable;
        }
        return SqliteTreeStore::Open(file);
    }
    // An equals sign marks a keyword string. The sqlite prefix is tested first, so a file name
    // holding one still opens as SQLite.
    if (url.starts_with("postgresql://") || url.starts_with("postgres://") || url.find('=') != std::string::npos)
        return PostgresTreeStore::Open(url);
    spdlog::error("store: unknown database address (expected sqlite:PATH or a PostgreSQL connection string)");
    return Error::Unavailable;
}

}  // namespace backend
