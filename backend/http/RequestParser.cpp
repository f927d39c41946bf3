/*
 * Turns the raw bytes of a request head into a RequestHead, or into a refusal status with its
 * reason. FindHead comes first and can be called again as more bytes arrive; ParseHead then needs
 * text that holds the whole head with its blank line. It checks the request line, then one header
 * after another, and returns at the first fault, but judges chunked and oversized bodies after the
 * last header. Between calls only the caller's scanned count carries over. The query stays encoded
 * until Request::Param decodes it.
 */
#include "backend/http/RequestParser.h"

#include <cstring>

namespace backend::http {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoding; false on a broken escape.
bool Decode(std::string_view in, std::string& out, bool plusIsSpace) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // An escape needs two characters after the percent sign: %41 gives 4 * 16 + 1 = 65,
            // the letter A, while input ending in %4 fails. On failure out holds what was decoded
            // so far.
            if (i + 2 >= in.size()) return false;
            const int high = HexDigit(in[i + 1]), low = HexDigit(in[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return true;
}

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also finds the string's closing zero, so a NUL byte has to be ruled out separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is lowered, so the second argument must be lowercase already.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lower[i]) return false;
    }
    return true;
}

// Does a comma-separated header value hold this token (any case)?
bool HasToken(std::string_view value, std::string_view lowerToken) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (EqualsLower(item, lowerToken)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

HeadEnd FindHead(std::string_view in, std::size_t& scanned, const HeadLimits& limits) {
    HeadEnd end;
    // Goes back three bytes because the blank line can be split between reads: if CR LF CR was
    // scanned before and LF arrives now, a search from scanned would miss it.
    const std::size_t from = scanned >= 3 ? scanned - 3 : 0;
    const std::size_t blank = in.find("\r\n\r\n", from);
    if (blank == std::string_view::npos) {
        scanned = in.size();
        const std::size_t lineEnd = in.find("\r\n");
        // Keeps an unfinished head from growing without end. A first line still open more than 64
        // bytes past the target limit gives 414; otherwise a head past its own limit gives 431.
        if (lineEnd == std::string_view::npos && in.size() > limits.maxTargetBytes + 64) {
            end.refusal = 414, end.why = "a request target over the limit";
        } else if (in.size() > limits.maxHeaderBytes) {
            end.refusal = 431, end.why = "a request head over the limit";
        }
        return end;
    }
    // A whole head can arrive at once and so miss the checks above. The four bytes of the blank
    // line are not counted against the limit.
    if (blank + 4 > limits.maxHeaderBytes + 4) {
        end.refusal = 431, end.why = "a request head over the limit";
        return end;
    }
    // Left at the blank line, so another call on the same input finds it at once.
    scanned = blank;
    end.bytes = blank + 4;
    return end;
}

RequestHead ParseHead(std::string_view text, const HeadLimits& limits) {
    RequestHead head;
    const std::size_t end = text.find("\r\n\r\n");
    head.headBytes = end + 4;
    // Keeps the line end of the last header, so every line taken below ends in CR LF and those
    // searches cannot fail. For GET / HTTP/1.1 with the single header Host: a, end is 23, lines
    // has 25 bytes and headBytes is 27.
    std::string_view lines = text.substr(0, end + 2);

    const std::size_t lineEnd = lines.find("\r\n");
    std::string_view line = lines.substr(0, lineEnd);
    lines.remove_prefix(lineEnd + 2);
    const std::size_t firstSpace = line.find(' ');
    // Splitting at the first and last space leaves extra spaces inside the target, where they are
    // refused below.
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace || firstSpace == 0) {
        head.refusal = 400, head.why = "a malformed request line";
        return head;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    for (const char c : method) {
        if (!IsTokenChar(c)) {
            head.refusal = 400, head.why = "a malformed method";
            return head;
        }
    }
    if (version == "HTTP/1.0") {
        head.http10 = true;
        // Only the default for HTTP/1.0: a Connection header further down can turn it on again.
        head.keepAlive = false;
    } else if (version != "HTTP/1.1") {
        head.refusal = 400, head.why = "an unknown HTTP version";
        return head;
    }
    head.request.method = std::string(method);
    if (target.size() > limits.maxTargetBytes) {
        head.refusal = 414, head.why = "a request target over the limit";
        return head;
    }
    if (target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos) {
        head.refusal = 400, head.why = "a request target that is not a path";
        return head;
    }
    const std::size_t question = target.find('?');
    // A plus stays a plus in the path; only query decoding makes it a space.
    if (!Decode(target.substr(0, question), head.request.path, false)) {
        head.refusal = 400, head.why = "a broken escape in the path";
        return head;
    }
    // Stored undecoded, so that %26 inside a value is not taken for the separator between pairs.
    if (question != std::string_view::npos) head.request.query = std::string(target.substr(question + 1));

    bool sawLength = false, chunked = false;
    while (!lines.empty()) {
        const std::size_t next = lines.find("\r\n");
        line = lines.substr(0, next);
        lines.remove_prefix(next + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            head.refusal = 400, head.why = "a malformed header";
            return head;
        }
        std::string name(line.substr(0, colon));
        // A space is no token character, so a blank before the colon is refused, as is a
        // continuation line that starts with one. Lowering here is what lets Header compare names
        // directly.
        for (char& c : name) {
            if (!IsTokenChar(c)) {
                head.refusal = 400, head.why = "a malformed header name";
                return head;
            }
            c = Lower(c);
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (name == "content-length") {
            // stoull alone would also take a sign. Eighteen digits always fit 64 bits, so the
            // conversion below cannot overflow and throw.
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
                head.refusal = 400, head.why = "a malformed Content-Length";
                return head;
            }
            const std::size_t length = std::stoull(std::string(value));
            // A repeated equal length is accepted; two different ones would leave the end of the
            // body unclear.
            if (sawLength && length != head.bodyBytes) {
                head.refusal = 400, head.why = "two different Content-Lengths";
                return head;
            }
            sawLength = true;
            head.bodyBytes = length;
        } else if (name == "transfer-encoding") {
            // The value is not looked at: any Transfer-Encoding leads to the 501 below.
            chunked = true;
        } else if (name == "connection") {
            // Within one header close wins over keep-alive, which changes something only for
            // HTTP/1.0.
            if (HasToken(value, "close"))
                head.keepAlive = false;
            else if (head.http10 && HasToken(value, "keep-alive"))
                head.keepAlive = true;
        } else if (name == "expect") {
            if (!EqualsLower(value, "100-continue")) {
                head.refusal = 400, head.why = "an expectation that cannot be met";
                return head;
            }
            head.expectsContinue = true;
        }
        head.request.headers.emplace_back(std::move(name), std::string(value));
    }
    // Waits until the loop is done, so a malformed header after it gives 400 instead.
    if (chunked) {
        head.refusal = 501, head.why = "a chunked body";
        return head;
    }
    // Everything else is filled in by now, bodyBytes included, so the caller of a 413 still learns
    // how much body was announced.
    if (head.bodyBytes > limits.maxBodyBytes) head.refusal = 413, head.why = "a body over the limit";
    return head;
}


// The first header of that name wins, and lowerName must be lowercase. The pointer leads into
// headers and is good only while they stay unchanged.
const std::string* Request::Header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) return &value;
    }
    return nullptr;
}

std::optional<std::string> Request::Param(std::string_view name) const {
    std::string_view rest = query;
    std::string key, value;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const std::size_t equals = item.find('=');
        // For the query a=1+2&b, a gives "1 2" and b an empty string. A pair with a broken key or
        // value is passed over, so a later pair of the same name can still answer.
        if (Decode(item.substr(0, equals), key, true) && key == name) {
            if (equals == std::string_view::npos) return std::string();
            if (Decode(item.substr(equals + 1), value, true)) return value;
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace backend::http
