#pragma once
// The real game screen (assets/layout/game.json) in a headless scene with a
// manual clock, on the shipped configuration (assets/cloud/game-variables.json) or another,
// as the home of the real navigation (whose requests it records), with
// recording stand-ins for analytics and for the subsystems the screen links
// to (trophies, celebration, sounds). Time moves only by
// hand, in 60 fps frames; the player's strokes go through the input system
// as real pointer drags.
//
//     GameScreen g;                       // card dealt, bet stage 0
//     g.ScratchMainAbove(0.2f);           // rows of strokes across the main surface
//     g.Press("Bottom/BtnNext");          // a pointer click on a button of the screen
//     g.Advance(0.8);
//
// Reused by every test that needs the game screen; other subsystems' tests
// link their stand-ins in through PlayLinks the same way.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "tests/support/GameState.h"
#include "tests/support/RecordingAnalytics.h"

class Button;
struct CardOutcome;
class GameController;
class ScratchSurface;

class GameScreen {
public:
    struct Options {
        uint64_t seed = 1;           // Random::Shared() seed: the cards dealt
        double coins = 150000;       // the player's coins before the first card
        int game = 0;                // DAO.gameidselected
        int betId = 0;               // DAO.betId: the tier
        bool celebration = true;     // a stand-in celebration screen is linked (else the card finishes without one)
        std::string config = {};     // a "game-variables" file to load instead of the shipped one
    };

    GameScreen();
    explicit GameScreen(Options options);
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // The pieces (the player state outlives the scene that uses it).
    ScopedGameState state;
    RecordingAnalytics analytics;
    Scene scene;
    InputSystem input;
    Object* canvas = nullptr;
    Object* screen = nullptr;             // "Game", shown
    GameController& Controller() const;
    DAO& Dao() { return state.State(); }
    EventManager& Hub() { return state.Hub(); }
    Object& At(const std::string& path) const;    // an object of the game screen; fails the test when absent
    Button& ButtonAt(const std::string& path) const;

    // Time.
    void Frames(int count);                // frames of 1/60 s
    void Advance(double seconds);          // frames of 1/60 s until that much time passed
    void FixedStep();                      // one frame of exactly one fixed step (0.02 s)

    // Touch.
    void Press(const std::string& path);   // pointer down and up at the object's centre
    void Drag(Vec2 from, Vec2 to, int moves = 12, int pointerId = 1);
    ScratchSurface& MainSurface() const;   // the live surfaces of the card in play
    ScratchSurface& PrizeSurface() const;
    Rect MainRect() const;                 // their canvas rectangles
    Rect PrizeRect() const;
    // Strokes across the surface, row by row from the top, until its erased
    // fraction is above `fraction` (or the surface is done); returns the fraction.
    float ScratchMainAbove(float fraction);
    float ScratchPrizeAbove(float fraction);
    void ScratchCard();                    // both surfaces well past the completion thresholds
    void PlayCard();                       // ScratchCard, then a fixed step: the card completes and settles

    // Exact fractions: the live surface gets a small cover of w x h pixels,
    // then `pixels` of them are erased one by one (no pointer involved).
    static void SmallCover(ScratchSurface& surface, int w, int h);
    static void ErasePixels(ScratchSurface& surface, int pixels);

    // Deals a card of a chosen kind: reseeds the game's Random until the
    // next GenerateCard (by NextCard or Init) gives a card that `accept`s.
    // Returns the seed used.
    uint64_t SeedNextCard(const std::function<bool(const CardOutcome&)>& accept);

    // What the screen asked of the subsystems it links to.
    std::vector<std::pair<Object*, std::string>> transitions;   // every StartTransition(next, kind) asked of the navigation
    int trophyChecks = 0;                                        // TrophySystem.VerifyTrophy
    std::vector<std::pair<double, int>> celebrations;            // JackpotAnimation.Init(value, level)
    std::vector<std::string> sounds;
    void CloseCelebration();               // what the celebration does at the end of its exit: OnCompleteScratching

private:
    float ScratchAbove(ScratchSurface& surface, float fraction);
    Options options;
};
