#include "platform/cloud/Cloud.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/RemoteCloud.h"

namespace {
template <typename T>
Cloud Share(std::unique_ptr<T> client) {
    std::shared_ptr<T> shared = std::move(client);
    Cloud cloud;
    cloud.database = shared;
    cloud.auth = shared;
    return cloud;
}
// The embedded cloud and each server keep players of their own: a data folder
// used with one and then opened with another starts a new level-1 player
// there. That surprises, so the log says it before the new player is made.
// Read before the cloud opens; said once it has (so the address is a valid one).
std::string NewPlayerNotice(const std::string& dataDir, const std::string& cloudUrl) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool embedded = fs::exists(dataDir + "/cloud-session.json", ec);
    int servers = 0;
    for (const auto& e : fs::directory_iterator(dataDir, ec)) {
        const std::string name = e.path().filename().string();
        servers += name.rfind("cloud-remote-", 0) == 0 && name.ends_with("-session.json");
    }
    if (cloudUrl.empty())
        return !embedded && servers > 0
                   ? "cloud: this data folder's player is kept on a scratch-cloud server; without --cloud the embedded "
                     "cloud is used, which has a player of its own: this run starts a new level-1 player. Give --cloud "
                     "URL to play the server's player again."
                   : "";
    if (!fs::exists(RemoteCloud::FilePrefix(dataDir, cloudUrl) + "-session.json", ec) && (embedded || servers > 0))
        return "cloud: " + cloudUrl + " has no player of this data folder yet; its account is separate from the "
               "embedded cloud's (and other servers'): this run starts a new level-1 player there";
    return "";
}
}  // namespace

Cloud OpenCloud(const std::string& dataDir, const std::string& cloudUrl, const std::string& assetsDir) {
    const std::string notice = NewPlayerNotice(dataDir, cloudUrl);
    std::string error;
    Cloud opened;
    bool inUse = false;
    if (cloudUrl.empty()) {
        if (auto embedded = EmbeddedCloud::Open(dataDir, assetsDir + "/cloud", error, &inUse))
            opened = Share(std::move(embedded));
    } else if (auto remote = RemoteCloud::Open(dataDir, cloudUrl, error, RemoteCloud::Options{}, &inUse)) {
        opened = Share(std::move(remote));
        std::weak_ptr<RemoteCloud> server = std::static_pointer_cast<RemoteCloud>(opened.database);
        opened.reachable = [server] {
            const auto live = server.lock();
            return !live || live->Reachable();
        };
        opened.uploadEvents = [server](std::string body, std::function<void(int)> done) {
            const auto live = server.lock();
            if (!live) return done(0);
            live->PostAsUser("/v1/events", std::move(body), [done](const HttpResponse& answer) { done(answer.status); });
        };
    }
    if (opened) {
        if (!notice.empty()) LOG_WARN("{}", notice);
        return opened;
    }
    Cloud failed;
    failed.error = error;
    failed.inUse = inUse;
    return failed;
}
