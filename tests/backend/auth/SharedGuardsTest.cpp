// Several servers on one database, as Accounts objects on one store: the
// creation of a game-services user and the use of a code each happen once,
// whoever asks and whenever the servers restart. On both engines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <spdlog/spdlog.h>

#include "backend/auth/Accounts.h"
#include "tests/backend/store/TestDatabase.h"

namespace {

using backend::AuthError;

const std::string SECRET = "shared-guards-secret-0123456789abcdef";
const std::string PROVIDER_KEY = "shared-guards-provider-0123456789abcdef";

enum class Engine { Sqlite, Postgres };

// Runs `between` once, right after the first read of a game-services link
// answers: the moment another server can act between one server's check and
// its write.
class InterleavingStore : public backend::TreeStore {
public:
    explicit InterleavingStore(backend::TreeStore& inner) : inner(inner) {}
    std::function<void()> between;

    backend::StoreResult<nlohmann::json> Read(std::string_view path) override {
        auto found = inner.Read(path);
        if (between && path.find("/gameservices/") != std::string_view::npos) std::exchange(between, nullptr)();
        return found;
    }
    backend::StoreResult<> SetValue(std::string_view path, const backend::Value& value) override {
        return inner.SetValue(path, value);
    }
    backend::StoreResult<> SetRaw(std::string_view path, const nlohmann::json& json) override {
        return inner.SetRaw(path, json);
    }
    backend::StoreResult<> Remove(std::string_view path) override { return inner.Remove(path); }
    backend::StoreResult<> Apply(const std::vector<backend::Write>& writes) override { return inner.Apply(writes); }
    void Close() override { inner.Close(); }

private:
    backend::TreeStore& inner;
};

class SharedGuardsTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        if (GetParam() == Engine::Postgres) {
            std::optional<TestDatabase> pg = TestDatabase::Postgres();
            if (!pg) GTEST_SKIP() << TestDatabase::PostgresSkipReason();
            db.emplace(std::move(*pg));
        } else {
            db.emplace(TestDatabase::Sqlite());
        }
        auto opened = backend::OpenTreeStore(db->Url());
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        interleaving.emplace(*store);
        first.emplace(*interleaving, SECRET, PROVIDER_KEY, clock);
        second.emplace(*store, SECRET, PROVIDER_KEY, clock);
    }

    std::optional<TestDatabase> db;
    int64_t now = 1'800'000'000;
    backend::Clock clock = [this] { return now; };
    std::unique_ptr<backend::TreeStore> store;
    std::optional<InterleavingStore> interleaving;
    std::optional<backend::Accounts> first;    // a server whose store lets the other act mid-request
    std::optional<backend::Accounts> second;   // another server on the same database
    backend::GameServicesCodes provider{PROVIDER_KEY, clock};
};

TEST_P(SharedGuardsTest, TwoServersCreatingOneAccountsUserAtOnceMakeOneUser) {
    // The second server creates the user while the first has just found no link.
    std::optional<backend::AuthResult<backend::Session>> other;
    interleaving->between = [&] { other = second->SignInWithCredential(provider.Issue("kai@play", "Kai")); };
    auto mine = first->SignInWithCredential(provider.Issue("kai@play", "Kai"));
    ASSERT_TRUE(mine) << backend::ToString(mine.Error());
    ASSERT_TRUE(other && *other);
    EXPECT_EQ(mine->user.uid, (*other)->user.uid);
    EXPECT_EQ(mine->user.displayName, "Kai");
    EXPECT_TRUE(second->Authenticate(mine->idToken));
    auto link = store->Read("_accounts/gameservices/" + backend::GameServicesKey("kai@play"));
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)["uid"], mine->user.uid);
    auto users = store->Read("_accounts/users");
    ASSERT_TRUE(users);
    EXPECT_EQ(users->size(), 1u) << users->dump();

    // The same race when the account's old user was deleted but its link was left.
    ASSERT_TRUE(store->Remove("_accounts/users/" + mine->user.uid));
    interleaving->between = [&] { other = second->SignInWithCredential(provider.Issue("kai@play", "Kai")); };
    auto again = first->SignInWithCredential(provider.Issue("kai@play", "Kai"));
    ASSERT_TRUE(again) << backend::ToString(again.Error());
    ASSERT_TRUE(*other);
    EXPECT_NE(again->user.uid, mine->user.uid);
    EXPECT_EQ(again->user.uid, (*other)->user.uid);
    users = store->Read("_accounts/users");
    ASSERT_TRUE(users);
    EXPECT_EQ(users->size(), 1u) << users->dump();
}

TEST_P(SharedGuardsTest, ACodeUsedOnOneServerIsRefusedOnEveryOtherAndAfterARestart) {
    auto anonymous = first->SignInAnonymously();
    ASSERT_TRUE(anonymous);
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> use;   // the first use, through the first server
    };
    const Case cases[] = {
        {"sign-in", [&](const std::string& code) { return bool(first->SignInWithCredential(code)); }},
        {"link", [&](const std::string& code) { return bool(first->Link(anonymous->user.uid, code)); }},
    };
    int account = 0;
    for (const Case& each : cases) {
        const std::string code = provider.Issue("mo" + std::to_string(++account) + "@play", "Mo");
        ASSERT_TRUE(each.use(code)) << each.name;
        EXPECT_EQ(second->SignInWithCredential(code).Error(), AuthError::InvalidCredential) << each.name;
        backend::Accounts restarted(*store, SECRET, PROVIDER_KEY, clock);
        EXPECT_EQ(restarted.SignInWithCredential(code).Error(), AuthError::InvalidCredential) << each.name;
    }
    // A code used for a sign-in cannot then link the account to someone else.
    auto stranger = second->SignInAnonymously();
    ASSERT_TRUE(stranger);
    const std::string code = provider.Issue("ana@play", "Ana");
    ASSERT_TRUE(first->SignInWithCredential(code));
    EXPECT_EQ(second->Link(stranger->user.uid, code).Error(), AuthError::CredentialInUse);
}

TEST_P(SharedGuardsTest, UsedCodesAreForgottenOnceTheyExpire) {
    const std::string early = provider.Issue("ivo@play", "Ivo");
    ASSERT_TRUE(second->SignInWithCredential(early));
    auto held = store->Read("_accounts/nonces");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);

    // A server started later finds the minutes left over; one that keeps
    // running removes each minute as it passes.
    now += backend::GAMESERVICES_CODE_SECONDS + 120;
    const std::string late = provider.Issue("ivo@play", "Ivo");
    ASSERT_TRUE(first->SignInWithCredential(late));
    held = store->Read("_accounts/nonces");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u) << held->dump();
    EXPECT_EQ(held->begin().key(), std::to_string((now + backend::GAMESERVICES_CODE_SECONDS) / 60));

    now += backend::GAMESERVICES_CODE_SECONDS + 120;
    ASSERT_TRUE(first->SignInWithCredential(provider.Issue("ivo@play", "Ivo")));
    held = store->Read("_accounts/nonces");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u) << held->dump();
    EXPECT_EQ(held->begin().key(), std::to_string((now + backend::GAMESERVICES_CODE_SECONDS) / 60));
    EXPECT_EQ(first->SignInWithCredential(late).Error(), AuthError::InvalidCredential) << "expired, so still refused";
}

std::string EngineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Postgres ? "Postgres" : "Sqlite";
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedGuardsTest, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
