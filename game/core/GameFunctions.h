#pragma once
// The sanctioned way for features to change the currencies and experience:
// each changes the player state, then raises its event, so every listener
// sees the new value. No balance check here: a caller that takes coins or
// gems checks first (VerifyCoins).
class GameFunctions {
public:
    static void AddCoins(double coins);   // coins += amount (negative takes), then OnAddCoins
    static void AddGems(double gems);     // gems += amount, then OnAddGems
    static void AddExp(double exp);       // xp += amount, then OnAddExp (the level rules may level up)
    static float GetExpPerc();            // xp / maxxp, narrowed to float: the fill of the experience bars; 0 while maxxp is not positive
    static bool VerifyCoins(double amountCoins);  // the amount is affordable: not greater than the balance
    static void CountOne(int& counter);   // counter + 1, held at INT_MAX: a count of plays never wraps negative
};
