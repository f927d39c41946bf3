#include "platform/cloud/Cloud.h"

#include <gtest/gtest.h>

#include "engine/time/MainThread.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/RemoteCloud.h"
#include "tests/support/Wait.h"

TEST(OpenCloud, NoAddressIsTheEmbeddedCloudAnAddressTheRemoteOne) {
    TempFolder data;
    {
        Cloud embedded = OpenCloud(data / "device", "", SCRATCH_SOURCE_DIR "/assets");
        ASSERT_TRUE(embedded) << embedded.error;
        EXPECT_NE(dynamic_cast<EmbeddedCloud*>(embedded.database.get()), nullptr);
        EXPECT_EQ(dynamic_cast<EmbeddedCloud*>(embedded.auth.get()), dynamic_cast<EmbeddedCloud*>(embedded.database.get()));
    }
    {
        Cloud remote = OpenCloud(data / "device", "http://127.0.0.1:9/", SCRATCH_SOURCE_DIR "/assets");   // needs no server to open
        ASSERT_TRUE(remote) << remote.error;
        EXPECT_NE(dynamic_cast<RemoteCloud*>(remote.database.get()), nullptr);
        EXPECT_FALSE(remote.auth->CurrentUser().has_value());
    }
    for (const char* bad : {"ftp://example.com", "http://host/path", "127.0.0.1:8080", "http://user:pw@host"}) {
        Cloud refused = OpenCloud(data / "device", bad, SCRATCH_SOURCE_DIR "/assets");
        EXPECT_FALSE(refused) << bad;
        EXPECT_NE(refused.error.find("http(s)://host"), std::string::npos) << refused.error;
    }
    Cloud noAssets = OpenCloud(data / "fresh", "", data / "nothing-here");
    EXPECT_FALSE(noAssets);
    EXPECT_NE(noAssets.error.find("game-variables.json"), std::string::npos) << noAssets.error;
    MainThread::Drain();
}
