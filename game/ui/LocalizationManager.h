#pragma once
// The translation table: every text the player reads is looked up here by
// its design-time wording (mostly English), in the current language.
//
// The table is a CSV text with the columns key, pt_br, en_us, one entry a
// line (a header line is one more entry). Fields are split by the game's
// CSV form (CsvTable: one regular expression through PCRE2), which gives
// the table its quirks:
//   - a quoted field keeps commas, and "" inside stands for one quote;
//   - key,,text gives an empty Portuguese text;
//   - a trailing empty field at the end of a line yields no field, and a CR
//     before the line end one extra field beyond the texts;
//   - "DIAMOND_ASSET", "STAR_ASSET" and "CANDY_ASSET" become inline-icon
//     tags before the text is split, in that order, quoted or not;
//   - the two characters \n stay as they are here (Translatable breaks the
//     line when it shows the text).
// Content faults never stop the game: an empty line is skipped, a key met
// again keeps its first row (the later one is logged), a line longer than
// MAX_LINE_BYTES is logged and skipped, and a table larger than
// MAX_TABLE_BYTES is refused whole, so every lookup shows its key.
//
// One instance (Singleton), made with the game state and kept for the run;
// it subscribes to OnLanguageSelected when it is created, before any
// Translatable, so the texts read the new language when they refresh.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/ui/CsvTable.h"

class LocalizationManager : public Singleton<LocalizationManager> {
public:
    using Dictionary = std::unordered_map<std::string, std::string>;

    static constexpr const char* PATH = "Assets/Dictionary.txt";              // the design-time path (informative)
    static constexpr const char* diamondAssetPlaceHolder = "DIAMOND_ASSET";
    static constexpr const char* starAssetPlaceHolder = "STAR_ASSET";
    static constexpr const char* candyAssetPlaceHolder = "CANDY_ASSET";
    static constexpr const char* DIAMOND_ASSET = R"(<sprite=""DiamondAsset"" index=0>)";  // quotes doubled: the split halves them
    static constexpr const char* STAR_ASSET = R"(<sprite=""StarAsset"" index=0>)";
    static constexpr const char* CANDY_ASSET = R"(<sprite=""CandyAsset"" index=0>)";
    static constexpr std::size_t MAX_TABLE_BYTES = 1 << 20;  // the shipped table is a few kilobytes
    static constexpr std::size_t MAX_LINE_BYTES = CsvTable::MAX_LINE_BYTES;

    using Row = CsvTable::Row;                          // one line: its number and its cells (nullopt: missing)
    // Splits a table exactly as the manager loads it (placeholders, trim,
    // split, unescape); faults are logged and the faulty part left out.
    // Pure: no instance needed (the fuzz harness and tests call it).
    static std::vector<Row> ParseTable(std::string_view csv);
    // Every from in text becomes to, left to right, never re-reading what was put in.
    static void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
    // Reads a table file, at most MAX_TABLE_BYTES + 1 bytes of it (a larger
    // one is then refused by the parse); "" and a log line when unreadable.
    static std::string ReadTable(const std::string& path);

    // csvFile: the table's text; systemLanguage: the device's ("pt_BR"),
    // which decides the start language when the player state has none.
    explicit LocalizationManager(std::string csvFile = {}, std::string systemLanguage = {});

    std::string currentLanguage = "en_us";              // the code in use; one neither code reads as "en_us"
    Dictionary pt_br, en_us;                            // key -> text
    std::vector<std::string> supportedLanguages;        // "pt_br", "en_us": the language index
    std::vector<Dictionary*> dictionaries;              // in the same order; column k + 1 fills dictionary k
    std::unordered_map<std::string, Dictionary*> languageDictionary;  // code -> dictionary
    std::string csvFile;                                // the table's text (kept only until it is parsed)
    bool dictionariesBuilt = false;                     // the table has been parsed

    Signal<void()> LanguageLoaded;                      // the start language is settled
    Signal<void()> DictionariesBuilt;                   // the table has been parsed

    // The text of key in the current language. Unknown key: a warning and
    // the key itself. Empty key or no table yet: "" and a diagnostic.
    std::string GetLocalizedText(const std::string& key) const;
    void UpdateLanguage();                              // currentLanguage takes the player state's; on OnLanguageSelected
    std::vector<std::string> GetLanguagesNames() const; // "language_name" of each language, in language order
    int GetCurrentLanguageIndex() const;                // position of the language in use (as read: see currentLanguage)
    int GetLanguageIndex(const std::string& code) const;  // -1 when not supported
    std::string GetLanguageCodeByIndex(int index) const;  // "" outside the list
    void CallLanguageLoaded() { LanguageLoaded.Invoke(); }

    void OnCreate() override;   // subscribes, registers the languages, settles the language, parses the table
    void OnDestroy() override;

private:
    const Dictionary& Current() const;                  // the dictionary read for currentLanguage
    std::string ReadLanguage() const;                   // currentLanguage, or "en_us" for a code neither language has
    void AddLanguage(const std::string& code, Dictionary& dictionary);
    void SettleStartLanguage();
    void LoadTable();
    std::string systemLanguage;
    Subscriptions subs;
};

// The text of key through the manager; the key itself while there is no
// manager (a screen built on its own, a test without the table).
std::string Localized(const std::string& key);
