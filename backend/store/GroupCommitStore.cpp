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
    idle.wait(lock, [&] { return open.empty() && leading == 0; });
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
    // Join the newest open batch while it has room; a batch that would
    // outgrow its limits is left for the next one.
    if (open.empty() || open.back()->members.size() >= maxBatch ||
        (!open.back()->members.empty() && open.back()->bytes + pending.bytes > MAX_BATCH_BYTES)) {
        open.push_back(std::make_shared<Batch>());
    }
    std::shared_ptr<Batch> mine = open.back();
    mine->members.push_back(&pending);
    mine->bytes += pending.bytes;
    while (!mine->taken) {
        if (committing < slotBusy.size()) {
            Lead(lock);  // the oldest open batch, this caller's own unless an older one still waits
            continue;
        }
        // Read under the store's lock: a slot freed after it changes the turn, so the wait cannot miss it.
        const std::uint32_t turn = mine->turn;
        lock.unlock();
        {
            std::unique_lock batchLock(mine->mutex);
            mine->changed.wait(batchLock, [&] { return mine->turn != turn || mine->done; });
        }
        lock.lock();
        if (mine->taken && committing < slotBusy.size() && !open.empty()) {
            // Woken for a slot someone else took this batch for: pass the slot on.
            Wake(*open.front());
        }
    }
    lock.unlock();
    std::unique_lock batchLock(mine->mutex);
    mine->changed.wait(batchLock, [&] { return mine->done; });
    return pending.result;
}

void GroupCommitStore::Wake(Batch& batch) {
    {
        std::lock_guard batchLock(batch.mutex);
        ++batch.turn;
    }
    batch.changed.notify_one();
}

void GroupCommitStore::Lead(std::unique_lock<std::mutex>& lock) {
    std::size_t slot = 0;
    while (slotBusy[slot]) ++slot;
    slotBusy[slot] = true;
    ++committing;
    ++leading;
    std::shared_ptr<Batch> batch = std::move(open.front());
    open.pop_front();
    batch->taken = true;
    lock.unlock();
    try {
        CommitBatch(batch->members, slot);
    } catch (const std::exception& e) {
        spdlog::error("store: commit failed: {}", e.what());
        for (Pending* pending : batch->members) pending->result = Error::Storage;
    }
    lock.lock();
    slotBusy[slot] = false;
    --committing;
    if (!open.empty()) Wake(*open.front());  // hand the free slot to one caller of the oldest waiting batch
    lock.unlock();
    // The next batch commits while this one waits for its flush to disk.
    if (const Error persisted = Persist(); persisted != Error::Success) {
        for (Pending* pending : batch->members) {
            if (pending->result == Error::Success) pending->result = persisted;
        }
    }
    // The members hold the batch, and this leader too until it returns, so it outlives the wake-up.
    {
        std::lock_guard batchLock(batch->mutex);
        batch->done = true;
    }
    batch->changed.notify_all();
    lock.lock();
    if (--leading == 0 && open.empty()) idle.notify_all();
}

}  // namespace backend
