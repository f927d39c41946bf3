/*
 * Builds the real game screen without a window and lets a test act on it through pointer events
 * and a hand-driven clock. The constructor hooks the outward links, loads the configuration,
 * applies the test's options, loads the screen and runs one frame that deals the first card. Calls
 * through the links and requested transitions are recorded in lists for the tests to read. Strokes
 * and presses alone do not move time, so a test follows them with a frame or a fixed step when it
 * expects the controller to react.
 */
#include "tests/game/play/GameScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/layout/ComponentRegistry.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/time/Random.h"
#include "engine/widgets/Button.h"
#include "game/core/GameSetup.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"
#include "game/screens/Screens.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
constexpr double FRAME = 1.0 / 60;

// A separate void function because gtest's fatal assertions return from the function they stand in
// and cannot be used in a constructor. A failure ends only the loading; the constructor carries
// on. An empty path selects the default variables.
void LoadConfiguration(DAO& dao, const std::string& path) {
    const std::string cloud = std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/";
    std::string error;
    SnapshotPtr config = JsonSnapshot::FromFile(path.empty() ? cloud + "game-variables.json" : path, &error);
    ASSERT_TRUE(config) << error;
    SnapshotPtr setup = JsonSnapshot::FromFile(cloud + "new-user-setup.json", &error);
    ASSERT_TRUE(setup) << error;
    const auto failure = GameSetup::SetupGame(config.get(), setup->Child("user-private").get(), dao);
    ASSERT_FALSE(failure.has_value()) << "the configuration does not load";
}
}  // namespace

GameScreen::GameScreen() : GameScreen(Options{}) {}

GameScreen::GameScreen(Options o) : scene(std::make_unique<ManualTimeSource>()), input(scene), options(o) {
    // The links are shared by the whole process, so hooks from an earlier screen are cleared
    // before this one adds its own.
    PlayLinks::Reset();
    PlayLinks& links = PlayLinks::Get();
    links.verifyTrophy = [this] { ++trophyChecks; };
    if (options.celebration)
        links.showJackpot = [this](double value, int level) {
            celebrations.emplace_back(value, level);
            return true;
        };
    links.playSound = [this](const std::string& sound) { sounds.push_back(sound); };

    LoadConfiguration(Dao(), options.config);
    // The options come after the configuration so that it cannot overwrite them, and before the
    // first frame because the deal depends on them. The seed is set here for the same reason.
    Dao().coins = options.coins;
    Dao().gameidselected = options.game;
    Dao().betId = options.betId;
    Random::Shared().Seed(options.seed);

    canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    const Screens::Loaded loaded = Screens::LoadSubsystem(*canvas, "play");
    if (!loaded.Ok() || loaded.screens.empty()) {
        ADD_FAILURE() << "the game screen does not load: " << (loaded.errors.empty() ? "" : loaded.errors.front());
        return;
    }
    screen = loaded.screens.front();
    ScreenTransitionManager& navigation = *ScreenTransitionManager::instance;
    navigation.SetHome(*screen);
    // Subscribed before the first frame, since a deal without enough coins already requests the
    // no-coins pop-up in it.
    navigation.onTransitionRequested.Subscribe(this, [this](Object* next, const std::string& kind) {
        transitions.emplace_back(next, kind);
    });
    Frames(1);  // first run: the controller builds its scripts and deals the first card
}

// The hooks capture this object, so they must not outlive it.
GameScreen::~GameScreen() { PlayLinks::Reset(); }

GameController& GameScreen::Controller() const {
    if (!GameController::instance) {
        // A reference has to be returned and there is none to give, so the failure is recorded and
        // the run aborted.
        ADD_FAILURE() << "no game controller";
        std::abort();
    }
    return *GameController::instance;
}

Object& GameScreen::At(const std::string& path) const {
    Object* o = screen ? screen->Find(path) : nullptr;
    if (!o) {
        ADD_FAILURE() << "the game screen has no " << path;
        std::abort();
    }
    return *o;
}

Button& GameScreen::ButtonAt(const std::string& path) const {
    auto* b = At(path).GetComponent<Button>();
    if (!b) {
        ADD_FAILURE() << path << " is not a button";
        std::abort();
    }
    return *b;
}

void GameScreen::Frames(int count) {
    for (int i = 0; i < count; ++i) scene.Advance(FRAME, FRAME);
}

void GameScreen::Advance(double seconds) { scene.Advance(seconds, FRAME); }

// One frame exactly as long as the fixed interval, so the fixed-step checks run without waiting
// for several shorter frames to add up.
void GameScreen::FixedStep() { scene.Advance(Clock::FIXED_STEP, Clock::FIXED_STEP); }

// Goes through the input system at the button's current centre instead of calling the handler, so
// a button that is not interactable is tested as a player would meet it.
void GameScreen::Press(const std::string& path) {
    const Vec2 centre = RectMath::WorldRect(At(path)).Center();
    input.Dispatch(PointerEvent::Down(centre, 7));
    input.Dispatch(PointerEvent::Up(centre, 7));
}

void GameScreen::Drag(Vec2 from, Vec2 to, int moves, int pointerId) {
    input.Dispatch(PointerEvent::Down(from, pointerId));
    // The last move always lands on the end point: with two moves the positions are 0.5 and 1 of
    // the way.
    for (int i = 1; i <= moves; ++i) input.Dispatch(PointerEvent::Move(Lerp(from, to, float(i) / float(moves)), pointerId));
    input.Dispatch(PointerEvent::Up(to, pointerId));
}

ScratchSurface& GameScreen::MainSurface() const {
    ScratchSurface* s = Controller().card;
    if (!s) {
        ADD_FAILURE() << "no main scratch surface";
        std::abort();
    }
    return *s;
}

ScratchSurface& GameScreen::PrizeSurface() const {
    ScratchSurface* s = Controller().cardPrize;
    if (!s) {
        ADD_FAILURE() << "no prize scratch surface";
        std::abort();
    }
    return *s;
}

Rect GameScreen::MainRect() const { return RectMath::WorldRect(*MainSurface().Owner()); }
Rect GameScreen::PrizeRect() const { return RectMath::WorldRect(*PrizeSurface().Owner()); }

// Returns the fraction reached, which stays below the target if the surface takes no input or the
// rows run out.
float GameScreen::ScratchAbove(ScratchSurface& surface, float fraction) {
    const Rect r = RectMath::WorldRect(*surface.Owner());
    // Rows about a brush apart, in canvas units, each one drag from edge to edge.
    const float brushUnits = surface.Brush().radius * surface.BrushScale().y * r.height / float(std::max(surface.Height(), 1));
    const float step = std::max(brushUnits, 4.f);
    for (float y = r.y + step * 0.5f; y < r.y + r.height && !(surface.ErasedFraction() > fraction); y += step)
        Drag({r.x + 2, y}, {r.x + r.width - 2, y});
    return surface.ErasedFraction();
}

float GameScreen::ScratchMainAbove(float fraction) { return ScratchAbove(MainSurface(), fraction); }
float GameScreen::ScratchPrizeAbove(float fraction) { return ScratchAbove(PrizeSurface(), fraction); }

void GameScreen::ScratchCard() {
    ScratchMainAbove(0.95f);
    ScratchPrizeAbove(0.95f);
}

// Both areas are erased before any time passes, so this single step has to start the card, charge
// it and complete it.
void GameScreen::PlayCard() {
    ScratchCard();
    FixedStep();
}

void GameScreen::SmallCover(ScratchSurface& surface, int w, int h) {
    // The size must be set before the reset, which makes the fresh cover from it.
    surface.coverSize = {float(w), float(h)};
    surface.Reset();
}

void GameScreen::ErasePixels(ScratchSurface& surface, int pixels) {
    const Vec2 keep = surface.BrushScale();
    surface.SetBrushScale({0.001f, 0.001f});  // the smallest brush: one pixel a stamp
    int done = 0;
    for (int y = 0; y < surface.Height() && done < pixels; ++y)
        for (int x = 0; x < surface.Width() && done < pixels; ++x) {
            const int64_t before = surface.ErasedPixels();
            surface.EraseAt({float(x) + 0.5f, float(y) + 0.5f});
            // Adds what the stamp really erased, so pixels that were already gone do not count
            // towards the total.
            done += int(surface.ErasedPixels() - before);
        }
    surface.SetBrushScale(keep);
}

// Each seed is tried on a private generator, and the accepted one is then given to the shared
// generator. The next deal matches only if the tuning stays the same and nothing else draws a
// number first. If no seed fits, the test fails and the shared generator is left alone.
uint64_t GameScreen::SeedNextCard(const std::function<bool(const CardOutcome&)>& accept) {
    const CardGenerator generator(CardTuning::FromDAO(Dao()));
    for (uint64_t seed = 1; seed < 1'000'000; ++seed) {
        Random r(seed);
        if (accept(generator.Generate(r))) {
            Random::Shared().Seed(seed);
            return seed;
        }
    }
    ADD_FAILURE() << "no seed below a million deals such a card";
    return 0;
}

// The jackpot hook only records its call, so a test ends the celebration itself by raising this
// event.
void GameScreen::CloseCelebration() { Hub().CallCompleteScratching(); }
