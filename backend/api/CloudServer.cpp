#include "backend/api/CloudServer.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace backend {
namespace {

constexpr const char* JSON_TYPE = "application/json";
// Far above any tree the store accepts, low enough that no parser or
// printer recursion can run out of stack on a hostile body.
constexpr int MAX_JSON_NESTING = 4 * MAX_DEPTH;

thread_local std::chrono::steady_clock::time_point requestStart{};

void Reply(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), JSON_TYPE);
}

void Refuse(httplib::Response& res, const ApiError& error) { Reply(res, error.status, error.ToJson()); }

std::string BearerToken(const httplib::Request& req) {
    const auto& header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != std::tolower(scheme[i])) return {};
    }
    return header.substr(scheme.size());
}

bool NestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// The body as JSON, or the refusal already answered.
std::optional<nlohmann::json> ParseBody(const httplib::Request& req, httplib::Response& res) {
    if (!NestingWithin(req.body, MAX_JSON_NESTING)) {
        Refuse(res, BadRequest("too-deep", "the JSON body is nested too deeply"));
        return std::nullopt;
    }
    auto json = nlohmann::json::parse(req.body, nullptr, false);
    if (json.is_discarded()) {
        Refuse(res, BadRequest("invalid-json", "the body is not valid JSON"));
        return std::nullopt;
    }
    return json;
}

// A text field of a JSON object body, or the refusal already answered.
std::optional<std::string> TextField(const httplib::Request& req, httplib::Response& res, const char* name) {
    auto body = ParseBody(req, res);
    if (!body) return std::nullopt;
    if (!body->is_object() || !body->contains(name) || !(*body)[name].is_string()) {
        Refuse(res, BadRequest("invalid-argument", std::string("the body must be an object with a text \"") + name +
                                                       "\""));
        return std::nullopt;
    }
    return (*body)[name].get<std::string>();
}

// A leaf of the kind the query names, from its JSON body.
std::optional<Value> LeafOfKind(const std::string& kind, const nlohmann::json& json, std::string& problem) {
    if (kind == "text") {
        if (json.is_string()) return Value{json.get<std::string>()};
        problem = "kind text wants a JSON string";
    } else if (kind == "int32") {
        if (json.is_number_integer()) {
            const auto wide = json.get<int64_t>();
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
    std::string out = path.substr(0, 512);
    for (auto& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// httplib routes are regular expressions; the studio's paths are literal.
std::string Literal(std::string_view path) {
    std::string out;
    for (const char c : path) {
        if (c == '.') out += '\\';
        out += c;
    }
    return out;
}

std::string DbPath(const httplib::Request& req) { return req.matches.size() > 1 ? req.matches[1].str() : ""; }

const char* StatusCode(int status) {
    switch (status) {
        case 400: return "bad-request";
        case 401: return "unauthenticated";
        case 403: return "permission-denied";
        case 404: return "not-found";
        case 405: return "method-not-allowed";
        case 413: return "request-too-large";
        case 414: return "uri-too-long";
        case 503: return "unavailable";
        default: return "error";
    }
}

const char* StatusMessage(int status) {
    switch (status) {
        case 400: return "the request is malformed";
        case 404: return "no such endpoint";
        case 405: return "that method is not allowed here";
        case 413: return "the request is larger than 16 MB";
        case 414: return "the request path is too long";
        default: return "the request failed";
    }
}

}  // namespace

CloudServer::CloudServer(CloudService& serviceIn, const StudioWeb& webIn, ServerOptions optionsIn)
    : service(serviceIn), web(webIn), options(std::move(optionsIn)), http(std::make_unique<httplib::Server>()) {
    const size_t threads = options.threads;
    http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http->set_tcp_nodelay(true);   // answers go out in several writes; never wait for a delayed ACK between them
    http->set_payload_max_length(MAX_REQUEST_BYTES);
    http->set_keep_alive_max_count(std::numeric_limits<int>::max());
    http->set_keep_alive_timeout(options.keepAliveSeconds);
    http->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Answers httplib gives by itself (no route, body too large) get our error shape too.
    http->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const ApiError error{res.status, StatusCode(res.status), StatusMessage(res.status)};
            Reply(res, res.status, error.ToJson());
            return httplib::Server::HandlerResponse::Handled;
        }));
    http->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            spdlog::error("server: {} {} failed: {}", LoggedPath(req.method), LoggedPath(req.path), e.what());
        } catch (...) {
            spdlog::error("server: {} {} failed", LoggedPath(req.method), LoggedPath(req.path));
        }
        Refuse(res, ApiError{500, "internal", "the server failed this request"});
    });
    if (options.logRequests) {
        http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            const auto start = requestStart;
            requestStart = {};
            if (start == std::chrono::steady_clock::time_point{}) {
                spdlog::info("{} {} {}", LoggedPath(req.method), LoggedPath(req.path), res.status);
                return;
            }
            const auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
            spdlog::info("{} {} {} {:.2f}ms", LoggedPath(req.method), LoggedPath(req.path), res.status,
                         micros / 1000.0);
        });
    }
    Routes();
}

CloudServer::~CloudServer() = default;

int CloudServer::Bind() {
    if (options.port == 0) return http->bind_to_any_port(options.host);
    return http->bind_to_port(options.host, options.port) ? options.port : -1;
}

void CloudServer::Run() { http->listen_after_bind(); }

void CloudServer::Stop() { http->stop(); }

void CloudServer::Routes() {
    using httplib::Request;
    using httplib::Response;

    http->Post("/v1/auth/anonymous", [this](const Request&, Response& res) {
        auto session = service.SignInAnonymously();
        if (!session) return Refuse(res, session.Error());
        Reply(res, 200, SessionJson(*session));
    });
    http->Post("/v1/auth/credential", [this](const Request& req, Response& res) {
        auto code = TextField(req, res, "code");
        if (!code) return;
        auto session = service.SignInWithCredential(*code);
        if (!session) return Refuse(res, session.Error());
        Reply(res, 200, SessionJson(*session));
    });
    http->Post("/v1/auth/refresh", [this](const Request& req, Response& res) {
        auto token = TextField(req, res, "refreshToken");
        if (!token) return;
        auto session = service.Refresh(*token);
        if (!session) return Refuse(res, session.Error());
        Reply(res, 200, SessionJson(*session));
    });
    http->Get("/v1/auth/user", [this](const Request& req, Response& res) {
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return Refuse(res, user.Error());
        Reply(res, 200, UserJson(*user));
    });
    http->Delete("/v1/auth/user", [this](const Request& req, Response& res) {
        auto deleted = service.DeleteUser(BearerToken(req));
        if (!deleted) return Refuse(res, deleted.Error());
        Reply(res, 200, {{"deleted", true}});
    });
    http->Post("/v1/auth/link", [this](const Request& req, Response& res) {
        // The session is checked before the body, so a stranger learns nothing from it.
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return Refuse(res, user.Error());
        auto code = TextField(req, res, "code");
        if (!code) return;
        auto linked = service.Link(*user, *code);
        if (!linked) return Refuse(res, linked.Error());
        Reply(res, 200, UserJson(*linked));
    });

    const std::string db = R"(/v1/db(?:/(.*))?)";
    http->Get(db, [this](const Request& req, Response& res) {
        auto node = service.Read(BearerToken(req), DbPath(req));
        if (!node) return Refuse(res, node.Error());
        Reply(res, 200, *node);
    });
    http->Put(db, [this](const Request& req, Response& res) {
        // Refuse a stranger before parsing what may be 16 MB of JSON.
        auto user = service.CurrentUser(BearerToken(req));
        if (!user) return Refuse(res, user.Error());
        auto body = ParseBody(req, res);
        if (!body) return;
        ApiResult<Done> written = Done{};
        if (req.has_param("kind")) {
            std::string problem;
            auto leaf = LeafOfKind(req.get_param_value("kind"), *body, problem);
            if (!leaf) return Refuse(res, BadRequest("invalid-value", problem));
            written = service.SetValue(*user, DbPath(req), *leaf);
        } else {
            written = service.SetRaw(*user, DbPath(req), *body);
        }
        if (!written) return Refuse(res, written.Error());
        Reply(res, 200, {{"ok", true}});
    });
    http->Delete(db, [this](const Request& req, Response& res) {
        auto removed = service.Remove(BearerToken(req), DbPath(req));
        if (!removed) return Refuse(res, removed.Error());
        Reply(res, 200, {{"ok", true}});
    });

    http->Get(Literal(TIME_PATH), [](const Request&, Response& res) {
        res.set_content(StudioWeb::TimeText(std::chrono::system_clock::now()), "text/plain");
    });
    for (const auto path : {TERMS_PATH, PRIVACY_PATH}) {
        http->Get(Literal(path), [this](const Request& req, Response& res) {
            auto page = web.Page(req.path);
            if (!page) return Refuse(res, ApiError{404, "not-found", "the page is not installed on this server"});
            res.set_content(*page, "text/html; charset=utf-8");
        });
    }
}

}  // namespace backend
