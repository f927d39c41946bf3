// The profile and its form in the client as it draws, headless, opened by
// name as `scratch --screen NAME` does, in both languages: a frame of each
// is saved (build/.../profile_<screen>_<language>.png) for a person to look
// at, and every label reads the language chosen.
#include <gtest/gtest.h>

#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
std::string TextAt(const char* path) {
    Object* o = ScreenTransitionManager::instance->currentscreen;
    Object* at = o ? o->Find(path) : nullptr;
    Text* text = at ? at->GetComponent<Text>() : nullptr;
    return text ? text->GetText() : "(none)";
}
}  // namespace

TEST(ProfileScreensShot, EachOpensByNameAndReadsTheChosenLanguage) {
    struct Case {
        const char* screen;
        const char* label;       // a child's text, to tell the language
        const char* english;
        const char* portuguese;
    };
    for (const Case& c : {Case{"ProfileScreen", "Stats/Cards/Label", "Cards played", "Raspadinhas jogadas"},
                          Case{"EditProfileScreen", "Form/GenderLabel", "Gender", "Gênero"}}) {
        SCOPED_TRACE(c.screen);
        HeadlessClient client;
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7, .screen = c.screen}));
        DAO::instance->language = "en_us";
        EventManager::instance->CallLanguageSelected();
        client.app.RunFrames(40);
        ASSERT_NE(ScreenTransitionManager::instance->currentscreen, nullptr);
        EXPECT_EQ(ScreenTransitionManager::instance->currentscreen->Name(), c.screen);
        EXPECT_EQ(TextAt(c.label), c.english);
        client.Save(std::string("profile_") + c.screen + "_en_us");

        DAO::instance->language = "pt_br";
        EventManager::instance->CallLanguageSelected();  // as the language screen does
        client.app.RunFrames(2);
        EXPECT_EQ(TextAt(c.label), c.portuguese);
        client.Save(std::string("profile_") + c.screen + "_pt_br");
    }
}
