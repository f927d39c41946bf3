// Accounts in-process, as the embedded cloud uses them, on a clock the test
// moves: token and code lifetimes at their edges, unused accounts expiring
// (on both engines), and where secrets come from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <spdlog/spdlog.h>

#include "backend/auth/Accounts.h"
#include "backend/auth/Secret.h"
#include "tests/backend/store/TestDatabase.h"

using nlohmann::json;

namespace {

// Drives backend::Accounts directly on a scratch store, with time read through a clock that looks
// at a test variable, so adding to now ages tokens, codes and accounts together. The fixture opens
// the store and builds one Accounts over it; tests that need a code issuer or a second Accounts
// give it the same key and clock. The expiry test leaves the fixture aside and repeats its steps
// per database, and the secret test works only with files and an environment variable.
const std::string SECRET = "accounts-test-secret-0123456789abcdef";
const std::string PROVIDER_KEY = "accounts-test-provider-0123456789abcdef";

class AccountsTest : public testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        auto opened = backend::OpenTreeStore(db.Url());
        // A fatal failure in SetUp makes gtest skip the test body, so no test dereferences an
        // empty store or accounts.
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        accounts = std::make_unique<backend::Accounts>(*store, SECRET, PROVIDER_KEY, clock);
    }

    // Members are destroyed in reverse order: accounts goes before the store it was built on, and
    // the store before its database.
    TestDatabase db = TestDatabase::Sqlite();
    int64_t now = 1'800'000'000;
    // Reads now on each call, so a change to it reaches an Accounts or issuer that already exists.
    backend::Clock clock = [this] { return now; };
    std::unique_ptr<backend::TreeStore> store;
    std::unique_ptr<backend::Accounts> accounts;
};

TEST_F(AccountsTest, IdTokenLastsAnHourAndRefreshBringsANewOne) {
    auto session = accounts->SignInAnonymously();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expiresIn, 3600);
    // The last second of validity: at 3599 s the token still passes, and at exactly 3600 s it is
    // refused.
    now += 3599;
    EXPECT_TRUE(accounts->Authenticate(session->idToken));
    now += 1;
    EXPECT_EQ(accounts->Authenticate(session->idToken).Error(), backend::AuthError::InvalidToken);

    auto renewed = accounts->Refresh(session->refreshToken);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->user.uid, session->user.uid);
    auto user = accounts->Authenticate(renewed->idToken);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, session->user.uid);

    // A refresh token ages out only when the device stays away for 400 days.
    now += 399 * 24 * 3600;
    // The renewed token is 399 days old here and passes. Two days later it is 401 days old and
    // refused, while the one issued here is only two days old.
    auto late = accounts->Refresh(renewed->refreshToken);
    ASSERT_TRUE(late);
    now += 2 * 24 * 3600;
    EXPECT_EQ(accounts->Refresh(renewed->refreshToken).Error(), backend::AuthError::InvalidToken);
    EXPECT_TRUE(accounts->Refresh(late->refreshToken)) << "each refresh renews the refresh token";
}

TEST_F(AccountsTest, GameServicesCodesExpireAndMayNotLiveLong) {
    backend::GameServicesCodes provider(PROVIDER_KEY, clock);
    const std::string code = provider.Issue("lia@play", "Lia");
    ASSERT_FALSE(code.empty());
    // A code whose age equals its lifetime has already expired.
    now += backend::GAMESERVICES_CODE_SECONDS;
    EXPECT_EQ(accounts->SignInWithCredential(code).Error(), backend::AuthError::InvalidCredential);

    // Freshly issued, so only the requested lifetime can be the reason for refusal: one second
    // over the maximum fails, the maximum itself passes.
    const std::string longLived = provider.Issue("lia@play", "Lia", backend::GAMESERVICES_CODE_MAX_SECONDS + 1);
    EXPECT_EQ(accounts->SignInWithCredential(longLived).Error(), backend::AuthError::InvalidCredential);
    const std::string justRight = provider.Issue("lia@play", "Lia", backend::GAMESERVICES_CODE_MAX_SECONDS);
    auto session = accounts->SignInWithCredential(justRight);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->user.displayName, "Lia");

    // Names the provider cannot vouch for are never issued.
    for (const std::string& bad : {std::string(), std::string(257, 'a'), std::string("tab\there"), std::string("\xff")}) {
        // The cases are an empty name, one byte too many, a control character and a byte that is
        // not valid UTF-8. Their sizes 0, 257, 8 and 1 tell which one failed.
        EXPECT_TRUE(provider.Issue(bad, "").empty()) << bad.size();
    }
    EXPECT_FALSE(provider.Issue(std::string(256, 'a'), "").empty());
}

TEST_F(AccountsTest, WithoutAProviderKeyCredentialSignInIsOff) {
    backend::Accounts anonymousOnly(*store, SECRET, std::nullopt, clock);
    backend::GameServicesCodes provider(PROVIDER_KEY, clock);
    // The code itself is in date, so the error must name the missing key and not a bad credential.
    EXPECT_EQ(anonymousOnly.SignInWithCredential(provider.Issue("a@play", "")).Error(),
              backend::AuthError::NotConfigured);
    EXPECT_TRUE(anonymousOnly.SignInAnonymously());
}

// The game links first and, refused because the account has a user of its
// own, signs in there with the same code: a refused link leaves it unused.
TEST_F(AccountsTest, ARefusedLinkLeavesTheCodeForASignIn) {
    backend::GameServicesCodes provider(PROVIDER_KEY, clock);
    auto owner = accounts->SignInAnonymously();
    ASSERT_TRUE(owner);
    ASSERT_TRUE(accounts->Link(owner->user.uid, provider.Issue("lia@play", "Lia")));

    auto other = accounts->SignInAnonymously();
    ASSERT_TRUE(other);
    // A second code for the same account, since the first was used up by the owner's link.
    const std::string code = provider.Issue("lia@play", "Lia");
    EXPECT_EQ(accounts->Link(other->user.uid, code).Error(), backend::AuthError::CredentialInUse);
    auto signedIn = accounts->SignInWithCredential(code);
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->user.uid, owner->user.uid);
    EXPECT_EQ(accounts->SignInWithCredential(code).Error(), backend::AuthError::InvalidCredential) << "used once";
}

TEST(AccountExpiryTest, AnonymousAccountsThatNeverWroteExpireOnBothEngines) {
    std::vector<TestDatabase> databases;
    databases.push_back(TestDatabase::Sqlite());
    // Where no Postgres is to be had, the loop covers SQLite alone.
    if (auto pg = TestDatabase::Postgres()) databases.push_back(std::move(*pg));
    for (const TestDatabase& db : databases) {
        SCOPED_TRACE(db.IsPostgres() ? "postgres" : "sqlite");
        auto store = backend::OpenTreeStore(db.Url());
        ASSERT_TRUE(store);
        // Declared inside the loop so each engine starts from the same time, and before the clock
        // that refers to it.
        int64_t now = 1'800'000'000;
        const backend::Clock clock = [&now] { return now; };
        backend::Accounts accounts(**store, SECRET, PROVIDER_KEY, clock);
        backend::GameServicesCodes provider(PROVIDER_KEY, clock);

        auto idle = accounts.SignInAnonymously();
        auto player = accounts.SignInAnonymously();
        auto coded = accounts.SignInAnonymously();
        auto linked = accounts.SignInAnonymously();
        ASSERT_TRUE(idle && player && coded && linked);
        // Three ways to count as used: private data, an entry in user-ids, and a linked
        // credential. The idle account has none of them.
        ASSERT_TRUE((*store)->SetValue("user-private/" + player->user.uid + "/coins", 100.0));
        ASSERT_TRUE((*store)->SetValue("user-ids/" + coded->user.uid, std::string("123456789012")));
        ASSERT_TRUE(accounts.Link(linked->user.uid, provider.Issue("kai@play", "Kai")));
        // Data under a uid that has no account, which the sweep must leave alone.
        ASSERT_TRUE((*store)->SetValue("user-private/someone-else/coins", 1.0));

        now += backend::UNUSED_ACCOUNT_SECONDS - 1;
        auto late = accounts.SignInAnonymously();
        ASSERT_TRUE(late);
        EXPECT_EQ(0u, *accounts.ExpireUnused()) << "an account is kept until its time is up";
        // Refreshing does not count as use: this account is still removed one second later.
        EXPECT_TRUE(accounts.Refresh(idle->refreshToken));

        now += 1;
        EXPECT_EQ(1u, *accounts.ExpireUnused());
        // The refresh token is still in date, so the error says that the user is gone, not that
        // the token is bad.
        EXPECT_EQ(backend::AuthError::UserDeleted, accounts.Refresh(idle->refreshToken).Error());
        for (const auto* kept : {&*player, &*coded, &*linked, &*late}) {
            EXPECT_TRUE(accounts.Refresh(kept->refreshToken)) << kept->user.uid;
        }
        EXPECT_EQ(json(1.0), *(*store)->Read("user-private/someone-else/coins"));

        // The ones that wrote are confirmed for good; the late one goes when its own week is up.
        now += backend::UNUSED_ACCOUNT_SECONDS;
        // The late account is now one second past its limit. The other three are older still, yet
        // are not counted.
        EXPECT_EQ(1u, *accounts.ExpireUnused());
        EXPECT_EQ(backend::AuthError::UserDeleted, accounts.Refresh(late->refreshToken).Error());
        EXPECT_TRUE((*(*store)->Read("_accounts/unconfirmed")).is_null());
        for (const auto* kept : {&*player, &*coded, &*linked}) {
            EXPECT_TRUE(accounts.Refresh(kept->refreshToken)) << kept->user.uid;
        }
        // Deleting an account leaves nothing of it behind in the index.
        auto gone = accounts.SignInAnonymously();
        // Deleted at once, so the index entry has to go with the account and not wait for a sweep.
        ASSERT_TRUE(gone && accounts.Delete(gone->user.uid));
        EXPECT_TRUE((*(*store)->Read("_accounts/unconfirmed")).is_null());
        (*store)->Close();
    }
}

TEST(SecretTest, ComesFromTheFileOrTheVariableAndMustBeLongEnough) {
    TestDatabase scratch = TestDatabase::Sqlite();   // only for its private folder
    const auto folder = std::filesystem::path(scratch.Url().substr(7)).parent_path();
    const std::string good = (folder / "good").string();
    const std::string shortFile = (folder / "short").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadSecret reads it.
    std::ofstream(good) << std::string(32, 'k') << "\n";
    // With its newline this file holds 32 bytes, so it is refused only if the length is taken
    // after trimming.
    std::ofstream(shortFile) << std::string(31, 'k') << "\n";
    setenv("SECRET_TEST_VARIABLE", std::string(40, 'v').c_str(), 1);

    std::string error;
    EXPECT_EQ(backend::LoadSecret({good, "SECRET_TEST_VARIABLE"}, error), std::string(32, 'k'))
        << "the file wins and its newline is trimmed";
    EXPECT_EQ(backend::LoadSecret({"", "SECRET_TEST_VARIABLE"}, error), std::string(40, 'v'));
    EXPECT_FALSE(backend::LoadSecret({shortFile, ""}, error));
    EXPECT_NE(error.find("fewer than 32"), std::string::npos);
    EXPECT_FALSE(backend::LoadSecret({(folder / "absent").string(), "SECRET_TEST_VARIABLE"}, error))
        << "a named file that is missing is an error, not a fallback";
    unsetenv("SECRET_TEST_VARIABLE");
    // No file is named and the variable is now unset, so there is no source left and loading
    // fails.
    EXPECT_FALSE(backend::LoadSecret({"", "SECRET_TEST_VARIABLE"}, error));
}

}  // namespace
