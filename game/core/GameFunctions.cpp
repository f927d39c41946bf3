#include "game/core/GameFunctions.h"

#include <limits>

#include "game/core/GameState.h"

void GameFunctions::AddCoins(double coins) {
    State().coins += coins;
    Hub().CallAddCoins();
}

void GameFunctions::AddGems(double gems) {
    State().gems += gems;
    Hub().CallAddGems();
}

void GameFunctions::AddExp(double exp) {
    State().xp += exp;
    Hub().CallAddExp();
}

float GameFunctions::GetExpPerc() {
    const DAO& dao = State();
    // Before the level rules have set a threshold the bar is empty, not NaN.
    if (!(dao.maxxp > 0)) return 0;
    return float(dao.xp / dao.maxxp);
}

bool GameFunctions::VerifyCoins(double amountCoins) { return amountCoins <= State().coins; }  // NaN is never affordable

void GameFunctions::CountOne(int& counter) {
    if (counter < std::numeric_limits<int>::max()) ++counter;
}
