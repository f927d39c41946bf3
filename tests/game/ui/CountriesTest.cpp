// The country table and the country choice list: the CSV form's quirks, the
// lines a damaged file loses (and only those), the shipped table with a
// flag for every country, and the list that opens, scrolls and closes.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene/Scene.h"
#include "engine/widgets/Dropdown.h"
#include "game/art/Art.h"
#include "game/ui/CountriesDropdown.h"
#include "game/ui/CountryCodeFlagParser.h"
#include "game/ui/CsvTable.h"
#include "game/ui/LocalizationManager.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

namespace {
using Parser = CountryCodeFlagParser;
using Country = Parser::Country;
const std::string SHIPPED = std::string(SCRATCH_SOURCE_DIR) + "/assets/text/countries.csv";

// Each row gives a table text, the countries expected in order, and how many lines count as
// broken. Blank lines, a missing local name and surplus columns are not problems; the code comes
// out in lower case, so "KR" is read as "kr".
TEST(CountryTableTest, ReadsTheCsvFormAndLeavesOutOnlyBrokenLines) {
    struct Case {
        std::string text;
        std::vector<Country> countries;
        size_t problems;
    };
    // One byte over the field limit, so the line that uses it fails on its name alone; its code
    // "xx" is accepted elsewhere in the table.
    const std::string longName(Parser::MAX_FIELD_BYTES + 1, 'x');
    // The row with 4 problems loses "NoCode" (no code), ",br" (no name), "b1" (not two letters)
    // and the second Brazil (repeated name). In the "Open row, the quote that never closes is kept
    // as a plain character and does not swallow the lines after it.
    const std::vector<Case> cases = {
        {"  Brazil,br,Brasil\nJapan,jp,Japão\n\n", {{"Brazil", "br", "Brasil"}, {"Japan", "jp", "Japão"}}, 0},
        {"\"Korea, Republic of\",KR,\"Coreia, República da\"", {{"Korea, Republic of", "kr", "Coreia, República da"}}, 0},
        {"\"Say \"\"hi\"\"\",xx", {{"Say \"hi\"", "xx", ""}}, 0},
        {"Brazil,br,Brasil\r\nChile,cl\r\n", {{"Brazil", "br", "Brasil"}, {"Chile", "cl", ""}}, 0},
        {"Brazil,br,Brasil,extra,columns", {{"Brazil", "br", "Brasil"}}, 0},
        {"NoCode\n,br\nBad,b1\nBrazil,br\nBrazil,pt\nOk,ok", {{"Brazil", "br", ""}, {"Ok", "ok", ""}}, 4},
        {longName + ",xx\nFine,fi", {{"Fine", "fi", ""}}, 1},
        {"Long," + std::string(CsvTable::MAX_LINE_BYTES, 'x') + ",xx\nFine,fi", {{"Fine", "fi", ""}}, 1},
        {"\"Open,xx\nA,aa\n\nB,bb", {{"\"Open", "xx", ""}, {"A", "aa", ""}, {"B", "bb", ""}}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        // Starts at a count no row expects, so a Parse that never wrote it would fail even in the
        // rows that expect 0.
        size_t problems = 99;
        EXPECT_EQ(Parser::Parse(c.text, &problems), c.countries) << c.text;
        EXPECT_EQ(problems, c.problems) << c.text;
    }
}

TEST(CountryTableTest, ATableOverItsLimitsKeepsWhatFits) {
    std::string big;
    // The names differ but the code is "aa" throughout, so this also relies on a repeated code
    // being allowed, unlike a repeated name.
    for (size_t i = 0; i < Parser::MAX_COUNTRIES + 5; ++i) big += "C" + std::to_string(i) + ",aa\n";
    size_t problems = 0;
    EXPECT_EQ(Parser::Parse(big, &problems).size(), Parser::MAX_COUNTRIES);
    // The five surplus lines are reported as one problem together, not one each.
    EXPECT_EQ(problems, 1u);
    // A single line with no comma that already exceeds the byte limit, so it yields no country
    // itself and "Late,la" starts beyond what is read. The call also leaves out the problem count,
    // which is optional.
    const std::string huge(Parser::MAX_BYTES + 10, 'a');
    EXPECT_TRUE(Parser::Parse(huge + "\nLate,la").empty());
}

TEST(CountryTableTest, TheShippedTableLoadsWholeWithAFlagForEveryCountry) {
    std::ifstream in(SHIPPED, std::ios::binary);
    // Stops here when the file cannot be opened; otherwise the checks below would fail on an empty
    // text and hide the cause.
    ASSERT_TRUE(in) << SHIPPED;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t problems = 99;
    const auto countries = Parser::Parse(text, &problems);
    EXPECT_EQ(problems, 0u);
    EXPECT_GE(countries.size(), 249u);
    const auto codes = Art::CountryCodes();
    const std::set<std::string> flags(codes.begin(), codes.end());
    size_t translated = 0;
    for (const Country& c : countries) {
        EXPECT_TRUE(flags.count(c.code)) << c.name << " has no flag " << c.code;
        // A local name equal to the shown name does not count as a translation.
        if (!c.localName.empty() && c.localName != c.name) ++translated;
    }
    // With 249 countries the division gives 124, so at least 125 need a different local name.
    EXPECT_GT(translated, countries.size() / 2);  // Portuguese names where iso-codes has them
}

// Members are destroyed in reverse order, so the scene and its components go before the player
// state they work with.
struct CountryList : ::testing::Test {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    TempFolder folder;

    // Writes the table, loads it into a parser on the form, then puts the dropdown and its filler
    // on a child object. The parser is loaded first so that the filler finds the countries. The
    // returned dropdown belongs to the scene.
    Dropdown* Build(const std::string& table) {
        const std::string path = folder / "countries.csv";
        // The temporary stream closes at the end of this statement, which flushes the file before
        // Load reads it.
        std::ofstream(path, std::ios::binary) << table;
        Object* root = scene.CreateObject("Form");
        root->AddComponent<Parser>()->Load(path);
        Object* list = root->AddChild("Country");
        auto* dropdown = list->AddComponent<Dropdown>();
        list->AddComponent<CountriesDropdown>();
        scene.Step(1.0 / 60);
        return dropdown;
    }
};

TEST_F(CountryList, OffersSelectCountryThenEveryCountryWithItsFlag) {
    Dropdown* list = Build("Brazil,BR,Brasil\nUnited States,us,Estados Unidos\nNowhere,zz\n");
    // Three countries and the prompt: the prompt takes index 0, so the table's first country is
    // option 1.
    ASSERT_EQ(list->options.size(), 4u);
    EXPECT_EQ(list->options[0], (DropdownOption{"Select Country", ""}));
    EXPECT_EQ(list->options[1], (DropdownOption{"Brazil", "flagsAtlas/br"}));  // the upper-case code finds "br"
    EXPECT_EQ(list->options[3], (DropdownOption{"Nowhere", "flagsAtlas/zz"}));
    EXPECT_EQ(Parser::instance->CodeOf("United States"), "us");

}

TEST_F(CountryList, ALanguageChangeRefillsTheListInThatLanguageKeepingTheChoice) {
    Object* holder = scene.CreateObject("Localization");
    // Made before Build, so the list's first fill is already translated. The row holds the key,
    // the Portuguese text and the English text.
    holder->AddComponent<LocalizationManager>("Select Country,Escolha seu país,Select your country\n", "en_US");
    Dropdown* list = Build("Brazil,BR,Brasil\nUnited States,us,Estados Unidos\nNowhere,zz\n");
    EXPECT_EQ(list->options[0].text, "Select your country");
    // Index 2 is United States, after the prompt and Brazil.
    list->SetValue(2);

    // The language is stored before the call, because the call itself carries no language.
    state.State().language = "pt_br";
    state.Hub().CallLanguageSelected();  // as the language screen does
    EXPECT_EQ(list->options[0].text, "Escolha seu país");
    EXPECT_EQ(list->options[2].text, "Estados Unidos");
    EXPECT_EQ(list->options[3].text, "Nowhere");  // no Portuguese name: the shown one
    // The choice is an index, and the refill keeps the table's order, so 2 still means the same
    // country under its new text.
    EXPECT_EQ(list->Value(), 2);
}

TEST_F(CountryList, OpensScrollingAndClosesWithTheChoice) {
    std::string table;
    // The names are unique but the codes wrap after 26 letters: "Land 26" has the code "la", just
    // like "Land 0". All 40 must still be offered.
    for (int i = 0; i < 40; ++i) table += "Land " + std::to_string(i) + ",l" + static_cast<char>('a' + i % 26) + "\n";
    Dropdown* list = Build(table);
    ASSERT_EQ(list->options.size(), 41u);
    list->Show();
    scene.Step(1.0 / 60);
    ASSERT_TRUE(list->IsExpanded());
    Object* content = list->List()->FindDeep("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Children().size(), 41u + 1);  // every option, and the kept item template
    list->Hide();
    scene.Step(1.0 / 60);
    EXPECT_FALSE(list->IsExpanded());
    // The value can be set while the list is closed; 7 is "Land 6", since the prompt comes first.
    list->SetValue(7);
    EXPECT_EQ(list->Value(), 7);
}

TEST_F(CountryList, AnUnreadableTableLeavesOnlySelectCountry) {
    Object* root = scene.CreateObject("Form");
    // Nothing wrote this file, so the load finds no table. The dropdown must still be filled with
    // its prompt rather than stay empty.
    root->AddComponent<Parser>()->Load(folder / "missing.csv");
    auto* dropdown = root->AddChild("Country")->AddComponent<Dropdown>();
    dropdown->Owner()->AddComponent<CountriesDropdown>();
    scene.Step(1.0 / 60);
    ASSERT_EQ(dropdown->options.size(), 1u);
    EXPECT_EQ(dropdown->options[0].text, "Select Country");
}
}  // namespace
