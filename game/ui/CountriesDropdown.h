#pragma once
// The country choice list: option 0 "Select Country" (in the player's
// language) without an icon, then every country of
// CountryCodeFlagParser::instance in table order, its flag the picture of
// DAO::flagsAtlas named by its lower-case code. A Portuguese player reads
// each country's Portuguese name where the table has one, and the list is
// filled again when the language changes; the index is what the profile
// keeps, so the language never changes a choice.
//
// On the object of a Dropdown (single instance, reachable as `instance`).
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class Dropdown;

class CountriesDropdown : public Singleton<CountriesDropdown> {
public:
    static constexpr const char* SELECT_COUNTRY = "Select Country";   // option 0's key, and the text the profile keeps for it

    Dropdown* dropdown = nullptr;   // the list it fills; the Dropdown on its object

    void PopulateDropdown();        // clears the list and fills it as above; keeps the chosen index where it still exists
    void OnCreate() override;       // PopulateDropdown, and again on each OnLanguageSelected (a second copy is gone before this)
    void OnDestroy() override;

private:
    Subscriptions subs;
};
