#include "game/ui/LocalizationManager.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <execinfo.h>
#include <pcre2.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"

namespace {

// Bounds one line's match work, so no table line can make the split crawl.
constexpr uint32_t MATCH_LIMIT = 200000;

struct Pcre2 {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    uint32_t firstX = 0, lastX = 0;  // the group numbers named x
};

// Byte mode (no UTF): every character the pattern tells apart is ASCII, and
// no byte of a multi-byte UTF-8 character is, so the split is the same and
// a table that is not UTF-8 is split rather than refused.
const Pcre2& FieldPattern() {
    static const Pcre2 compiled = [] {
        Pcre2 p;
        int error = 0;
        PCRE2_SIZE offset = 0;
        p.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(LocalizationManager::FIELD_PATTERN), PCRE2_ZERO_TERMINATED,
                               PCRE2_DUPNAMES | PCRE2_NO_AUTO_CAPTURE, &error, &offset, nullptr);
        if (!p.code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            LOG_ERROR("localization: the field pattern does not compile at {}: {}", offset,
                      reinterpret_cast<const char*>(message));
            return p;
        }
        p.context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(p.context, MATCH_LIMIT);
        PCRE2_SPTR first = nullptr, last = nullptr;
        const int size = pcre2_substring_nametable_scan(p.code, reinterpret_cast<PCRE2_SPTR>("x"), &first, &last);
        if (size > 0 && first && last) {
            p.firstX = (static_cast<uint32_t>(first[0]) << 8) | first[1];
            p.lastX = (static_cast<uint32_t>(last[0]) << 8) | last[1];
        }
        return p;
    }();
    return compiled;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const size_t begin = text.find_first_not_of(SPACE);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(SPACE) - begin + 1);
}

// The fields of one line, as the pattern's successive matches give them;
// nullopt when the match work runs over its limit.
std::optional<std::vector<std::optional<std::string>>> SplitLine(std::string_view line) {
    const Pcre2& p = FieldPattern();
    if (!p.code) return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(p.code, nullptr), &pcre2_match_data_free);
    std::vector<std::optional<std::string>> fields;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    size_t start = 0;
    while (start <= line.size()) {
        const int found = pcre2_match(p.code, subject, line.size(), start, 0, match.get(), p.context);
        if (found == PCRE2_ERROR_NOMATCH) break;
        if (found < 0) return std::nullopt;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        std::optional<std::string> x;
        for (uint32_t g = p.firstX; g && g <= p.lastX && g < static_cast<uint32_t>(found); ++g)
            if (ov[2 * g] != PCRE2_UNSET) x = std::string(line.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        fields.push_back(std::move(x));
        // After an empty match the next one is looked for one byte on, as
        // a match-all of the pattern's design did.
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    return fields;
}

std::string CallStack() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
    std::string out;
    for (int i = 1; names && i < n; ++i) out += std::string(names.get()[i]) + "\n";
    return out;
}

}  // namespace

void LocalizationManager::ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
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
    const std::string_view trimmed = Trim(text);

    std::vector<Row> rows;
    int number = 0;
    for (size_t begin = 0; begin <= trimmed.size();) {
        size_t end = trimmed.find('\n', begin);
        if (end == std::string_view::npos) end = trimmed.size();
        const std::string_view line = trimmed.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        if (line.empty() || line == "\r") continue;  // nothing to key an entry by
        if (line.size() > MAX_LINE_BYTES) {
            LOG_WARN("localization: line {} is {} bytes, more than {}; it is skipped", number, line.size(),
                     MAX_LINE_BYTES);
            continue;
        }
        auto fields = SplitLine(line);
        if (!fields) {
            LOG_WARN("localization: line {} cannot be split into fields; it is skipped", number);
            continue;
        }
        for (auto& cell : *fields)
            if (cell) ReplaceAll(*cell, "\"\"", "\"");
        rows.push_back({number, std::move(*fields)});
    }
    return rows;
}

std::string LocalizationManager::ReadTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG_ERROR("localization: {} cannot be read; texts show their keys", path);
        return {};
    }
    std::string text(MAX_TABLE_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

LocalizationManager::LocalizationManager(std::string csvFile_, std::string systemLanguage_)
    : csvFile(std::move(csvFile_)), systemLanguage(std::move(systemLanguage_)) {}

void LocalizationManager::OnCreate() {
    if (DAO::instance) currentLanguage = DAO::instance->language;
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &LocalizationManager::UpdateLanguage);
    AddLanguage("pt_br", pt_br);
    AddLanguage("en_us", en_us);
    SettleStartLanguage();
    LoadTable();
}

void LocalizationManager::OnDestroy() { subs.Clear(); }

void LocalizationManager::AddLanguage(const std::string& code, Dictionary& dictionary) {
    languageDictionary[code] = &dictionary;
    supportedLanguages.push_back(code);
    dictionaries.push_back(&dictionary);
}

void LocalizationManager::SettleStartLanguage() {
    if (currentLanguage.empty()) currentLanguage = Device::IsPortuguese(systemLanguage) ? "pt_br" : "en_us";
    CallLanguageLoaded();
}

void LocalizationManager::LoadTable() {
    std::unordered_map<std::string, int> firstLine;
    for (Row& row : ParseTable(csvFile)) {
        if (row.cells.empty() || !row.cells[0]) continue;
        const std::string& key = *row.cells[0];
        if (auto [at, fresh] = firstLine.emplace(key, row.line); !fresh) {
            LOG_WARN("localization: line {}: key \"{}\" is already on line {}; this line is ignored", row.line, key,
                     at->second);
            continue;
        }
        for (size_t k = 0; k < dictionaries.size(); ++k) {
            const size_t column = k + 1;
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

int LocalizationManager::GetCurrentLanguageIndex() const { return GetLanguageIndex(ReadLanguage()); }

std::string LocalizationManager::GetLanguageCodeByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(supportedLanguages.size())) return {};
    return supportedLanguages[static_cast<size_t>(index)];
}

std::string Localized(const std::string& key) {
    return LocalizationManager::instance ? LocalizationManager::instance->GetLocalizedText(key) : key;
}
