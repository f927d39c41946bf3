#include "platform/cloud/Cloud.h"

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
}  // namespace

Cloud OpenCloud(const std::string& dataDir, const std::string& cloudUrl, const std::string& assetsDir) {
    std::string error;
    if (cloudUrl.empty()) {
        if (auto embedded = EmbeddedCloud::Open(dataDir, assetsDir + "/cloud", error)) return Share(std::move(embedded));
    } else if (auto remote = RemoteCloud::Open(dataDir, cloudUrl, error)) {
        Cloud cloud = Share(std::move(remote));
        std::weak_ptr<RemoteCloud> server = std::static_pointer_cast<RemoteCloud>(cloud.database);
        cloud.reachable = [server] {
            const auto live = server.lock();
            return !live || live->Reachable();
        };
        return cloud;
    }
    Cloud failed;
    failed.error = error;
    return failed;
}
