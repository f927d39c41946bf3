#pragma once
// The prize table pop-up of the game screen: each of the fifteen icons with
// its value in percent of the bet (150 for a multiplier of 1.5). Filled once,
// when the pop-up first runs. Its rows are "Rows/Row0" .. "Rows/Row14", each
// with an "Icon" image and a "Value" text.
#include <array>
#include <vector>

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

    void OnCreate() override;   // binds the rows
    void OnStart() override;    // Init
    void Init();                // fills the table from the multipliers and the controller's icons
};
