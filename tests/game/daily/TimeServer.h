#pragma once
// A studio web site on a loopback port whose time answers the test writes:
// each GET of the time path takes the next (status, body) of the script,
// and the last one again once the script is used up.
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend/http/HttpServer.h"

class TimeServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    explicit TimeServer(std::vector<Answer> answers) : script(answers.begin(), answers.end()), server(Options()) {
        using namespace backend::http;
        server.Exact("GET", "/docs/gettime.php", Runs::OnLoop, [this](Request&, Reply reply) {
            Answer a;
            {
                std::lock_guard lock(mutex);
                a = script.front();
                if (script.size() > 1) script.pop_front();
                ++requests;
            }
            reply({a.status, "text/plain", a.body});
        });
        port = server.Bind();
        thread = std::thread([this] { server.Run(); });
    }
    ~TimeServer() {
        server.Stop();
        thread.join();
    }
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }

private:
    static backend::http::Options Options() {
        backend::http::Options options;
        options.loops = 1;
        options.workers = 1;
        return options;
    }
    mutable std::mutex mutex;
    std::deque<Answer> script;
    int requests = 0;
    backend::http::Server server;
    int port = -1;
    std::thread thread;
};
