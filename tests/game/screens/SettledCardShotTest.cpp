// What a player meets on the game screen once a card is settled, as the
// client draws it headless at a small phone and at the default window:
// a winning card, a losing card, and the prize table over the game. The
// frames are saved for a person to look at (build/.../settled_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/image/Pixels.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/play/CardIcon.h"

#include "engine/time/Random.h"
#include "engine/widgets/Button.h"
#include "game/core/GameState.h"
#include "game/play/CardGenerator.h"
#include "game/play/CardTuning.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
struct Size {
    int width, height;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
constexpr Size SIZES[] = {{360, 640}, {540, 960}};

// Deals, in place of the card on screen, the first card of a seed that `accept`s.
void DealCard(const std::function<bool(const CardOutcome&)>& accept) {
    const CardGenerator generator(CardTuning::FromDAO(State()));
    for (uint64_t seed = 1; seed < 100000; ++seed) {
        Random r(seed);
        if (!accept(generator.Generate(r))) continue;
        Random::Shared().Seed(seed);
        GameController::instance->Init();
        return;
    }
    FAIL() << "no seed deals such a card";
}

// Auto-scratches the card in play, asking at once to stop after it: the
// card is finished by the scripts and settled, and no next card follows.
void AutoScratchToTheEnd(HeadlessClient& client) {
    GameController& gc = *GameController::instance;
    gc.btnAutoScratch->Press();
    client.app.RunFrames(1);
    gc.btnAutoScratch->Press();
    for (int i = 0; i < 600 && (gc.currentState != GameController::STATE_COMPLETED || gc.isAutoScratching); ++i)
        client.app.RunFrames(1);
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    ASSERT_FALSE(gc.isAutoScratching);
}

// Where a text is drawn: its rectangle's world centre, and the width of
// its widest line at the size it is drawn at, outline included.
struct Drawn {
    float centreX, width;
    float Left() const { return centreX - width / 2; }
    float Right() const { return centreX + width / 2; }
};
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Drawn DrawnText(const Text& t) {
    const Rect w = RectMath::WorldRect(*t.Owner());
    const float box = RectMath::Size(*t.Owner()).x;
    const float size = t.FittedFontSize(box);
    const float scale = box > 0 ? w.width / box : 1;
    return {w.x + w.width / 2, (t.PreferredSize().x * size / t.FontSize() + 2 * t.OutlineWidth()) * scale};
}
}  // namespace

TEST(SettledCardShot, WinningCard) {
    for (const Size size : SIZES) {
        HeadlessClient client(size.width, size.height);
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
        client.app.RunFrames(2);
        DealCard([](const CardOutcome& c) { return c.winnerCard && c.generatedPrizeIconId == 8 && c.prizeQtd == 1; });
        AutoScratchToTheEnd(client);
        client.app.RunFrames(30);  // the covers' fade and the marker; the next card follows 0.8 s after the scripts end
        ASSERT_EQ(GameController::instance->currentState, GameController::STATE_COMPLETED);
        client.Save("settled_win_" + size.Name());

        // The marker reads over the matched icon and leaves the icon itself in view.
        const GameController& gc = *GameController::instance;
        const auto it = std::find(gc.generatedIconsId.begin(), gc.generatedIconsId.end(), gc.generatedPrizeIconId);
        ASSERT_NE(it, gc.generatedIconsId.end());
        const Object* icon = gc.generatedIcons[size_t(it - gc.generatedIconsId.begin())]->Owner()->Find(CardIcon::ICON_PATH);
        const Object* marker = icon->Parent()->Find("WinningNumber");
        ASSERT_NE(marker, nullptr);
        const Rect plate = RectMath::WorldRect(*icon);
        int opaque = 0;
        for (const Image* image : marker->GetComponentsInChildren<Image>()) {
            const Pixels* px = image->CurrentPixels();
            for (float fx = 0.15f; fx <= 0.85f; fx += 0.05f)
                for (float fy = 0.15f; fy <= 0.85f; fy += 0.05f) {
                    if ((fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f) > 0.33f * 0.33f) continue;  // the picture's disc
                    Vec2 uv;
                    const Vec2 local = RectMath::WorldToLocal(*image->Owner(), {plate.x + plate.width * fx, plate.y + plate.height * fy});
                    if (!image->LocalToUv(local, uv)) continue;
                    const int alpha = px ? px->AlphaAt(std::min(int(uv.x * px->width), px->width - 1),
                                                       std::min(int(uv.y * px->height), px->height - 1))
                                         : 255;
                    opaque += alpha * image->color.a > 24;
                }
        }
        EXPECT_EQ(opaque, 0) << size.Name() << ": the marker covers the middle of the icon it marks";
    }
}

TEST(SettledCardShot, LosingCard) {
    for (const Size size : SIZES) {
        HeadlessClient client(size.width, size.height);
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 11}));
        client.app.RunFrames(2);
        DealCard([](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH; });
        AutoScratchToTheEnd(client);
        client.app.RunFrames(30);  // the covers' fade; the next card follows 0.8 s after the scripts end
        ASSERT_EQ(GameController::instance->currentState, GameController::STATE_COMPLETED);
        client.Save("settled_lose_" + size.Name());
    }
}

TEST(SettledCardShot, PrizeTableOverTheGame) {
    for (const Size size : SIZES) {
        HeadlessClient client(size.width, size.height);
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
        client.app.RunFrames(2);
        Object* info = client.app.CanvasRoot().Find("Game/Top/BtnInfo");
        ASSERT_NE(info, nullptr);
        info->GetComponent<Button>()->Press();
        client.app.RunFrames(40);
        client.Save("settled_popup_" + size.Name());
    }
}

TEST(SettledCardShot, PrizeValuesFitTheirSlotsAndNeverTouch) {
    struct Case { double bet; const char* what; };
    for (const Size size : SIZES)
        for (const Case c : {Case{10000, "the first bet"}, Case{150000, "a medium bet"}, Case{5000000, "a high tier's bet"}}) {
            SCOPED_TRACE(size.Name() + ", " + c.what);
            HeadlessClient client(size.width, size.height);
            ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
            client.app.RunFrames(2);
            // the jackpot icon (x20) on the card: the longest value the bet gives
            DealCard([](const CardOutcome& o) { return std::count(o.Icons().begin(), o.Icons().end(), 13) >= 2; });
            GameController& gc = *GameController::instance;
            gc.betValues.assign(5, c.bet);
            gc.UpdatePrizeValues();
            client.app.RunFrames(1);
            const std::vector<CardIcon*>& icons = gc.generatedIcons;
            ASSERT_EQ(icons.size(), 14u);
            for (size_t i = 0; i < icons.size(); ++i) {
                const Text& value = *icons[i]->prizeValue;
                const Drawn d = DrawnText(value);

                const Rect cell = RectMath::WorldRect(*icons[i]->Owner());
                EXPECT_GE(d.Left(), cell.x - 0.5f) << i << ": " << value.GetText();
                EXPECT_LE(d.Right(), cell.x + cell.width + 0.5f) << i << ": " << value.GetText();
                if (i % 7 != 6) {
                    const Drawn next = DrawnText(*icons[i + 1]->prizeValue);
                    EXPECT_GE(next.Left() - d.Right(), 4) << i << ": " << value.GetText() << " runs into its neighbour";
                }
                // what the low tiers pay reads at arm's length: five digits at 36 units or more, six at 30
                const size_t digits = value.GetText().size();
                if (digits <= 6) {
                    EXPECT_GE(value.FittedFontSize(RectMath::Size(*value.Owner()).x), digits <= 5 ? 36.f : 30.f) << value.GetText();
                }
            }
        }
}

TEST(SettledCardShot, TheLevelUpBannerFitsAndStaysClearOfTheCard) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(2);
    Object& game = *client.app.CanvasRoot().Find("Game");
    Object* levelUp = game.FindDeep("LevelUpAnimation");
    ASSERT_NE(levelUp, nullptr);
    const Rect banner = RectMath::WorldRect(*levelUp);

    for (const char* path : {"Card/CardBg/CardTitle", "Card/SmallWinFx/Text", "Card/SmallWinFx/Amount", "Card/BigWinFx/Text"}) {
        const Object* other = game.Find(path);
        ASSERT_NE(other, nullptr) << path;
        EXPECT_FALSE(Overlap(banner, RectMath::WorldRect(*other))) << "the level-up banner covers " << path;
    }
    const Text& levelText = *levelUp->Find("Text")->GetComponent<Text>();
    EXPECT_LE(DrawnText(levelText).width, RectMath::WorldRect(*levelText.Owner()).width + 0.5f);
}

// A level-4 celebration from its intro to its final pose: its title, at
// every frame of its pops and pulses, stays inside the screen's safe margins.
// (A small framebuffer: the layout is the same, the frames cost less.)
TEST(SettledCardShot, TheCelebrationTitleStaysOnScreen) {
    HeadlessClient client(108, 192);
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(2);
    Object& game = *client.app.CanvasRoot().Find("Game");
    Object* celebration = game.FindDeep("JackpotScreen");
    ASSERT_NE(celebration, nullptr);
    Object* title = celebration->Find("Panel/Title");
    const Object* close = celebration->Find("CloseBtn");
    ASSERT_TRUE(title && close);
    const Text& t = *title->GetComponent<Text>();
    ASSERT_TRUE(PlayLinks::Get().showJackpot && PlayLinks::Get().showJackpot(2000000, 4));
    float widest = 0;
    std::string at;
    int afterClose = 0;
    for (int frame = 0; frame < 60 * 60 && afterClose < 150; ++frame) {
        client.app.RunFrames(1);
        if (close->IsActive()) ++afterClose;                 // the final pose pulses on; the exit is not measured
        if (t.GetText().empty()) continue;
        const Drawn d = DrawnText(t);
        if (d.width > widest) {
            widest = d.width;
            at = t.GetText();
        }
    }
    EXPECT_EQ(afterClose, 150) << "the celebration never reached its final state";
    EXPECT_EQ(at.empty(), false) << "the celebration showed no title";
    EXPECT_LE(widest, Canvas::WIDTH - 2 * 40) << "\"" << at << "\" at its widest";
}
