#pragma once
// The hosted JSON database as the game uses it: references by slash path,
// a read once with a completion, and fire-and-forget writes (one key per
// write, never awaited). An implementation (embedded or remote) provides
// the four operations of CloudDatabase; Reference is the game's handle.
//
//     db.GetReference("user-public").Child(userId).Child("coins").SetValueAsync(DAO::instance->coins);
//     db.GetReference("game-variables").GetValueAsync([](const ReadResult& r) { ... });
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backend/core/Value.h"
#include "platform/cloud/CloudResult.h"
#include "platform/cloud/DataSnapshot.h"

// A read: completed with the node and its subtree as they were (never null
// then), or faulted; never cancelled.
using ReadResult = CloudResult<SnapshotPtr>;
using ReadCallback = std::function<void(const ReadResult&)>;

// A create: completed with true when the node was absent and now holds the
// leaf, false when it held something already (nothing was written), or
// faulted (refused, or the cloud unreachable); never cancelled.
using CreateResult = CloudResult<bool>;
using CreateCallback = std::function<void(const CreateResult&)>;

namespace CloudPath {
std::string Normalise(std::string_view path);                  // "/a//b/" -> "a/b"; "" is the root
std::string Join(std::string_view parent, std::string_view child);  // normalised parent + "/" + child
std::string LastSegment(std::string_view path);                // "a/b" -> "b"; "" for the root
}  // namespace CloudPath

class Reference;

class CloudDatabase {
public:
    virtual ~CloudDatabase() = default;

    Reference GetReference(std::string_view path = "");  // "user-ids/" + id; "" is the root

    // What an implementation provides. Paths arrive normalised (CloudPath).
    // A later read on this device sees a write at once, whatever the
    // network; a write that cannot be made is logged, never thrown.
    virtual void Read(const std::string& path, ReadCallback done) = 0;      // done runs once, on the main thread, after Read returned
    virtual void Set(const std::string& path, const backend::Value& value) = 0;  // the node becomes this leaf
    virtual void SetRawJson(const std::string& path, std::string_view json) = 0;  // the node becomes the parsed subtree; bad JSON changes nothing
    virtual void Remove(const std::string& path) = 0;                         // the node and its subtree go
    // The node becomes this leaf only if it holds nothing; of concurrent
    // creates of one node, from any devices, exactly one gets true. Answered
    // by the cloud itself, never from the device's queue: done runs once, on
    // the main thread, after Create returned.
    virtual void Create(const std::string& path, const backend::Value& value, CreateCallback done) = 0;
};

// A node's address. Cheap to copy; the database must outlive it.
class Reference {
public:
    Reference(CloudDatabase& database, std::string_view path);

    const std::string& Path() const { return path; }          // normalised, "" for the root
    std::string Key() const { return CloudPath::LastSegment(path); }  // the node's name
    Reference Child(std::string_view childPath) const;       // a name or "a/b"
    Reference Root() const { return Reference(*database, ""); }

    void GetValueAsync(ReadCallback done) const;               // read once; done on the main thread: faulted or completed
    void SetValueAsync(std::string_view text) const { Set(std::string(text)); }  // text
    void SetValueAsync(const char* text) const { Set(std::string(text)); }       // text (not a flag)
    void SetValueAsync(std::int32_t value) const { Set(value); }                 // 32-bit integer
    void SetValueAsync(double value) const { Set(value); }                       // 64-bit float
    void SetValueAsync(float value) const { Set(value); }                        // 32-bit float
    void SetValueAsync(bool value) const { Set(value); }                         // flag
    void SetRawJsonValueAsync(std::string_view json) const;   // replaces the node by the parsed subtree
    void RemoveValueAsync() const;                             // deletes the node and its subtree
    void CreateValueAsync(std::string_view text, CreateCallback done) const;  // text, only where the node is absent; done on the main thread

private:
    void Set(const backend::Value& value) const;
    CloudDatabase* database;
    std::string path;
};
