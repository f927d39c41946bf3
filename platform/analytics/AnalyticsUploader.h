#pragma once
// Sends the events that JsonLinesAnalytics keeps in the data folder to a
// server, in batches. The log file is the queue: a cursor file beside it
// ("analytics.sent") says how many of its bytes the server has taken, so
// a failed upload, a lost answer or a restart loses nothing, and a batch
// sent again carries the same id (this device's id and where the batch
// starts), which the server keeps once.
//
//     AnalyticsUploader uploader({dataDir, cloud.uploadEvents, &scene.GetTimers()});
//
// A batch holds at most MAX_EVENTS whole lines and MAX_BATCH_BYTES of them;
// a line that is not an event object, or longer than a batch, is skipped
// with a log line. After a failed upload the next waits firstRetry, doubling
// up to longestRetry; a refusal for good (a 4xx other than 401, 408 and
// 429) skips the batch, so one bad batch never holds up the rest.
// Main thread only: `send` does its work elsewhere and answers on the main
// thread (MainThread::Post), possibly after this object is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/Timers.h"

class AnalyticsUploader {
public:
    static constexpr std::size_t MAX_EVENTS = 500;               // the server's limit per batch
    static constexpr std::size_t MAX_BATCH_BYTES = 192 * 1024;   // under the server's 256 KiB body limit

    using Send = std::function<void(std::string body, std::function<void(int status)> done)>;
    struct Options {
        std::string dataDir;        // where analytics.jsonl is
        Send send;                  // one upload; done(HTTP status, 0 for none) on the main thread
        Timers* timers = nullptr;   // the scene's: the period and the pauses run on them
        double period = 30;         // seconds between two looks at the log
        double firstRetry = 5;      // the pause after a failed upload
        double longestRetry = 300;  // the pause never grows past this
    };

    explicit AnalyticsUploader(Options options);   // reads the cursor; the first look is one period away
    ~AnalyticsUploader();                           // an answer still on its way is ignored
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    void Flush();                                   // sends what waits now, unless an upload runs or a pause does
    std::uint64_t Sent() const { return sent; }     // bytes of the log the server has taken
    bool Busy() const { return inFlight; }          // an upload waits for its answer
    double Pause() const { return pause; }          // seconds of the current pause after a failure; 0 when none

    static std::string CursorFile(const std::string& dataDir);   // dataDir + "/analytics.sent"

    // The pure parts, for the fuzz harness. A batch from the log's bytes at
    // the cursor: whole lines only, at most MAX_EVENTS events, the others
    // skipped; `consumed` says how far it reaches, `overlong` that the chunk
    // (full: MAX_BATCH_BYTES long) is one line too long to ever send.
    struct Taken {
        std::string body;            // "" when no event was found
        std::size_t consumed = 0;    // bytes of the chunk the batch covers
        bool overlong = false;
    };
    static Taken Take(std::string_view chunk, bool full, const std::string& batchId);
    struct Cursor {
        std::string device;
        std::uint64_t sent = 0;
    };
    static std::optional<Cursor> ReadCursor(std::string_view text);   // none unless it is one this class wrote

private:
    struct Batch {
        std::string body;
        std::uint64_t end = 0;   // the log's offset after its last line
    };
    Batch Next() const;
    void Answered(std::uint64_t end, int status);
    void SaveCursor() const;

    Options options;
    std::string device;          // this device's id in batch ids, kept in the cursor file
    std::uint64_t sent = 0;
    bool inFlight = false;
    bool waiting = false;        // a pause after a failure runs
    double pause = 0;
    Timers::Handle period = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
