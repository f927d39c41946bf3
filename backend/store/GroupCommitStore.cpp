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

GroupCommitStore::~GroupCommitStore() { StopWriters(); }

void GroupCommitStore::StartWriters(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) writers.emplace_back([this, i] { WriterLoop(i); });
}

void GroupCommitStore::StopWriters() {
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_all();
    for (std::thread& writer : writers) {
        if (writer.joinable()) writer.join();
    }
}

void GroupCommitStore::Close() { StopWriters(); }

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
    if (closing) return Error::Unavailable;
    queue.push_back(&pending);
    wake.notify_one();
    finished.wait(lock, [&] { return pending.done; });
    return pending.result;
}

void GroupCommitStore::WriterLoop(std::size_t writer) {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return !queue.empty() || closing; });
        if (queue.empty()) return;  // closing, and every request handed in is committed
        std::vector<Pending*> batch;
        std::size_t bytes = 0;
        while (!queue.empty() && batch.size() < maxBatch &&
               (batch.empty() || bytes + queue.front()->bytes <= MAX_BATCH_BYTES)) {
            bytes += queue.front()->bytes;
            batch.push_back(queue.front());
            queue.pop_front();
        }
        lock.unlock();
        try {
            CommitBatch(batch, writer);
        } catch (const std::exception& e) {
            spdlog::error("store: commit failed: {}", e.what());
            for (Pending* pending : batch) pending->result = Error::Storage;
        }
        lock.lock();
        for (Pending* pending : batch) pending->done = true;
        finished.notify_all();
    }
}

}  // namespace backend
