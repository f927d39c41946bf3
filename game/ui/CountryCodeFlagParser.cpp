/*
 * Turns a CSV text of countries into a checked list and answers name-to-code lookups from it. On
 * creation the component publishes itself as the instance and loads its file; Load empties both
 * lists, reads a bounded amount and hands the text to Parse, which keeps no state of its own.
 * Parse drops a bad line and carries on, so later rows move up and a country's index counts
 * accepted rows, not file lines.
 */
#include "game/ui/CountryCodeFlagParser.h"

#include <cctype>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "game/ui/CsvTable.h"

namespace {
bool IsCode(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::vector<CountryCodeFlagParser::Country> CountryCodeFlagParser::Parse(std::string_view text, size_t* problems) {
    size_t bad = 0;
    std::vector<Country> out;
    if (text.size() > MAX_BYTES) {
        LOG_WARN("countries: the table is {} bytes, over {}; only its first {} bytes are read", text.size(), MAX_BYTES,
                 MAX_BYTES);
        // The cut falls on the last line end within the limit, so a half-read row does not become
        // a country. With no line end there, nothing is read.
        const size_t lastLine = text.rfind('\n', MAX_BYTES);
        text = lastLine == std::string_view::npos ? std::string_view() : text.substr(0, lastLine);
        ++bad;
    }
    std::set<std::string, std::less<>> names;
    size_t faulty = 0;
    std::vector<CsvTable::Row> rows = CsvTable::Split(text, "countries", &faulty);
    bad += faulty;
    for (CsvTable::Row& row : rows) {
        auto skip = [&](const char* why) {
            LOG_WARN("countries: line {} left out: {}", row.line, why);
            ++bad;
        };
        std::vector<std::string> fields;
        for (size_t k = 0; k < row.cells.size() && k < MAX_FIELDS; ++k) fields.push_back(row.cells[k].value_or(""));
        // Ends the loop, so the count of problems grows by one here, however many lines remain.
        if (out.size() >= MAX_COUNTRIES) {
            skip("more countries than the list holds");
            break;
        }
        if (fields.size() < 2) {
            skip("no country code");
            continue;
        }
        bool tooLong = false;
        // Checks the three columns in use; a long ignored column does not cost the row.
        for (size_t k = 0; k < fields.size() && k < 3; ++k) tooLong = tooLong || fields[k].size() > MAX_FIELD_BYTES;
        if (tooLong) {
            skip("a field is too long");
            continue;
        }
        Country c{fields[0], fields[1], fields.size() > 2 ? fields[2] : std::string()};
        if (c.name.empty()) {
            skip("no name");
            continue;
        }
        if (!IsCode(c.code)) {
            skip("the code is not two or three letters");
            continue;
        }
        for (char& ch : c.code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Names are entered after the code check, so a row refused for its code does not block a
        // later good row with the same name. The comparison is exact, case included.
        if (!names.insert(c.name).second) {
            skip("the name is already in the table");
            continue;
        }
        out.push_back(std::move(c));
    }
    if (problems) *problems = bad;
    return out;
}

void CountryCodeFlagParser::Load(const std::string& path) {
    countries.clear();
    countryNameToCode.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG_ERROR("countries: {} cannot be read; the country list stays empty", path);
        return;
    }
    // One byte beyond the limit tells Parse that the file was longer.
    std::string text(MAX_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    countries = Parse(text);
    for (const Country& c : countries) countryNameToCode.emplace_back(c.name, c.code);
    LOG_INFO("countries: {} read from {}", countries.size(), path);
}

std::string CountryCodeFlagParser::CodeOf(const std::string& name) const {
    for (const auto& [n, code] : countryNameToCode)
        if (n == name) return code;
    return {};
}

void CountryCodeFlagParser::Configure(const LayoutProps& p) { countryCodeCSV = p.String("csv", countryCodeCSV); }

void CountryCodeFlagParser::OnCreate() {
    instance = this;
    if (countryCodeCSV.empty())
        LOG_WARN("countries: {} names no country table", Owner()->Path());
    else
        Load(countryCodeCSV);
}

void CountryCodeFlagParser::OnDestroy() {
    // An older copy destroyed after a newer one took over must not clear the newer one's pointer.
    if (instance == this) instance = nullptr;
}
