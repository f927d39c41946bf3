/*
 * Takes SandboxGameServices through Configure, Activate and Authenticate to its server auth codes,
 * then has those codes checked by the backend verifier and by an embedded cloud. The Provider
 * fixture supplies a temporary folder, a scripted prompt and a count of how often it was shown.
 * Services built within one test share that folder, which is how an account entered in one of them
 * is known to the next.
 */
#include "platform/gameservices/SandboxGameServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "backend/auth/GameServicesCode.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "tests/support/Wait.h"

namespace {
const std::string KEY = "sandbox-provider-test-key-0123456789abcdef";

struct Provider : testing::Test {
    TempFolder data;
    int prompts = 0;
    std::optional<std::string> typed;  // what the scripted prompt answers

    // The prompt reads typed at the moment it is shown, so a test can change the answer between
    // two sign-ins of the same object. Without an account the provider has to ask or remember.
    SandboxGameServices::Options Options(std::string account = "") {
        SandboxGameServices::Options o;
        o.providerKey = KEY;
        o.account = std::move(account);
        o.dataDir = data.Path();
        o.prompt = [this](SandboxGameServices::Answer answer) {
            ++prompts;
            answer(typed);
        };
        return o;
    }
    // Returns none if no completion came before the wait ran out. None equals neither true nor
    // false, so a test expecting a refusal also fails on a timeout. Configure and Activate run on
    // each call unless configure is false.
    static std::optional<bool> Authenticate(SandboxGameServices& services, bool configure = true) {
        if (configure) {
            services.Configure({.requestServerAuthCode = true, .forceRefresh = false, .webClientId = "web"});
            services.Activate();
        }
        std::optional<bool> result;
        services.Authenticate([&](bool ok) { result = ok; });
        EXPECT_FALSE(result) << "the completion never runs inside the call";
        WaitUntil([&] { return result.has_value(); }, 5);
        return result;
    }
};
}  // namespace

TEST_F(Provider, AnAccountFromTheSettingSignsInAndYieldsCodesTheCloudAccepts) {
    SandboxGameServices services(Options("player-7"));
    EXPECT_EQ(Authenticate(services), true);
    EXPECT_EQ(prompts, 0) << "no dialog when the setting names the player";
    EXPECT_TRUE(services.IsAuthenticated());
    EXPECT_EQ(services.DisplayName(), "player-7");

    // The verifier is built separately and shares nothing with the provider but KEY, so accepting
    // the code depends on the key alone.
    backend::GameServicesCodes server(KEY, backend::SystemClock());
    const std::string first = services.GetServerAuthCode();
    const std::string second = services.GetServerAuthCode();
    EXPECT_NE(first, second) << "each code signs in once";
    for (const std::string& code : {first, second}) {
        auto identity = server.Verify(code);
        ASSERT_TRUE(identity) << "the cloud verifies the code";
        EXPECT_EQ(identity->account, "player-7");
    }
    backend::GameServicesCodes stranger("another-key-0123456789abcdef0123456789", backend::SystemClock());
    EXPECT_FALSE(stranger.Verify(first)) << "a cloud with another key refuses it";
}

TEST_F(Provider, NothingBeforeConfigureAndActivateAndNoCodeWithoutAKey) {
    SandboxGameServices services(Options("player-7"));
    // False is an answer that was delivered: the completion still runs when the service was never
    // configured.
    EXPECT_EQ(Authenticate(services, false), false);
    EXPECT_EQ(services.GetServerAuthCode(), "");

    auto keyless = Options("player-7");
    // Signing in does not need the key, only making a code does, so the next sign-in succeeds and
    // its code is empty.
    keyless.providerKey.clear();
    SandboxGameServices noKey(keyless);
    EXPECT_EQ(Authenticate(noKey), true);
    EXPECT_EQ(noKey.GetServerAuthCode(), "");

    SandboxGameServices noCodes(Options("player-7"));
    // Configured by hand, because the Authenticate helper asks for codes. The key is present here.
    noCodes.Configure({.requestServerAuthCode = false, .forceRefresh = false, .webClientId = ""});
    noCodes.Activate();
    std::optional<bool> ok;
    noCodes.Authenticate([&](bool r) { ok = r; });
    WaitUntil([&] { return ok.has_value(); }, 5);
    EXPECT_EQ(noCodes.GetServerAuthCode(), "");
}

TEST_F(Provider, TheDialogsAnswerDecidesAndTheAccountIsRememberedUntilSignOut) {
    {
        SandboxGameServices services(Options());
        typed = std::nullopt;  // cancel
        EXPECT_EQ(Authenticate(services), false);
        // Blanks are trimmed before the name is judged, so three spaces count as no name and "
        // bia  " becomes "bia". Each of the three attempts shows the prompt once, as neither a
        // cancel nor a blank answer is remembered.
        typed = "   ";          // nothing usable
        EXPECT_EQ(Authenticate(services), false);
        typed = "  bia  ";
        EXPECT_EQ(Authenticate(services), true);
        EXPECT_EQ(services.DisplayName(), "bia");
        EXPECT_EQ(prompts, 3);
    }
    // The next launch signs in silently.
    SandboxGameServices again(Options());
    EXPECT_EQ(Authenticate(again), true);
    EXPECT_EQ(again.DisplayName(), "bia");
    EXPECT_EQ(prompts, 3);
    again.SignOut();
    EXPECT_FALSE(again.IsAuthenticated());
    EXPECT_EQ(again.GetServerAuthCode(), "");
    typed = std::nullopt;
    // Signing out also forgot the stored name: a new object has to ask again, which takes the
    // count from 3 to 4.
    SandboxGameServices afterSignOut(Options());
    EXPECT_EQ(Authenticate(afterSignOut), false);
    EXPECT_EQ(prompts, 4);

    // With no prompt nobody can be asked: not signed in, and said why.
    auto unasked = Options();
    unasked.prompt = nullptr;
    SandboxGameServices silent(unasked);
    // Set up before Authenticate so that the message logged during the sign-in is captured.
    LogCapture log;
    EXPECT_EQ(Authenticate(silent), false);
    EXPECT_TRUE(log.Contains("nobody to ask for an account name"));
}

TEST_F(Provider, TheKeyIsTheEmbeddedCloudsOwnOrTheServersSetting) {
    // The embedded cloud verifies with the key in its data folder, and the provider signs with it.
    std::string error;
    auto cloud = EmbeddedCloud::Open(data.Path(), std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud", error);
    ASSERT_TRUE(cloud) << error;
    // The empty server address selects the embedded cloud's key from the data folder.
    auto options = SandboxGameServices::FromSettings(data.Path(), "", error);
    ASSERT_FALSE(options.providerKey.empty()) << error;
    // The account is set directly, since these options did not get the fixture's scripted prompt.
    options.account = "player-9";
    SandboxGameServices services(options);
    ASSERT_EQ(Authenticate(services), true);
    std::optional<AuthResult> signedIn;
    // The whole path in one step: the provider signs a code for "player-9", the credential carries
    // it, and the cloud verifies it and returns the account as the display name.
    cloud->SignInWithCredential(Credential::GameServices(services.GetServerAuthCode()),
                                [&](const AuthResult& r) { signedIn = r; });
    ASSERT_TRUE(WaitUntil([&] { return signedIn.has_value(); }, 30));
    ASSERT_TRUE(signedIn->IsCompleted()) << signedIn->Error().message;
    EXPECT_EQ((**signedIn)->displayName, "player-9");
    cloud.reset();
    // Drained once the cloud is gone, so that callbacks still queued do not run in a later test.
    MainThread::Drain();

    // With a server, the key is the server's setting; no key is built in.
    ::unsetenv("SCRATCH_GAMESERVICES_KEY_FILE");
    ::unsetenv("SCRATCH_GAMESERVICES_KEY");
    // The data folder still holds the embedded cloud's key, yet with a server address it is not
    // used as a fallback.
    auto none = SandboxGameServices::FromSettings(data.Path(), "http://127.0.0.1:1", error);
    EXPECT_TRUE(none.providerKey.empty());
    // The newline at the end of the file must not become part of the key: the result below is
    // compared with the bare KEY. The blanks around the account name are dropped likewise.
    ASSERT_TRUE(DeviceFiles::WriteAtomically(data / "shared-key", KEY + "\n", error)) << error;
    ::setenv("SCRATCH_GAMESERVICES_KEY_FILE", (data / "shared-key").c_str(), 1);
    ::setenv("SCRATCH_GAMESERVICES_ACCOUNT", " carla ", 1);
    // The settings are copied into the options during this call, so the variables can be unset
    // right after it.
    auto shared = SandboxGameServices::FromSettings(data.Path(), "http://127.0.0.1:1", error);
    ::unsetenv("SCRATCH_GAMESERVICES_KEY_FILE");
    ::unsetenv("SCRATCH_GAMESERVICES_ACCOUNT");
    EXPECT_EQ(shared.providerKey, KEY);
    EXPECT_EQ(shared.account, "carla");
}
