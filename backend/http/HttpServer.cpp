/*
 * Keeps the routes, the connection counts and the worker pool, and runs the loops' threads from
 * start to stop. Bind opens the socket and creates the loops; Run then blocks its caller, whose
 * thread becomes the first loop's. Serve picks a route for a framed request and either calls the
 * handler right there or queues a job that a worker takes up in Work. Routes and callbacks are
 * read without a lock and so must be set before Run, while the connection counts and the work
 * queue each have their own mutex.
 */
#include "backend/http/HttpServer.h"

#include <spdlog/spdlog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "backend/http/EventLoop.h"

namespace backend::http {
namespace {

// Descriptors kept back from connections: the store's files and database
// connections, the loops' epoll sets and eventfds, logs, and what a worker
// may open meanwhile.
constexpr rlim_t RESERVED_DESCRIPTORS = 256;

// How many connections fit under the descriptor limit, raising the soft
// limit to the hard one first: the 1,024 a shell hands down is a desktop's
// figure, not a server's.
std::size_t ConnectionsTheSystemAllows() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // When raising fails, limit keeps the old soft value and the count is taken from that.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::size_t>::max();
    // A limit of 1,024 leaves 768 for connections. Up to 512, half is given instead, since
    // subtracting the reserve would leave little or wrap below zero; at 512 both rules give 256.
    if (limit.rlim_cur <= 2 * RESERVED_DESCRIPTORS) return static_cast<std::size_t>(limit.rlim_cur / 2);
    return static_cast<std::size_t>(limit.rlim_cur - RESERVED_DESCRIPTORS);
}

}  // namespace

// The status is set after the callback has run, so errorBody shapes the rest of the answer but
// cannot change its code. Without a callback the body is empty.
Response Server::Shared::Error(int status) const {
    Response response;
    if (errorBody) response = errorBody(status);
    response.status = status;
    return response;
}

// Checks and counts under one lock, so the count cannot change between the two. Each true must be
// paired with one Release for the same peer, or the place stays taken.
bool Server::Shared::Admit(std::uint32_t peer) {
    std::lock_guard lock(peersMutex);
    std::size_t& fromPeer = peers[peer];
    if (open >= maxOpen || fromPeer >= options.maxConnectionsPerPeer) {
        if (fromPeer == 0) peers.erase(peer);
        spdlog::debug("http: refused a connection over the cap ({} open, {} from its address)", open, fromPeer);
        return false;
    }
    ++fromPeer;
    ++open;
    return true;
}

// An address without an entry is ignored, so neither count can drop below zero. The entry goes
// with the address's last connection, which keeps the map from growing with every client ever
// seen.
void Server::Shared::Release(std::uint32_t peer) {
    std::lock_guard lock(peersMutex);
    const auto found = peers.find(peer);
    if (found == peers.end()) return;
    if (--found->second == 0) peers.erase(found);
    --open;
}

void Server::Shared::Work() {
    pthread_setname_np(pthread_self(), "http-worker");
    std::unique_lock lock(workMutex);
    while (true) {
        // A stop alone does not end a worker: it returns only when the queue is empty too, so
        // tasks queued before the stop still run.
        workWanted.wait(lock, [&] { return !work.empty() || workersStop; });
        if (work.empty()) return;
        // The task is moved out and run unlocked, so other workers carry on and the task may
        // itself call Enqueue, which takes the same mutex.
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

// Routes are tried in the order they were added and the first that fits both path and method wins,
// so a specific route has to be added before a prefix that covers it.
void Server::Shared::Serve(Request request, Reply reply) {
    const Route* match = nullptr;
    bool pathKnown = false;
    for (const Route& route : routes) {
        const std::string& path = request.path;
        bool fits = path == route.path;
        // The slash test keeps the prefix /a from taking /ab: it fits /a itself and paths such as
        // /a/b, where a slash follows at index 2.
        if (!fits && route.prefix && path.size() > route.path.size() && path[route.path.size()] == '/' &&
            path.compare(0, route.path.size(), route.path) == 0) {
            fits = true;
        }
        if (!fits) continue;
        // Noted even if the method differs: a known path without the method gets 405, an unknown
        // path 404.
        pathKnown = true;
        if (route.method == request.method) {
            match = &route;
            break;
        }
    }
    if (match == nullptr) return reply(Error(pathKnown ? 405 : 404));
    if (match->prefix && request.path.size() > match->path.size()) {
        // With the prefix /a, the path /a/b/c gives the rest b/c.
        request.rest = request.path.substr(match->path.size() + 1);
    }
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
    // std::function needs a callable it can copy and a Reply can only be moved, so both go behind
    // a shared_ptr. The handler is kept by address, which holds because routes do not change while
    // serving.
    auto job = std::make_shared<Job>(Job{std::move(request), std::move(reply)});
    const Handler* handler = &match->handler;
    Enqueue([job, handler] {
        try {
            (*handler)(job->request, std::move(job->reply));
        } catch (const std::exception& e) {
            spdlog::error("http: {} handler failed: {}", job->request.method, e.what());
        }
    });
}

void Server::Shared::Enqueue(std::function<void()> task) {
    {
        // The lock ends before the notification, so the woken worker need not wait for it. A task
        // queued before Run stays here until the workers start.
        std::lock_guard lock(workMutex);
        work.push_back(std::move(task));
    }
    workWanted.notify_one();
}

Server::Server(Options options) : shared(std::make_unique<Shared>()) {
    // Run uses the first loop without asking, so there must be one.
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

void Server::CheckBeforeBody(std::function<std::optional<Response>(const Request& head)> check) {
    shared->checkBody = std::move(check);
}

void Server::OnError(std::function<Response(int status)> body) { shared->errorBody = std::move(body); }

void Server::OnLog(std::function<void(std::string_view, std::string_view, int, std::chrono::microseconds)> log) {
    shared->log = std::move(log);
}

void Server::Worker(std::function<void()> task) { shared->Enqueue(std::move(task)); }

int Server::Bind() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(shared->options.port));
    // inet_pton reads only numeric IPv4 addresses, so localhost is translated by hand and another
    // host name ends in -1.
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
    // With port 0 the system chooses the port, so the real one is read back for the return value.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    shared->listenFd = fd;
    shared->maxOpen = std::min(shared->options.maxConnections, ConnectionsTheSystemAllows());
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
    // The loops end before the workers are told to stop, because until then a loop may still queue
    // a job or be waiting for a worker's answer.
    for (auto& thread : threads) thread.join();
    {
        std::lock_guard lock(shared->workMutex);
        // Set under the mutex, or a worker could find the condition false, miss the notification
        // and sleep on, and the join below would hang.
        shared->workersStop = true;
    }
    shared->workWanted.notify_all();
    for (auto& worker : shared->workers) worker.join();
    shared->workers.clear();
    ::close(shared->listenFd);
    shared->listenFd = -1;
}

void Server::CheckTimeouts() {
    for (auto& loop : shared->loops) loop->Wake();
}

void Server::Stop() {
    // Set before the wake-ups, so a loop that wakes finds it set.
    shared->stopping = true;
    for (auto& loop : shared->loops) loop->Wake();
}

}  // namespace backend::http
