#include "game/ui/CountryCodeFlagParser.h"

#include <cctype>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// One line's fields: empty (before a comma or CR), quoted (inside, with "" kept
// for the unescape after), or a run without comma and CR. A trailing empty field
// yields nothing; a CR yields one more empty field, as the shared CSV form does.
std::vector<std::string> SplitLine(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ',' || c == '\r') {
            fields.emplace_back();
            i += c == ',' ? 1 : 0;
            if (c == '\r')
                while (i < line.size() && (line[i] == '\r' || line[i] == ',')) ++i;
            continue;
        }
        if (c == '"') {
            size_t j = i + 1;
            std::string inside;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        inside += "\"\"";
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                inside += line[j++];
            }
            if (closed && !inside.empty()) {
                fields.push_back(std::move(inside));
                i = j + 1;
                if (i < line.size() && line[i] == ',') ++i;
                continue;
            }
            // An unclosed or empty quote reads as a plain run, quote included.
        }
        size_t j = i;
        while (j < line.size() && line[j] != ',' && line[j] != '\r') ++j;
        fields.emplace_back(line.substr(i, j - i));
        i = j;
        if (i < line.size() && line[i] == ',') ++i;
    }
    return fields;
}

std::string Unescape(std::string s) {
    for (size_t at = s.find("\"\""); at != std::string::npos; at = s.find("\"\"", at + 1)) s.erase(at, 1);
    return s;
}

bool IsCode(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::vector<std::vector<std::string>> CountryCodeFlagParser::SplitCsv(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    text = Trim(text);
    if (text.empty()) return lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string> fields = SplitLine(text.substr(start, end - start));
        for (std::string& f : fields) f = Unescape(std::move(f));
        lines.push_back(std::move(fields));
        start = end + 1;
    }
    return lines;
}

std::vector<CountryCodeFlagParser::Country> CountryCodeFlagParser::Parse(std::string_view text, size_t* problems) {
    size_t bad = 0;
    std::vector<Country> out;
    if (text.size() > MAX_BYTES) {
        LOG_WARN("countries: the table is {} bytes, over {}; only its first {} bytes are read", text.size(), MAX_BYTES,
                 MAX_BYTES);
        const size_t lastLine = text.rfind('\n', MAX_BYTES);
        text = lastLine == std::string_view::npos ? std::string_view() : text.substr(0, lastLine);
        ++bad;
    }
    std::set<std::string, std::less<>> names;
    size_t lineNumber = 0;
    for (std::vector<std::string>& fields : SplitCsv(text)) {
        ++lineNumber;
        auto skip = [&](const char* why) {
            LOG_WARN("countries: line {} left out: {}", lineNumber, why);
            ++bad;
        };
        if (out.size() >= MAX_COUNTRIES) {
            skip("more countries than the list holds");
            break;
        }
        if (fields.size() > MAX_FIELDS) fields.resize(MAX_FIELDS);
        if (fields.size() < 2) {
            skip("no country code");
            continue;
        }
        bool tooLong = false;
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
    if (instance == this) instance = nullptr;
}
