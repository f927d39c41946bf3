#pragma once
// The player state: the one in-memory record of the player (currencies,
// level, statistics, profile, daily dates and flags), of the tuning loaded
// at start-up (chance tables, bet parameters, the catalogue) and of a few
// shared screen references. Filled by the loaders, changed by the features,
// written back by the cloud sync when its events fire. Main thread only.
//
// A singleton component that lives for the whole run: the first copy
// registers as `instance`, a second destroys its own object. Fields are in
// their documented order with their values before loading; a
// default-constructed DAO is exactly that state, so tests reset the game by
// installing a fresh one as `instance`.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Singleton.h"
#include "game/core/Date.h"

class Object;

class DAO : public Singleton<DAO> {
public:
    // DAO::instance: the player state of this run; in place before any feature runs.

    // One scratch-card game of the catalogue. Plain data; filled by GameSetup.
    struct Card {
        int Id = 0;                                  // index of the game in `cards`
        std::string name;                            // e.g. "Lucky7"; every picture name derives from it
        std::string cardBG;                          // "bgs/" + name + "_bg"
        std::string cardTitle;                       // "titles/" + name + "_en_us"; the lobby may swap in the default title
        std::string cardThumb;                       // "thumbs/" + name + "_thumb"
        std::array<double, 5> lowBet = {};           // the low tier's five bets, ascending
        std::array<double, 5> mediumBet = {};        // the medium tier's five bets
        std::array<double, 5> highBet = {};          // the high tier's five bets
        int gemsToUnlock = 0;                        // gems that unlock the game at once
        int trophiesToUnlock = 0;                    // trophies that unlock the game
        int lvToUnlocked = 0;                        // reserved; never set
        bool unlocked = false;                       // the player owns the game
        int lowbetunlocked = 0;                      // level that opens the low tier (always 0)
        int mediumbetunlocked = 0;                   // level that opens the medium tier
        int highbetunlocked = 0;                     // level that opens the high tier
    };

    // 1-11: currencies, progress, selection
    double coins = 150000;                           // coin balance
    double gems = 0;                                 // gem balance
    int level = 0;                                   // player level
    double xp = 0;                                   // experience toward the next level
    double maxxp = 0;                                // experience the next level needs
    int currentTrophies = 0;                         // trophies held
    int betId = 0;                                   // chosen tier: 0 low, 1 medium, 2 high
    std::vector<Card> cards;                         // the catalogue in configuration order; index = game id; empty until loaded
    bool canGetTrophy = false;                       // trophies may drop in the selected game
    std::string language;                            // "pt_br" or "en_us"
    float expMultiplier = 1;                         // multiplier on the experience a card earns

    // 12-17: bet-table parameters (read when the catalogue is built)
    double lowBetAdd = 0;                            // low-tier step per game index
    double lowBetMax = 0;                            // low-tier top bet of game 0
    double medBetAdd = 0;                            // medium-tier step per game index
    double medBetMax = 0;                            // medium-tier top bet of game 0
    double highBetAdd = 0;                           // high-tier step per game index
    double highBetMax = 0;                           // high-tier top bet of game 0

    // 18-30: daily features
    Date lastPrizeClaimed;                           // last daily-streak prize claimed; min = never
    Date lastSpin;                                   // last lucky-wheel spin; min = never
    std::array<bool, 7> daysComplete = {};           // the seven streak days claimed
    double dailyCoinsWon = 0;                        // coins won today (quest progress)
    int dailyCardsPlayed = 0;                        // cards played today
    int dailyWins = 0;                               // wins today
    int dailyBigWins = 0;                            // big wins today
    bool acceptedTerms = false;                      // terms and data-privacy consent accepted
    bool showTutorial = false;                       // reserved
    bool hasFreeRouletteSpin = false;                // today's free wheel spin is available
    Date firstLogin;                                 // first login day; min = the player never logged in
    Date lastLogin;                                  // time of the current login
    Date boughtDailyDeal;                            // last daily-deal purchase (not stored in the cloud)

    // 31-39: profile
    Object* playerAvatar = nullptr;                  // the shown avatar image; its picture's name is the player's avatar
    Object* playerBorder = nullptr;                  // the shown avatar border image; likewise for the border
    std::string playerName = "Guest";                // display name
    int playerId = 0;                                // reserved
    std::string playerCountry;                       // country name
    int playerCountryId = 20;                        // index in the country list
    std::string playerLocation = "Test Location";    // free-text location
    std::string playerAge = "99";                    // age, as text
    std::string playerGender;                        // gender, as text

    // 40-50: card generation
    int totalIcons = 14;                             // distinct icons a card can show
    int winRatio = 20;                               // weight of a winning card
    int loseRatio = 80;                              // weight of a losing card
    std::array<float, 3> loserCardPrizePerc = {70, 20, 10};     // prize classes on a losing card
    std::array<float, 3> loserCardLowPrizePerc = {70, 20, 10};  // low prizes on a losing card
    std::array<float, 2> winnerCardPrizePerc = {90, 9.7f};      // low and high prize on a winning card
    float jackpotChance = 0.3f;                                 // jackpot on a winning card
    std::array<float, 5> winnerCardLowPrizePerc = {50, 30, 10, 7, 3};  // low prizes on a winning card
    std::array<float, 4> winnerCardHighPrizePerc = {60, 30, 8, 2};     // high prizes on a winning card
    std::array<float, 15> prizeWinMultiplier = {0, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 2.5f,
                                                3, 4,     5,    7,     10, 15, 20};  // prize class as a multiple of the bet
    int gameidselected = 0;                          // index into `cards` of the game being played

    // 51-66: shared screen references, wired when the screens are built
    Object* jackpotScreen = nullptr;                 // the jackpot celebration screen
    Object* winningNumberAnimation = nullptr;        // the winning-number animation
    Object* scratchCoin = nullptr;                   // the coin under the finger while scratching
    Object* cardBG = nullptr;                        // the game screen's card background
    Object* cardTitle = nullptr;                     // the game screen's card title
    std::string flagsAtlas = "flagsAtlas";           // atlas of country flags (Assets::FindInAtlas)
    std::string avatarAtlas = "avatarAtlas";         // atlas of avatar pictures
    std::string borderAtlas = "borderAtlas";         // atlas of avatar border pictures
    std::string uiAtlas = "uiAtlas";                 // atlas of interface icons
    Object* topCanvas = nullptr;                     // the top display layer
    Object* gameCanvas = nullptr;                    // the game display layer
    Object* mainCamera = nullptr;                    // the main view
    Object* currentscreen = nullptr;                 // the screen shown now
    Object* nextscreen = nullptr;                    // the screen being opened
    std::vector<Object*> previewscreen;              // screens to go back to, most recent last
    int isdpopupopened = 0;                          // a pop-up is open (a flag)

    // 67-79: lifetime statistics and counters
    int cardsPlayed = 0;                             // lifetime cards played
    int jackpotsNumber = 0;                          // lifetime jackpots
    int winsNumber = 0;                              // lifetime winning cards
    double biggestWin = 0;                           // largest single prize
    Object* lvslider = nullptr;                      // the top bar's level progress bar
    int dailySessions = 0;                           // runs today (never counted; stored as 0)
    float iapSpend = 0;                              // sum of purchase prices
    int iapTotal = 0;                                // number of purchases
    Date lastIap;                                    // time of the last purchase
    int sessions = 0;                                // runs of the game
    int videosWatched = 0;                           // rewarded videos watched to the end
    int gemsSpend = 0;                               // gems spent on unlocking games
    int bonusCoins = 0;                              // timed coin bonuses collected

    // 80-81: more of the day, cleared with the other daily counters
    int dailySpins = 0;                              // lucky-wheel spins today
    std::array<bool, 5> dailyQuestsPaid = {};        // which of today's five quests have paid
};
