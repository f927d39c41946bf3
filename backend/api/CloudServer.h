#pragma once
// scratch-cloud's HTTP face: the REST API of API.md over our own HTTP
// server (backend/http), plus the studio web pages. Thin: every decision is
// CloudService's; this only turns requests into calls and results into JSON
// answers, and logs each request as method, path, status and duration
// (never a header or body, so never a token). Database writes are served on
// the event loops and answered when their group commit is durable, so a
// few threads keep thousands of writes in flight; everything that blocks
// (reads, sign-in) runs on the worker pool.
#include <memory>
#include <string>
#include <vector>

#include "backend/api/CloudService.h"
#include "backend/api/StudioWeb.h"

namespace backend::http {
class RateLimiter;
class Server;
class Reply;
struct Request;
}

namespace backend {

inline constexpr double EVENT_UPLOAD_BURST = 30;        // analytics batches one user may send at once
inline constexpr double EVENT_UPLOADS_PER_MINUTE = 6;   // and then a minute

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0: the system picks a free port; Bind() tells which
    size_t loops = DefaultLoops();  // event loops (threads) owning the connections
    size_t workers = 32;            // threads for requests that block: reads, sign-in, large bodies
    int keepAliveSeconds = 5;       // an idle connection is closed after this
    // Anonymous sign-ins from one address: a burst of 20 (a household or a
    // classroom installing at once), then 12 a minute (a script gets 720 an
    // hour, not thousands a second).
    double anonymousBurst = 20;
    double anonymousPerMinute = 12;
    // Peers that are load balancers: for their requests, the client is the
    // last address of X-Forwarded-For (the one the balancer appended).
    std::vector<std::string> trustedProxies = {};

    static size_t DefaultLoops();   // half the processors, 1 to 8
    bool logRequests = true;
};

class CloudServer {
public:
    CloudServer(CloudService& service, const StudioWeb& web, ServerOptions options);
    ~CloudServer();
    CloudServer(const CloudServer&) = delete;
    CloudServer& operator=(const CloudServer&) = delete;

    int Bind();   // listens; the port, or -1 when the address cannot be bound
    void Run();   // serves until Stop(); returns once every in-flight request has been answered
    void Stop();  // any thread (a signal watcher): stop accepting, let the running requests finish

private:
    void Routes();
    void ServeWrite(http::Request& req, http::Reply reply);  // PUT and DELETE under /v1/db

    CloudService& service;
    const StudioWeb& web;
    ServerOptions options;
    std::unique_ptr<http::Server> http;
    std::unique_ptr<http::RateLimiter> anonymousSignIns;  // per client address
    std::unique_ptr<http::RateLimiter> eventUploads;      // per user: analytics batches
};

}  // namespace backend
