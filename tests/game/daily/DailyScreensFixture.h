#pragma once
// The daily layout (assets/layout/daily.json) over the real game screen and
// its rewards, in a headless scene on a manual clock, with the trusted clock
// answered in-process at a date the test chooses. Presses are real pointer
// clicks at an object's centre.
//
//     DailyScreens d({.today = *Date::FromParts(2027, 3, 10, 9)});
//     d.Press("Menu/Panel/Wheel");
#include <chrono>
#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "game/core/Date.h"
#include "tests/game/screens/RewardScreensFixture.h"

class TimeController;

class DailyScreens {
public:
    struct Options {
        Date today = *Date::FromParts(2027, 3, 10, 9, 0, 0);   // the server's time (the studio site's zone is this process's)
        bool clock = true;                                      // false: no trusted clock at all
        void (*before)(DAO&) = nullptr;                         // runs before the layout is built
    };
    explicit DailyScreens(Options options);
    DailyScreens() : DailyScreens(Options{}) {}

    RewardScreens r;
    Object* root = nullptr;                     // "Daily"
    TimeController* clock = nullptr;

    GameScreen& G() { return r.g; }
    DAO& Dao() { return r.g.Dao(); }
    Object& At(const std::string& path) const;  // under "Daily", else under the game screen's "DailyButton"; fails the test when absent
    void Press(const std::string& path);        // a pointer click at that object's centre
    std::string TextOf(const std::string& path) const;
};
