/*
 * Presents a JSON document as a tree of read-only snapshots. The factories end in FromJson, which
 * normalises the document once and shares it as a const object; a snapshot is then that shared
 * document plus a pointer to one node inside it, so stepping to a child copies no JSON. Child and
 * HasChild go through Find to walk a path, and Children puts the names in the order set by
 * KeyLess. An absent node is a null pointer, which the accessors check before reading.
 */
#include "platform/cloud/JsonSnapshot.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/NumberText.h"

using nlohmann::json;

namespace {
// Integer keys (as the database writes list indices) sort numerically and
// before the others, which sort by name.
std::optional<long long> IndexKey(const std::string& key) {
    // "0" is an index, but "007" and the empty key are names. "12a" fails below because parsing
    // stops before its end, "-1" because it is negative, and a number too long for long long
    // because from_chars reports a range error.
    if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size() || value < 0) return std::nullopt;
    return value;
}

// Gives "9", "10", "a": two indices compare as numbers, an index goes before a name, and two names
// compare as text.
bool KeyLess(const std::string& a, const std::string& b) {
    auto ia = IndexKey(a), ib = IndexKey(b);
    if (ia && ib) return *ia < *ib;
    // Both being indices was handled above, so a difference here means that exactly one of them
    // is.
    if (ia != ib) return ia.has_value();
    return a < b;
}
}  // namespace

// Works from the leaves up, so a container whose children all vanish vanishes too:
// {"a":{"b":null}} becomes null, and [null,5] becomes {"1":5}.
json JsonSnapshot::Normalise(const json& document) {
    if (document.is_array()) {
        json out = json::object();
        for (std::size_t i = 0; i < document.size(); ++i) {
            json child = Normalise(document[i]);
            if (!child.is_null()) out[std::to_string(i)] = std::move(child);
        }
        return out.empty() ? json() : out;
    }
    if (document.is_object()) {
        json out = json::object();
        for (const auto& [name, value] : document.items()) {
            json child = Normalise(value);
            if (!child.is_null()) out[name] = std::move(child);
        }
        return out.empty() ? json() : out;
    }
    // Scalars pass unchanged. Callers drop null alone, so false, 0 and "" stay as values.
    return document;
}

JsonSnapshot::JsonSnapshot(std::shared_ptr<const json> doc, const json* n, std::string k)
    : document(std::move(doc)), node(n), key(std::move(k)) {}

SnapshotPtr JsonSnapshot::FromJson(const json& document, std::string key) {
    auto doc = std::make_shared<const json>(Normalise(document));
    // A document with nothing left gives a null node, the same state as Absent, although a
    // document is still held.
    const json* node = doc->is_null() ? nullptr : doc.get();
    return std::make_shared<JsonSnapshot>(doc, node, std::move(key));
}

SnapshotPtr JsonSnapshot::Parse(std::string_view text, std::string* error, std::string key) {
    std::string why;
    json doc = ParseJson(text, &why);
    if (doc.is_discarded()) {
        if (error) *error = "not valid JSON: " + why;
        return nullptr;
    }
    return FromJson(doc, std::move(key));
}

SnapshotPtr JsonSnapshot::FromFile(const std::string& path, std::string* error, std::string key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    auto snapshot = Parse(text.str(), &why, std::move(key));
    if (!snapshot && error) *error = path + ": " + why;
    return snapshot;
}

SnapshotPtr JsonSnapshot::Absent(std::string key) { return std::make_shared<JsonSnapshot>(nullptr, nullptr, std::move(key)); }

SnapshotKind JsonSnapshot::Kind() const {
    if (!node) return SnapshotKind::Absent;
    if (node->is_object()) return SnapshotKind::Tree;
    if (node->is_string()) return SnapshotKind::Text;
    if (node->is_boolean()) return SnapshotKind::Flag;
    if (node->is_number()) return SnapshotKind::Number;
    return SnapshotKind::Absent;  // binary or other kinds the database does not hold
}

std::optional<std::string> JsonSnapshot::Value() const {
    if (!node) return std::nullopt;
    if (node->is_string()) return node->get<std::string>();
    if (node->is_boolean()) return node->get<bool>() ? "true" : "false";
    // Unsigned numbers are read as such, since values above the signed 64-bit maximum would not
    // survive the signed branch below.
    if (node->is_number_integer() && node->is_number_unsigned()) return std::to_string(node->get<std::uint64_t>());
    if (node->is_number_integer()) return std::to_string(node->get<std::int64_t>());
    if (node->is_number_float()) return NumberText::Shortest(node->get<double>(), NumberCulture::Invariant());
    return std::nullopt;
}

// Returns the starting node for an empty path, and null once a name is missing.
const json* JsonSnapshot::Find(std::string_view path) const {
    const json* at = node;
    while (at && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (name.empty()) continue;  // "a//b", leading or trailing slashes
        // A leaf has no children: with "score" holding 5, "score/x" is absent.
        if (!at->is_object()) return nullptr;
        auto it = at->find(std::string(name));
        at = it == at->end() ? nullptr : &*it;
    }
    return at;
}

// Returns a snapshot even when nothing is at the path, so calls can be chained without null
// checks. The key is the last segment: "a/b/" gives "b".
SnapshotPtr JsonSnapshot::Child(std::string_view path) const {
    std::string_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::size_t slash = trimmed.rfind('/');
    std::string name(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
    if (name.empty()) name = key;  // the empty path is this node
    return std::make_shared<JsonSnapshot>(document, Find(path), std::move(name));
}

bool JsonSnapshot::HasChild(std::string_view path) const { return Find(path) != nullptr; }

std::size_t JsonSnapshot::ChildrenCount() const { return node && node->is_object() ? node->size() : 0; }

std::vector<SnapshotPtr> JsonSnapshot::Children() const {
    std::vector<SnapshotPtr> children;
    if (!node || !node->is_object()) return children;
    std::vector<std::string> names;
    for (const auto& [name, value] : node->items()) names.push_back(name);
    // The JSON object keeps its names in text order, which would put "10" before "9".
    std::sort(names.begin(), names.end(), KeyLess);
    for (const auto& name : names) children.push_back(std::make_shared<JsonSnapshot>(document, &node->at(name), name));
    return children;
}

std::optional<std::string> JsonSnapshot::GetRawJsonValue() const {
    if (!node) return std::nullopt;
    return node->dump(-1, ' ', false, json::error_handler_t::replace);  // a broken UTF-8 text must not throw
}
