#pragma once
// scratch-cloud's HTTP face: the REST API of API.md over cpp-httplib, plus
// the studio web pages. Thin: every decision is CloudService's; this only
// turns requests into calls and results into JSON answers, and logs each
// request as method, path, status and duration (never a header or body,
// so never a token).
#include <atomic>
#include <memory>
#include <string>

#include "backend/api/CloudService.h"
#include "backend/api/StudioWeb.h"

namespace httplib {
class Server;
}

namespace backend {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0: the system picks a free port; Bind() tells which
    size_t threads = 128;          // one per open connection, so above the expected concurrent clients
    int keepAliveSeconds = 5;      // an idle connection gives its thread back after this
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

    CloudService& service;
    const StudioWeb& web;
    ServerOptions options;
    std::unique_ptr<httplib::Server> http;
};

}  // namespace backend
