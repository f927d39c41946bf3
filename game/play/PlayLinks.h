#pragma once
// Where the game screen reaches pieces that live in other subsystems:
// the trophy drops, the jackpot celebration and sounds (screen changes go
// to the navigation itself, texts to the translation table). Each
// subsystem's screen registration fills in its link when its screens are
// built; a link left empty has a safe fallback, so the game screen plays
// on its own (tests, the --game start) without ever leaving the player
// stuck.
#include <functional>
#include <string>

struct PlayLinks {
    // TrophySystem.VerifyTrophy, once per OnCompleteScratching. Fallback: no drop.
    std::function<void()> verifyTrophy;
    // JackpotAnimation.Init(value, level) and show DAO.jackpotScreen. Returns
    // false when no celebration could be shown; the card is then finished at once.
    std::function<bool(double value, int level)> showJackpot;
    // AudioManager: play an effect by name ("Win"). Fallback: silence.
    std::function<void(const std::string& sound)> playSound;

    static PlayLinks& Get();     // the links of this run
    static void Reset();         // every link back to its fallback (tests)
};
