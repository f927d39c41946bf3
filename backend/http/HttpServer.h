#pragma once
// A small HTTP/1.1 server: a few epoll loops own the connections
// (keep-alive, pipelined requests answered in order, one write per answer
// where the socket takes it), and each route says where its handler runs:
// on the loop, for quick work or work that answers later from another
// thread (a write waiting for its group commit), or on a pool of worker
// threads, for work that blocks. An answer may be given from any thread;
// the loop that owns the connection sends it. Bodies need a Content-Length
// (chunked bodies are refused), as every client of ours sends.
// Three parts: RequestParser.h reads request heads (pure, fuzzed on its
// own), EventLoop.h owns connections and sockets, and this server holds the
// routes and the worker pool and starts and stops the loops.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/http/RequestParser.h"

namespace backend::http {

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};  // more header lines (e.g. Retry-After); never Content-*
};

class Loop;

// Sends the answer to one request; give it exactly once, from any thread.
// A connection that has gone meanwhile drops the answer.
class Reply {
public:
    Reply() = default;
    Reply(Reply&& other) noexcept;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();  // an answer never given becomes a 500, so the client is not left
               // waiting

    void operator()(Response response);

private:
    friend class Loop;
    Reply(Loop* loop, std::uint64_t connection) : loop(loop), connection(connection) {}
    Loop* loop = nullptr;
    std::uint64_t connection = 0;
};

using Handler = std::function<void(Request&, Reply)>;
enum class Runs { OnLoop, OnWorker };

// The request head limits (maxBodyBytes, maxTargetBytes, maxHeaderBytes)
// come from HeadLimits.
struct Options : HeadLimits {
    std::string host = "127.0.0.1";
    int port = 0;              // 0: the system picks a free port; Bind() tells which
    std::size_t loops = 4;     // event loops, each a thread owning its connections
    std::size_t workers = 32;  // threads for handlers that block
    int keepAliveSeconds = 5;  // an idle connection is closed after this
    // A request's head must be whole this long after it began to arrive, and
    // its body within as long again plus its size at minBodyBytesPerSecond;
    // else 408 and the connection closes. Trickled bytes buy no time.
    int headSeconds = 10;                          // a head of ours is one packet; ten seconds covers a stalled phone
    std::size_t minBodyBytesPerSecond = 16 * 1024;  // about the slowest mobile link (EDGE) we still serve
    // A head announcing a body over this waits for CheckBeforeBody before
    // any of its body is kept (64 KB: above every write the game makes).
    std::size_t checkedBodyBytes = 64 * 1024;
    // Connections held at once: in all (and always below the descriptor
    // limit, less what the rest of the server needs), and from one address
    // (256: a household or office behind one address, not a whole server).
    std::size_t maxConnections = 10000;  // with each up to 1 MB in and 1 MB out, memory stays bounded
    std::size_t maxConnectionsPerPeer = 256;
    // Answers waiting for a client that does not read: past this many bytes
    // its next request is left unread, so one connection holds at most one
    // answer and this much beside it (1 MB: hundreds of the game's answers,
    // yet a thousand stalled clients cost no more than 1 GB).
    std::size_t maxUnsentBytes = 1024 * 1024;
    // A connection whose unsent answers the client has not taken for this
    // long is reset; well past a slow phone's stall, short of pinning memory.
    int stalledSendSeconds = 30;
    // The time every deadline above is measured by; unset, the steady clock.
    // Tests drive it by hand and call Server::CheckTimeouts.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Routes, set before Run. An exact route matches its path; a prefix
    // route matches the prefix itself and anything under "prefix/".
    void Exact(std::string method, std::string path, Runs runs, Handler handler);
    void Prefix(std::string method, std::string prefix, Runs runs, Handler handler);
    // The body of an answer the server gives by itself (no route 404, wrong
    // method 405, malformed 400, too slow 408, too large 413/414/431, unsupported 501, a
    // handler that threw or never answered 500).
    void OnError(std::function<Response(int status)> body);
    // Called on the loop with a head (no body) that announces more than
    // Options::checkedBodyBytes: an answer refuses the request before its
    // body is kept (what the client still sends is thrown away), none lets
    // it in. It must be quick: other connections wait for it.
    void CheckBeforeBody(std::function<std::optional<Response>(const Request& head)> check);
    // Called on the loop after each answer is queued; never given headers or
    // bodies.
    void OnLog(
        std::function<void(std::string_view method, std::string_view path, int status, std::chrono::microseconds took)>
            log);

    void Worker(std::function<void()> task);  // runs a task on the worker pool (a loop
                                              // handler that finds it must block)

    int Bind();   // listens; the port, or -1 when the address cannot be bound
    void Run();   // serves until Stop(); returns once every request taken has been
                  // answered and sent
    void Stop();  // any thread: stop accepting, close idle connections, let
                  // running requests finish
    void CheckTimeouts();  // any thread: each loop checks its deadlines now, not at its next second

    struct Shared;

private:
    std::unique_ptr<Shared> shared;
};

}  // namespace backend::http
