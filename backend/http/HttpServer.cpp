#include "backend/http/HttpServer.h"

#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace backend::http {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint64_t WAKE_ID = 0;
constexpr std::uint64_t LISTEN_ID = 1;
constexpr std::size_t READ_CHUNK = 64 * 1024;
// A body over the limit is read and thrown away, so the client hears the
// 413 instead of a reset; one far over it is not worth reading.
constexpr std::size_t MAX_DISCARD_BYTES = 64 * 1024 * 1024;
// Once a request is in hand, this much of the next ones may wait in memory;
// beyond it the socket is left unread until the answer is out.
constexpr std::size_t MAX_WAITING_INPUT = 1024 * 1024;
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100);

struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    Runs runs = Runs::OnLoop;
    Handler handler;
};

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoding; false on a broken escape.
bool Decode(std::string_view in, std::string& out, bool plusIsSpace) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int high = HexDigit(in[i + 1]), low = HexDigit(in[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return true;
}

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lower[i]) return false;
    }
    return true;
}

// Does a comma-separated header value hold this token (any case)?
bool HasToken(std::string_view value, std::string_view lowerToken) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (EqualsLower(item, lowerToken)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// What the head of a request says, once its blank line has arrived.
struct Head {
    int refusal = 0;       // a status to answer instead of serving it
    const char* why = "";  // for the log
    Request request;
    std::size_t headBytes = 0;  // up to and including the blank line
    std::size_t bodyBytes = 0;
    bool keepAlive = true;
    bool http10 = false;
    bool expectsContinue = false;
};

Head ParseHead(std::string_view text, const Options& options) {
    Head head;
    const std::size_t end = text.find("\r\n\r\n");
    head.headBytes = end + 4;
    std::string_view lines = text.substr(0, end + 2);

    const std::size_t lineEnd = lines.find("\r\n");
    std::string_view line = lines.substr(0, lineEnd);
    lines.remove_prefix(lineEnd + 2);
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace || firstSpace == 0) {
        head.refusal = 400, head.why = "a malformed request line";
        return head;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    for (const char c : method) {
        if (!IsTokenChar(c)) {
            head.refusal = 400, head.why = "a malformed method";
            return head;
        }
    }
    if (version == "HTTP/1.0") {
        head.http10 = true;
        head.keepAlive = false;
    } else if (version != "HTTP/1.1") {
        head.refusal = 400, head.why = "an unknown HTTP version";
        return head;
    }
    head.request.method = std::string(method);
    if (target.size() > options.maxTargetBytes) {
        head.refusal = 414, head.why = "a request target over the limit";
        return head;
    }
    if (target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos) {
        head.refusal = 400, head.why = "a request target that is not a path";
        return head;
    }
    const std::size_t question = target.find('?');
    if (!Decode(target.substr(0, question), head.request.path, false)) {
        head.refusal = 400, head.why = "a broken escape in the path";
        return head;
    }
    if (question != std::string_view::npos) head.request.query = std::string(target.substr(question + 1));

    bool sawLength = false, chunked = false;
    while (!lines.empty()) {
        const std::size_t next = lines.find("\r\n");
        line = lines.substr(0, next);
        lines.remove_prefix(next + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            head.refusal = 400, head.why = "a malformed header";
            return head;
        }
        std::string name(line.substr(0, colon));
        for (char& c : name) {
            if (!IsTokenChar(c)) {
                head.refusal = 400, head.why = "a malformed header name";
                return head;
            }
            c = Lower(c);
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (name == "content-length") {
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
                head.refusal = 400, head.why = "a malformed Content-Length";
                return head;
            }
            const std::size_t length = std::stoull(std::string(value));
            if (sawLength && length != head.bodyBytes) {
                head.refusal = 400, head.why = "two different Content-Lengths";
                return head;
            }
            sawLength = true;
            head.bodyBytes = length;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "connection") {
            if (HasToken(value, "close"))
                head.keepAlive = false;
            else if (head.http10 && HasToken(value, "keep-alive"))
                head.keepAlive = true;
        } else if (name == "expect") {
            if (!EqualsLower(value, "100-continue")) {
                head.refusal = 400, head.why = "an expectation that cannot be met";
                return head;
            }
            head.expectsContinue = true;
        }
        head.request.headers.emplace_back(std::move(name), std::string(value));
    }
    if (chunked) {
        head.refusal = 501, head.why = "a chunked body";
        return head;
    }
    if (head.bodyBytes > options.maxBodyBytes) head.refusal = 413, head.why = "a body over the limit";
    return head;
}

}  // namespace

const std::string* Request::Header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return &value;
    }
    return nullptr;
}

std::optional<std::string> Request::Param(std::string_view name) const {
    std::string_view rest = query;
    std::string key, value;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const std::size_t equals = item.find('=');
        if (Decode(item.substr(0, equals), key, true) && key == name) {
            if (equals == std::string_view::npos) return std::string();
            if (Decode(item.substr(equals + 1), value, true)) return value;
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

struct Server::Shared {
    Options options;
    std::vector<Route> routes;
    std::function<Response(int)> errorBody;
    std::function<void(std::string_view, std::string_view, int, std::chrono::microseconds)> log;
    int listenFd = -1;
    std::vector<std::unique_ptr<Loop>> loops;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> nextLoop{0};

    std::mutex workMutex;
    std::condition_variable workWanted;
    std::deque<std::function<void()>> work;
    bool workersStop = false;
    std::vector<std::thread> workers;

    Response Error(int status) const {
        Response response;
        if (errorBody) response = errorBody(status);
        response.status = status;
        return response;
    }

    void Work() {
        pthread_setname_np(pthread_self(), "http-worker");
        std::unique_lock lock(workMutex);
        while (true) {
            workWanted.wait(lock, [&] { return !work.empty() || workersStop; });
            if (work.empty()) return;
            auto task = std::move(work.front());
            work.pop_front();
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                spdlog::error("http: a worker task failed: {}", e.what());
            }
            task = nullptr;  // its Reply, if any, answers now rather than under the lock
            lock.lock();
        }
    }
};

class Loop {
public:
    explicit Loop(Server::Shared& shared) : shared(shared) {
        epollFd = epoll_create1(EPOLL_CLOEXEC);
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epollFd < 0 || wakeFd < 0) throw std::runtime_error("http: cannot create an event loop");
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = WAKE_ID;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
    }
    ~Loop() {
        for (auto& [id, connection] : connections) ::close(connection->fd);
        for (const int fd : arrivals) ::close(fd);
        ::close(wakeFd);
        ::close(epollFd);
    }

    void Listen(int fd) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = LISTEN_ID;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
        listening = true;
    }

    // Any thread.
    void Post(std::uint64_t connection, Response response) {
        if (current == this) {
            ready.emplace_back(connection, std::move(response));
            return;
        }
        bool wake = false;
        {
            std::lock_guard lock(mailboxMutex);
            mailbox.emplace_back(connection, std::move(response));
            wake = !wakePending;
            wakePending = true;
        }
        if (wake) Wake();
    }

    void Adopt(int fd) {
        {
            std::lock_guard lock(mailboxMutex);
            arrivals.push_back(fd);
            wakePending = true;
        }
        Wake();
    }

    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }

    void Run() {
        pthread_setname_np(pthread_self(), "http-loop");
        current = this;
        epoll_event events[256];
        auto lastSweep = SteadyClock::now();
        while (true) {
            const int count = epoll_wait(epollFd, events, 256, listenAgainAt ? 50 : 1000);
            if (count < 0 && errno != EINTR) {
                spdlog::error("http: epoll_wait failed: {}", std::strerror(errno));
                break;
            }
            for (int i = 0; i < count; ++i) {
                const std::uint64_t id = events[i].data.u64;
                if (id == WAKE_ID) {
                    std::uint64_t value;
                    [[maybe_unused]] const auto got = ::read(wakeFd, &value, sizeof value);
                    TakeMailbox();
                } else if (id == LISTEN_ID) {
                    Accept();
                } else {
                    const auto found = connections.find(id);
                    if (found == connections.end()) continue;
                    Connection& connection = *found->second;
                    if (events[i].events & EPOLLOUT) Flush(connection);
                    if (connections.count(id) && (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                        ReadFrom(connection);
                    }
                }
                DeliverReady();
            }
            const auto now = SteadyClock::now();
            if (now - lastSweep >= std::chrono::seconds(1)) {
                lastSweep = now;
                CloseIdle(now);
            }
            if (listenAgainAt && now >= *listenAgainAt && !shared.stopping.load()) {
                listenAgainAt.reset();
                Listen(shared.listenFd);
            }
            if (shared.stopping.load()) {
                if (listening) {
                    epoll_ctl(epollFd, EPOLL_CTL_DEL, shared.listenFd, nullptr);
                    listening = false;
                }
                CloseWaiting();
                if (connections.empty() && outstanding == 0) break;
            }
        }
        current = nullptr;
    }

private:
    struct Connection {
        std::uint64_t id = 0;
        int fd = -1;
        enum class State { Reading, Handling } state = State::Reading;
        std::string in;
        std::size_t scanned = 0;  // bytes of `in` known to hold no blank line yet
        std::string out;
        std::size_t sent = 0;
        std::size_t discardLeft = 0;  // body bytes of a refused request still to throw away
        bool readPaused = false;      // input was left in the socket while a request is in hand
        bool keepAlive = true;        // of the request in hand
        bool http10 = false;
        bool closeAfterSend = false;
        bool continueSent = false;
        SteadyClock::time_point lastActive;
        SteadyClock::time_point started;
        std::string method, path;  // of the request in hand, for the log
    };

    void Accept() {
        while (true) {
            const int fd = ::accept4(shared.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the waiting connection stays queued and would wake
                    // this loop again at once; stop listening for a moment instead.
                    spdlog::warn("http: cannot accept more connections now: {}", std::strerror(errno));
                    epoll_ctl(epollFd, EPOLL_CTL_DEL, shared.listenFd, nullptr);
                    listening = false;
                    listenAgainAt = SteadyClock::now() + ACCEPT_PAUSE;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    spdlog::warn("http: accept failed: {}", std::strerror(errno));
                }
                return;
            }
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on,
                       sizeof on);  // each answer is one write; never hold it back
            // Round robin over the loops, so every loop serves its share.
            Loop& owner = *shared.loops[shared.nextLoop.fetch_add(1) % shared.loops.size()];
            if (&owner == this)
                Add(fd);
            else
                owner.Adopt(fd);
        }
    }

    void Add(int fd) {
        auto connection = std::make_unique<Connection>();
        connection->id = nextId++;
        connection->fd = fd;
        connection->lastActive = SteadyClock::now();
        epoll_event event{};
        // Edge-triggered: every read and write goes until the socket would
        // block, so a connection never needs its interest changed.
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.u64 = connection->id;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            return;
        }
        Connection& added = *connection;
        connections.emplace(added.id, std::move(connection));
        ReadFrom(added);
    }

    void TakeMailbox() {
        std::vector<std::pair<std::uint64_t, Response>> answers;
        std::vector<int> fds;
        {
            std::lock_guard lock(mailboxMutex);
            answers.swap(mailbox);
            fds.swap(arrivals);
            wakePending = false;
        }
        for (const int fd : fds) {
            if (shared.stopping.load())
                ::close(fd);
            else
                Add(fd);
        }
        for (auto& [id, response] : answers) Deliver(id, std::move(response));
    }

    void DeliverReady() {
        while (!ready.empty()) {
            auto answers = std::move(ready);
            ready.clear();
            for (auto& [id, response] : answers) Deliver(id, std::move(response));
        }
    }

    void ReadFrom(Connection& connection) {
        while (true) {
            if (connection.state == Connection::State::Handling && connection.in.size() >= MAX_WAITING_INPUT) {
                connection.readPaused = true;
                return;
            }
            // Into the loop's own buffer, so a read costs only the bytes it brings.
            const ssize_t got = ::recv(connection.fd, readBuffer.get(), READ_CHUNK, 0);
            if (got > 0) {
                connection.in.append(readBuffer.get(), static_cast<std::size_t>(got));
                connection.lastActive = SteadyClock::now();
                if (static_cast<std::size_t>(got) < READ_CHUNK) {
                    // A short read emptied the socket; the next data raises a new edge.
                    connection.readPaused = false;
                    Process(connection);
                    return;
                }
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                connection.readPaused = false;
                Process(connection);
                return;
            }
            // The client hung up (or the connection broke): an answer still on its
            // way is dropped.
            Close(connection);
            return;
        }
    }

    void Process(Connection& connection) {
        const std::uint64_t id = connection.id;
        while (connections.count(id)) {
            if (connection.discardLeft > 0) {
                const std::size_t drop = std::min(connection.discardLeft, connection.in.size());
                connection.in.erase(0, drop);
                connection.discardLeft -= drop;
                if (connection.discardLeft > 0) return;
                if (connection.closeAfterSend) return Flush(connection);  // closes once the answer is out
                continue;
            }
            if (connection.state != Connection::State::Reading || connection.closeAfterSend) return;
            std::string& in = connection.in;
            if (in.empty()) return;
            const std::size_t from = connection.scanned >= 3 ? connection.scanned - 3 : 0;
            const std::size_t blank = in.find("\r\n\r\n", from);
            if (blank == std::string::npos) {
                connection.scanned = in.size();
                const std::size_t lineEnd = in.find("\r\n");
                if (lineEnd == std::string::npos && in.size() > shared.options.maxTargetBytes + 64) {
                    return Refuse(connection, 414, "a request target over the limit", false);
                }
                if (in.size() > shared.options.maxHeaderBytes) {
                    return Refuse(connection, 431, "a request head over the limit", false);
                }
                return;
            }
            if (blank + 4 > shared.options.maxHeaderBytes + 4) {
                return Refuse(connection, 431, "a request head over the limit", false);
            }
            Head head = ParseHead(std::string_view(in).substr(0, blank + 4), shared.options);
            connection.keepAlive = head.keepAlive;
            connection.http10 = head.http10;
            connection.method = head.request.method;
            connection.path = head.request.path;
            if (head.refusal == 413 && head.bodyBytes <= MAX_DISCARD_BYTES) {
                // Answer now and throw the body away as it comes, so the client
                // is not cut off mid-send and the connection stays in step.
                in.erase(0, head.headBytes);
                connection.scanned = 0;
                connection.discardLeft = head.bodyBytes;
                Refuse(connection, 413, head.why, true);
                continue;
            }
            if (head.refusal != 0) return Refuse(connection, head.refusal, head.why, false);
            if (in.size() < head.headBytes + head.bodyBytes) {
                if (head.expectsContinue && !connection.continueSent) {
                    connection.continueSent = true;
                    connection.out += "HTTP/1.1 100 Continue\r\n\r\n";
                    Flush(connection);
                }
                connection.scanned = blank;  // the head is whole; wait for the body
                return;
            }
            head.request.body.assign(in, head.headBytes, head.bodyBytes);
            in.erase(0, head.headBytes + head.bodyBytes);
            if (in.empty() && in.capacity() > MAX_WAITING_INPUT)
                std::string().swap(in);  // a large body's buffer goes with it
            connection.scanned = 0;
            connection.continueSent = false;
            Dispatch(connection, std::move(head.request));
        }
    }

    // Answers a request the server will not serve. `usable`: the connection
    // is still in step with the client afterwards.
    void Refuse(Connection& connection, int status, const char* why, bool usable) {
        spdlog::debug("http: refused {}: {}", status, why);
        if (!usable) {
            connection.keepAlive = false;
            connection.in.clear();
        }
        connection.started = SteadyClock::now();
        connection.state = Connection::State::Handling;
        ++outstanding;
        Deliver(connection.id, shared.Error(status));
    }

    void Dispatch(Connection& connection, Request request) {
        connection.state = Connection::State::Handling;
        connection.started = SteadyClock::now();
        ++outstanding;
        const Route* match = nullptr;
        bool pathKnown = false;
        for (const Route& route : shared.routes) {
            const std::string& path = request.path;
            bool fits = path == route.path;
            if (!fits && route.prefix && path.size() > route.path.size() && path[route.path.size()] == '/' &&
                path.compare(0, route.path.size(), route.path) == 0) {
                fits = true;
            }
            if (!fits) continue;
            pathKnown = true;
            if (route.method == request.method) {
                match = &route;
                break;
            }
        }
        if (match == nullptr) return Deliver(connection.id, shared.Error(pathKnown ? 405 : 404));
        if (match->prefix && request.path.size() > match->path.size()) {
            request.rest = request.path.substr(match->path.size() + 1);
        }
        Reply reply(this, connection.id);
        if (match->runs == Runs::OnLoop) {
            try {
                match->handler(request, std::move(reply));
            } catch (const std::exception& e) {
                spdlog::error("http: {} handler failed: {}", request.method,
                              e.what());  // its Reply answers 500
            }
            return;
        }
        struct Job {
            Request request;
            Reply reply;
        };
        auto job = std::make_shared<Job>(Job{std::move(request), std::move(reply)});
        const Handler* handler = &match->handler;
        {
            std::lock_guard lock(shared.workMutex);
            shared.work.emplace_back([job, handler] {
                try {
                    (*handler)(job->request, std::move(job->reply));
                } catch (const std::exception& e) {
                    spdlog::error("http: {} handler failed: {}", job->request.method, e.what());
                }
            });
        }
        shared.workWanted.notify_one();
    }

    void Deliver(std::uint64_t id, Response response) {
        --outstanding;
        const auto found = connections.find(id);
        if (found == connections.end()) return;  // the client has gone
        Connection& connection = *found->second;
        if (connection.state != Connection::State::Handling) return;
        if (shared.stopping.load()) connection.keepAlive = false;

        std::string& out = connection.out;
        if (connection.sent == out.size()) {
            out.clear();
            connection.sent = 0;
        }
        out += "HTTP/1.1 ";
        out += std::to_string(response.status);
        out += ' ';
        out += Reason(response.status);
        out += "\r\nContent-Type: ";
        out += response.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(response.body.size());
        if (!connection.keepAlive)
            out += "\r\nConnection: close";
        else if (connection.http10)
            out += "\r\nConnection: keep-alive";
        out += "\r\n\r\n";
        out += response.body;

        if (shared.log) {
            const auto took =
                std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - connection.started);
            shared.log(connection.method, connection.path, response.status, took);
        }
        connection.state = Connection::State::Reading;
        connection.lastActive = SteadyClock::now();
        if (!connection.keepAlive) connection.closeAfterSend = true;
        Flush(connection);
        if (!connections.count(id)) return;
        if (connection.readPaused)
            ReadFrom(connection);
        else
            Process(connection);  // a pipelined request may be waiting
    }

    void Flush(Connection& connection) {
        while (connection.sent < connection.out.size()) {
            const ssize_t wrote = ::send(connection.fd, connection.out.data() + connection.sent,
                                         connection.out.size() - connection.sent, MSG_NOSIGNAL);
            if (wrote > 0) {
                connection.sent += static_cast<std::size_t>(wrote);
                continue;
            }
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // EPOLLOUT resumes it
            Close(connection);
            return;
        }
        connection.out.clear();
        if (connection.out.capacity() > MAX_WAITING_INPUT)
            std::string().swap(connection.out);  // so does a large answer's
        connection.sent = 0;
        if (connection.closeAfterSend && connection.state != Connection::State::Handling &&
            connection.discardLeft == 0) {
            // Tell the client we are done, then close; whatever it still sends is
            // dropped.
            ::shutdown(connection.fd, SHUT_WR);
            Close(connection);
        }
    }

    void Close(Connection& connection) {
        ::close(connection.fd);  // also takes it out of the epoll set
        connections.erase(connection.id);
    }

    void CloseIdle(SteadyClock::time_point now) {
        const auto limit = std::chrono::seconds(shared.options.keepAliveSeconds);
        std::vector<Connection*> idle;
        for (auto& [id, connection] : connections) {
            if (connection->state != Connection::State::Handling && connection->sent == connection->out.size() &&
                now - connection->lastActive >= limit) {
                idle.push_back(connection.get());
            }
        }
        for (Connection* connection : idle) Close(*connection);
    }

    // Stopping: every connection without a request in hand or an answer on its
    // way goes.
    void CloseWaiting() {
        std::vector<Connection*> waiting;
        for (auto& [id, connection] : connections) {
            if (connection->state != Connection::State::Handling && connection->sent == connection->out.size()) {
                waiting.push_back(connection.get());
            }
        }
        for (Connection* connection : waiting) Close(*connection);
    }

    Server::Shared& shared;
    int epollFd = -1;
    int wakeFd = -1;
    bool listening = false;
    std::optional<SteadyClock::time_point> listenAgainAt;  // accepting paused after running out of descriptors
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t nextId = LISTEN_ID + 1;
    std::unique_ptr<char[]> readBuffer{new char[READ_CHUNK]};
    std::size_t outstanding = 0;  // requests taken whose answer has not come back yet (loop thread only)

    std::mutex mailboxMutex;
    std::vector<std::pair<std::uint64_t, Response>> mailbox;  // answers from other threads
    std::vector<int> arrivals;                                // connections handed over by the accepting loop
    bool wakePending = false;
    std::vector<std::pair<std::uint64_t, Response>> ready;  // answers given on this loop's own thread

    static thread_local Loop* current;
};

thread_local Loop* Loop::current = nullptr;

// ---------------------------------------------------------------------------

Reply::Reply(Reply&& other) noexcept : loop(other.loop), connection(other.connection) { other.loop = nullptr; }

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (loop != nullptr) (*this)(Response{500, "application/json", {}});
        loop = other.loop;
        connection = other.connection;
        other.loop = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (loop != nullptr) {
        spdlog::error("http: a handler ended without answering; answering 500");
        (*this)(Response{500, "application/json",
                         R"({"error":{"status":500,"code":"internal","message":"the server failed this request"}})"});
    }
}

void Reply::operator()(Response response) {
    Loop* to = loop;
    loop = nullptr;
    if (to != nullptr) to->Post(connection, std::move(response));
}

Server::Server(Options options) : shared(std::make_unique<Shared>()) {
    if (options.loops == 0) options.loops = 1;
    shared->options = std::move(options);
}

Server::~Server() {
    if (shared->listenFd >= 0) ::close(shared->listenFd);
}

void Server::Exact(std::string method, std::string path, Runs runs, Handler handler) {
    shared->routes.push_back(Route{std::move(method), std::move(path), false, runs, std::move(handler)});
}

void Server::Prefix(std::string method, std::string prefix, Runs runs, Handler handler) {
    shared->routes.push_back(Route{std::move(method), std::move(prefix), true, runs, std::move(handler)});
}

void Server::OnError(std::function<Response(int status)> body) { shared->errorBody = std::move(body); }

void Server::OnLog(std::function<void(std::string_view, std::string_view, int, std::chrono::microseconds)> log) {
    shared->log = std::move(log);
}

void Server::Worker(std::function<void()> task) {
    {
        std::lock_guard lock(shared->workMutex);
        shared->work.push_back(std::move(task));
    }
    shared->workWanted.notify_one();
}

int Server::Bind() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(shared->options.port));
    const std::string host = shared->options.host == "localhost" ? "127.0.0.1" : shared->options.host;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on,
               sizeof on);  // a restart may bind while old connections linger
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1024) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    shared->listenFd = fd;
    // The loops exist from here on, so Stop() from another thread finds them.
    for (std::size_t i = 0; i < shared->options.loops; ++i) shared->loops.push_back(std::make_unique<Loop>(*shared));
    return ntohs(address.sin_port);
}

void Server::Run() {
    if (shared->listenFd < 0) return;
    shared->loops.front()->Listen(shared->listenFd);
    for (std::size_t i = 0; i < std::max<std::size_t>(1, shared->options.workers); ++i) {
        shared->workers.emplace_back([this] { shared->Work(); });
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < shared->loops.size(); ++i) {
        threads.emplace_back([loop = shared->loops[i].get()] { loop->Run(); });
    }
    shared->loops.front()->Run();
    for (auto& thread : threads) thread.join();
    {
        std::lock_guard lock(shared->workMutex);
        shared->workersStop = true;
    }
    shared->workWanted.notify_all();
    for (auto& worker : shared->workers) worker.join();
    shared->workers.clear();
    ::close(shared->listenFd);
    shared->listenFd = -1;
}

void Server::Stop() {
    shared->stopping = true;
    for (auto& loop : shared->loops) loop->Wake();
}

}  // namespace backend::http
