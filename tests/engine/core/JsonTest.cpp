/*
 * Checks that ParseJson takes nesting up to a fixed limit and turns each fault into a discarded
 * value with a reason, without throwing. Small builders make texts of a chosen depth, and tables
 * pair each text with the expected outcome.
 */
#include "engine/core/Json.h"

#include <gtest/gtest.h>

namespace {

// Nested(2) gives [[1]]. Other pieces can be passed in, and an empty close leaves the text
// unfinished.
std::string Nested(int levels, const char* open = "[", const char* close = "]", const char* inner = "1") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// NestedObjects(2) gives {"k":{"k":1}}, one level for each object.
std::string NestedObjects(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"k":)";
    text += "1";
    for (int i = 0; i < levels; ++i) text += "}";
    return text;
}

}  // namespace

TEST(ParseJsonTest, TakesEveryLevelUpToTheLimitAndRefusesTheNextWithoutWalkingIt) {
    struct Case {
        std::string name;
        std::string text;
        bool parses;
    };
    // The limit is tested from both sides, for arrays and objects alike. In the mixed case each
    // piece opens an object and an array, so 50000 pieces make 100000 levels.
    const Case cases[] = {
        {"arrays at the limit", Nested(MAX_JSON_NESTING), true},
        {"objects at the limit", NestedObjects(MAX_JSON_NESTING), true},
        {"arrays one past", Nested(MAX_JSON_NESTING + 1), false},
        {"objects one past", NestedObjects(MAX_JSON_NESTING + 1), false},
        {"a hostile answer", Nested(100000), false},
        {"mixed, unclosed", Nested(50000, R"({"a":[)", "", ""), false},
        {"brackets inside strings do not count", "[\"" + std::string(100000, '[') + "\"]", true},
    };
    for (const Case& c : cases) {
        std::string error;
        const nlohmann::json doc = ParseJson(c.text, &error);
        EXPECT_EQ(!doc.is_discarded(), c.parses) << c.name;
        if (!c.parses) {
            EXPECT_TRUE(error.find("nested deeper than 128 levels") != std::string::npos ||
                        error.find("parse_error") != std::string::npos)
                << c.name << ": " << error;
        }
    }
    std::string error;
    ParseJson(Nested(100000), &error);
    // The table accepts either reason; this pins the exact text for plain deep arrays.
    EXPECT_EQ(error, "nested deeper than 128 levels");
    // dump writes no spaces, so equal text means that no level was lost.
    EXPECT_EQ(ParseJson(Nested(MAX_JSON_NESTING)).dump(), Nested(MAX_JSON_NESTING));
}

TEST(ParseJsonTest, EveryOtherFaultIsADiscardedValueAndAReasonNeverAThrow) {
    // `says` is a fragment to find in the reason. 1e999 is valid JSON but too large for a double,
    // hence out_of_range; the byte 0xff is never valid UTF-8.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {R"({"x": 1e999})", "out_of_range"},
        {R"({"x": -1e999})", "out_of_range"},
        {R"({"x": 1,})", "parse_error"},
        {"{\"x\": 1} // why", "parse_error"},
        {"[1] [2]", "parse_error"},
        {"", "parse_error"},
        {"\"\xff\"", "parse_error"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(ParseJson(c.text, &error).is_discarded()) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
    // The error pointer may be null, and the same commented text refused above parses once
    // comments are allowed.
    EXPECT_EQ(ParseJson("{\"x\": 1} // why", nullptr, {.comments = true}), nlohmann::json({{"x", 1}}));
    // Close to the largest double, about 1.797e308, but still inside the range.
    EXPECT_EQ(ParseJson(R"({"big": 1.7e308, "n": -5})")["big"], 1.7e308);
}
