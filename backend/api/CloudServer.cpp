/*
 * Puts the HTTP interface over CloudService: it matches requests to handlers, checks and converts
 * their input, and turns results or ApiErrors into JSON answers. The constructor sets up the HTTP
 * server, the two rate limiters and the hooks, then Routes registers the handlers. A handler
 * typically finds the caller through the bearer token, calls the service and answers through its
 * Reply, either at once or from a callback when the write is done. Work that may block belongs on
 * workers, because an event loop is shared by many connections.
 */
#include "backend/api/CloudServer.h"

#include <arpa/inet.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "backend/api/JsonNesting.h"
#include "backend/http/HttpServer.h"
#include "backend/http/RateLimiter.h"

namespace backend {
namespace {

constexpr const char* JSON_TYPE = "application/json";
// A write body above this is parsed on a worker, not on an event loop
// that other connections are waiting for.
constexpr std::size_t LOOP_BODY_BYTES = 64 * 1024;

// The dump is compact (indent -1). The replace handler matters: with the default one, a string
// holding invalid UTF-8 would make dump throw, and here the bad bytes become replacement
// characters instead.
http::Response Json(int status, const nlohmann::json& body) {
    return {status, JSON_TYPE, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

http::Response Refusal(const ApiError& error) { return Json(error.status, error.ToJson()); }

// Who sent a request. Behind a trusted load balancer every peer is the
// balancer, so the client is the address it appended last to
// X-Forwarded-For; anything before it came from the client and proves
// nothing, and a peer that is no balancer cannot name another address.
std::string ClientAddress(const http::Request& req, const std::vector<std::string>& trustedProxies) {
    if (std::find(trustedProxies.begin(), trustedProxies.end(), req.peer) == trustedProxies.end()) return req.peer;
    const std::string* forwarded = nullptr;
    // The loop does not stop at the first match, so when the header is repeated the last one
    // counts. The comparison is with a lower-case name, so it relies on header names being stored
    // in lower case.
    for (const auto& [name, value] : req.headers) {
        if (name == "x-forwarded-for") forwarded = &value;
    }
    if (forwarded == nullptr) return req.peer;
    std::string_view last(*forwarded);
    // From "a, b, c" this keeps " c", which the two loops below trim to "c". Without a comma the
    // whole value is used.
    if (const auto comma = last.rfind(','); comma != std::string_view::npos) last.remove_prefix(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    const std::string address(last);
    // The buffer is sized for IPv6, the larger of the two forms. The parsed bytes are not used;
    // the calls only prove that the text is an address. Anything else, such as an empty entry or a
    // host name, falls back to the peer, so the limiter's key is always an address and not free
    // text.
    unsigned char parsed[sizeof(in6_addr)];
    if (inet_pton(AF_INET, address.c_str(), parsed) == 1 || inet_pton(AF_INET6, address.c_str(), parsed) == 1) {
        return address;
    }
    return req.peer;
}

// Gives an empty string when the header is missing, has another scheme or has nothing after the
// scheme. Callers pass that on to the service like any other token and leave the refusal to it.
std::string BearerToken(const http::Request& req) {
    const std::string* header = req.Header("authorization");
    if (header == nullptr) return {};
    constexpr std::string_view scheme = "Bearer ";
    if (header->size() <= scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i) {
        // The scheme matches in any letter case. The cast is needed because tolower is undefined
        // for a negative char, which a header byte above 127 can be.
        if (std::tolower(static_cast<unsigned char>((*header)[i])) != std::tolower(scheme[i])) return {};
    }
    return header->substr(scheme.size());
}

// The body as JSON, or the refusal.
ApiResult<nlohmann::json> ParseBody(const http::Request& req) {
    // Depth is checked on the raw text, so a body nested too deeply is refused before a tree is
    // built from it.
    if (!NestingWithin(req.body, MAX_JSON_NESTING)) return BadRequest("too-deep", "the JSON body is nested too deeply");
    // JSON never holds a raw NUL (not even in a string), and the parser
    // would take one for the end of the body and accept what came before.
    if (req.body.find('\0') != std::string::npos) return BadRequest("invalid-json", "the body is not valid JSON");
    // Parsing without exceptions: a syntax error gives a discarded value.
    auto json = nlohmann::json::parse(req.body, nullptr, false);
    if (json.is_discarded()) return BadRequest("invalid-json", "the body is not valid JSON");
    return json;
}

// A text field of a JSON object body, or the refusal.
ApiResult<std::string> TextField(const http::Request& req, const char* name) {
    auto body = ParseBody(req);
    if (!body) return body.Error();
    // The tests depend on their order: contains comes before the lookup because operator[] on a
    // non-const object would add a missing name as null.
    if (!body->is_object() || !body->contains(name) || !(*body)[name].is_string()) {
        return BadRequest("invalid-argument", std::string("the body must be an object with a text \"") + name + "\"");
    }
    return (*body)[name].get<std::string>();
}

// A leaf of the kind the query names, from its JSON body.
std::optional<Value> LeafOfKind(const std::string& kind, const nlohmann::json& json, std::string& problem) {
    // Each path that returns no value sets problem first, and the caller sends that text to the
    // client. Kinds are not converted into each other, except that the float kinds also take whole
    // numbers.
    if (kind == "text") {
        if (json.is_string()) return Value{json.get<std::string>()};
        problem = "kind text wants a JSON string";
    } else if (kind == "int32") {
        // A number written as 5.0 is parsed as a float and so is refused here, even though its
        // value is whole.
        if (json.is_number_integer()) {
            const auto wide = json.get<int64_t>();
            // The unsigned value needs its own test, because a large one wraps when read as
            // int64_t: 18446744073709551615 would become -1 and pass the range check below.
            // 2147483648, one above the largest int32_t, is refused here too.
            if (json.is_number_unsigned() && json.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) {
                problem = "the number is outside the 32-bit integer range";
            } else if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
                problem = "the number is outside the 32-bit integer range";
            } else {
                return Value{static_cast<int32_t>(wide)};
            }
        } else {
            problem = "kind int32 wants a whole JSON number";
        }
    } else if (kind == "float64") {
        if (json.is_number()) return Value{json.get<double>()};
        problem = "kind float64 wants a JSON number";
    } else if (kind == "float32") {
        if (json.is_number()) {
            const double wide = json.get<double>();
            // The check is made after narrowing: 1e39 is a fine double but becomes infinity as a
            // float, so it is refused. Lost precision is accepted.
            if (std::isfinite(static_cast<float>(wide))) return Value{static_cast<float>(wide)};
            problem = "the number is outside the 32-bit float range";
        } else {
            problem = "kind float32 wants a JSON number";
        }
    } else if (kind == "bool") {
        if (json.is_boolean()) return Value{json.get<bool>()};
        problem = "kind bool wants true or false";
    } else {
        problem = "kind must be one of text, int32, float64, float32, bool";
    }
    return std::nullopt;
}

// These names are what clients read from each sign-in and refresh answer, so renaming one breaks
// them.
nlohmann::json SessionJson(const Session& session) {
    return {{"uid", session.user.uid},
            {"displayName", session.user.displayName},
            {"idToken", session.idToken},
            {"refreshToken", session.refreshToken},
            {"expiresIn", session.expiresIn}};
}

nlohmann::json UserJson(const User& user) { return {{"uid", user.uid}, {"displayName", user.displayName}}; }

// A request path fit for one log line: a decoded path may hold line breaks.
std::string LoggedPath(const std::string& path) {
    // Cut to 512 bytes first, so a huge path cannot flood the log. Control characters and DEL then
    // become "?", which keeps each request on one line.
    std::string out = path.substr(0, 512);
    for (auto& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// Gives the error code for answers that the HTTP layer makes by itself, where only a status number
// is known. Handlers in this class name their codes directly, which is why 429 is not listed.
const char* StatusCode(int status) {
    switch (status) {
        case 400: return "bad-request";
        case 401: return "unauthenticated";
        case 403: return "permission-denied";
        case 404: return "not-found";
        case 405: return "method-not-allowed";
        case 408: return "request-timeout";
        case 413: return "request-too-large";
        case 414: return "uri-too-long";
        case 431: return "headers-too-large";
        case 500: return "internal";
        case 501: return "not-implemented";
        case 503: return "unavailable";
        default: return "error";
    }
}

// The 413 text names the limit in words, so it has to change together with MAX_REQUEST_BYTES.
const char* StatusMessage(int status) {
    switch (status) {
        case 400: return "the request is malformed";
        case 404: return "no such endpoint";
        case 405: return "that method is not allowed here";
        case 408: return "the request came too slowly";
        case 413: return "the request is larger than 16 MB";
        case 414: return "the request path is too long";
        case 431: return "the request headers are too large";
        case 500: return "the server failed this request";
        case 501: return "chunked bodies are not supported; send a Content-Length";
        default: return "the request failed";
    }
}

}  // namespace

size_t ServerOptions::DefaultLoops() {
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1. Half the
    // processors are then used, within 1 to 8: 1 gives 1, 6 gives 3 and 32 gives 8.
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(processors / 2, 1, 8);
}

// Everything the handlers reach through a pointer, the HTTP server and both limiters, is created
// before Routes registers them.
CloudServer::CloudServer(CloudService& serviceIn, const StudioWeb& webIn, ServerOptions optionsIn)
    : service(serviceIn), web(webIn), options(std::move(optionsIn)) {
    http::Options httpOptions;
    httpOptions.host = options.host;
    httpOptions.port = options.port;
    httpOptions.loops = options.loops;
    httpOptions.workers = options.workers;
    httpOptions.keepAliveSeconds = options.keepAliveSeconds;
    httpOptions.maxBodyBytes = MAX_REQUEST_BYTES;
    http = std::make_unique<http::Server>(httpOptions);
    anonymousSignIns = std::make_unique<http::RateLimiter>(options.anonymousBurst, options.anonymousPerMinute);
    // A client sends a batch every half minute or so; this leaves room for a backlog sent after a night offline.
    eventUploads = std::make_unique<http::RateLimiter>(EVENT_UPLOAD_BURST, EVENT_UPLOADS_PER_MINUTE);
    // A body larger than any of the game's writes is kept only for a caller
    // with a session: a stranger cannot make the server hold megabytes.
    http->CheckBeforeBody([this](const http::Request& head) -> std::optional<http::Response> {
        // Only the request's head has arrived at this point, so the token is all there is to judge
        // by. Returning none lets the body come in; a response refuses it. The handlers still
        // check the session themselves, since a smaller body does not pass through here.
        auto user = service.CurrentUser(BearerToken(head));
        if (!user) return Refusal(user.Error());
        return std::nullopt;
    });
    // Answers the HTTP layer gives by itself get our error shape too.
    http->OnError([](int status) { return Refusal(ApiError{status, StatusCode(status), StatusMessage(status)}); });
    if (options.logRequests) {
        // The method is cleaned like the path, as both come from the client. Times arrive in
        // microseconds and are printed in milliseconds: 1534 becomes 1.53ms.
        http->OnLog([](std::string_view method, std::string_view path, int status, std::chrono::microseconds took) {
            spdlog::info("{} {} {} {:.2f}ms", LoggedPath(std::string(method)), LoggedPath(std::string(path)), status,
                         static_cast<double>(took.count()) / 1000.0);
        });
    }
    Routes();
}

// Defined here because destroying the unique_ptr members needs the complete types of the HTTP
// server and the limiter, which this file includes.
CloudServer::~CloudServer() = default;

int CloudServer::Bind() { return http->Bind(); }

void CloudServer::Run() { http->Run(); }

void CloudServer::Stop() { http->Stop(); }

// Runs on an event loop for small bodies and on a worker for large ones, so it must not rely on
// either thread. Each path answers once, either here with a refusal or later from the write's
// callback.
void CloudServer::ServeWrite(http::Request& req, http::Reply reply) {
    // Refuse a stranger before parsing what may be 16 MB of JSON.
    auto user = service.CurrentUser(BearerToken(req));
    if (!user) return reply(Refusal(user.Error()));
    // Starts out as a removal, which is what DELETE sends on unchanged. PUT replaces the change
    // below, so another method routed here would delete unless it got its own branch.
    backend::Write write{req.rest, backend::Write::Remove{}};
    if (req.method == "PUT") {
        auto body = ParseBody(req);
        if (!body) return reply(Refusal(body.Error()));
        // With "kind" the body is a single typed leaf; without it the JSON is stored as the
        // subtree it describes. "ifAbsent" is read only in the typed case, and only the exact text
        // "true" turns it on.
        if (const auto kind = req.Param("kind")) {
            std::string problem;
            auto leaf = LeafOfKind(*kind, *body, problem);
            if (!leaf) return reply(Refusal(BadRequest("invalid-value", problem)));
            write.change = std::move(*leaf);
            write.onlyIfAbsent = req.Param("ifAbsent") == "true";
        } else {
            write.change = std::move(*body);
        }
    }
    // The answer may come after this method has returned, so the callback has to own the reply.
    // The shared pointer lets the callback be copied while all copies refer to the one reply.
    auto answer = std::make_shared<http::Reply>(std::move(reply));
    service.WriteAsync(*user, std::move(write), [answer](ApiResult<Done> written) {
        if (!written) return (*answer)(Refusal(written.Error()));
        (*answer)(Json(200, {{"ok", true}}));
    });
}

// OnWorker handlers may wait on the database or other blocking work. OnLoop handlers hold up the
// other connections of their loop, so they must return quickly.
void CloudServer::Routes() {
    using http::Reply;
    using http::Request;
    using http::Runs;

    http->Exact("POST", "/v1/auth/anonymous", Runs::OnWorker, [this](Request& req, Reply reply) {
        // Take gives 0 when the sign-in may go ahead, or else the time to wait, which is sent as
        // Retry-After and so counts in seconds. It comes before the sign-in, so a refused request
        // creates no account.
        if (const int wait = anonymousSignIns->Take(ClientAddress(req, options.trustedProxies)); wait > 0) {
            auto refusal = Refusal(
                ApiError{429, "too-many-requests", "too many new accounts from this address; try again later"});
            refusal.headers.emplace_back("Retry-After", std::to_string(wait));
            return reply(std::move(refusal));
        }
        auto session = service.SignInAnonymously();
        if (!session) return reply(Refusal(session.Error()));
        reply(Json(200, SessionJson(*session)));
    });
    http->Exact("POST", "/v1/auth/credential", Runs::OnWorker, [this](Request& req, Reply reply) {
        auto code = TextField(req, "code");
        if (!code) return reply(Refusal(code.Error()));
        auto session = service.SignInWithCredential(*code);
        if (!session) return reply(Refusal(session.Error()));
        reply(Json(200, SessionJson(*session)));
    });
    // The refresh token comes in the body and no bearer token is asked for, so a client can use
    // this once its id token has expired.
    http->Exact("POST", "/v1/auth/refresh", Runs::OnWorker, [this](Request& req, Reply reply) {
        auto token = TextField(req, "refreshToken");
        if (!token) return reply(Refusal(token.Error()));
        auto session = service.Refresh(*token);
        if (!session) return reply(Refusal(session.Error()));
        reply(Json(200, SessionJson(*session)));
    });
    http->Exact("GET", "/v1/auth/user", Runs::OnWorker, [this](Request& req, Reply reply) {
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return reply(Refusal(user.Error()));
        reply(Json(200, UserJson(*user)));
    });
    // The token goes straight to DeleteUser, so the session check happens in the service and its
    // error is passed on like any other.
    http->Exact("DELETE", "/v1/auth/user", Runs::OnWorker, [this](Request& req, Reply reply) {
        auto deleted = service.DeleteUser(BearerToken(req));
        if (!deleted) return reply(Refusal(deleted.Error()));
        reply(Json(200, {{"deleted", true}}));
    });
    http->Exact("POST", "/v1/auth/link", Runs::OnWorker, [this](Request& req, Reply reply) {
        // The session is checked before the body, so a stranger learns
        // nothing from it.
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return reply(Refusal(user.Error()));
        auto code = TextField(req, "code");
        if (!code) return reply(Refusal(code.Error()));
        auto linked = service.Link(*user, *code);
        if (!linked) return reply(Refusal(linked.Error()));
        reply(Json(200, UserJson(*linked)));
    });

    http->Exact("POST", "/v1/events", Runs::OnWorker, [this](Request& req, Reply reply) {
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return reply(Refusal(user.Error()));
        // Limited by user and not by address, so players behind one shared address do not use up
        // each other's allowance. The session check must come first, because it supplies the uid.
        // The limiter is asked before the body is parsed, so malformed batches are limited as
        // well.
        if (const int wait = eventUploads->Take(user->uid); wait > 0) {
            auto refusal = Refusal(ApiError{429, "too-many-requests", "too many event batches; try again later"});
            refusal.headers.emplace_back("Retry-After", std::to_string(wait));
            return reply(std::move(refusal));
        }
        std::string problem;
        auto batch = ParseEventBatch(req.body, problem);
        if (!batch) return reply(Refusal(BadRequest("invalid-events", problem)));
        auto answer = std::make_shared<http::Reply>(std::move(reply));
        // The reply has been moved into answer by now, so from here on only the callback may
        // respond.
        service.RecordEventsAsync(*user, *batch, [answer](ApiResult<Done> kept) {
            if (!kept) return (*answer)(Refusal(kept.Error()));
            (*answer)(Json(200, {{"ok", true}}));
        });
    });

    const std::string db = "/v1/db";
    http->Prefix("GET", db, Runs::OnWorker, [this](Request& req, Reply reply) {
        // req.rest is the part of the path after the /v1/db prefix and names the node to read. The
        // service gets the token as well and decides whether this caller may see it.
        auto node = service.Read(BearerToken(req), req.rest);
        if (!node) return reply(Refusal(node.Error()));
        reply(Json(200, *node));
    });
    for (const char* method : {"PUT", "DELETE"}) {
        http->Prefix(method, db, Runs::OnLoop, [this](Request& req, Reply reply) {
            // A body of exactly 65536 bytes is still served on the loop; one byte more goes to a
            // worker.
            if (req.body.size() <= LOOP_BODY_BYTES) return ServeWrite(req, std::move(reply));
            // The handler returns before the worker runs, so the job takes over both the request
            // and the reply. Neither may be touched here after the move. The shared pointer keeps
            // the lambda copyable even if what it holds is not.
            auto job = std::make_shared<std::pair<Request, Reply>>(std::move(req), std::move(reply));
            http->Worker([this, job] { ServeWrite(job->first, std::move(job->second)); });
        });
    }

    // For a load balancer's health checks: answered by the event loop
    // alone, so it shows the server takes requests. The database is left
    // out: every copy shares it, and a copy that cannot reach it answers
    // 503 itself, which clients retry.
    http->Exact("GET", "/v1/health", Runs::OnLoop, [](Request&, Reply reply) { reply(Json(200, {{"ok", true}})); });
    http->Exact("GET", std::string(TIME_PATH), Runs::OnLoop, [](Request&, Reply reply) {
        // The clock is read for each request, and no session is needed.
        reply({200, "text/plain", StudioWeb::TimeText(std::chrono::system_clock::now())});
    });
    // Both pages share one handler, which tells them apart by the request's path.
    for (const auto path : {TERMS_PATH, PRIVACY_PATH}) {
        http->Exact("GET", std::string(path), Runs::OnWorker, [this](Request& req, Reply reply) {
            // The page is looked up at each request, so a missing one gives a 404 here and does
            // not keep the server from starting.
            auto page = web.Page(req.path);
            if (!page) return reply(Refusal(ApiError{404, "not-found", "the page is not installed on this server"}));
            reply({200, "text/html; charset=utf-8", std::move(*page)});
        });
    }
}

}  // namespace backend
