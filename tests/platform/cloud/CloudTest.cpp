#include "platform/cloud/Cloud.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/Log.h"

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

TEST(OpenCloud, TheLogSaysWhenAnotherCloudStartsANewPlayerForTheFolder) {
    TempFolder data;
    const std::string dir = data / "device";
    const std::string server = "http://127.0.0.1:9";
    std::filesystem::create_directories(dir);
    const auto touch = [](const std::string& path) { std::ofstream(path) << "{}"; };
    const std::string newPlayer = "starts a new level-1 player";
    {
        LogCapture log;
        ASSERT_TRUE(OpenCloud(dir, "", SCRATCH_SOURCE_DIR "/assets"));
        EXPECT_FALSE(log.Contains(newPlayer)) << "a first run has nobody else to be";
    }
    touch(RemoteCloud::FilePrefix(dir, server) + "-session.json");  // a player kept on a server
    {
        LogCapture log;
        ASSERT_TRUE(OpenCloud(dir, "", SCRATCH_SOURCE_DIR "/assets"));
        EXPECT_TRUE(log.Contains(newPlayer)) << "without --cloud, after playing on a server";
        log.Clear();
        ASSERT_TRUE(OpenCloud(dir, server, SCRATCH_SOURCE_DIR "/assets"));
        EXPECT_FALSE(log.Contains(newPlayer)) << "the server's own player comes back";
    }
    touch(dir + "/cloud-session.json");  // and one on the embedded cloud
    {
        LogCapture log;
        ASSERT_TRUE(OpenCloud(dir, "", SCRATCH_SOURCE_DIR "/assets"));
        EXPECT_FALSE(log.Contains(newPlayer));
        ASSERT_TRUE(OpenCloud(dir, "http://127.0.0.1:10", SCRATCH_SOURCE_DIR "/assets"));
        EXPECT_TRUE(log.Contains(newPlayer)) << "a second server has no player of this folder";
    }
    MainThread::Drain();
}

// Two copies of the game on one data folder would each write their own
// balances over the other's: while one has a cloud open, the other is
// refused it (and told why), whichever cloud it is; once the first is gone
// (the system drops the lock however it ends) the folder opens again.
// Another server's cloud of the same folder is another player's, and opens
// beside it.
TEST(OpenCloud, OneCopyOfTheGameAtATimeHasAFoldersCloud) {
    TempFolder data;
    const std::string dir = data / "device";
    for (const std::string url : {"", "http://127.0.0.1:9"}) {
        SCOPED_TRACE(url);
        std::optional<Cloud> first = OpenCloud(dir, url, SCRATCH_SOURCE_DIR "/assets");
        ASSERT_TRUE(*first) << first->error;
        const Cloud second = OpenCloud(dir, url, SCRATCH_SOURCE_DIR "/assets");
        EXPECT_FALSE(second);
        EXPECT_TRUE(second.inUse);
        EXPECT_NE(second.error.find("in use by another copy of the game"), std::string::npos) << second.error;
        EXPECT_TRUE(OpenCloud(dir, url.empty() ? "http://127.0.0.1:10" : "", SCRATCH_SOURCE_DIR "/assets"));
        first.reset();
        const Cloud again = OpenCloud(dir, url, SCRATCH_SOURCE_DIR "/assets");
        EXPECT_TRUE(again) << again.error;
        EXPECT_FALSE(again.inUse);
    }
    MainThread::Drain();
}
