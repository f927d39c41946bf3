// The shipped table against what the game shows: every text of every
// shipped layout and every key the code looks up has a non-empty text in
// both languages, and a layout text with words that no Translatable
// refreshes is one the code writes. A failure names the file, the object
// and the key, so a new screen's texts are easy to add.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "game/cloud/AuthManager.h"
#include "game/monetisation/ProductsController.h"
#include "game/play/JackpotAnimation.h"
#include "game/ui/CountriesDropdown.h"
#include "game/ui/Localization.h"
#include "game/ui/LocalizationManager.h"
#include "tests/game/ui/LocalizationTestTable.h"

namespace {
namespace fs = std::filesystem;
const fs::path SOURCE = SCRATCH_SOURCE_DIR;

// Layout texts with words that code writes instead of a Translatable.
const std::set<std::string> WRITTEN_BY_CODE = {
    "Auto scratch",          // the auto-scratch button's label follows its state
    "Wheel",                 // the lobby's wheel button says the level it waits for until then
    "5K",                    // the bet amount
    "FECHAR",                // the celebration's close and countdown stay in Portuguese by its rules
    "fecha em 5 segundos",
    "x20 <sprite=\"StarAsset\" index=0>",  // the bet tiers' top multiplier: a number and an icon
};

// Keys the code asks for through a variable or that the start-up, bet tier
// and wheel screens ask for; the rest are found in the source below.
std::vector<std::string> CodeKeys() {
    std::vector<std::string> keys = {
        "language_name", "Auto scratch", "Stop auto scratch", "Wait", AuthManager::FAILED_TEXT, ProductsController::FAILED_TEXT,
        "Hi there", "We are building the game ...", "Soon you can have fun :D...", "Play a game is good for humor ...",
        "I am very happy, do you see?", "Just a little moment ... I think", "aaaaand ...", "Increasing volume",
        "Let's goooo", "Bets: ", "BEGINNER", "HIGH LIMIT", "HIGH ROLLER", "Free Spin!", "Lucky Wheel!",
        CountriesDropdown::SELECT_COUNTRY,
    };
    for (const std::string& level : JackpotAnimation{}.levels) keys.push_back(level);
    // Every literal handed to the lookup in the game's code.
    const std::regex call(R"((?:Localized|GetLocalizedText)\(\s*"((?:[^"\\]|\\.)*)\")");
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE / "game")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m) keys.push_back((*m)[1]);
    }
    return keys;
}

struct LayoutText {
    std::string where;   // file: object path
    std::string key;
    bool translated;     // a Translatable refreshes it
};

void Walk(const nlohmann::json& object, const std::string& where, std::vector<LayoutText>& out) {
    const std::string path = where + "/" + object.value("name", std::string("?"));
    const nlohmann::json components = object.value("components", nlohmann::json::array());
    std::string text, message;
    bool hasText = false, translated = false;
    for (const auto& c : components) {
        if (c.value("type", "") == "Text") {
            hasText = true;
            text = c.value("text", "");
        }
        if (c.value("type", "") == "Translatable") {
            translated = true;
            message = c.value("message", "");
        }
    }
    const std::string key = message.empty() ? text : message;
    if (hasText && std::regex_search(key, std::regex("[A-Za-z]"))) out.push_back({path, key, translated});
    for (const auto& child : object.value("children", nlohmann::json::array())) Walk(child, path, out);
}

std::vector<LayoutText> ShippedLayoutTexts() {
    std::vector<LayoutText> out;
    for (const auto& entry : fs::directory_iterator(SOURCE / "assets/layout")) {
        const std::string file = entry.path().filename();
        if (entry.path().extension() != ".json" || file == "gallery.json") continue;  // the toolkit's own demo
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        const nlohmann::json doc = ParseJson(text.str(), &error, {.comments = true});
        EXPECT_FALSE(doc.is_discarded()) << file << ": " << error;
        if (!doc.is_discarded()) Walk(doc, file + ":", out);
    }
    return out;
}

std::string ShippedTable() { return LocalizationManager::ReadTable((SOURCE / "assets" / Localization::TABLE).string()); }

// "" when key has a text in both languages, else what is missing.
std::string Missing(const LocalizationManager& m, const std::string& key) {
    std::string missing;
    for (size_t k = 0; k < m.dictionaries.size(); ++k) {
        auto it = m.dictionaries[k]->find(key);
        if (it == m.dictionaries[k]->end()) missing += " no " + m.supportedLanguages[k] + " entry;";
        else if (it->second.empty()) missing += " empty " + m.supportedLanguages[k] + " text;";
    }
    return missing;
}
}  // namespace

TEST(Dictionary, EveryShippedLayoutTextHasBothLanguages) {
    LocalizationScene s(ShippedTable());
    const std::vector<LayoutText> texts = ShippedLayoutTexts();
    ASSERT_GT(texts.size(), 20u) << "the walk found the layouts' texts";
    for (const LayoutText& t : texts) {
        if (!t.translated) {
            EXPECT_TRUE(WRITTEN_BY_CODE.count(t.key)) << t.where << ": \"" << t.key
                                                       << "\" has words but no Translatable: add {\"type\": \"Translatable\"}";
            continue;
        }
        const std::string missing = Missing(*s.manager, t.key);
        EXPECT_EQ(missing, "") << t.where << ": key \"" << t.key << "\":" << missing;
    }
}

TEST(Dictionary, EveryKeyTheCodeLooksUpHasBothLanguages) {
    LocalizationScene s(ShippedTable());
    const std::vector<std::string> keys = CodeKeys();
    EXPECT_GT(keys.size(), 25u);
    for (const std::string& key : keys) {
        const std::string missing = Missing(*s.manager, key);
        EXPECT_EQ(missing, "") << "key \"" << key << "\":" << missing;
    }
}

TEST(Dictionary, TheShippedTableLoadsWithoutAFault) {
    LogCapture log;
    LocalizationScene s(ShippedTable(), "pt_br");
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("localization:"), std::string::npos) << line;
    EXPECT_EQ(s.manager->GetLanguagesNames(), (std::vector<std::string>{"Português (Brasil)", "English (US)"}));
    EXPECT_EQ(s.Text("Auto scratch"), "Automático");
}
