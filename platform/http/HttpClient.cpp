/*
 * Sends blocking requests, with JSON bodies for PUT and POST, and folds each outcome into an
 * HttpResponse. An unusable base URL leaves `client` null, which Send reports as an error and Stop
 * ignores.
 */
#include "platform/http/HttpClient.h"

#include <httplib.h>

#include <cctype>
#include <regex>

bool HttpClient::IsBaseUrl(const std::string& url) {
    static const std::regex shape(R"(^https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?/?$)");
    return std::regex_match(url, shape);
}

HttpClient::HttpClient(const std::string& baseUrl, HttpOptions options) {
    if (!IsBaseUrl(baseUrl)) return;
    std::string base = baseUrl;
    if (base.back() == '/') base.pop_back();
    client = std::make_unique<httplib::Client>(base);
    if (!client->is_valid()) {
        client.reset();
        return;
    }
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);   // small requests: Nagle's delay would dominate
    client->set_connection_timeout(options.connectTimeout);
    client->set_read_timeout(options.readTimeout);
    client->set_write_timeout(options.readTimeout);
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Send(const std::string& method, const std::string& target, const std::string& body,
                              const std::string& bearer) {
    HttpResponse response;
    if (!client) {
        response.error = "no usable server address";
        return response;
    }
    httplib::Headers headers;
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    // Checked up front because the chain below ends in Post, which would otherwise take any
    // unknown method.
    if (method != "GET" && method != "DELETE" && method != "PUT" && method != "POST") {
        response.error = "unsupported method " + method;
        return response;
    }
    httplib::Result result = method == "GET"      ? client->Get(target, headers)
                             : method == "DELETE" ? client->Delete(target, headers)
                             : method == "PUT"    ? client->Put(target, headers, body, "application/json")
                                                  : client->Post(target, headers, body, "application/json");
    // False means no response arrived, so status stays 0. A 404 or 500 is still an answer: it goes
    // back with its status and body, and `error` stays empty.
    if (!result) {
        response.error = httplib::to_string(result.error());
        return response;
    }
    response.status = result->status;
    response.body = std::move(result->body);
    return response;
}

void HttpClient::Stop() {
    if (client) client->stop();
}

std::string HttpClient::EncodeSegment(std::string_view segment) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned keeps both table indexes within 0 to 15 for bytes above 0x7f. A '/' is 0x2F, giving
    // indexes 2 and 15 and so "%2F"; it cannot split the segment.
    for (unsigned char c : segment) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}
