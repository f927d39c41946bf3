// The event loops of the HTTP server; EventLoop.h says which thread calls what.
//   Setting up, and the calls of other threads: Loop, Listen, Post, Adopt, Wake
//   The loop's thread: Run, Accept, Add, TakeMailbox, DeliverReady
//   Reading and framing requests: ReadFrom, Process, Consume, Refuse, Answer, Dispatch
//   Answering: Deliver, Queue, Flush
//   Closing: Close, Forget, CloseIdle, CloseWaiting, OutputFull, Now
//   Reply: how an answer gets back to its loop
#include "backend/http/EventLoop.h"

#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "backend/http/RequestParser.h"

namespace backend::http {
namespace {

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

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

// ---- Setting up, and the calls of other threads ----------------------------

thread_local Loop* Loop::current = nullptr;

Loop::Loop(Server::Shared& shared)
    : shared(shared), nextId(LISTEN_ID + 1), readBuffer(std::make_unique<char[]>(READ_CHUNK)) {
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd < 0 || wakeFd < 0) throw std::runtime_error("http: cannot create an event loop");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WAKE_ID;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
}

Loop::~Loop() {
    for (auto& [id, connection] : connections) Forget(connection->fd, connection->peer);
    for (const auto& [fd, peer] : arrivals) Forget(fd, peer);
    ::close(wakeFd);
    ::close(epollFd);
}

void Loop::Listen(int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = LISTEN_ID;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
    listening = true;
}

void Loop::Post(std::uint64_t connection, Response response) {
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

void Loop::Adopt(int fd, std::uint32_t peer) {
    {
        std::lock_guard lock(mailboxMutex);
        arrivals.emplace_back(fd, peer);
        wakePending = true;
    }
    Wake();
}

void Loop::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

// ---- The loop's thread -----------------------------------------------------

void Loop::Run() {
    pthread_setname_np(pthread_self(), "http-loop");
    current = this;
    epoll_event events[256];
    auto lastSweep = Now();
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
        const auto now = Now();
        if (now - lastSweep >= std::chrono::seconds(1)) {
            lastSweep = now;
            CloseIdle(now);
            DeliverReady();  // the refusals of requests that came too slowly
        }
        if (listenAgainAt && SteadyClock::now() >= *listenAgainAt && !shared.stopping.load()) {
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

void Loop::Accept() {
    while (true) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(shared.listenFd, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        const std::uint32_t peer = address.sin_addr.s_addr;
        if (!shared.Admit(peer)) {
            // Closed at once, so it leaves the listen queue and the client
            // hears of it now rather than waiting for a turn.
            ::close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on,
                   sizeof on);  // each answer is one write; never hold it back
        // Round robin over the loops, so every loop serves its share.
        Loop& owner = *shared.loops[shared.nextLoop.fetch_add(1) % shared.loops.size()];
        if (&owner == this)
            Add(fd, peer);
        else
            owner.Adopt(fd, peer);
    }
}

void Loop::Add(int fd, std::uint32_t peer) {
    auto connection = std::make_unique<Connection>();
    connection->id = nextId++;
    connection->fd = fd;
    connection->peer = peer;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer, text, sizeof text);
    connection->peerText = text;
    connection->lastActive = Now();
    epoll_event event{};
    // Edge-triggered: every read and write goes until the socket would
    // block, so a connection never needs its interest changed.
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.u64 = connection->id;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
        Forget(fd, peer);
        return;
    }
    Connection& added = *connection;
    connections.emplace(added.id, std::move(connection));
    ReadFrom(added);
}

void Loop::TakeMailbox() {
    std::vector<std::pair<std::uint64_t, Response>> answers;
    std::vector<std::pair<int, std::uint32_t>> fds;
    {
        std::lock_guard lock(mailboxMutex);
        answers.swap(mailbox);
        fds.swap(arrivals);
        wakePending = false;
    }
    for (const auto& [fd, peer] : fds) {
        if (shared.stopping.load())
            Forget(fd, peer);
        else
            Add(fd, peer);
    }
    for (auto& [id, response] : answers) Deliver(id, std::move(response));
}

// Answers given on this thread, and the connections they free to go on
// with their next request, taken in turns until neither is left: a client
// that pipelines thousands of requests is served by this loop, never by
// one call inside another.
void Loop::DeliverReady() {
    while (!ready.empty() || !resumable.empty()) {
        auto answers = std::move(ready);
        ready.clear();
        for (auto& [id, response] : answers) Deliver(id, std::move(response));
        auto waiting = std::move(resumable);
        resumable.clear();
        for (const std::uint64_t id : waiting) {
            const auto found = connections.find(id);
            if (found == connections.end()) continue;
            Connection& connection = *found->second;
            if (connection.readPaused)
                ReadFrom(connection);
            else
                Process(connection);  // a pipelined request may be waiting
        }
    }
}

// ---- Reading and framing requests ------------------------------------------

void Loop::ReadFrom(Connection& connection) {
    while (true) {
        if ((connection.state == Connection::State::Handling || OutputFull(connection)) &&
            connection.in.size() - connection.taken >= MAX_WAITING_INPUT) {
            connection.readPaused = true;
            return;
        }
        // Into the loop's own buffer, so a read costs only the bytes it brings.
        const ssize_t got = ::recv(connection.fd, readBuffer.get(), READ_CHUNK, 0);
        if (got > 0) {
            connection.in.append(readBuffer.get(), static_cast<std::size_t>(got));
            connection.lastActive = Now();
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

void Loop::Process(Connection& connection) {
    const std::uint64_t id = connection.id;
    while (connections.count(id)) {
        const std::string_view in = std::string_view(connection.in).substr(connection.taken);
        if (connection.discardLeft > 0) {
            const std::size_t drop = std::min(connection.discardLeft, in.size());
            Consume(connection, drop);
            connection.discardLeft -= drop;
            if (connection.discardLeft > 0) return;
            connection.deadline.reset();
            if (connection.closeAfterSend) return Flush(connection);  // closes once the answer is out
            continue;
        }
        if (connection.state != Connection::State::Reading || connection.closeAfterSend) return;
        if (OutputFull(connection)) return;  // Flush takes the connection up again once the client has read
        if (in.empty()) return;
        if (!connection.deadline) connection.deadline = Now() + std::chrono::seconds(shared.options.headSeconds);
        const HeadEnd end = FindHead(in, connection.scanned, shared.options);
        if (end.refusal != 0) return Refuse(connection, end.refusal, end.why, false);
        if (end.bytes == 0) return;  // the head is still coming
        RequestHead head = ParseHead(in.substr(0, end.bytes), shared.options);
        connection.keepAlive = head.keepAlive;
        connection.http10 = head.http10;
        connection.method = head.request.method;
        connection.path = head.request.path;
        std::optional<Response> refusal;
        if (head.refusal == 0 && !connection.headChecked) {
            // Once per request, before any of its body is taken: a large
            // body must be let in, and the whole body has a deadline.
            connection.headChecked = true;
            if (head.bodyBytes > shared.options.checkedBodyBytes && shared.checkBody) {
                refusal = shared.checkBody(head.request);
            }
            const auto rate = static_cast<double>(std::max<std::size_t>(1, shared.options.minBodyBytesPerSecond));
            connection.deadline = Now() + std::chrono::seconds(shared.options.headSeconds) +
                                  std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double>(static_cast<double>(head.bodyBytes) / rate));
        }
        if ((head.refusal == 413 || refusal) && head.bodyBytes <= MAX_DISCARD_BYTES) {
            // Answer now and throw the body away as it comes, so the client
            // is not cut off mid-send and the connection stays in step.
            Consume(connection, head.headBytes);
            connection.scanned = 0;
            connection.headChecked = false;
            connection.discardLeft = head.bodyBytes;
            if (refusal)
                Answer(connection, std::move(*refusal));
            else
                Refuse(connection, 413, head.why, true);
            continue;
        }
        if (head.refusal != 0) return Refuse(connection, head.refusal, head.why, false);
        if (in.size() < head.headBytes + head.bodyBytes) {
            if (head.expectsContinue && !connection.continueSent) {
                connection.continueSent = true;
                Queue(connection, "HTTP/1.1 100 Continue\r\n\r\n");
                Flush(connection);
            }
            return;  // the head is whole (FindHead keeps its place); wait for the body
        }
        head.request.body.assign(in.substr(head.headBytes, head.bodyBytes));
        Consume(connection, head.headBytes + head.bodyBytes);
        if (connection.in.empty() && connection.in.capacity() > MAX_WAITING_INPUT)
            std::string().swap(connection.in);  // a large body's buffer goes with it
        connection.scanned = 0;
        connection.continueSent = false;
        connection.headChecked = false;
        connection.deadline.reset();
        Dispatch(connection, std::move(head.request));
    }
}

// The input moves only once half of it is spent, so framing many pipelined
// requests costs time in proportion to their bytes, not to their count
// times the bytes still waiting.
void Loop::Consume(Connection& connection, std::size_t bytes) {
    connection.taken += bytes;
    if (connection.taken == connection.in.size()) {
        connection.in.clear();
        connection.taken = 0;
    } else if (connection.taken >= connection.in.size() / 2) {
        connection.in.erase(0, connection.taken);
        connection.taken = 0;
    }
}

// Answers a request the server will not serve. `usable`: the connection
// is still in step with the client afterwards.
void Loop::Refuse(Connection& connection, int status, const char* why, bool usable) {
    spdlog::debug("http: refused {}: {}", status, why);
    if (!usable) {
        connection.keepAlive = false;
        connection.in.clear();
        connection.taken = 0;
    }
    Answer(connection, shared.Error(status));
}

// An answer the loop gives by itself, delivered like any handler's.
void Loop::Answer(Connection& connection, Response response) {
    connection.started = Now();
    connection.state = Connection::State::Handling;
    ++outstanding;
    ready.emplace_back(connection.id, std::move(response));
}

void Loop::Dispatch(Connection& connection, Request request) {
    request.peer = connection.peerText;
    connection.state = Connection::State::Handling;
    connection.started = Now();
    ++outstanding;
    shared.Serve(std::move(request), Reply(this, connection.id));
}

// ---- Answering -------------------------------------------------------------

void Loop::Deliver(std::uint64_t id, Response response) {
    --outstanding;
    const auto found = connections.find(id);
    if (found == connections.end()) return;  // the client has gone
    Connection& connection = *found->second;
    if (connection.state != Connection::State::Handling) return;
    if (shared.stopping.load()) connection.keepAlive = false;

    std::string out = "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += Reason(response.status);
    out += "\r\nContent-Type: ";
    out += response.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(response.body.size());
    for (const auto& [name, value] : response.headers) {
        out += "\r\n";
        out += name;
        out += ": ";
        out += value;
    }
    if (!connection.keepAlive)
        out += "\r\nConnection: close";
    else if (connection.http10)
        out += "\r\nConnection: keep-alive";
    out += "\r\n\r\n";
    Queue(connection, out);
    Queue(connection, response.body);

    if (shared.log) {
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(Now() - connection.started);
        shared.log(connection.method, connection.path, response.status, took);
    }
    connection.state = Connection::State::Reading;
    connection.lastActive = Now();
    if (!connection.keepAlive) connection.closeAfterSend = true;
    Flush(connection);
    if (connections.count(id)) resumable.push_back(id);
}

void Loop::Queue(Connection& connection, std::string_view bytes) {
    if (connection.sent == connection.out.size()) {
        connection.out.clear();
        connection.sent = 0;
        connection.lastSent = Now();  // the client's time to take it starts now
    }
    connection.out += bytes;
}

void Loop::Flush(Connection& connection) {
    const bool wasFull = OutputFull(connection);
    while (connection.sent < connection.out.size()) {
        const ssize_t wrote = ::send(connection.fd, connection.out.data() + connection.sent,
                                     connection.out.size() - connection.sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            connection.sent += static_cast<std::size_t>(wrote);
            connection.lastSent = Now();
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // EPOLLOUT resumes it; the next request waits while too much is unsent.
            if (wasFull && !OutputFull(connection)) resumable.push_back(connection.id);
            return;
        }
        Close(connection);
        return;
    }
    if (wasFull) resumable.push_back(connection.id);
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

// ---- Closing ---------------------------------------------------------------

void Loop::Close(Connection& connection) {
    Forget(connection.fd, connection.peer);  // also takes it out of the epoll set
    connections.erase(connection.id);
}

void Loop::Forget(int fd, std::uint32_t peer) {
    ::close(fd);
    shared.Release(peer);
}

void Loop::CloseIdle(SteadyClock::time_point now) {
    const auto idleLimit = std::chrono::seconds(shared.options.keepAliveSeconds);
    const auto stallLimit = std::chrono::seconds(shared.options.stalledSendSeconds);
    std::vector<Connection*> idle, late, stalled;
    for (auto& [id, connection] : connections) {
        if (connection->sent < connection->out.size()) {
            if (now - connection->lastSent >= stallLimit) stalled.push_back(connection.get());
        } else if (connection->state == Connection::State::Handling) {
            continue;
        } else if (connection->deadline) {
            // A request still arriving: bytes that trickle in do not buy it more time.
            if (now >= *connection->deadline) late.push_back(connection.get());
        } else if (now - connection->lastActive >= idleLimit) {
            idle.push_back(connection.get());
        }
    }
    for (Connection* connection : idle) Close(*connection);
    for (Connection* connection : late) {
        if (connection->discardLeft > 0 || connection->closeAfterSend)
            Close(*connection);  // already answered; only its body was still coming
        else
            Refuse(*connection, 408, "a request that came too slowly", false);
    }
    for (Connection* connection : stalled) {
        // A reset, not a close: the kernel would otherwise go on offering the
        // unread answers to a client that takes none.
        spdlog::debug("http: dropped a connection that read none of its answers for {} s",
                      shared.options.stalledSendSeconds);
        const linger reset{1, 0};
        setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        Close(*connection);
    }
}

bool Loop::OutputFull(const Connection& connection) const {
    return connection.out.size() - connection.sent > shared.options.maxUnsentBytes;
}

Loop::SteadyClock::time_point Loop::Now() const {
    return shared.options.clock ? shared.options.clock() : SteadyClock::now();
}

// Stopping: every connection without a request in hand or an answer on its
// way goes.
void Loop::CloseWaiting() {
    std::vector<Connection*> waiting;
    for (auto& [id, connection] : connections) {
        if (connection->state != Connection::State::Handling && connection->sent == connection->out.size()) {
            waiting.push_back(connection.get());
        }
    }
    for (Connection* connection : waiting) Close(*connection);
}

// ---- Reply -----------------------------------------------------------------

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

}  // namespace backend::http
