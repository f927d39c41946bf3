#pragma once
// A blocking HTTP/1.1 client for one base URL ("http://host:port" or
// "https://..."), over cpp-httplib with keep-alive. Meant for one worker
// thread: Send blocks until the answer, a timeout or Stop(). Logs nothing:
// headers may carry tokens, and bodies are the caller's business.
#include <chrono>
#include <memory>
#include <string>

namespace httplib {
class Client;
}

struct HttpResponse {
    int status = 0;        // 0: no answer (cannot connect, connection lost, timed out, stopped)
    std::string body;
    std::string error;     // when status is 0: what went wrong, for a log line
    bool Answered() const { return status != 0; }
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds readTimeout{15000};
};

class HttpClient {
public:
    // baseUrl: scheme, host and port only. Valid() is false for anything else.
    explicit HttpClient(const std::string& baseUrl, HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool Valid() const { return client != nullptr; }
    static bool IsBaseUrl(const std::string& url);   // "http(s)://host[:port]" with an optional trailing slash

    // method: GET, PUT, POST or DELETE; target: path and query, already
    // percent-encoded. bearer: the token for "Authorization: Bearer", or "".
    HttpResponse Send(const std::string& method, const std::string& target, const std::string& body = {},
                      const std::string& bearer = {});
    void Stop();   // any thread: aborts the request running now; later calls still work

    static std::string EncodeSegment(std::string_view segment);   // percent-encodes one path segment

private:
    std::unique_ptr<httplib::Client> client;
};
