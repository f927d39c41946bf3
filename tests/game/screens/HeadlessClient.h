#pragma once
// The client as it draws, headless in a 540 x 960 framebuffer (or another size), with the game
// screen started the way its --game start does (StandaloneGame): for tests
// that save frames as PNGs for a person to look at. While it lives the game's
// globals are the client's own: no player state and no event hub until the
// start makes them, the play links at their fallbacks; whatever the test
// program had installed comes back when it ends. The art is the game's own,
// drawn as the client draws it.
//
//     HeadlessClient client;
//     ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
//     client.app.RunFrames(2);
//     client.Save("game_midscratch");    // <build>/game_midscratch.png
#include <string>

#include "engine/app/App.h"
#include "game/screens/StandaloneGame.h"
#include "tests/support/GameState.h"

class HeadlessClient {
public:
    HeadlessClient(int width = 540, int height = 960);   // the framebuffer's size in pixels
    ~HeadlessClient();
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;

    ScopedGameState globals{ScopedGameState::NONE};   // first, so it outlives the app's player state
    App app;

    bool Start(const StandaloneGame::Options& options);   // the framebuffer, then the game screen; false when either fails
    // The last frame as <build>/<name>.png; fails the test unless a picture
    // of some size was written. Returns the path.
    std::string Save(const std::string& name);
    // A pointer press and release at the centre of the game screen's object
    // at `path` ("Top/BtnInfo"); fails the test when there is none.
    void Click(const std::string& path);
};
