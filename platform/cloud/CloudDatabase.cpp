/*
 * Puts slash paths into one canonical form and forwards each call on a Reference to the database
 * it points at. The Reference constructor normalises the path, so the operations below hand it on
 * unchanged and implementations can compare paths as plain strings.
 */
#include "platform/cloud/CloudDatabase.h"

namespace CloudPath {
std::string Normalise(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        // Without the npos case, slash + 1 would wrap to 0 and the last segment would be read
        // again for ever.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (segment.empty()) continue;
        // The separator goes in before a segment, so "/a//b/" gives "a", then "a/b", with no slash
        // at either end.
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

std::string Join(std::string_view parent, std::string_view child) {
    std::string a = Normalise(parent), b = Normalise(child);
    // The root is "", so joining it to "a" must give "a" and not "/a".
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "/" + b;
}

std::string LastSegment(std::string_view path) {
    std::string p = Normalise(path);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
}  // namespace CloudPath

Reference CloudDatabase::GetReference(std::string_view path) { return Reference(*this, path); }

Reference::Reference(CloudDatabase& db, std::string_view p) : database(&db), path(CloudPath::Normalise(p)) {}

Reference Reference::Child(std::string_view childPath) const {
    return Reference(*database, CloudPath::Join(path, childPath));
}

void Reference::GetValueAsync(ReadCallback done) const { database->Read(path, std::move(done)); }

void Reference::Set(const backend::Value& value) const { database->Set(path, value); }

void Reference::SetRawJsonValueAsync(std::string_view json) const { database->SetRawJson(path, json); }

void Reference::RemoveValueAsync() const { database->Remove(path); }

void Reference::CreateValueAsync(std::string_view text, CreateCallback done) const {
    database->Create(path, std::string(text), std::move(done));
}
