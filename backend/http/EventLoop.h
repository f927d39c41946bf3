#pragma once
// The inside of the HTTP server (its public face is HttpServer.h): what its
// loops share with it, and one event loop.
//
// A loop is a thread with an epoll set and the connections it owns. It reads
// what clients send, frames each request with the request parser, hands a
// whole request to the server (Shared::Serve) with a Reply, and sends the
// answers of a connection back in the order its requests came. The first
// loop also accepts, and deals new connections round robin over all loops.
// An answer never leads straight into the next request of its connection:
// the connection is queued and the loop takes it up again (DeliverReady), so
// any number of pipelined requests costs no stack.
// Everything of a loop runs on its own thread except Post, Adopt and Wake,
// which any thread may call; another thread's answer reaches the loop
// through its mailbox and an eventfd.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/http/HttpServer.h"

namespace backend::http {

struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    Runs runs = Runs::OnLoop;
    Handler handler;
};

// Set up by the server before Run and read by every loop; after Run starts
// only `stopping`, `nextLoop`, the connection counts and the work queue change.
struct Server::Shared {
    Options options;
    std::vector<Route> routes;
    std::function<Response(int)> errorBody;
    std::function<void(std::string_view, std::string_view, int, std::chrono::microseconds)> log;
    std::function<std::optional<Response>(const Request&)> checkBody;
    int listenFd = -1;
    // Before the loops, which release their connections' places as they go.
    std::mutex peersMutex;
    std::unordered_map<std::uint32_t, std::size_t> peers;  // open connections per client address
    std::size_t open = 0;                                   // open connections in all
    std::size_t maxOpen = 0;                                // Options::maxConnections, held below the descriptor limit
    std::vector<std::unique_ptr<Loop>> loops;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> nextLoop{0};

    std::mutex workMutex;
    std::condition_variable workWanted;
    std::deque<std::function<void()>> work;
    bool workersStop = false;
    std::vector<std::thread> workers;

    Response Error(int status) const;          // the server's own answer with this status
    bool Admit(std::uint32_t peer);            // the accepting loop: counts a new connection, or false over a cap
    void Release(std::uint32_t peer);          // any loop: a connection Admit counted has closed
    void Serve(Request request, Reply reply);  // on a loop: routes a whole request, runs or queues its handler
    void Enqueue(std::function<void()> task);  // any thread: a task for the worker pool
    void Work();                               // a worker thread's body, until workersStop
};

class Loop {
    using SteadyClock = std::chrono::steady_clock;

public:
    explicit Loop(Server::Shared& shared);  // throws when the system gives no epoll set or eventfd
    ~Loop();                                // closes every connection it still holds
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void Listen(int fd);  // this loop accepts on fd (again, after a pause for descriptors)
    void Run();           // the loop's thread: serves until the server stops and its last answer is out

    void Post(std::uint64_t connection, Response response);  // any thread: the answer to the connection's request
    void Adopt(int fd, std::uint32_t peer);                  // any thread: a connection accepted by another loop
    void Wake();                                             // any thread: look at the mailbox and `stopping`

private:
    struct Connection {
        std::uint64_t id = 0;
        int fd = -1;
        std::uint32_t peer = 0;  // the client's IPv4 address, as accept gave it
        std::string peerText;    // the same as text, for Request::peer
        enum class State { Reading, Handling } state = State::Reading;
        std::string in;
        std::size_t taken = 0;    // bytes at the front of `in` already framed
        std::size_t scanned = 0;  // bytes after `taken` known to hold no blank line yet
        std::string out;
        std::size_t sent = 0;
        std::size_t discardLeft = 0;  // body bytes of a refused request still to throw away
        bool readPaused = false;      // input was left in the socket while a request is in hand
        bool keepAlive = true;        // of the request in hand
        bool http10 = false;
        bool closeAfterSend = false;
        bool continueSent = false;
        bool headChecked = false;  // the head in hand has been let in and given its body's deadline
        std::optional<SteadyClock::time_point> deadline;  // the request being received must be whole by then
        SteadyClock::time_point lastActive;  // the last request bytes or answer; for closing idle connections
        SteadyClock::time_point lastSent;    // answers began to wait, or the client last took some of them
        SteadyClock::time_point started;
        std::string method, path;  // of the request in hand, for the log
    };

    void Accept();
    void Add(int fd, std::uint32_t peer);
    void TakeMailbox();
    void DeliverReady();
    void ReadFrom(Connection& connection);
    void Process(Connection& connection);
    void Consume(Connection& connection, std::size_t bytes);  // drops framed bytes from the input
    void Refuse(Connection& connection, int status, const char* why, bool usable);
    void Answer(Connection& connection, Response response);
    void Dispatch(Connection& connection, Request request);
    void Deliver(std::uint64_t id, Response response);
    void Queue(Connection& connection, std::string_view bytes);  // appends to the unsent output
    void Flush(Connection& connection);
    void Close(Connection& connection);
    void Forget(int fd, std::uint32_t peer);  // closes a descriptor Admit counted
    void CloseIdle(SteadyClock::time_point now);
    void CloseWaiting();
    bool OutputFull(const Connection& connection) const;  // so much is unsent that the next request must wait
    SteadyClock::time_point Now() const;                   // the server's clock (Options::clock)

    Server::Shared& shared;
    int epollFd = -1;
    int wakeFd = -1;
    bool listening = false;
    std::optional<SteadyClock::time_point> listenAgainAt;  // accepting paused after running out of descriptors
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t nextId;
    std::unique_ptr<char[]> readBuffer;
    std::size_t outstanding = 0;  // requests taken whose answer has not come back yet (loop thread only)

    std::mutex mailboxMutex;
    std::vector<std::pair<std::uint64_t, Response>> mailbox;  // answers from other threads
    std::vector<std::pair<int, std::uint32_t>> arrivals;      // connections handed over by the accepting loop, with their peers
    bool wakePending = false;
    std::vector<std::pair<std::uint64_t, Response>> ready;  // answers given on this loop's own thread
    std::vector<std::uint64_t> resumable;                   // connections answered since, free to read their next request

    static thread_local Loop* current;
};

}  // namespace backend::http
