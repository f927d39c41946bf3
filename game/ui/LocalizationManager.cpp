/*
 * Loads the translation table and answers text lookups in the current language. OnCreate takes the
 * player state's language, registers both dictionaries, settles the start language and parses the
 * table, in that order. Lookups then go through Current, which picks a dictionary by language code
 * and falls back to English. A language change only swaps the code, as both dictionaries stay
 * loaded.
 */
#include "game/ui/LocalizationManager.h"

#include <execinfo.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"

namespace {

std::string CallStack() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    // backtrace_symbols returns one allocated block for all names, so a single free releases it;
    // if it returns null, the loop is skipped and the result is empty.
    std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
    std::string out;
    // Starts at 1 to leave out the frame of this function itself.
    for (int i = 1; names && i < n; ++i) out += std::string(names.get()[i]) + "\n";
    return out;
}

}  // namespace

void LocalizationManager::ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text. Turning "a" into "aa" in "aa" gives "aaaa" and
    // stops, although the new text contains "a" again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<LocalizationManager::Row> LocalizationManager::ParseTable(std::string_view csv) {
    if (csv.size() > MAX_TABLE_BYTES) {
        LOG_ERROR("localization: the table is {} bytes, more than {}; it is not loaded", csv.size(), MAX_TABLE_BYTES);
        return {};
    }
    std::string text(csv);
    ReplaceAll(text, diamondAssetPlaceHolder, DIAMOND_ASSET);
    ReplaceAll(text, starAssetPlaceHolder, STAR_ASSET);
    ReplaceAll(text, candyAssetPlaceHolder, CANDY_ASSET);
    return CsvTable::Split(text, "localization");
}

std::string LocalizationManager::ReadTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG_ERROR("localization: {} cannot be read; texts show their keys", path);
        return {};
    }
    // One byte over the limit is enough to tell: a file of exactly 1048576 bytes passes, while a
    // larger one arrives as 1048577 bytes and ParseTable refuses it.
    std::string text(MAX_TABLE_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, so gcount gives the real length and the
    // zero padding is cut off.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

LocalizationManager::LocalizationManager(std::string csvFile_, std::string systemLanguage_)
    : csvFile(std::move(csvFile_)), systemLanguage(std::move(systemLanguage_)) {}

void LocalizationManager::OnCreate() {
    if (DAO::instance) currentLanguage = DAO::instance->language;
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &LocalizationManager::UpdateLanguage);
    // Both languages must be registered before LoadTable, which fills only the dictionaries listed
    // by then. This order also sets the language indexes.
    AddLanguage("pt_br", pt_br);
    AddLanguage("en_us", en_us);
    SettleStartLanguage();
    LoadTable();
}

void LocalizationManager::OnDestroy() { subs.Clear(); }

void LocalizationManager::AddLanguage(const std::string& code, Dictionary& dictionary) {
    // The three containers grow together, so index k means the same language in supportedLanguages
    // and dictionaries. They point at the manager's own members.
    languageDictionary[code] = &dictionary;
    supportedLanguages.push_back(code);
    dictionaries.push_back(&dictionary);
}

void LocalizationManager::SettleStartLanguage() {
    // The device language decides only when the player state exists and holds no code; without a
    // player state the default "en_us" is already set.
    if (currentLanguage.empty()) currentLanguage = Device::IsPortuguese(systemLanguage) ? "pt_br" : "en_us";
    CallLanguageLoaded();
}

void LocalizationManager::LoadTable() {
    std::unordered_map<std::string, int> firstLine;
    for (Row& row : ParseTable(csvFile)) {
        if (row.cells.empty() || !row.cells[0]) continue;
        const std::string& key = *row.cells[0];
        // emplace does not overwrite, so a repeated key leaves the first line number in place for
        // the warning.
        if (auto [at, fresh] = firstLine.emplace(key, row.line); !fresh) {
            LOG_WARN("localization: line {}: key \"{}\" is already on line {}; this line is ignored", row.line, key,
                     at->second);
            continue;
        }
        for (size_t k = 0; k < dictionaries.size(); ++k) {
            const size_t column = k + 1;
            // Column 0 is the key, so in key,Sim,Yes column 1 goes to pt_br and column 2 to en_us.
            // A missing cell is stored as an empty text, so that lookup gives a blank and not the
            // key.
            const bool has = column < row.cells.size() && row.cells[column];
            dictionaries[k]->emplace(key, has ? *row.cells[column] : std::string());
        }
    }
    csvFile.clear();
    csvFile.shrink_to_fit();
    DictionariesBuilt.Invoke();
    dictionariesBuilt = true;
}

std::string LocalizationManager::ReadLanguage() const {
    return languageDictionary.count(currentLanguage) ? currentLanguage : "en_us";
}

const LocalizationManager::Dictionary& LocalizationManager::Current() const {
    auto it = languageDictionary.find(currentLanguage);
    return it != languageDictionary.end() ? *it->second : en_us;
}

void LocalizationManager::UpdateLanguage() {
    if (DAO::instance) currentLanguage = DAO::instance->language;
    if (!languageDictionary.count(currentLanguage))
        LOG_WARN("localization: language \"{}\" is not one of the table's; texts read as en_us", currentLanguage);
}

std::string LocalizationManager::GetLocalizedText(const std::string& key) const {
    // Both cases return an empty text, unlike an unknown key; the call stack shows which caller
    // asked.
    if (key.empty() || !dictionariesBuilt) {
        LOG_WARN("[Localization] key is null\n{}", CallStack());
        return {};
    }
    const Dictionary& dictionary = Current();
    if (auto it = dictionary.find(key); it != dictionary.end()) return it->second;
    LOG_WARN("Key not found: {}", key);
    return key;
}

std::vector<std::string> LocalizationManager::GetLanguagesNames() const {
    std::vector<std::string> names;
    // A dictionary without the entry still adds an empty name, which keeps positions equal to
    // language indexes.
    for (const Dictionary* d : dictionaries) {
        auto it = d->find("language_name");
        names.push_back(it == d->end() ? std::string() : it->second);
    }
    return names;
}

int LocalizationManager::GetLanguageIndex(const std::string& code) const {
    for (size_t i = 0; i < supportedLanguages.size(); ++i)
        if (supportedLanguages[i] == code) return static_cast<int>(i);
    return -1;
}

// Goes through ReadLanguage, so an unsupported current code gives the index of en_us and not -1.
int LocalizationManager::GetCurrentLanguageIndex() const { return GetLanguageIndex(ReadLanguage()); }

std::string LocalizationManager::GetLanguageCodeByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(supportedLanguages.size())) return {};
    return supportedLanguages[static_cast<size_t>(index)];
}

std::string Localized(const std::string& key) {
    return LocalizationManager::instance ? LocalizationManager::instance->GetLocalizedText(key) : key;
}
