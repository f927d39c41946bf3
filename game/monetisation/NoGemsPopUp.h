#pragma once
// The pop-up that offers the gem banner pack to a player short of gems: its
// buy button shows the pack's price and "350 GEMS" and buys "gemsbanner".
//
// Layout: on the pop-up's root; children Panel/BtnBuy/Price and Panel/BtnBuy/Desc.
#include "engine/scene/Component.h"

class Text;

class NoGemsPopUp : public Component {
public:
    Text* btnValueTxt = nullptr;   // the price on its buy button
    Text* btnDescTxt = nullptr;    // the amount on it

    void OnCreate() override;      // fills both from the products controller
    void OnShow() override;        // again: the amounts arrive when the store is ready

private:
    void Fill();
};
