#pragma once
// Five daily quests, each following one of the day's counters of the
// player state. A quest is complete once its progress reaches its target;
// it then pays its coins or gems once (through GameFunctions, so the top
// bar counts up and the sync writes the balance) and shows its checkmark.
// What has paid today is kept in the player state (dailyQuestsPaid) and in
// the player record ("daily-quests/0".."4"), so neither a screen built again
// nor a second launch the same day pays twice; the counters are kept beside
// it ("daily-counters/..."), so a relaunch the same day goes on from where
// the player stopped. ResetDay clears both on the first login of a new
// trusted day.
//
// The counters grow during play: cards when scratching starts, wins, big
// wins (a winning card whose prize icon earns a celebration) and coins won
// when a card is settled, spins when the wheel turns; each change raises
// OnUpdateQuests.
//
// Children of its object: "Panel/List" (the rows' parent) holding the row
// template "Row" (with "Description", "Progress", "Reward/Value",
// "Reward/Icon" and "Checkmark"), "Panel/Close" (a button).
#include <array>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class DAO;
class Object;

class DailyQuestScreen : public Component {
public:
    struct DailyQuest {
        std::string rewardType;      // "coins" or "gems"
        double rewardValue = 0;
        std::string description;
        std::string icon;            // the reward's picture in the interface atlas
        std::string progressType;    // "cards", "wins", "coins", "bigwins" or "spins"
        double currentProgress = 0;
        double maxProgress = 0;
        bool isComplete = false;
    };

    static constexpr float ROW_SPACING = 20;    // between the rows, stacked down from the template's place
    static std::array<DailyQuest, 5> Quests();  // the five of every day
    static double Counter(const DAO& dao, const std::string& progressType);  // the day's counter a quest follows
    static void ResetDay(DAO& dao);              // every daily counter and paid quest back to 0

    Fresh<std::vector<Object*>> questsUi;
    std::array<DailyQuest, 5> quests = Quests();
    int qtd = 5;

    void SetupDailyQuests();            // the five rows from the template
    void UpdateProgress();              // OnUpdateQuests: progress from the counters, then VerifyQuests
    void VerifyQuests();
    void QuestComplete(int questId);    // pays once and shows the checkmark

    void OnCreate() override;           // rows, subscription, first progress
    void OnShow() override;             // progress again
    void OnDestroy() override;

private:
    void Paint(int questId);
    Subscriptions subs;
};
