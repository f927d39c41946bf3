#pragma once
// Reading the head of an HTTP/1.1 request from the bytes a client sent.
// Pure: no sockets, no threads, no logging, so the parser of outside input
// can be fuzzed on its own. Two steps, called as bytes arrive:
//   FindHead   has the head arrived whole (up to its blank line), or is the
//              unfinished head already over a limit?
//   ParseHead  the whole head read into a Request, or the status to refuse
//              it with.
// The body is framed by Content-Length only: a chunked body is refused (501),
// as no client of ours sends one. The head never includes the body; the
// caller takes RequestHead::bodyBytes after it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend::http {

struct Request {
    std::string method;
    std::string path;   // percent-decoded, without the query
    std::string query;  // as sent, after '?'
    std::string rest;   // for a prefix route: the path after the prefix and its '/'
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    std::string peer;   // the client's address ("203.0.113.7"); set by the server, not the parser

    const std::string* Header(std::string_view lowerName) const;    // the first such header, or null
    std::optional<std::string> Param(std::string_view name) const;  // the first such query parameter, decoded
};

// What a client may send before it is refused.
struct HeadLimits {
    std::size_t maxBodyBytes = 16 * 1024 * 1024;  // beyond it: 413
    std::size_t maxTargetBytes = 8 * 1024;        // the request target; beyond it: 414
    std::size_t maxHeaderBytes = 64 * 1024;       // the whole head; beyond it: 431
};

// Where the head at the front of the input stands.
struct HeadEnd {
    std::size_t bytes = 0;  // the head's length with its blank line once it is whole; 0 while it is still coming
    int refusal = 0;        // 414 or 431 when the unfinished head is already over a limit
    const char* why = "";   // for the log
};

// What a whole head says.
struct RequestHead {
    int refusal = 0;       // a status to answer instead of serving the request
    const char* why = "";  // for the log
    Request request;       // method, path, query and headers; no body yet
    std::size_t headBytes = 0;  // up to and including the blank line
    std::size_t bodyBytes = 0;  // the Content-Length, 0 without one
    bool keepAlive = true;      // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with "keep-alive"
    bool http10 = false;
    bool expectsContinue = false;  // "Expect: 100-continue": the client waits for a 100 before the body
};

// `in`: the bytes of this request so far, from its first. `scanned`: 0 for a
// new request; kept between calls so each call looks only at new bytes (on a
// whole head it is left at the blank line, so the next call finds it at once).
HeadEnd FindHead(std::string_view in, std::size_t& scanned, const HeadLimits& limits);
// `text`: the whole head, exactly the HeadEnd::bytes that FindHead measured.
RequestHead ParseHead(std::string_view text, const HeadLimits& limits);

}  // namespace backend::http
