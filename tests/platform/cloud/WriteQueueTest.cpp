/*
 * Checks OverlayWrites with a table of cases, and WriteQueue against a real database file in a
 * temporary folder. Put and Drop build the writes for both tests. The queue test appends, pops,
 * closes the queue and opens the same path again, so what it then reads has come back from the
 * file and not from memory.
 */
#include "platform/cloud/WriteQueue.h"

#include <gtest/gtest.h>

#include "tests/support/Wait.h"

namespace {
using nlohmann::json;

// Leaves uid and seq alone: the queue test sets uid itself and reads seq from the same object
// after Append.
QueuedWrite Put(std::string path, json value) {
    QueuedWrite write;
    write.op = QueuedWrite::Op::SetRaw;
    write.path = std::move(path);
    write.value = std::move(value);
    return write;
}

QueuedWrite Drop(std::string path) {
    QueuedWrite write;
    write.op = QueuedWrite::Op::Remove;
    write.path = std::move(path);
    return write;
}

TEST(OverlayWrites, LaysWaitingWritesOverTheServersAnswerInOrder) {
    struct Case {
        const char* name;
        std::string path;
        json server;
        std::vector<QueuedWrite> writes;
        json expected;
    };
    // json() is null and stands for a node that is absent. The path read and the path written may
    // sit above or below each other: reading "u/a" under a write of {"a":{"y":2}} to "u" gives
    // {"y":2}, while a write of 7 to "u" gives null, as a number has no children.
    const Case cases[] = {
        {"nothing waiting", "u", json{{"a", 1}}, {}, json{{"a", 1}}},
        {"a child set", "u", json{{"a", 1}}, {Put("u/b", 2)}, json{{"a", 1}, {"b", 2}}},
        {"a deep child under an absent node", "u", json(), {Put("u/s/t/w", 3)}, json{{"s", {{"t", {{"w", 3}}}}}}},
        {"a leaf on the way gives way", "u", json{{"s", 5}}, {Put("u/s/w", 3)}, json{{"s", {{"w", 3}}}}},
        {"the node itself replaced", "u", json{{"a", 1}}, {Put("u", json{{"z", true}})}, json{{"z", true}}},
        {"later writes win", "u", json(), {Put("u/a", 1), Put("u/a", 2)}, json{{"a", 2}}},
        {"removing the last child leaves nothing", "u", json{{"a", {{"b", 1}}}}, {Drop("u/a/b")}, json()},
        {"a removal then a set", "u", json{{"a", 1}}, {Drop("u"), Put("u/b", 2)}, json{{"b", 2}}},
        {"a write above replaces the node read", "u/a", json{{"x", 1}}, {Put("u", json{{"a", {{"y", 2}}}})},
         json{{"y", 2}}},
        {"a leaf above leaves nothing below", "u/a", json{{"x", 1}}, {Put("u", 7)}, json()},
        {"a removal above", "u/a", json(1), {Drop("u")}, json()},
        {"another branch is untouched", "u/a", json(1), {Put("u/b", 2), Put("v/a", 3)}, json(1)},
        {"a sibling prefix is another key", "u/a", json(1), {Put("u/ab", 2)}, json(1)},
        {"the root reads everything", "", json{{"u", 1}}, {Put("v/w", 2)}, json{{"u", 1}, {"v", {{"w", 2}}}}},
    };
    for (const auto& c : cases) {
        // The rows share one EXPECT_EQ, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverlayWrites(c.server, c.path, c.writes), c.expected);
    }
}

TEST(WriteQueue, KeepsItsOrderAcrossReopening) {
    TempFolder folder;
    const std::string file = folder / "queue.db";
    std::string error;
    std::vector<std::int64_t> seqs;
    {
        // This queue lives in an inner scope so that it is destroyed before the file is opened
        // again below.
        auto queue = WriteQueue::Open(file, error);
        ASSERT_TRUE(queue) << error;
        for (const char* path : {"u/a", "u/b", "u/c"}) {
            QueuedWrite write = Put(path, path);
            write.uid = "U";
            queue->Append(write);
            seqs.push_back(write.seq);
        }
        EXPECT_LT(seqs[0], seqs[1]);
        EXPECT_LT(seqs[1], seqs[2]);
        queue->MakeDurable(seqs[2]);
        queue->PopFront(seqs[1]);   // not the front: nothing happens
        EXPECT_EQ(queue->Size(), 3u);
        queue->PopFront(seqs[0]);
        EXPECT_EQ(queue->Size(), 2u);
    }
    auto queue = WriteQueue::Open(file, error);
    ASSERT_TRUE(queue) << error;
    // "u/a" was popped before the close, so the two writes left start at "u/b".
    const auto left = queue->Snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].path, "u/b");
    EXPECT_EQ(left[0].value, "u/b");
    EXPECT_EQ(left[0].uid, "U");
    EXPECT_EQ(left[1].seq, seqs[2]);
    EXPECT_TRUE(queue->HasWritesOf("U"));
    EXPECT_FALSE(queue->HasWritesOf("V"));
    QueuedWrite more = Drop("u/d");
    queue->Append(more);
    // Numbering goes on above the highest number from before the reopening, so seq still tells the
    // order.
    EXPECT_GT(more.seq, seqs[2]);
    // Popped in queue order, since PopFront ignores a number that is not at the front.
    queue->PopFront(left[0].seq);
    queue->PopFront(left[1].seq);
    queue->PopFront(more.seq);
    EXPECT_EQ(queue->Size(), 0u);
    // Reset first: in a plain assignment the new Open would run while the old queue was still
    // alive.
    queue.reset();
    queue = WriteQueue::Open(file, error);
    EXPECT_EQ(queue->Size(), 0u);
}
}  // namespace
