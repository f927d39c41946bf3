/*
 * Reads whole lines from the log at the cursor, sends them as one JSON batch and moves the cursor
 * on once the batch is settled. The period timer calls Flush, which has Next read a chunk and Take
 * cut it into a batch; Answered then either saves the new cursor and flushes again, or starts a
 * pause. The flags inFlight and waiting allow one upload at a time, so the cursor stays put
 * between a send and its answer.
 */
#include "platform/analytics/AnalyticsUploader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace {
constexpr std::size_t MAX_CURSOR_BYTES = 4096;

// Sixteen hex digits of four bits each give 64 random bits, in the exact form UsableDeviceId
// accepts when the cursor is read back.
std::string NewDeviceId() {
    std::random_device rd;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) id += HEX[rd() % 16];
    return id;
}

bool UsableDeviceId(const std::string& id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A line the server will take: an object naming its service, day and event.
bool IsEvent(const nlohmann::json& line) {
    return line.is_object() && line.contains("service") && line["service"].is_string() && line.contains("day") &&
           line["day"].is_string() && line.contains("name") && line["name"].is_string();
}
}  // namespace

std::string AnalyticsUploader::CursorFile(const std::string& dataDir) { return dataDir + "/analytics.sent"; }

// Anything but a complete, well-typed cursor gives none. The unsigned check refuses a negative
// offset and also a fraction such as 12.0.
std::optional<AnalyticsUploader::Cursor> AnalyticsUploader::ReadCursor(std::string_view text) {
    if (text.size() > MAX_CURSOR_BYTES) return std::nullopt;
    const nlohmann::json cursor = ParseJson(text);
    if (!cursor.is_object() || !cursor.contains("device") || !cursor["device"].is_string() ||
        !UsableDeviceId(cursor["device"].get<std::string>()) || !cursor.contains("sent") ||
        !cursor["sent"].is_number_unsigned())
        return std::nullopt;
    return Cursor{cursor["device"].get<std::string>(), cursor["sent"].get<std::uint64_t>()};
}

// Two event lines of 100 and 50 bytes followed by 20 bytes without a newline give consumed = 101 +
// 51 = 152; the 20 bytes stay for a later call.
AnalyticsUploader::Taken AnalyticsUploader::Take(std::string_view chunk, bool full, const std::string& batchId) {
    Taken taken;
    nlohmann::json events = nlohmann::json::array();
    std::size_t at = 0;
    while (events.size() < MAX_EVENTS) {
        const std::size_t newline = chunk.find('\n', at);
        if (newline == std::string_view::npos) {
            taken.overlong = at == 0 && full;   // a line longer than a whole batch would stop the queue for good
            break;                              // else the rest is a line still being written, or the next batch's
        }
        const std::string_view line = chunk.substr(at, newline - at);
        nlohmann::json event = ParseJson(line);
        if (IsEvent(event))
            events.push_back(std::move(event));
        else if (!line.empty())
            LOG_WARN("analytics: a log line that is not an event is skipped");
        // Skipped lines count as consumed too, so a chunk of nothing but bad lines returns an
        // empty body with consumed above zero, which lets Flush move past it.
        at = newline + 1;
        taken.consumed = at;
    }
    if (!events.empty()) taken.body = nlohmann::json{{"batch", batchId}, {"events", std::move(events)}}.dump();
    return taken;
}

AnalyticsUploader::AnalyticsUploader(Options o) : options(std::move(o)) {
    std::ifstream in(CursorFile(options.dataDir), std::ios::binary);
    std::string text(MAX_CURSOR_BYTES, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (const auto cursor = ReadCursor(text)) {
        device = cursor->device;
        sent = cursor->sent;
    } else {
        if (in.gcount() > 0 || std::filesystem::exists(CursorFile(options.dataDir)))
            LOG_WARN("analytics: {} is unreadable; the log is sent again from its start", CursorFile(options.dataDir));
        device = NewDeviceId();
        // Saved before anything is sent, so that a restart finds the same device id again.
        SaveCursor();
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(JsonLinesAnalytics::LogFile(options.dataDir), ec);
    if (!ec && sent > size) sent = 0;   // the log was cleared: its lines start again from nothing
    if (options.timers) period = options.timers->Every(options.period, options.period, [this] { Flush(); }, this);
}

AnalyticsUploader::~AnalyticsUploader() {
    *alive = false;
    // The timer callbacks hold a bare this, so they must go with the object; all were registered
    // under it as owner.
    if (options.timers) options.timers->CancelOwner(this);
}

// Writes a file beside the cursor and renames it over the old one, so a crash halfway through the
// write leaves the previous cursor whole. The inner block closes the stream before the rename.
void AnalyticsUploader::SaveCursor() const {
    const std::string path = CursorFile(options.dataDir), part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << nlohmann::json{{"device", device}, {"sent", sent}}.dump();
        if (!out.flush()) return LOG_ERROR("analytics: {} cannot be written; events may be sent again", part);
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) LOG_ERROR("analytics: {} cannot be replaced: {}", path, ec.message());
}

// Changes no state: Flush decides what to do with the result. An end equal to sent means that no
// whole line waits.
AnalyticsUploader::Batch AnalyticsUploader::Next() const {
    Batch batch;
    batch.end = sent;
    std::ifstream in(JsonLinesAnalytics::LogFile(options.dataDir), std::ios::binary);
    if (!in) return batch;
    in.seekg(static_cast<std::streamoff>(sent));
    std::string chunk(MAX_BATCH_BYTES, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<std::size_t>(in.gcount()));

    const Taken taken = Take(chunk, chunk.size() == MAX_BATCH_BYTES, device + "-" + std::to_string(sent));
    batch.body = taken.body;
    batch.end = sent + taken.consumed;
    if (taken.overlong) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');   // the rest of it, never held in memory
        LOG_WARN("analytics: a log line of over {} bytes is skipped", MAX_BATCH_BYTES);
        // Take consumed nothing here, so the end is the chunk plus what ignore dropped, newline
        // included. A line of 200000 bytes and its newline: 196608 + 3393 = 200001.
        batch.end += chunk.size() + static_cast<std::uint64_t>(in.gcount());
    }
    return batch;
}

void AnalyticsUploader::Flush() {
    if (inFlight || waiting || !options.send) return;
    Batch batch = Next();
    while (batch.body.empty()) {
        if (batch.end == sent) return;   // nothing waits
        sent = batch.end;                // only skipped lines: move past them
        SaveCursor();
        batch = Next();
    }
    // Set before the call, because an answer given inside send would clear it first and a later
    // assignment would then block every further upload.
    inFlight = true;
    // The answer may come after destruction; the weak pointer expires with the member, so this is
    // not touched then.
    std::weak_ptr<bool> live = alive;
    options.send(batch.body, [this, live, end = batch.end](int status) {
        if (!live.expired()) Answered(end, status);
    });
}

// Sorts the status three ways: 2xx is taken; 0, 401, 408, 429 and 5xx are tried again with the
// cursor unmoved; the rest, such as 400, moves the cursor as if taken.
void AnalyticsUploader::Answered(std::uint64_t end, int status) {
    inFlight = false;
    const bool taken = status >= 200 && status < 300;
    const bool later = status == 0 || status == 401 || status == 408 || status == 429 || status >= 500;
    if (taken || !later) {
        if (!taken) LOG_WARN("analytics: the server refused a batch for good ({}); it is skipped", status);
        sent = end;
        pause = 0;
        SaveCursor();
        // Goes through the timer instead of calling Flush directly, so a send that answers at once
        // cannot nest Flush and Answered ever deeper over a long log.
        if (options.timers) options.timers->After(0, [this] { Flush(); }, this);   // more may wait
        return;
    }
    // With the default options, failures in a row wait 5, 10, 20, 40, 80, 160 and then 300
    // seconds, since 320 is over the limit.
    pause = pause == 0 ? options.firstRetry : std::min(pause * 2, options.longestRetry);
    LOG_INFO("analytics: upload not taken ({}); next try in {} s", status, pause);
    if (!options.timers) return;
    // Holds back the periodic Flush as well, which would otherwise cut the pause short. The pause
    // value itself is kept, so the next failure can double it.
    waiting = true;
    options.timers->After(pause, [this] {
        waiting = false;
        Flush();
    }, this);
}
