#pragma once
// The country table: a CSV text in the game's CSV form (CsvTable, the same
// split as the translation table's, without its placeholders). Every line,
// the first included, is a country: column 0 the name shown to the player,
// column 1 its ISO 3166 code in any case, column 2 (optional) its Brazilian
// Portuguese name; further columns are ignored.
//
// The file comes from outside the program, so it is held to MAX_BYTES and
// every line to MAX_FIELDS fields; a line without a two- or three-letter
// code, a repeated name, a field over MAX_FIELD_BYTES, a line the CSV form
// leaves out (empty, over CsvTable::MAX_LINE_BYTES) or a line beyond
// MAX_COUNTRIES is left out with a log line and the rest still load.
//
// A component (reachable as `instance`; the latest created one is the
// instance) that builds `countryNameToCode` when created, so it must be
// created before CountriesDropdown.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class CountryCodeFlagParser : public Component {
public:
    static inline CountryCodeFlagParser* instance = nullptr;  // the latest created; null when none lives

    static constexpr size_t MAX_BYTES = 256 * 1024;
    static constexpr size_t MAX_COUNTRIES = 1000;
    static constexpr size_t MAX_FIELDS = 16;
    static constexpr size_t MAX_FIELD_BYTES = 200;

    struct Country {
        std::string name;        // as shown, column 0
        std::string code;        // column 1, lower-cased: the flag's name in flagsAtlas
        std::string localName;   // column 2, empty when the table has none
        bool operator==(const Country&) const = default;
    };

    std::string countryCodeCSV;   // the table's file; set by the screen builder or the layout ("csv")
    std::vector<std::pair<std::string, std::string>> countryNameToCode;  // name -> code, table order
    std::vector<Country> countries;                                            // the same rows, whole

    // The countries of a table text, with the limits and checks above; `problems` counts the lines left out.
    static std::vector<Country> Parse(std::string_view text, size_t* problems = nullptr);

    void Load(const std::string& path);   // (re)builds both lists from a file; an unreadable file leaves them empty
    std::string CodeOf(const std::string& name) const;   // lower-case code, "" for an unknown name

    void Configure(const LayoutProps& p);   // "csv": a path under the assets folder
    void OnCreate() override;               // becomes the instance; loads countryCodeCSV
    void OnDestroy() override;
};
