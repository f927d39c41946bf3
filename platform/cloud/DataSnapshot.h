#pragma once
// What one read of the cloud database gives back: a node of the JSON tree
// and its subtree as they were at the read. Immutable, so it may be kept
// and read from anywhere. An absent node is an empty snapshot, never null.
//
// The tree holds no nulls and no empty objects: a node exists when it has
// a value or a child that exists. Lists are objects keyed "0", "1", ...
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataSnapshot;
using SnapshotPtr = std::shared_ptr<const DataSnapshot>;

enum class SnapshotKind { Absent, Text, Number, Flag, Tree };

class DataSnapshot {
public:
    virtual ~DataSnapshot() = default;

    virtual std::string Key() const = 0;                            // the node's name (last path segment); "" for the root
    virtual SnapshotKind Kind() const = 0;                          // what the node holds
    bool Exists() const { return Kind() != SnapshotKind::Absent; }  // false for an empty snapshot

    // The leaf's value as text: a text as it is, a number in its invariant
    // shortest form ("150000", "0.3", "1E+20"), a flag "true" / "false";
    // nullopt for an absent node or a subtree.
    virtual std::optional<std::string> Value() const = 0;

    virtual SnapshotPtr Child(std::string_view path) const = 0;     // a name or "a/b/c"; absent gives an empty snapshot
    virtual bool HasChild(std::string_view path) const = 0;         // that child exists
    virtual std::size_t ChildrenCount() const = 0;                  // direct children; 0 for a leaf or an absent node
    virtual std::vector<SnapshotPtr> Children() const = 0;          // direct children: integer keys in numeric order, then the rest by name
    virtual std::optional<std::string> GetRawJsonValue() const = 0;  // the subtree as compact JSON; nullopt when absent
};
