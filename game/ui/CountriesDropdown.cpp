/*
 * Fills a dropdown with the countries the parser holds, when it is created and again on every
 * language change. Names and flag paths are worked out anew from the DAO's current language and
 * atlas name on each fill, so nothing is cached here. The parser must have loaded its table before
 * the first fill.
 */
#include "game/ui/CountriesDropdown.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Dropdown.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/ui/CountryCodeFlagParser.h"
#include "game/ui/LocalizationManager.h"

void CountriesDropdown::OnCreate() {
    PopulateDropdown();
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &CountriesDropdown::PopulateDropdown);
}

void CountriesDropdown::OnDestroy() { subs.Clear(); }

void CountriesDropdown::PopulateDropdown() {
    if (!dropdown) dropdown = GetComponent<Dropdown>();
    if (!dropdown) {
        LOG_WARN("countries: {} has no Dropdown to fill", Owner()->Path());
        return;
    }
    const CountryCodeFlagParser* parser = CountryCodeFlagParser::instance;
    LOG_DEBUG("countries: filling the list with {} countries", parser ? parser->countries.size() : 0);
    if (!parser) LOG_WARN("countries: no country table was read before the list; it offers only \"{}\"", SELECT_COUNTRY);
    // Read before the options go and set again after the refill, without notifying, so a language
    // change does not pass for a player's choice.
    const int chosen = dropdown->Value();
    dropdown->ClearOptions();
    dropdown->AddOptions({{Localized(SELECT_COUNTRY), ""}});
    const DAO* dao = DAO::instance;
    const bool portuguese = dao && dao->language == "pt_br";
    const std::string atlas = dao ? dao->flagsAtlas : "flagsAtlas";
    if (parser) {
        std::vector<DropdownOption> options;
        options.reserve(parser->countries.size());
        // With no DAO, code br gives the icon flagsAtlas/br and the name from column 0.
        for (const CountryCodeFlagParser::Country& c : parser->countries)
            options.push_back({portuguese && !c.localName.empty() ? c.localName : c.name, atlas + "/" + c.code});
        dropdown->AddOptions(options);
    }
    dropdown->SetValueWithoutNotify(chosen);
    dropdown->RefreshShownValue();
}
