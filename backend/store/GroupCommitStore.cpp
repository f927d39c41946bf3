#include "backend/store/GroupCommitStore.h"

#include <spdlog/spdlog.h>

namespace backend {
namespace {
// A batch stops growing here so one commit never holds more than a few
// requests' worth of memory.
constexpr std::size_t MAX_BATCH_BYTES = 2 * MAX_REQUEST_BYTES;
}  // namespace

GroupCommitStore::GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch)
    : maxPathBytes(maxPathBytes), maxBatch(maxBatch) {}

GroupCommitStore::~GroupCommitStore() { Drain(); }

void GroupCommitStore::OpenForWrites(std::size_t slots) {
    std::lock_guard lock(mutex);
    slotBusy.assign(slots, false);
}

void GroupCommitStore::Drain() {
    std::unique_lock lock(mutex);
    closing = true;
    // Callers already queued lead their own batches; wait for them all.
    changed.wait(lock, [&] { return queue.empty() && leading == 0; });
}

void GroupCommitStore::Close() { Drain(); }

Result<nlohmann::json> GroupCommitStore::Read(std::string_view path) {
    Result<std::vector<std::string>> keys = Paths::Split(path);
    if (!keys) return keys.Code();
    {
        std::lock_guard lock(mutex);
        if (closing) return Error::Unavailable;
    }
    std::string joined = Paths::Join(*keys);
    Result<std::vector<rows::Row>> found = ReadRows(joined);
    if (!found) return found.Code();
    return rows::Assemble(joined, *found);
}

Result<> GroupCommitStore::SetValue(std::string_view path, const Value& value) {
    return Apply({Write{std::string(path), value}});
}

Result<> GroupCommitStore::SetRaw(std::string_view path, const nlohmann::json& json) {
    return Apply({Write{std::string(path), json}});
}

Result<> GroupCommitStore::Remove(std::string_view path) {
    return Apply({Write{std::string(path), Write::Remove{}}});
}

Result<> GroupCommitStore::Apply(const std::vector<Write>& writes) {
    return Submit(rows::PrepareAll(writes, maxPathBytes));
}

Result<> GroupCommitStore::Submit(Result<std::vector<rows::Prepared>> prepared) {
    if (!prepared) return prepared.Code();
    if (prepared->empty()) return {};
    Pending pending;
    pending.writes = std::move(*prepared);
    for (const rows::Prepared& write : pending.writes) pending.bytes += write.bytes;

    std::unique_lock lock(mutex);
    if (closing || slotBusy.empty()) return Error::Unavailable;
    queue.push_back(&pending);
    while (!pending.done) {
        // Lead only while the own write still waits in the queue: once a
        // leader has taken it, leading someone else's batch would only
        // delay this caller's answer.
        if (!pending.taken && leading < slotBusy.size()) {
            Lead(lock);  // commits the oldest queued writes, this caller's among them if they fit
        } else {
            changed.wait(lock);
        }
    }
    return pending.result;
}

void GroupCommitStore::Lead(std::unique_lock<std::mutex>& lock) {
    std::size_t slot = 0;
    while (slotBusy[slot]) ++slot;
    slotBusy[slot] = true;
    ++leading;
    std::vector<Pending*> batch;
    std::size_t bytes = 0;
    while (!queue.empty() && batch.size() < maxBatch && (batch.empty() || bytes + queue.front()->bytes <= MAX_BATCH_BYTES)) {
        bytes += queue.front()->bytes;
        queue.front()->taken = true;
        batch.push_back(queue.front());
        queue.pop_front();
    }
    lock.unlock();
    try {
        CommitBatch(batch, slot);
    } catch (const std::exception& e) {
        spdlog::error("store: commit failed: {}", e.what());
        for (Pending* pending : batch) pending->result = Error::Storage;
    }
    lock.lock();
    for (Pending* pending : batch) pending->done = true;
    slotBusy[slot] = false;
    --leading;
    changed.notify_all();
}

}  // namespace backend
