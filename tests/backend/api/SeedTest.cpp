#include <gtest/gtest.h>

#include <string>

#include "backend/api/Seed.h"

namespace {

TEST(SeedTest, ATemplateNeedsBothHalvesAsNonEmptyObjects) {
    struct Case {
        const char* json;
        const char* missing;   // null: the template is usable
    };
    const Case cases[] = {
        {R"({"user-public": {"coins": 1}, "user-private": {"gems": 0}})", nullptr},
        {R"({"user-private": {"gems": 0}})", "user-public"},
        {R"({"user-public": {"coins": 1}, "user-private": {}})", "user-private"},
        {R"({"user-public": {"coins": 1}, "user-private": 5})", "user-private"},
        {R"({"user-public": [], "user-private": {"gems": 0}})", "user-public"},
        {R"({})", "user-public"},
    };
    for (const auto& c : cases) {
        const char* got = backend::MissingTemplateHalf(nlohmann::json::parse(c.json));
        EXPECT_EQ(got ? std::string(got) : "", c.missing ? std::string(c.missing) : "") << c.json;
    }
}

}  // namespace
