// The translation table as the manager reads it: the split's quirks, the
// icon placeholders, the content faults (duplicate key, empty line, long
// line, oversized table), the start language and a language the table
// does not have.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/ui/LocalizationManager.h"
#include "tests/game/ui/LocalizationTestTable.h"

namespace {
const std::string DIAMOND = R"(<sprite="DiamondAsset" index=0>)";
}

// Each row is a whole one-line table. It is read in Portuguese, then in English from the same
// manager, so the switch of language is checked along with the split.
TEST(LocalizationTable, EachLineSplitsIntoKeyPortugueseAndEnglish) {
    // Key, Portuguese and English are columns 0, 1 and 2; anything from column 3 on is ignored. In
    // the raw literals \n is a backslash and an n, not a line end, so the "line break" row stays
    // one line. Doubled quotes become one quote even in a field that is not quoted.
    const struct {
        const char* line;
        const char* key;
        const char* pt;
        const char* en;
    } cases[] = {
        {"plain,Olá,Hello", "plain", "Olá", "Hello"},
        {R"(quoted,"Sim, ""claro""","Yes, ""sure""")", "quoted", R"(Sim, "claro")", R"(Yes, "sure")"},
        {"gap,,Only English", "gap", "", "Only English"},
        {"trailing,Só português,", "trailing", "Só português", ""},      // a trailing empty field yields none
        {"short", "short", "", ""},                                      // missing cells read as empty
        {"cr,Um,One\r", "cr", "Um", "One"},                              // the CR's extra field is column 3
        {"more,Um,One,ignored,too", "more", "Um", "One"},
        {"icon plain,Ganhe DIAMOND_ASSET,Win DIAMOND_ASSET", "icon plain", "Ganhe <sprite=\"DiamondAsset\" index=0>",
         "Win <sprite=\"DiamondAsset\" index=0>"},
        {R"(icon quoted,"1, DIAMOND_ASSET","2, DIAMOND_ASSET")", "icon quoted", "1, <sprite=\"DiamondAsset\" index=0>",
         "2, <sprite=\"DiamondAsset\" index=0>"},
        {"others,STAR_ASSET CANDY_ASSET,x", "others", R"(<sprite="StarAsset" index=0> <sprite="CandyAsset" index=0>)", "x"},
        {R"(line break,Linha\nnova,New\nline)", "line break", R"(Linha\nnova)", R"(New\nline)"},  // kept for Translatable
        {"plain quotes,a\"\"b,c", "plain quotes", "a\"b", "c"},
    };
    for (const auto& c : cases) {
        // A new scene for each row, because a second manager does not replace the first while that
        // one exists.
        LocalizationScene s(c.line, "pt_br");
        EXPECT_EQ(s.Text(c.key), c.pt) << c.line;
        s.Select("en_us");
        EXPECT_EQ(s.Text(c.key), c.en) << c.line;
    }
}

TEST(LocalizationTable, TheSplitGivesTheCarriageReturnItsOwnField) {
    // The first line gives "a", "b" and an empty cell made by the carriage return; the second
    // gives just "c" and "d".
    const auto rows = LocalizationManager::ParseTable("a,b\r\nc,d,");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].cells.size(), 3u);
    // The cell is present and holds an empty string, which is different from an optional without a
    // value.
    EXPECT_EQ(rows[0].cells[2], std::optional<std::string>(""));
    EXPECT_EQ(rows[1].cells.size(), 2u) << "a trailing comma adds no field";
}

TEST(LocalizationTable, TheHeaderIsOneMoreEntryAndUnknownKeysShowThemselves) {
    // Starts before the scene is made, so messages from loading the table are captured as well.
    LogCapture log;
    LocalizationScene s("key,pt_br,en_us\nHello,Olá,Hello", "pt_br");
    // No line is treated as a header: the first becomes an entry with the key "key", whose
    // Portuguese text is "pt_br".
    EXPECT_EQ(s.Text("key"), "pt_br");
    EXPECT_EQ(s.Text("Hello"), "Olá");
    EXPECT_EQ(s.Text("Goodbye"), "Goodbye");
    EXPECT_TRUE(log.Contains("Key not found: Goodbye"));
    // An empty key returns an empty text and logs its own message instead of "Key not found".
    EXPECT_EQ(s.Text(""), "");
    EXPECT_TRUE(log.Contains("[Localization] key is null\n"));
}

TEST(LocalizationTable, ADuplicatedKeyKeepsItsFirstRowAndAnEmptyLineIsSkipped) {
    LogCapture log;
    // Besides the three rows with text there are empty lines at the start and in the middle, and
    // one that holds just a carriage return. None of them becomes an entry, which leaves A and B.
    LocalizationScene s("\n\nA,primeiro,first\n\n\r\nB,bê,bee\nA,segundo,second\n", "en_us");
    EXPECT_EQ(s.Text("A"), "first");
    EXPECT_EQ(s.Text("B"), "bee");
    EXPECT_EQ(s.manager->en_us.size(), 2u) << "no entry for an empty line";
    EXPECT_TRUE(log.Contains("key \"A\" is already on line"));
}

TEST(LocalizationTable, ALongLineIsSkippedAndAnOversizedTableRefused) {
    LogCapture log;
    {
        // "Long," and ",y" add 7 bytes to a filler that already has the maximum length, so the
        // line is too long as a whole.
        const std::string longLine = "Long," + std::string(LocalizationManager::MAX_LINE_BYTES, 'x') + ",y";
        // This scene lives in its own block so that its manager is gone before the oversized table
        // gets one.
        LocalizationScene s("A,a,b\n" + longLine + "\nC,c,d", "pt_br");
        EXPECT_EQ(s.Text("A"), "a");
        EXPECT_EQ(s.Text("C"), "c");
        // Getting the key back shows that there is no entry; an entry with an empty cell would
        // give an empty text.
        EXPECT_EQ(s.Text("Long"), "Long");
        EXPECT_TRUE(log.Contains("line 2 is"));
    }

    std::string huge = "A,a,b\n";
    // Pads a good first line with spaces to one byte over the limit. Were the table cut instead of
    // refused, "A" would still read as "a".
    huge.resize(LocalizationManager::MAX_TABLE_BYTES + 1, ' ');
    LocalizationScene big(huge, "pt_br");
    // A refused table still counts as built, with nothing in it.
    EXPECT_TRUE(big.manager->dictionariesBuilt);
    EXPECT_EQ(big.Text("A"), "A") << "nothing of a refused table is used";
}

// A stored language wins over the device: "en_us" stays on a "pt_BR" device. With none stored, the
// three Portuguese device codes give "pt_br", while English, Spanish and an empty code give
// "en_us".
TEST(LocalizationLanguage, TheDeviceDecidesOnlyWithoutAStoredLanguage) {
    const struct {
        const char* stored;
        const char* device;
        const char* start;
    } cases[] = {
        {"", "pt_BR", "pt_br"}, {"", "pt_PT", "pt_br"}, {"", "pt", "pt_br"}, {"", "en_US", "en_us"},
        {"", "es_ES", "en_us"}, {"", "", "en_us"},       {"en_us", "pt_BR", "en_us"}, {"pt_br", "en_US", "pt_br"},
    };
    for (const auto& c : cases) {
        LocalizationScene s("Hello,Olá,Hello", c.stored, c.device);
        EXPECT_EQ(s.manager->currentLanguage, c.start) << c.stored << " / " << c.device;
    }
}

TEST(LocalizationLanguage, ACodeOfNeitherLanguageReadsAsEnglish) {
    LocalizationScene s("Hello,Olá,Hi\nlanguage_name,Português,English", "pt_br");
    // Capturing starts after loading, so the message checked below comes from the change of
    // language.
    LogCapture log;
    s.Select("fr_fr");
    // The unknown code is kept as it was chosen; texts and the current index fall back to English,
    // which is index 1.
    EXPECT_EQ(s.manager->currentLanguage, "fr_fr");
    EXPECT_EQ(s.Text("Hello"), "Hi");
    EXPECT_EQ(s.manager->GetCurrentLanguageIndex(), 1);
    EXPECT_TRUE(log.Contains("\"fr_fr\" is not one of the table's"));
    s.Select("pt_br");
    EXPECT_EQ(s.Text("Hello"), "Olá");
    // The names come from the "language_name" row, in column order.
    EXPECT_EQ(s.manager->GetLanguagesNames(), (std::vector<std::string>{"Português", "English"}));
    EXPECT_EQ(s.manager->GetLanguageIndex("en_us"), 1);
    // Looking up an unknown code directly gives -1, without the fallback to English that the
    // current index has.
    EXPECT_EQ(s.manager->GetLanguageIndex("de_de"), -1);
    EXPECT_EQ(s.manager->GetLanguageCodeByIndex(0), "pt_br");
    // Index 2 is just past the two languages and gives an empty code instead of failing.
    EXPECT_EQ(s.manager->GetLanguageCodeByIndex(2), "");
}

TEST(LocalizationLanguage, ASecondManagerLeavesTheFirstInPlace) {
    LocalizationScene s("Hello,Olá,Hi", "pt_br");
    // The same key has other texts here, so "Olá" rather than "Oi" proves that the first manager's
    // table still answers.
    s.scene.CreateObject("Again")->AddComponent<LocalizationManager>("Hello,Oi,Hey", "en_US");
    EXPECT_EQ(LocalizationManager::instance, s.manager);
    EXPECT_EQ(s.Text("Hello"), "Olá");
}
