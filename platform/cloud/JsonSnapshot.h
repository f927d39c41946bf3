#pragma once
// A DataSnapshot over a JSON document: what the cloud clients hand back, and
// how loaders are tested on real documents. The document is brought to the
// database's own form once, when the snapshot is built: nulls and empty
// objects vanish, arrays become objects keyed "0", "1", ... (an array's
// null entries leave gaps, as removing a list entry does in the database).
#include <nlohmann/json.hpp>

#include "platform/cloud/DataSnapshot.h"

class JsonSnapshot final : public DataSnapshot {
public:
    static SnapshotPtr FromJson(const nlohmann::json& document, std::string key = "");  // the document as the node named key
    static SnapshotPtr Parse(std::string_view jsonText, std::string* error = nullptr,
                             std::string key = "");                                    // null (and *error) when the text is not JSON
    static SnapshotPtr FromFile(const std::string& path, std::string* error = nullptr,
                                std::string key = "");                                 // null (and *error) when unreadable or not JSON
    static SnapshotPtr Absent(std::string key = "");                                   // an empty snapshot

    std::string Key() const override { return key; }
    SnapshotKind Kind() const override;
    std::optional<std::string> Value() const override;
    SnapshotPtr Child(std::string_view path) const override;
    bool HasChild(std::string_view path) const override;
    std::size_t ChildrenCount() const override;
    std::vector<SnapshotPtr> Children() const override;
    std::optional<std::string> GetRawJsonValue() const override;

    static nlohmann::json Normalise(const nlohmann::json& document);  // the database's form of a document (null when nothing is left)

    // Use the factories; public only for make_shared.
    JsonSnapshot(std::shared_ptr<const nlohmann::json> document, const nlohmann::json* node, std::string key);

private:
    const nlohmann::json* Find(std::string_view path) const;

    std::shared_ptr<const nlohmann::json> document;  // keeps `node` alive
    const nlohmann::json* node;                       // null when absent
    std::string key;
};
