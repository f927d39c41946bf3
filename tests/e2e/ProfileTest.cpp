// The profile on the embedded cloud: what the player saves in the form, the
// avatar chosen in the grid and the border earned at level 25 are in the
// record, so the next launch on the same data folder shows them again.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "game/art/Art.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "game/core/LevelRules.h"
#include "game/core/PlayerPictures.h"
#include "game/ui/AvatarSelection.h"
#include "game/ui/EditProfile.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/e2e/Launch.h"


namespace {
// The avatar and border sets the record names pictures of (small: only their names matter here).
void DrawArtOnce() {
    static const bool drawn = (Art::BuildAll(Assets::Get(), 0.1f), true);
    (void)drawn;
}

// Longer than every screen change, stepped by the manual clock.
constexpr double TRANSITION = 0.6;

// Opens a screen by name through the navigation (as --screen does) and lets the change end.
Object* Open(Launch& launch, const std::string& name) {
    if (!ScreenTransitionManager::instance->OpenByName(name)) return nullptr;
    launch.scene->Advance(TRANSITION, 1.0 / 60);
    return launch.canvas->Find(name);
}

bool Press(Object* root, const std::string& path) {
    Object* o = root ? root->Find(path) : nullptr;
    Button* button = o ? o->GetComponent<Button>() : nullptr;
    return button && button->Press();
}

// Presses a button that changes the screen and lets the change end.
bool Go(Launch& launch, Object* root, const std::string& path) {
    if (!Press(root, path)) return false;
    launch.scene->Advance(TRANSITION, 1.0 / 60);
    return !ScreenTransitionManager::instance->istransition;
}

std::string Current() {
    const Object* o = ScreenTransitionManager::instance->currentscreen;
    return o ? o->Name() : "none";
}

std::vector<std::string> History() {
    std::vector<std::string> names;
    for (const Object* o : DAO::instance->previewscreen) names.push_back(o->Name());
    return names;
}
using Names = std::vector<std::string>;

int IndexOf(const Dropdown& list, const std::string& text) {
    for (size_t i = 0; i < list.options.size(); ++i)
        if (list.options[i].text == text) return static_cast<int>(i);
    return -1;
}

std::string ShownSprite(Object* root, const std::string& path) {
    Object* o = root ? root->Find(path) : nullptr;
    Image* image = o ? o->GetComponent<Image>() : nullptr;
    return image ? image->sprite : "(none)";
}
}  // namespace

TEST(ProfileTest, TheSavedProfileAndChosenAvatarComeBackAfterARestart) {
    DrawArtOnce();
    TempFolder data;
    int brazil = -1;
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.HomeShown());
        first.scene->Step(1.0 / 60);  // the screens' first frame: their links listen from then on
        // The template's avatar and border are the top bar's own images.
        EXPECT_EQ(PlayerPictures::PictureName(DAO::instance->playerAvatar), "Avatar_01");
        EXPECT_EQ(PlayerPictures::PictureName(DAO::instance->playerBorder), "Border_bronze1");
        EXPECT_EQ(ShownSprite(first.canvas, "Game/Top/TopBarSlot/TopMenu/Avatar/Picture"), "avatarAtlas/Avatar_01");

        Object* game = first.canvas->Find("Lobby");  // the home screen
        ASSERT_TRUE(Go(first, first.canvas, "Lobby/TopMenu/TopBarSlot/TopMenu/Avatar"));  // the top bar's avatar opens the profile
        Object* profile = first.canvas->Find("ProfileScreen");
        ASSERT_TRUE(profile && profile->IsActiveInHierarchy());
        EXPECT_FALSE(game->IsActiveSelf());
        ASSERT_TRUE(Go(first, profile, "BtnEdit"));
        Object* form = first.canvas->Find("EditProfileScreen");
        ASSERT_TRUE(form && form->IsActiveInHierarchy());
        EXPECT_FALSE(profile->IsActiveSelf());
        EXPECT_EQ(History(), (Names{"Lobby", "ProfileScreen"}));
        auto* edit = form->GetComponent<EditProfile>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->playerNameTxt->GetText(), "Guest");

        edit->playerNameTxt->SetText("Ana Beatriz da Silva Souza");  // longer than a name may be
        edit->playerAgeTxt->SetText("31");
        edit->playerLocationTxt->SetText("Recife");
        ASSERT_TRUE(Press(form, "Form/Gender/Female"));
        EXPECT_EQ(ShownSprite(form, "Form/Gender/Female"), edit->btnGreen);
        EXPECT_EQ(ShownSprite(form, "Form/Gender/Male"), edit->btnGrey);
        brazil = IndexOf(*edit->playerCountryTxt, "Brazil");
        ASSERT_GT(brazil, 0);
        edit->playerCountryTxt->SetValue(brazil);
        ASSERT_TRUE(Go(first, form, "Form/BtnSave"));
        EXPECT_EQ(DAO::instance->playerName, std::string("Ana Beatriz da Silva Souza").substr(0, EditProfile::NAME_LIMIT));
        EXPECT_EQ(DAO::instance->playerCountry, "Brazil");
        // Saving goes back to the profile, whose back then leads to the game.
        EXPECT_TRUE(profile->IsActiveInHierarchy());
        EXPECT_FALSE(form->IsActiveSelf());
        EXPECT_EQ(Current(), "ProfileScreen");
        EXPECT_EQ(History(), (Names{"Lobby"}));

        // The avatar grid takes effect at once: one mark, everywhere the avatar shows.
        ASSERT_TRUE(Go(first, profile, "BtnEdit"));
        ASSERT_TRUE(Go(first, form, "BtnAvatar"));
        Object* popUp = form->Find("PopUps/AvatarPopUp");
        ASSERT_TRUE(popUp->IsActiveInHierarchy());
        EXPECT_TRUE(form->IsActiveSelf());  // the pop-up opens over the form
        EXPECT_EQ(History(), (Names{"Lobby", "ProfileScreen", "EditProfileScreen"}));
        auto* grid = popUp->GetComponent<AvatarSelection>();
        const std::vector<Object*>& cells = grid->avatares;
        ASSERT_GE(cells.size(), 12u);
        ASSERT_TRUE(Press(cells[4], "Button"));
        ASSERT_TRUE(Press(cells[4], "Button"));  // the current one again still raises and keeps one mark
        int marks = 0;
        for (Object* cell : cells) marks += cell->Find("Selected")->IsActiveSelf() ? 1 : 0;
        EXPECT_EQ(marks, 1);
        EXPECT_TRUE(cells[4]->Find("Selected")->IsActiveSelf());
        EXPECT_EQ(ShownSprite(first.canvas, "Game/Top/TopBarSlot/TopMenu/Avatar/Picture"), "avatarAtlas/Avatar_05");
        EXPECT_EQ(ShownSprite(profile, "Avatar/Picture"), "avatarAtlas/Avatar_05");
        EXPECT_EQ(ShownSprite(form, "Avatar/Picture"), "avatarAtlas/Avatar_05");

        // Closing the pop-up, then back twice: form, profile, game, and nothing left behind.
        ASSERT_TRUE(Go(first, popUp, "BtnClose"));
        EXPECT_FALSE(popUp->IsActiveSelf());
        EXPECT_EQ(Current(), "EditProfileScreen");
        ASSERT_TRUE(Go(first, form, "BtnBack"));
        EXPECT_EQ(Current(), "ProfileScreen");
        ASSERT_TRUE(Go(first, profile, "BtnBack"));
        EXPECT_EQ(Current(), "Lobby");
        EXPECT_TRUE(game->IsActiveSelf());
        EXPECT_FALSE(profile->IsActiveSelf());
        EXPECT_EQ(History(), Names{});
        EXPECT_EQ(DAO::instance->isdpopupopened, 0);
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.HomeShown());
        const DAO& dao = *DAO::instance;
        EXPECT_EQ(dao.playerName, "Ana Beatriz da Silva");
        EXPECT_EQ(dao.playerAge, "31");
        EXPECT_EQ(dao.playerLocation, "Recife");
        EXPECT_EQ(dao.playerGender, "Female");
        EXPECT_EQ(dao.playerCountryId, brazil);
        EXPECT_EQ(PlayerPictures::PictureName(dao.playerAvatar), "Avatar_05");
        Object* form = Open(second, "EditProfileScreen");
        ASSERT_TRUE(form && form->IsActiveInHierarchy());
        auto* edit = form->GetComponent<EditProfile>();
        EXPECT_EQ(edit->playerNameTxt->GetText(), "Ana Beatriz da Silva");
        EXPECT_EQ(edit->playerCountryTxt->Value(), brazil);
        EXPECT_EQ(ShownSprite(form, "Form/Gender/Female"), edit->btnGreen);
        // Saving untouched keeps the index and names the option.
        ASSERT_TRUE(Press(form, "Form/BtnSave"));
        EXPECT_EQ(DAO::instance->playerCountryId, brazil);
        EXPECT_EQ(DAO::instance->playerCountry, "Brazil");
    }
}

TEST(ProfileTest, TheBorderEarnedAtLevel25IsThereAfterARestart) {
    DrawArtOnce();
    TempFolder data;
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.HomeShown());
        DAO& dao = *DAO::instance;
        dao.level = 24;
        dao.xp = 0;
        dao.maxxp = LevelRules{}.NextLevelExpAt(24);
        GameFunctions::AddExp(dao.maxxp);  // exactly the rest of level 24
        first.scene->Advance(3);
        ASSERT_EQ(dao.level, 25);
        EXPECT_EQ(PlayerPictures::PictureName(dao.playerBorder), "Border_bronze2");
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.HomeShown());
        EXPECT_EQ(DAO::instance->level, 25);
        EXPECT_EQ(PlayerPictures::PictureName(DAO::instance->playerBorder), "Border_bronze2");
        EXPECT_EQ(ShownSprite(second.canvas, "Game/Top/TopBarSlot/TopMenu/Avatar/Border"), "borderAtlas/Border_bronze2");
    }
}
