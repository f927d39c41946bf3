#pragma once
// The prize table pop-up of the game screen, two pages behind two tabs
// ("Panel/Tabs/BtnPrizes", "Panel/Tabs/BtnOdds"). The prizes page
// ("Panel/Subtitle" and "Rows") lists each of the fifteen icons with its
// value in percent of the bet (150 for a multiplier of 1.5), filled once,
// when the pop-up first runs; its rows are "Rows/Row0" .. "Rows/Row14", each
// with an "Icon" image and a "Value" text. The odds page ("Panel/Odds") is
// an OddsPage. The pop-up opens on the page shown last, the prizes at first.
#include <array>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class GameController;
class Image;
class Text;

class CardInfoPopUp : public Component {
public:
    CardInfoPopUp() = default;

    static constexpr int ROWS = 15;

    Fresh<std::vector<Image*>> icons;        // row j's icon
    Fresh<std::vector<Text*>> valuesTxT;     // row j's value
    Fresh<std::array<double, ROWS>> values;  // percent of the bet per icon
    Fresh<GameController*> gameController{nullptr};

    enum class Page { PRIZES, ODDS };

    void OnCreate() override;   // binds the rows and the tabs
    void OnStart() override;    // Init
    void OnDestroy() override;
    void Init();                // fills the table from the multipliers and the controller's icons
    void ShowPage(Page page);   // the tabs: that page shown, the other hidden, its tab lit
    Page CurrentPage() const { return page; }   // the page shown, or shown when the pop-up opens again

private:
    Fresh<Page> page{Page::PRIZES};
    Subscriptions subs;
};
