// The HTTP server on a loopback port, spoken to over raw sockets, so every
// byte the client sends and gets is the test's own.
#include <gtest/gtest.h>


#include <atomic>
#include <mutex>
#include <thread>

#include "backend/http/HttpServer.h"
#include "tests/backend/http/RawClient.h"
#include "tests/support/Wait.h"

using namespace backend::http;

namespace {

std::string Post(std::string_view target, std::string_view body, std::string_view extra = "") {
    return std::string("POST ") + std::string(target) + " HTTP/1.1\r\nHost: x\r\n" + std::string(extra) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

class HttpServerTest : public testing::Test {
protected:
    // loops: 2 so connections cross between loops; 1 where a test must know
    // the loop has taken in what was sent (Settle).
    void Start(Options options = {}, size_t loops = 2) {
        options.loops = loops;
        options.workers = 2;
        options.clock = [this] { return std::chrono::steady_clock::time_point() + std::chrono::seconds(seconds.load()); };
        server = std::make_unique<Server>(options);
        server->OnError([](int status) { return Response{status, "application/json", "{\"refused\":" + std::to_string(status) + "}"}; });
        // Echoes what it was given, so each test can see how the request was read.
        server->Prefix("POST", "/echo", Runs::OnLoop, [](Request& req, Reply reply) {
            reply({200, "text/plain", req.rest + "|" + req.body + "|" + req.Param("q").value_or("-")});
        });
        server->Prefix("GET", "/echo", Runs::OnWorker, [](Request& req, Reply reply) {
            reply({200, "text/plain", req.rest + "|" + req.Param("q").value_or("-")});
        });
        // Holds its answer until the test gives it, from the test's thread.
        server->Exact("GET", "/later", Runs::OnLoop, [this](Request&, Reply reply) {
            std::lock_guard lock(heldMutex);
            held.push_back(std::move(reply));
        });
        server->Exact("GET", "/forgotten", Runs::OnLoop, [](Request&, Reply) {});
        // More than the kernel's socket buffers hold, so most of it waits in the server.
        server->Exact("GET", "/big", Runs::OnLoop, [this](Request&, Reply reply) {
            ++bigServed;
            reply({200, "text/plain", std::string(8 * 1024 * 1024, 'b')});
        });
        server->Exact("GET", "/throws", Runs::OnWorker, [](Request&, Reply) { throw std::runtime_error("boom"); });
        // A large body is let in only with this header.
        server->CheckBeforeBody([this](const Request& head) -> std::optional<Response> {
            ++bodiesChecked;
            if (head.Header("x-let-in") != nullptr) return std::nullopt;
            return Response{401, "application/json", "{\"checked\":401}"};
        });
        port = server->Bind();
        ASSERT_GT(port, 0);
        runner = std::thread([this] {
            server->Run();
            stopped = true;
        });
    }
    void TearDown() override {
        if (!server) return;
        server->Stop();
        if (runner.joinable()) runner.join();
    }

    // The server's clock, moved by hand; the loops look at it at once.
    void Advance(int by) {
        seconds += by;
        server->CheckTimeouts();
    }

    // Returns once the (single) loop has dealt with everything sent before:
    // two round trips, as the first may share the loop's turn with it.
    void Settle() {
        if (!settler) settler = std::make_unique<RawClient>(port);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(settler->Send(Post("/echo/settle", "")));
            ASSERT_EQ(settler->Next().status, 200);
        }
    }

    size_t Held() {
        std::lock_guard lock(heldMutex);
        return held.size();
    }
    void Answer(size_t index, std::string body) {
        std::lock_guard lock(heldMutex);
        held[index]({200, "text/plain", std::move(body)});
    }

    std::unique_ptr<Server> server;
    int port = 0;
    std::thread runner;
    std::atomic<bool> stopped{false};
    std::atomic<int> seconds{0};
    std::atomic<int> bigServed{0};
    std::atomic<int> bodiesChecked{0};
    std::unique_ptr<RawClient> settler;
    std::mutex heldMutex;
    std::vector<Reply> held;
};

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    Start();
    RawClient client(port);
    ASSERT_TRUE(client.connected);
    // A worker route between two loop routes: the second loop request must still wait its turn.
    ASSERT_TRUE(client.Send(Post("/echo/a", "one") + "GET /echo/b?q=x%20y+z HTTP/1.1\r\n\r\n" + Post("/echo/c", "")));
    EXPECT_EQ(client.Next().body, "a|one|-");
    EXPECT_EQ(client.Next().body, "b|x y z");
    EXPECT_EQ(client.Next().body, "c||-");
}

TEST_F(HttpServerTest, ThousandsOfPipelinedRequestsAreWorkedThroughOneAfterAnother) {
    // The loop itself refuses a body over the limit, so nothing but the loop
    // stands between one answer and the next request.
    Options options;
    options.maxBodyBytes = 10;
    Start(options);
    RawClient client(port);
    // A held request first, so the rest piles up unread (a megabyte of it)
    // and is all there at once when the held answer goes out.
    ASSERT_TRUE(client.Send("GET /later HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Held() == 1; }, 10));
    constexpr int COUNT = 20000;
    std::string many;
    for (int i = 0; i < COUNT; ++i) many += Post("/echo", "12345678901");
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = client.Send(many); });
    EXPECT_TRUE(WaitUntil([&] { return sent.load(); }, 10)) << "the server stopped reading";
    Answer(0, "held");
    EXPECT_EQ(client.Next().body, "held");
    for (int i = 0; i < COUNT; ++i) {
        const int status = client.Next().status;
        if (status != 413) {
            ADD_FAILURE() << "answer " << i << " is " << status;
            break;
        }
    }
    sender.join();
}

TEST_F(HttpServerTest, AClientThatReadsNoAnswersIsServedNoMoreAndThenDropped) {
    Options options;
    options.stalledSendSeconds = 30;
    Start(options);
    RawClient client(port, 64 * 1024);
    ASSERT_TRUE(client.Send("GET /big HTTP/1.1\r\n\r\nGET /big HTTP/1.1\r\n\r\nGET /big HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return bigServed == 1; }, 10));
    // Until the client has stalled for 30 s, the server keeps it; then it goes.
    Advance(29);
    EXPECT_FALSE(client.Reset());
    EXPECT_TRUE(WaitUntil([&] { Advance(31); return client.Reset(); }, 10));
    EXPECT_EQ(bigServed, 1) << "answers were made for a client that read none";

    // One that reads gets every answer.
    RawClient reader(port);
    ASSERT_TRUE(reader.Send("GET /big HTTP/1.1\r\n\r\nGET /big HTTP/1.1\r\n\r\nGET /big HTTP/1.1\r\n\r\n"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.Next().body.size(), 8u * 1024 * 1024);
}

TEST_F(HttpServerTest, ARequestThatTricklesInGetsA408AtItsDeadline) {
    Options options;
    options.headSeconds = 10;
    options.minBodyBytesPerSecond = 100;
    options.keepAliveSeconds = 60;
    Start(options, 1);
    struct Case {
        const char* what;
        std::string start;   // sent at once
        int deadline;        // seconds, while a byte arrives every second
    };
    const Case cases[] = {
        {"a head", "GET /echo HTTP/1.1\r\nX-Slow: ", 10},
        {"a body of 1,000 bytes at 100 per second", "POST /echo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", 10 + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(port);
        ASSERT_TRUE(client.Send(c.start));
        Settle();
        for (int second = 1; second < c.deadline; ++second) {
            Advance(1);
            ASSERT_TRUE(client.Send("a"));
            Settle();
            ASSERT_FALSE(client.Answered()) << "answered after " << second << " s";
        }
        Advance(1);
        Settle();
        const auto answer = client.Next();
        EXPECT_EQ(answer.status, 408);
        EXPECT_TRUE(client.Closed());
    }
    // Idle between requests is the keep-alive's business, not a deadline's.
    RawClient patient(port);
    ASSERT_TRUE(patient.Send(Post("/echo/first", "")));
    ASSERT_EQ(patient.Next().status, 200);
    Advance(30);
    Settle();
    ASSERT_TRUE(patient.Send(Post("/echo/second", "")));
    EXPECT_EQ(patient.Next().status, 200);
}

TEST_F(HttpServerTest, ConnectionsAreCappedInAllAndPerAddress) {
    Options options;
    options.maxConnections = 4;
    options.maxConnectionsPerPeer = 2;
    Start(options);
    auto served = [&](RawClient& client) { return client.Send(Post("/echo/x", "")) && client.Next().status == 200; };
    std::vector<std::unique_ptr<RawClient>> kept;
    for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2"}) {
        kept.push_back(std::make_unique<RawClient>(port, 0, from));
        ASSERT_TRUE(served(*kept.back())) << from;
    }
    RawClient thirdFromOne(port, 0, "127.0.0.1");
    EXPECT_TRUE(thirdFromOne.Closed()) << "a third connection from one address";
    RawClient fromElsewhere(port, 0, "127.0.0.3");
    EXPECT_TRUE(fromElsewhere.Closed()) << "a fifth connection in all";
    // A place frees when a connection closes.
    kept.erase(kept.begin());
    EXPECT_TRUE(WaitUntil([&] { RawClient again(port, 0, "127.0.0.3"); return served(again); }, 10));
}

TEST_F(HttpServerTest, ALargeBodyIsLetInByTheCheckBeforeAnyOfItIsKept) {
    Options options;
    options.checkedBodyBytes = 1000;
    Start(options);
    RawClient stranger(port);
    // Only the head: the refusal comes before the body is sent at all.
    ASSERT_TRUE(stranger.Send("POST /echo HTTP/1.1\r\nContent-Length: 5000\r\n\r\n"));
    const auto refused = stranger.Next();
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, "{\"checked\":401}");
    // What the client sends anyway is thrown away, and the connection goes on.
    ASSERT_TRUE(stranger.Send(std::string(5000, 'x') + Post("/echo/after", "")));
    EXPECT_EQ(stranger.Next().body, "after||-");

    RawClient allowed(port);
    ASSERT_TRUE(allowed.Send(Post("/echo/big", std::string(5000, 'y'), "X-Let-In: 1\r\n")));
    EXPECT_EQ(allowed.Next().body, "big|" + std::string(5000, 'y') + "|-");
    const int checks = bodiesChecked;
    ASSERT_TRUE(allowed.Send(Post("/echo/small", std::string(1000, 'z'))));
    EXPECT_EQ(allowed.Next().status, 200);
    EXPECT_EQ(bodiesChecked, checks) << "a body within the limit needs no check";
}

TEST_F(HttpServerTest, ARequestArrivingByteByByteIsReadWhole) {
    Start();
    RawClient client(port);
    const std::string request = Post("/echo/%41%2fb?q=1", "{\"k\": 1}");
    for (const char c : request) ASSERT_TRUE(client.Send(std::string_view(&c, 1)));
    const auto answer = client.Next();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "A/b|{\"k\": 1}|1");  // the path is decoded; the body is as sent
    // Still usable afterwards.
    ASSERT_TRUE(client.Send(Post("/echo/again", "2")));
    EXPECT_EQ(client.Next().body, "again|2|-");
}

TEST_F(HttpServerTest, RequestsItWillNotServeGetAClearRefusal) {
    Start();
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool stillOpen;  // the connection stays in step with the client
    };
    const Case cases[] = {
        {"no route", "GET /nowhere HTTP/1.1\r\n\r\n", 404, true},
        {"route without that method", "DELETE /echo/x HTTP/1.1\r\n\r\n", 405, true},
        {"prefix is not a word prefix", "POST /echoes HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404, true},
        {"garbled request line", "GARBLED\r\n\r\n", 400, false},
        {"unknown version", "GET /echo HTTP/2.0\r\n\r\n", 400, false},
        {"target that is not a path", "GET echo HTTP/1.1\r\n\r\n", 400, false},
        {"broken escape", "GET /echo/%zz HTTP/1.1\r\n\r\n", 400, false},
        {"header without colon", "GET /echo HTTP/1.1\r\nNoColon\r\n\r\n", 400, false},
        {"folded header", "GET /echo HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400, false},
        {"bad length", "POST /echo HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400, false},
        {"two lengths", "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400, false},
        {"chunked body", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501, false},
        {"target over 8 KB", "GET /" + std::string(8200, 'a') + " HTTP/1.1\r\n\r\n", 414, false},
        {"head over 64 KB", "GET /echo HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", 431, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(port);
        ASSERT_TRUE(client.Send(c.request));
        const auto answer = client.Next();
        EXPECT_EQ(answer.status, c.status) << answer.head;
        EXPECT_EQ(answer.body, "{\"refused\":" + std::to_string(c.status) + "}");
        if (c.stillOpen) {
            ASSERT_TRUE(client.Send(Post("/echo/next", "")));
            EXPECT_EQ(client.Next().status, 200);
        } else {
            EXPECT_NE(answer.head.find("Connection: close"), std::string::npos);
            EXPECT_TRUE(client.Closed());
        }
    }
}

TEST_F(HttpServerTest, ABodyOverTheLimitIsRefusedReadAndThrownAway) {
    Options options;
    options.maxBodyBytes = 1000;
    Start(options);
    RawClient client(port);
    ASSERT_TRUE(client.Send(Post("/echo/big", std::string(1001, 'x')) + Post("/echo/small", std::string(1000, 'y'))));
    EXPECT_EQ(client.Next().status, 413);
    const auto next = client.Next();  // the refused body did not leak into the next request
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "small|" + std::string(1000, 'y') + "|-");

    // A client that waits for leave to send hears the refusal before sending anything.
    RawClient waiting(port);
    ASSERT_TRUE(waiting.Send("POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n"));
    EXPECT_EQ(waiting.Next().status, 413);
    RawClient allowed(port);
    ASSERT_TRUE(allowed.Send("POST /echo/ok HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
    EXPECT_EQ(allowed.Next().status, 100);
    ASSERT_TRUE(allowed.Send("hi"));
    EXPECT_EQ(allowed.Next().body, "ok|hi|-");
}

TEST_F(HttpServerTest, ConnectionsCloseWhenTheClientAsks) {
    Start();
    {
        RawClient client(port);
        ASSERT_TRUE(client.Send(Post("/echo/x", "", "Connection: close\r\n")));
        const auto answer = client.Next();
        EXPECT_EQ(answer.status, 200);
        EXPECT_NE(answer.head.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(client.Closed());
    }
    {
        RawClient old(port);  // HTTP/1.0 closes unless asked to keep alive
        ASSERT_TRUE(old.Send("GET /echo/x HTTP/1.0\r\n\r\n"));
        EXPECT_EQ(old.Next().status, 200);
        EXPECT_TRUE(old.Closed());
    }
    {
        RawClient old(port);
        ASSERT_TRUE(old.Send("GET /echo/x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
        const auto answer = old.Next();
        EXPECT_NE(answer.head.find("Connection: keep-alive"), std::string::npos);
        ASSERT_TRUE(old.Send("GET /echo/y HTTP/1.0\r\n\r\n"));
        EXPECT_EQ(old.Next().body, "y|-");
    }
}

TEST_F(HttpServerTest, AnswersComeFromAnyThreadAndAForgottenOneIsA500) {
    Start();
    RawClient first(port), second(port);
    ASSERT_TRUE(first.Send("GET /later HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Held() == 1; }, 10));
    ASSERT_TRUE(second.Send("GET /later HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Held() == 2; }, 10));
    std::thread([&] { Answer(1, "second"); }).join();
    EXPECT_EQ(second.Next().body, "second");
    Answer(0, "first");
    EXPECT_EQ(first.Next().body, "first");

    ASSERT_TRUE(first.Send("GET /forgotten HTTP/1.1\r\n\r\nGET /throws HTTP/1.1\r\n\r\nGET /echo/z HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(first.Next().status, 500);
    EXPECT_EQ(first.Next().status, 500);
    EXPECT_EQ(first.Next().body, "z|-");  // and the connection goes on
}

TEST_F(HttpServerTest, StopLetsARunningRequestFinishAndClosesIdleConnections) {
    Start();
    RawClient idle(port), busy(port);
    ASSERT_TRUE(idle.Send(Post("/echo/warm", "")));
    ASSERT_EQ(idle.Next().status, 200);
    ASSERT_TRUE(busy.Send("GET /later HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Held() == 1; }, 10));

    server->Stop();
    EXPECT_TRUE(idle.Closed());
    EXPECT_FALSE(stopped) << "Run returned with a request still running";
    Answer(0, "finished");
    const auto answer = busy.Next();
    EXPECT_EQ(answer.body, "finished");
    EXPECT_NE(answer.head.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(busy.Closed());
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, 10));
    RawClient late(port);
    EXPECT_FALSE(late.connected);
}

TEST_F(HttpServerTest, AnAnswerForAClientThatLeftIsDropped) {
    Start();
    {
        RawClient gone(port);
        ASSERT_TRUE(gone.Send("GET /later HTTP/1.1\r\n\r\n"));
        ASSERT_TRUE(WaitUntil([&] { return Held() == 1; }, 10));
    }
    RawClient other(port);  // the loop notices the hang-up while serving others
    ASSERT_TRUE(other.Send(Post("/echo/x", "")));
    EXPECT_EQ(other.Next().status, 200);
    Answer(0, "nobody hears this");
    ASSERT_TRUE(other.Send(Post("/echo/y", "")));
    EXPECT_EQ(other.Next().body, "y||-");
}

}  // namespace
