// Load on a cloud server over loopback: every client writes one key of
// its own player record per request, the way the game's sync writes
// ("coins", "gems", ...), waiting for each answer before the next.
// Cases: N closed-loop clients (writes/s, p50, p99, max), each with a
// probe beside it: 16 more connections on a thread of their own writing at
// a fixed total rate (--probe-rate), each write's latency counted from its
// scheduled moment, as a player feels the server under that load; and an open-loop
// fixed rate alone (latency from each write's scheduled moment, so a stall
// counts fully). The data is fair: --players players (1,000 unless given),
// each holding the whole new-player record (--record FILE, the
// new-user-setup document), before any case; the clients and the probe
// write into the first 80 of them. Run by bench/cloud-load.sh against scratch-cloud (SQLite,
// PostgreSQL) and json-server; the script restarts each server and runs
// this again with --verify to count only the writes that survived.
//
//   bench_CloudLoad --kind scratch|json-server --url http://HOST:PORT --ledger FILE
//                   [--clients 1,16,64] [--seconds 5] [--rate 1000] [--probe-rate 1000] [--threads 4]
//                   [--players 1000 --record assets/cloud/new-user-setup.json] [benchmark flags]
//   bench_CloudLoad --verify --kind ... --url ... --ledger FILE
//
// The client must cost far less than the server it measures, so a client
// is one keep-alive TCP connection, not a thread: a few threads each run an
// epoll loop over their share of the connections, one send() per request
// and no copies beyond the socket's. Sign-in and --verify are untimed and
// use cpp-httplib. The client's own CPU per 100k requests is reported with
// every case, to tell a client-bound run from a server-bound one.
//
// Sections: options and players; ResponseParser; Connection (request
// building); Worker (the epoll loop and the connection state machine);
// the two cases; sign-in, ledger and verify; main.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <latch>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> KEYS = {"coins",         "gems",       "level",      "name",
                                       "avatar-image",  "avatar-border", "country-id", "user-id",
                                       "biggest-win",   "cards-played", "jackpots",  "wins"};
constexpr int MAX_CLIENTS = 64;
constexpr int FIXED_RATE_CLIENTS = 16;
constexpr auto ANSWER_GRACE = std::chrono::seconds(30);      // a write unanswered this long after the case is an error
constexpr auto RECONNECT_BACKOFF = std::chrono::milliseconds(10);   // after a refused or failed connection

struct Options {
    std::string kind = "scratch";
    std::string host = "127.0.0.1";
    int port = 0;
    std::string ledger;
    std::vector<int> clients{1, 16, 64};
    double seconds = 5;
    double rate = 1000;
    int threads = 4;   // client threads at most; a case with fewer connections uses one thread each
    double probeRate = 1000;  // writes/s of the probe beside each closed-loop case; 0: none
    int players = 1000;       // players holding the whole record; at least the clients and the probe
    std::string record;       // the new-player record (scratch; json-server's are in its db.json)
    bool verify = false;
};

Options options;
sockaddr_storage serverAddress{};
socklen_t serverAddressLength = 0;

// One player record per client, and what the server acknowledged for it.
struct Player {
    std::string uid;      // scratch: the cloud user; json-server: the record id
    std::string token;
    long seq = 0;         // next value to write; value v goes to KEYS[v % KEYS.size()]
    std::vector<long> lastAcked = std::vector<long>(KEYS.size(), -1);
    long acked = 0;
    long errors = 0;
};

std::vector<Player> players(MAX_CLIENTS + FIXED_RATE_CLIENTS);  // the clients', then the probe's

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IContains(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return false;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (IEquals(haystack.substr(i, needle.size()), needle)) return true;
    }
    return false;
}

// ---- ResponseParser: one HTTP/1.1 response, fed as it arrives ----------

// Status line, headers, then a body framed by Content-Length, by chunks,
// or by the server closing the connection.
class ResponseParser {
public:
    enum class Result { NEED_MORE, DONE, BAD };

    void Reset() {
        buffer.clear();
        headerEnd = 0;
        status = 0;
        contentLength = -1;
        chunked = untilClose = closes = false;
    }
    Result Feed(const char* data, size_t size);   // after each read; DONE once the whole response is in
    Result Finish();                               // at end of stream; DONE only for a close-framed body
    int Status() const { return status; }
    bool KeepsAlive() const { return !closes && !untilClose; }   // false: the server closes after this answer

private:
    static constexpr size_t MAX_HEADER = 64 * 1024;
    std::string buffer;
    size_t headerEnd = 0;   // offset of the body; 0 while the headers are incomplete
    int status = 0;
    long contentLength = -1;
    bool chunked = false, untilClose = false, closes = false;

    Result ParseHeaders();
    Result BodyComplete() const;
    Result ChunksComplete() const;
};

ResponseParser::Result ResponseParser::Feed(const char* data, size_t size) {
    const size_t scanFrom = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.append(data, size);
    if (headerEnd == 0) {
        const size_t end = buffer.find("\r\n\r\n", scanFrom);
        if (end == std::string::npos) return buffer.size() > MAX_HEADER ? Result::BAD : Result::NEED_MORE;
        headerEnd = end + 4;
        if (ParseHeaders() == Result::BAD) return Result::BAD;
    }
    return BodyComplete();
}

ResponseParser::Result ResponseParser::Finish() {
    return headerEnd != 0 && untilClose ? Result::DONE : Result::BAD;
}

ResponseParser::Result ResponseParser::ParseHeaders() {
    const std::string_view head(buffer.data(), headerEnd - 2);   // each line keeps its "\r\n"
    const size_t lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    if (statusLine.size() < 12 || statusLine.substr(0, 5) != "HTTP/") return Result::BAD;
    const size_t space = statusLine.find(' ');
    if (space == std::string_view::npos || space + 4 > statusLine.size()) return Result::BAD;
    const char* digits = statusLine.data() + space + 1;
    if (std::from_chars(digits, digits + 3, status).ec != std::errc()) return Result::BAD;
    const bool http10 = statusLine.substr(0, 8) == "HTTP/1.0";
    bool keepAliveHeader = false;
    for (size_t at = lineEnd + 2; at < head.size();) {
        const size_t next = head.find("\r\n", at);
        const std::string_view line = head.substr(at, next - at);
        at = next + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return Result::BAD;
        const std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (IEquals(name, "content-length")) {
            if (std::from_chars(value.data(), value.data() + value.size(), contentLength).ec != std::errc() ||
                contentLength < 0) {
                return Result::BAD;
            }
        } else if (IEquals(name, "transfer-encoding")) {
            chunked = IContains(value, "chunked");
        } else if (IEquals(name, "connection")) {
            closes = closes || IContains(value, "close");
            keepAliveHeader = keepAliveHeader || IContains(value, "keep-alive");
        }
    }
    if (http10 && !keepAliveHeader) closes = true;
    const bool noBody = status / 100 == 1 || status == 204 || status == 304;
    if (noBody) contentLength = 0;
    untilClose = !noBody && !chunked && contentLength < 0;
    return Result::DONE;
}

ResponseParser::Result ResponseParser::BodyComplete() const {
    if (chunked) return ChunksComplete();
    if (contentLength >= 0) {
        return buffer.size() - headerEnd >= static_cast<size_t>(contentLength) ? Result::DONE : Result::NEED_MORE;
    }
    return Result::NEED_MORE;   // framed by the close: Finish() ends it
}

// Walks the chunks from the start of the body each time; answers here are small.
ResponseParser::Result ResponseParser::ChunksComplete() const {
    size_t at = headerEnd;
    for (;;) {
        const size_t lineEnd = buffer.find("\r\n", at);
        if (lineEnd == std::string::npos) return Result::NEED_MORE;
        size_t size = 0;
        const auto parsed = std::from_chars(buffer.data() + at, buffer.data() + lineEnd, size, 16);
        if (parsed.ptr == buffer.data() + at) return Result::BAD;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            const size_t trailersEnd = buffer.compare(at, 2, "\r\n") == 0 ? at : buffer.find("\r\n\r\n", at);
            return trailersEnd == std::string::npos ? Result::NEED_MORE : Result::DONE;
        }
        if (buffer.size() < at + size + 2) return Result::NEED_MORE;
        at += size + 2;
    }
}

// ---- Connection: one client, its socket and the write in flight --------

enum class State {
    CLOSED,       // no socket; reconnects when its next write is due (not before retryAt)
    CONNECTING,   // non-blocking connect under way, the write waiting for it
    SENDING,      // part of the request still to send (the socket buffer was full)
    WAITING,      // request sent, answer not complete
    IDLE,         // connected, nothing in flight
};

struct Connection {
    Player* player = nullptr;
    int fd = -1;
    State state = State::CLOSED;
    bool answered = false;           // an answer came on this socket: a later failure reconnects at once
    Clock::time_point retryAt{};
    // The write in flight.
    std::string request;
    size_t sent = 0;
    long value = 0;
    size_t key = 0;
    Clock::time_point origin{};      // latency counts from here: the send, or the scheduled moment
    ResponseParser parser;
    // Fixed rate: write i is due at first + i * interval.
    long issued = 0;
    long total = 0;
    Clock::time_point first{};
    std::chrono::duration<double> interval{};
    // Results of the case.
    std::vector<double> samples;     // ms; reserved before the clock starts
    long acked = 0;
    long errors = 0;
    // The request up to "Content-Length: ", one per key, built once.
    std::vector<std::string> heads;

    bool InFlight() const { return state == State::CONNECTING || state == State::SENDING || state == State::WAITING; }
    void Prepare(Player& owner);
    void BuildRequest();
};

void Connection::Prepare(Player& owner) {
    player = &owner;
    heads.resize(KEYS.size());
    const std::string host = "Host: " + options.host + ":" + std::to_string(options.port) + "\r\n";
    for (size_t k = 0; k < KEYS.size(); ++k) {
        if (options.kind == "scratch") {
            heads[k] = "PUT /v1/db/user-public/" + owner.uid + "/" + KEYS[k] + "?kind=int32 HTTP/1.1\r\n" + host +
                       "Authorization: Bearer " + owner.token + "\r\n";
        } else {
            heads[k] = "PATCH /users/" + owner.uid + " HTTP/1.1\r\n" + host;
        }
        heads[k] += "Content-Type: application/json\r\nContent-Length: ";
    }
}

// The next value of this player, as one buffer for one send().
void Connection::BuildRequest() {
    value = player->seq++;
    key = static_cast<size_t>(value) % KEYS.size();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view number(digits, static_cast<size_t>(end - digits));
    const size_t bodySize = options.kind == "scratch" ? number.size() : number.size() + KEYS[key].size() + 5;
    char length[24];
    const auto lengthEnd = std::to_chars(length, length + sizeof length, bodySize).ptr;
    request.assign(heads[key]);
    request.append(length, lengthEnd);
    request.append("\r\n\r\n");
    if (options.kind == "scratch") {
        request.append(number);
    } else {
        request.append("{\"").append(KEYS[key]).append("\":").append(number).append("}");
    }
    sent = 0;
}

// ---- Worker: one thread's epoll loop over its connections --------------

// What the connections do in one run of the loop.
struct Plan {
    bool closedLoop = true;          // true: write again as soon as answered, until end
    Clock::time_point end{};         // closed loop: no write starts after this
    Clock::time_point deadline{};    // writes still unanswered now are errors
    bool record = true;              // false for the warm-up write
};

class Worker {
public:
    explicit Worker(std::vector<Connection*> connections);
    ~Worker();
    void Run(const Plan& plan);   // returns when every connection is done with the plan

private:
    std::vector<Connection*> connections;
    int epollFd = -1;
    int timerFd = -1;
    Clock::time_point armed = Clock::time_point::max();
    Plan plan;

    bool NextDue(const Connection& c, Clock::time_point now, Clock::time_point& due) const;
    void Tick(Connection& c, Clock::time_point now, Clock::time_point& wake, bool& busy);
    void Start(Connection& c, Clock::time_point origin, Clock::time_point now);
    void Connect(Connection& c, Clock::time_point now);
    void OnConnected(Connection& c, Clock::time_point now);
    void Send(Connection& c, Clock::time_point now);
    void OnReadable(Connection& c);
    void Complete(Connection& c, Clock::time_point now);
    void Fail(Connection& c, Clock::time_point now);
    void Close(Connection& c, Clock::time_point retryAt);
    void Watch(Connection& c, int op, bool writable);
    void Arm(Clock::time_point wake);
};

Worker::Worker(std::vector<Connection*> connections_) : connections(std::move(connections_)) {
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);   // steady_clock is CLOCK_MONOTONIC
    if (epollFd < 0 || timerFd < 0) {
        std::perror("bench: epoll/timerfd");
        std::exit(1);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;   // the timer; connections carry their own pointer
    epoll_ctl(epollFd, EPOLL_CTL_ADD, timerFd, &event);
}

Worker::~Worker() {
    for (Connection* c : connections) Close(*c, {});
    close(timerFd);
    close(epollFd);
}

void Worker::Run(const Plan& plan_) {
    plan = plan_;
    std::array<epoll_event, 64> events;
    for (;;) {
        const auto now = Clock::now();
        auto wake = Clock::time_point::max();
        bool busy = false;
        for (Connection* c : connections) Tick(*c, now, wake, busy);
        if (!busy) return;
        Arm(wake);
        const int count = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), -1);
        if (count < 0 && errno != EINTR) {
            std::perror("bench: epoll_wait");
            std::exit(1);
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.ptr == nullptr) {
                uint64_t expirations;
                [[maybe_unused]] const auto ignored = read(timerFd, &expirations, sizeof expirations);
                armed = Clock::time_point::max();
                continue;
            }
            Connection& c = *static_cast<Connection*>(events[i].data.ptr);
            const uint32_t what = events[i].events;
            if (c.state == State::CONNECTING) {
                OnConnected(c, Clock::now());
                continue;
            }
            if (what & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) OnReadable(c);
            if (c.state == State::SENDING && (what & EPOLLOUT)) Send(c, Clock::now());
        }
    }
}

// When this connection's next write is due, if it has one.
bool Worker::NextDue(const Connection& c, Clock::time_point now, Clock::time_point& due) const {
    if (plan.closedLoop) {
        due = now;
        return now < plan.end;
    }
    if (c.issued >= c.total) return false;
    due = c.first + std::chrono::duration_cast<Clock::duration>(c.interval * static_cast<double>(c.issued));
    return true;
}

// Starts what is due, gives up what is overdue, and notes the earliest
// moment this connection needs the loop again.
void Worker::Tick(Connection& c, Clock::time_point now, Clock::time_point& wake, bool& busy) {
    if (c.InFlight()) {
        if (now >= plan.deadline) {
            Fail(c, now);
        } else {
            busy = true;
            wake = std::min(wake, plan.deadline);
            return;
        }
    }
    if (now >= plan.deadline) return;   // past the grace: what is not sent yet never will be
    Clock::time_point due;
    if (!NextDue(c, now, due)) return;
    busy = true;
    const auto startAt = c.state == State::CLOSED ? std::max(due, c.retryAt) : due;
    if (startAt > now) {
        wake = std::min(wake, startAt);
        if (plan.closedLoop) wake = std::min(wake, plan.end);
        return;
    }
    Start(c, plan.closedLoop ? now : due, now);
    if (c.InFlight()) wake = std::min(wake, plan.deadline);
}

void Worker::Start(Connection& c, Clock::time_point origin, Clock::time_point now) {
    ++c.issued;
    c.origin = origin;
    c.BuildRequest();
    c.parser.Reset();
    if (c.fd < 0) {
        Connect(c, now);
    } else {
        Send(c, now);
    }
}

void Worker::Connect(Connection& c, Clock::time_point now) {
    c.fd = socket(serverAddress.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) {
        Fail(c, now);
        return;
    }
    c.answered = false;
    const int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(c.fd, reinterpret_cast<const sockaddr*>(&serverAddress), serverAddressLength) == 0) {
        Watch(c, EPOLL_CTL_ADD, false);
        Send(c, now);
    } else if (errno == EINPROGRESS) {
        c.state = State::CONNECTING;
        Watch(c, EPOLL_CTL_ADD, true);
    } else {
        Fail(c, now);
    }
}

void Worker::OnConnected(Connection& c, Clock::time_point now) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        Fail(c, now);
        return;
    }
    Watch(c, EPOLL_CTL_MOD, false);
    Send(c, now);
}

void Worker::Send(Connection& c, Clock::time_point now) {
    const ssize_t n = send(c.fd, c.request.data() + c.sent, c.request.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Fail(c, now);
        return;
    }
    if (n > 0) c.sent += static_cast<size_t>(n);
    const bool wasSending = c.state == State::SENDING;
    if (c.sent == c.request.size()) {
        c.state = State::WAITING;
        if (wasSending) Watch(c, EPOLL_CTL_MOD, false);
    } else {
        c.state = State::SENDING;
        if (!wasSending) Watch(c, EPOLL_CTL_MOD, true);
    }
}

void Worker::OnReadable(Connection& c) {
    char data[16 * 1024];
    const ssize_t n = recv(c.fd, data, sizeof data, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    const auto now = Clock::now();
    if (!c.InFlight()) {
        Close(c, now);   // the server closed (or spoke on) a connection with nothing asked: open a fresh one when needed
        return;
    }
    ResponseParser::Result result;
    if (n > 0) {
        result = c.parser.Feed(data, static_cast<size_t>(n));
    } else if (n == 0) {
        result = c.parser.Finish();
    } else {
        result = ResponseParser::Result::BAD;
    }
    if (result == ResponseParser::Result::DONE) {
        Complete(c, now);
        if (n == 0) Close(c, now);
    } else if (result == ResponseParser::Result::BAD) {
        Fail(c, now);
    }
}

void Worker::Complete(Connection& c, Clock::time_point now) {
    if (plan.record) c.samples.push_back(std::chrono::duration<double, std::milli>(now - c.origin).count());
    if (c.parser.Status() == 200) {
        c.player->lastAcked[c.key] = c.value;
        ++c.player->acked;
        ++c.acked;
    } else {
        ++c.player->errors;
        ++c.errors;
    }
    c.answered = true;
    c.state = State::IDLE;
    if (!c.parser.KeepsAlive()) Close(c, now);
}

// The write in flight is not acknowledged, whatever the server did with it.
void Worker::Fail(Connection& c, Clock::time_point now) {
    if (plan.record) c.samples.push_back(std::chrono::duration<double, std::milli>(now - c.origin).count());
    ++c.player->errors;
    ++c.errors;
    Close(c, c.answered ? now : now + RECONNECT_BACKOFF);
}

void Worker::Close(Connection& c, Clock::time_point retryAt) {
    if (c.fd >= 0) close(c.fd);   // also leaves the epoll set
    c.fd = -1;
    c.state = State::CLOSED;
    c.retryAt = retryAt;
}

void Worker::Watch(Connection& c, int op, bool writable) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (writable ? EPOLLOUT : 0u);
    event.data.ptr = &c;
    epoll_ctl(epollFd, op, c.fd, &event);
}

// The timer fires at the earliest due moment, to the nanosecond: epoll_wait's
// millisecond timeout would add up to 1 ms to every scheduled write.
void Worker::Arm(Clock::time_point wake) {
    if (wake == armed) return;
    armed = wake;
    itimerspec due{};
    if (wake != Clock::time_point::max()) {
        const auto ns = std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 wake.time_since_epoch()).count());
        due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &due, nullptr);
}

// ---- The two cases -----------------------------------------------------

double Percentile(std::vector<double>& samples, double p) {
    if (samples.empty()) return 0;
    const size_t at = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(at), samples.end());
    return samples[at];
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the connections on their threads: a warm-up write each (opens the
// connections before the clock starts), then the plan made by makePlan at
// the moment the clock starts; reports the case.
template <typename MakePlan>
void RunCase(benchmark::State& state, const std::string& name, std::vector<Connection>& connections,
             MakePlan makePlan, std::vector<Connection>* probe = nullptr) {
    const int threadCount = std::max(1, std::min<int>(options.threads, static_cast<int>(connections.size())));
    std::latch ready(threadCount + (probe != nullptr ? 1 : 0)), go(1);
    Plan plan, probePlan;
    std::vector<std::thread> threads;
    // A thread over its connections: a warm-up write each, then its plan once the clock starts.
    auto spawn = [&](std::vector<Connection*> mine, const Plan& runPlan) {
        threads.emplace_back([&ready, &go, &runPlan, mine] {
            Worker worker(mine);
            for (Connection* c : mine) c->total = 1, c->first = {};
            worker.Run({.closedLoop = false, .deadline = Clock::now() + ANSWER_GRACE, .record = false});
            for (Connection* c : mine) c->acked = c->errors = c->issued = 0;
            ready.count_down();
            go.wait();
            worker.Run(runPlan);
        });
    };
    if (probe != nullptr) {
        // A thread and connections of its own: the load's epoll loops never delay it.
        std::vector<Connection*> mine;
        for (Connection& c : *probe) mine.push_back(&c);
        spawn(mine, probePlan);
    }
    for (int t = 0; t < threadCount; ++t) {
        std::vector<Connection*> mine;
        for (size_t c = static_cast<size_t>(t); c < connections.size(); c += static_cast<size_t>(threadCount)) {
            mine.push_back(&connections[c]);
        }
        spawn(mine, plan);
    }
    ready.wait();
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    plan = makePlan(start);
    if (probe != nullptr) {
        // As FixedRate: the connections interleave evenly within one interval.
        const std::chrono::duration<double> interval(static_cast<double>(probe->size()) / options.probeRate);
        const long each = static_cast<long>(options.seconds * options.probeRate / static_cast<double>(probe->size()));
        for (size_t c = 0; c < probe->size(); ++c) {
            (*probe)[c].first = start + std::chrono::duration_cast<Clock::duration>(
                                            interval * static_cast<double>(c) / static_cast<double>(probe->size()));
            (*probe)[c].interval = interval;
            (*probe)[c].total = each;
        }
        probePlan = Plan{.closedLoop = false,
                         .deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                 interval * static_cast<double>(each)) + ANSWER_GRACE,
                         .record = true};
    }
    go.count_down();
    for (auto& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;

    std::vector<double> all;
    long writes = 0, errors = 0;
    for (auto& c : connections) {
        all.insert(all.end(), c.samples.begin(), c.samples.end());
        writes += c.acked;
        errors += c.errors;
    }
    const double requests = static_cast<double>(writes + errors);
    state.SetIterationTime(elapsed);
    state.counters["writes_per_s"] = static_cast<double>(writes) / elapsed;
    state.counters["p50_ms"] = Percentile(all, 0.50);
    state.counters["p99_ms"] = Percentile(all, 0.99);
    state.counters["max_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    if (probe != nullptr) {
        std::vector<double> felt;
        long probeErrors = 0;
        for (Connection& c : *probe) {
            felt.insert(felt.end(), c.samples.begin(), c.samples.end());
            probeErrors += c.errors;
        }
        state.counters["probe_p50_ms"] = Percentile(felt, 0.50);
        state.counters["probe_p99_ms"] = Percentile(felt, 0.99);
        state.counters["probe_max_ms"] = felt.empty() ? 0 : *std::max_element(felt.begin(), felt.end());
        state.counters["probe_errors"] = static_cast<double>(probeErrors);
    }
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["client_cpu_s_per_100k"] = requests > 0 ? cpu / requests * 1e5 : 0;
    state.counters["client_cores"] = cpu / elapsed;
    std::fprintf(stderr, "bench: %s: %.0f writes/s, %ld errors, client %d threads, %.3f CPU s per 100k requests (%.2f cores)\n",
                 name.c_str(), static_cast<double>(writes) / elapsed, errors, threadCount,
                 requests > 0 ? cpu / requests * 1e5 : 0, cpu / elapsed);
}

// N clients, each writing as fast as its answers come back.
void ClosedLoop(benchmark::State& state, int clients) {
    for (auto _ : state) {
        std::vector<Connection> connections(static_cast<size_t>(clients));
        // Room for 400k writes/s in total and 50k/s on one connection, beyond what loopback gives;
        // a faster run only grows the vectors.
        const size_t expected =
            static_cast<size_t>(options.seconds * std::min(50000.0, 400000.0 / clients)) + 1024;
        for (int c = 0; c < clients; ++c) {
            connections[static_cast<size_t>(c)].Prepare(players[static_cast<size_t>(c)]);
            connections[static_cast<size_t>(c)].samples.reserve(expected);
        }
        std::vector<Connection> probe(FIXED_RATE_CLIENTS);
        for (size_t c = 0; c < probe.size(); ++c) {
            probe[c].Prepare(players[MAX_CLIENTS + c]);
            probe[c].samples.reserve(static_cast<size_t>(options.seconds * options.probeRate / FIXED_RATE_CLIENTS) + 16);
        }
        RunCase(
            state, "clients:" + std::to_string(clients), connections,
            [](Clock::time_point start) {
                const auto end =
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
                return Plan{.closedLoop = true, .end = end, .deadline = end + ANSWER_GRACE, .record = true};
            },
            options.probeRate > 0 ? &probe : nullptr);
    }
}

// A fixed total rate spread over 16 clients; each write is due at its
// scheduled moment and its latency counts from then. A client still waiting
// for its previous answer sends the next write as soon as that answer comes.
void FixedRate(benchmark::State& state) {
    for (auto _ : state) {
        const std::chrono::duration<double> interval(FIXED_RATE_CLIENTS / options.rate);   // between one client's writes
        const long perClientWrites = static_cast<long>(options.seconds * options.rate / FIXED_RATE_CLIENTS);
        std::vector<Connection> connections(FIXED_RATE_CLIENTS);
        for (size_t c = 0; c < connections.size(); ++c) {
            connections[c].Prepare(players[c]);
            connections[c].samples.reserve(static_cast<size_t>(perClientWrites) + 1);
        }
        RunCase(state, "fixed_rate:" + std::to_string(static_cast<int>(options.rate)), connections, [&](Clock::time_point start) {
            for (size_t c = 0; c < connections.size(); ++c) {
                // Clients interleave evenly within one interval.
                connections[c].first = start + std::chrono::duration_cast<Clock::duration>(
                                                   interval * static_cast<double>(c) / FIXED_RATE_CLIENTS);
                connections[c].interval = interval;
                connections[c].total = perClientWrites;
            }
            const auto last = start + std::chrono::duration_cast<Clock::duration>(
                                          interval * static_cast<double>(perClientWrites));
            return Plan{.closedLoop = false, .deadline = last + ANSWER_GRACE, .record = true};
        });
    }
}

// ---- Sign-in, ledger, verify (untimed, cpp-httplib) --------------------

std::unique_ptr<httplib::Client> HttpClient() {
    auto client = std::make_unique<httplib::Client>(options.host, options.port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    return client;
}

bool ResolveServer() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found) != 0 || !found) {
        std::cerr << "bench: cannot resolve " << options.host << "\n";
        return false;
    }
    std::memcpy(&serverAddress, found->ai_addr, found->ai_addrlen);
    serverAddressLength = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

// Signs in --players players and gives each the whole new-player record
// (scratch); json-server's db.json already holds them, ids 1 to --players.
// The first MAX_CLIENTS + FIXED_RATE_CLIENTS are the clients' and the probe's.
bool SetUpPlayers() {
    nlohmann::json record;
    if (options.kind == "scratch") {
        std::ifstream in(options.record);
        record = nlohmann::json::parse(in, nullptr, false);
        if (!record.is_object() || !record.contains("user-public") || !record.contains("user-private")) {
            std::cerr << "bench: --record must name the new-player record (user-public and user-private)\n";
            return false;
        }
    }
    auto http = HttpClient();
    const std::string pub = record.is_object() ? record["user-public"].dump() : "";
    const std::string priv = record.is_object() ? record["user-private"].dump() : "";
    for (int p = 0; p < options.players; ++p) {
        Player& player = p < static_cast<int>(players.size()) ? players[static_cast<size_t>(p)] : players.emplace_back();
        if (options.kind == "scratch") {
            auto result = http->Post("/v1/auth/anonymous", "", "application/json");
            if (!result || result->status != 200) {
                std::cerr << "bench: anonymous sign-in failed\n";
                return false;
            }
            const auto session = nlohmann::json::parse(result->body);
            player.uid = session["uid"];
            player.token = session["idToken"];
            const httplib::Headers auth{{"Authorization", "Bearer " + player.token}};
            for (const auto& [half, body] : {std::pair{"user-public", &pub}, std::pair{"user-private", &priv}}) {
                auto put = http->Put("/v1/db/" + std::string(half) + "/" + player.uid, auth, *body, "application/json");
                if (!put || put->status != 200) {
                    std::cerr << "bench: writing a player's record failed\n";
                    return false;
                }
            }
        } else {
            player.uid = std::to_string(p + 1);
        }
    }
    players.resize(MAX_CLIENTS + FIXED_RATE_CLIENTS);  // only these are written and verified
    return true;
}

void SaveLedger() {
    nlohmann::json ledger = nlohmann::json::array();
    for (const auto& player : players) {
        ledger.push_back({{"uid", player.uid}, {"token", player.token}, {"lastAcked", player.lastAcked},
                          {"acked", player.acked}, {"errors", player.errors}});
    }
    std::ofstream(options.ledger) << ledger.dump();
}

// After the restart: every key must hold its last acknowledged value; a key
// holding an older one lost the acknowledged writes after it.
int Verify() {
    std::ifstream in(options.ledger);
    const auto ledger = nlohmann::json::parse(in, nullptr, false);
    if (!ledger.is_array()) {
        std::cerr << "bench: no ledger at " << options.ledger << "\n";
        return 1;
    }
    // The keys start with the record's values (scratch): one still there
    // means every write to it was lost, unless it is what was acknowledged.
    nlohmann::json initial = nlohmann::json::object();
    if (!options.record.empty()) {
        std::ifstream recordFile(options.record);
        const auto record = nlohmann::json::parse(recordFile, nullptr, false);
        if (record.is_object() && record.contains("user-public")) initial = record["user-public"];
    }
    auto http = HttpClient();
    long acked = 0, lost = 0;
    for (const auto& player : ledger) {
        acked += player["acked"].get<long>();
        httplib::Result result{nullptr, httplib::Error::Unknown};
        const std::string uid = player["uid"];
        if (options.kind == "scratch") {
            result = http->Get("/v1/db/user-public/" + uid,
                               {{"Authorization", "Bearer " + player["token"].get<std::string>()}});
        } else {
            result = http->Get("/users/" + uid);
        }
        const auto record = result && result->status == 200 ? nlohmann::json::parse(result->body, nullptr, false)
                                                            : nlohmann::json();
        for (size_t k = 0; k < KEYS.size(); ++k) {
            const long want = player["lastAcked"][k].get<long>();
            if (want < 0) continue;
            long have = -1;
            if (record.is_object() && record.contains(KEYS[k]) && record[KEYS[k]].is_number()) {
                have = record[KEYS[k]].get<long>();
                if (initial.contains(KEYS[k]) && initial[KEYS[k]] == record[KEYS[k]] && have != want) have = -1;
            }
            // The values of key k are k, k + K, k + 2K, ...; the ones above what survived are lost.
            const long K = static_cast<long>(KEYS.size());
            if (have < want) lost += have >= 0 ? (want - have) / K : (want - static_cast<long>(k)) / K + 1;
        }
    }
    std::cout << nlohmann::json{{"acked", acked}, {"lost", lost}, {"durable", acked - lost}}.dump() << "\n";
    return 0;
}

bool ParseOptions(int& argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--kind") options.kind = next();
        else if (arg == "--url") {
            // http://HOST:PORT; a bracketed IPv6 host keeps its colons inside the brackets.
            std::string url = next();
            if (url.rfind("http://", 0) == 0) url.erase(0, 7);
            url = url.substr(0, url.find('/'));
            const auto colon = url.rfind(':');
            options.port = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
            std::string host = url.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            if (!host.empty()) options.host = host;
        } else if (arg == "--ledger") options.ledger = next();
        else if (arg == "--seconds") options.seconds = std::atof(next().c_str());
        else if (arg == "--rate") options.rate = std::atof(next().c_str());
        else if (arg == "--threads") options.threads = std::atoi(next().c_str());
        else if (arg == "--probe-rate") options.probeRate = std::atof(next().c_str());
        else if (arg == "--players") options.players = std::atoi(next().c_str());
        else if (arg == "--record") options.record = next();
        else if (arg == "--verify") options.verify = true;
        else if (arg == "--clients") {
            options.clients.clear();
            std::stringstream list(next());
            for (std::string item; std::getline(list, item, ',');) options.clients.push_back(std::atoi(item.c_str()));
        } else rest.push_back(argv[i]);
    }
    for (size_t i = 0; i < rest.size(); ++i) argv[i] = rest[i];
    argc = static_cast<int>(rest.size());
    const bool clientsFit = std::all_of(options.clients.begin(), options.clients.end(),
                                        [](int n) { return n >= 1 && n <= MAX_CLIENTS; });
    return options.port > 0 && !options.ledger.empty() && clientsFit && options.threads >= 1 &&
           options.players >= MAX_CLIENTS + FIXED_RATE_CLIENTS && options.probeRate >= 0 &&
           (options.verify || options.kind != "scratch" || !options.record.empty()) &&
           (options.kind == "scratch" || options.kind == "json-server");
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        std::cerr << "usage: bench_CloudLoad --kind scratch|json-server --url http://HOST:PORT --ledger FILE "
                     "[--verify] [--clients 1,16,64] [--seconds S] [--rate R] [--probe-rate R] [--threads T] "
                     "[--players N --record FILE]\n";
        return 2;
    }
    if (options.verify) return Verify();
    if (!ResolveServer() || !SetUpPlayers()) return 1;
    for (const int clients : options.clients) {
        benchmark::RegisterBenchmark(("writes/clients:" + std::to_string(clients)).c_str(),
                                     [clients](benchmark::State& state) { ClosedLoop(state, clients); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    if (options.rate > 0) {
        benchmark::RegisterBenchmark(("writes/fixed_rate:" + std::to_string(static_cast<int>(options.rate))).c_str(),
                                     FixedRate)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SaveLedger();
    return 0;
}
