/*
 * Checks what the seed command demands of its two input files, a seed document and a template for
 * new users. One test calls the template check directly on parsed JSON. The other writes real
 * files and runs the whole command, telling the refusals apart by the file name in the message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "backend/api/Commands.h"
#include "backend/api/JsonNesting.h"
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
        // Null becomes an empty string on both sides, because a std::string must not be built from
        // a null pointer.
        EXPECT_EQ(got ? std::string(got) : "", c.missing ? std::string(c.missing) : "") << c.json;
    }
}

// A seed file nested past the limit is refused by name before it is parsed,
// so no walk of it can run out of stack; one at the limit is still read.
TEST(SeedTest, ADocumentNestedTooDeeplyIsRefusedBeforeItIsParsed) {
    // The process id keeps parallel runs out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("seed-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    // The outer object is the first level and arrays make up the rest: nested(3) gives
    // {"x":[[1]]}.
    const auto nested = [](int levels) {
        std::string text = "{\"x\":";
        for (int i = 1; i < levels; ++i) text += "[";
        text += "1";
        for (int i = 1; i < levels; ++i) text += "]";
        return text + "}";
    };
    const std::string templ = write("template.json", R"({"user-public": {"coins": 1}, "user-private": {"gems": 0}})");
    const std::string db = "sqlite:" + (dir / "cloud.db").string();

    std::ostringstream err;
    EXPECT_EQ(backend::Seed(db, write("deep.json", nested(100000)), templ, err, err), 1);
    EXPECT_NE(err.str().find("deep.json is nested deeper than 128 levels"), std::string::npos) << err.str();
    // Here the template is the deep file, just one level over the limit.
    EXPECT_EQ(backend::Seed(db, templ, write("deep-template.json", nested(backend::MAX_JSON_NESTING + 1)), err, err), 1);
    EXPECT_NE(err.str().find("deep-template.json is nested deeper"), std::string::npos) << err.str();

    std::ostringstream fine;
    // The return value is left unchecked, since only the nesting message matters here.
    backend::Seed(db, write("at-limit.json", nested(backend::MAX_JSON_NESTING)), templ, fine, fine);
    EXPECT_EQ(fine.str().find("nested deeper"), std::string::npos) << fine.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
