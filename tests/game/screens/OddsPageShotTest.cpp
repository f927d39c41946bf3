// The odds page of the prize table as the client draws it, headless: opened
// with "?" and its ODDS tab, in English on an English device and in
// Portuguese on a Brazilian one, saved for a person to look at
// (build/.../odds_page_en_us.png, odds_page_pt_br.png).
#include <gtest/gtest.h>

#include "engine/core/NumberText.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
std::string TextOf(const char* path) {
    Object* o = GameController::instance->Owner()->Find(path);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->GetText() : "";
}

struct DeviceCulture {
    ~DeviceCulture() { NumberCulture::SetDevice(NumberCulture::Invariant()); }
};
}  // namespace

TEST(OddsPageShot, TheOddsPageInBothLanguages) {
    DeviceCulture restore;
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(2);
    client.Click("Top/BtnInfo");
    client.app.RunFrames(30);
    client.Click("PopUps/CardInfoPopUp/Panel/Tabs/BtnOdds");
    client.app.RunFrames(2);
    const char* header = "PopUps/CardInfoPopUp/Panel/Odds/Header";
    EXPECT_EQ(TextOf(header), "BEGINNER  \u00B7  BET 10,000");
    client.Save("odds_page_en_us");

    NumberCulture::SetDevice(NumberCulture::PortugueseBrazil());
    DAO::instance->language = "pt_br";
    EventManager::instance->CallLanguageSelected();
    client.app.RunFrames(2);
    EXPECT_EQ(TextOf(header), "INICIANTE  \u00B7  APOSTA 10.000");
    EXPECT_EQ(TextOf("PopUps/CardInfoPopUp/Panel/Tabs/BtnOdds/Text"), "CHANCES");
    client.Save("odds_page_pt_br");
}
