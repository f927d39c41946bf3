#pragma once
// A real scratch-cloud for backend tests: a child process on a loopback
// port over a private SQLite file, with its own token secret and
// game-services key, and a small JSON client for it.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "backend/auth/GameServicesCode.h"
#include "backend/auth/Tokens.h"
#include "backend/store/TreeStore.h"
#include "tests/support/CloudProcess.h"
#include "tests/backend/store/TestDatabase.h"

namespace servertest {

inline const std::string SECRET = "test-secret-0123456789abcdef0123456789abcdef";
inline const std::string PROVIDER_KEY = "test-provider-key-0123456789abcdef0123456789";

struct Reply {
    int status = 0;          // 0: no answer at all
    nlohmann::json body;     // discarded when the body is not JSON
    std::string text;
    std::string ErrorCode() const {
        return body.is_object() && body.contains("error") ? body["error"].value("code", "") : "";
    }
};

class Client {
public:
    explicit Client(int port) : http("127.0.0.1", port) {
        http.set_tcp_nodelay(true);
        http.set_connection_timeout(5);
        http.set_read_timeout(60);
        http.set_write_timeout(60);
    }

    Reply Get(const std::string& path, const std::string& token = {}) { return Take(http.Get(path, Headers(token))); }
    Reply Delete(const std::string& path, const std::string& token = {}) {
        return Take(http.Delete(path, Headers(token)));
    }
    Reply Put(const std::string& path, const std::string& body, const std::string& token = {}) {
        return Take(http.Put(path, Headers(token), body, "application/json"));
    }
    Reply Post(const std::string& path, const nlohmann::json& body, const std::string& token = {}) {
        return Take(http.Post(path, Headers(token), body.dump(), "application/json"));
    }
    Reply PostText(const std::string& path, const std::string& body, const std::string& token = {}) {
        return Take(http.Post(path, Headers(token), body, "application/json"));
    }

private:
    static httplib::Headers Headers(const std::string& token) {
        if (token.empty()) return {};
        return {{"Authorization", "Bearer " + token}};
    }
    static Reply Take(const httplib::Result& result) {
        Reply reply;
        if (!result) return reply;
        reply.status = result->status;
        reply.text = result->body;
        reply.body = nlohmann::json::parse(result->body, nullptr, false);
        return reply;
    }
    httplib::Client http;
};

// Writes text to a file only this user can read.
inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// One server with its database and secrets; the server dies with it.
class Server {
public:
    explicit Server(TestDatabase database = TestDatabase::Sqlite())
        : db(std::move(database)), files(TestDatabase::Sqlite()) {
        const auto folder = std::filesystem::path(files.Url().substr(7)).parent_path();
        secretFile = (folder / "secret").string();
        keyFile = (folder / "provider-key").string();
        WriteFile(secretFile, SECRET + "\n");
        WriteFile(keyFile, PROVIDER_KEY);
        Start();
    }

    void Start() {
        process = std::make_unique<CloudProcess>(std::vector<std::string>{
            "--db", db.Url(), "--secret-file", secretFile, "--gameservices-key-file", keyFile, "--web-dir",
            std::string(SCRATCH_SOURCE_DIR) + "/assets/web"});
    }

    CloudProcess& Process() { return *process; }
    int Port() const { return process->Port(); }
    const std::string& DbUrl() const { return db.Url(); }

    // A session of a new anonymous user.
    nlohmann::json SignInAnonymously() {
        Client client(Port());
        return client.PostText("/v1/auth/anonymous", "").body;
    }

    // A server authorisation code as the sandbox provider issues it.
    static std::string Code(const std::string& account, const std::string& name = {}) {
        backend::GameServicesCodes codes(PROVIDER_KEY, backend::SystemClock());
        return codes.Issue(account, name);
    }

private:
    TestDatabase db;
    TestDatabase files;   // a private folder for the secrets, whatever the engine
    std::string secretFile;
    std::string keyFile;
    std::unique_ptr<CloudProcess> process;
};

// The whole tree, read straight from the server's database file.
inline nlohmann::json WholeTree(const std::string& dbUrl) {
    auto store = backend::OpenTreeStore(dbUrl);
    if (!store) return "cannot open the store";
    auto tree = (*store)->Read("");
    (*store)->Close();
    return tree ? *tree : nlohmann::json("cannot read the store");
}

}  // namespace servertest
