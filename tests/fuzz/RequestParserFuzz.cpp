// Fuzzes the request head parser with anything a client could send. The
// bytes arrive in pieces, as from a socket, and are read the way an event
// loop reads them: find the head, parse it, skip its body, go on with the
// next pipelined request. Links only backend/http/RequestParser.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backend/http/RequestParser.h"

using namespace backend::http;

namespace {

// What must hold for any input; a break is a crash the fuzzer reports.
void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Small limits, so the fuzzer reaches every refusal.
    HeadLimits limits;
    limits.maxBodyBytes = 4096;
    limits.maxTargetBytes = 256;
    limits.maxHeaderBytes = 1024;
    const std::size_t piece = 1 + data[0] % 64;  // the first byte says how the rest arrives
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::size_t start = 0, arrived = 0, scanned = 0;
    while (arrived < all.size()) {
        arrived = std::min(all.size(), arrived + piece);
        while (start < arrived) {
            const std::string_view in = all.substr(start, arrived - start);
            const HeadEnd end = FindHead(in, scanned, limits);
            if (end.refusal != 0) {
                Check(end.refusal == 414 || end.refusal == 431);
                return 0;  // the connection closes here
            }
            if (end.bytes == 0) break;  // wait for more
            Check(end.bytes >= 4 && end.bytes <= in.size() && in.substr(end.bytes - 4, 4) == "\r\n\r\n");

            const RequestHead head = ParseHead(in.substr(0, end.bytes), limits);
            Check(head.headBytes == end.bytes);
            if (head.refusal == 0) {
                Check(!head.request.method.empty() && !head.request.path.empty() && head.request.path[0] == '/');
                Check(head.bodyBytes <= limits.maxBodyBytes);
                for (const auto& [name, value] : head.request.headers) Check(head.request.Header(name) != nullptr);
                (void)head.request.Param("q");
                (void)head.request.Param("");
            } else if (head.refusal != 413) {
                Check(head.refusal == 400 || head.refusal == 414 || head.refusal == 501);
                return 0;  // the connection closes here
            }
            // Served, or refused with 413 and its body thrown away: the next
            // request starts after the body.
            if (in.size() - end.bytes < head.bodyBytes) break;
            start += end.bytes + head.bodyBytes;
            scanned = 0;
        }
    }
    return 0;
}
