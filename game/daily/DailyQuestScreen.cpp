/*
 * Turns the day's counters in the player state into quest progress, pays each reward once and
 * paints the rows. UpdateProgress is the centre: it copies the counters into the quests, lets
 * VerifyQuests pay those that reached their target, then paints. It runs on creation, on show, and
 * on the quest and language events. What has been paid is decided by dailyQuestsPaid in the player
 * state; isComplete is the screen's copy of it.
 */
#include "game/daily/DailyQuestScreen.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/ui/LocalizationManager.h"

// The position in this list is the quest's identity: the same index picks its paid flag and its
// row. Reordering entries would hand a flag already set to another quest.
std::array<DailyQuestScreen::DailyQuest, 5> DailyQuestScreen::Quests() {
    return {{
        {"coins", 50000, "Play 20 cards", "uiAtlas/reward_icon_gold", "cards", 0, 20, false},
        {"coins", 100000, "Win 5 cards", "uiAtlas/reward_icon_gold", "wins", 0, 5, false},
        {"gems", 5, "Win 1,000,000 coins", "uiAtlas/reward_icon_gem", "coins", 0, 1000000, false},
        {"gems", 10, "Land a big win", "uiAtlas/reward_icon_gem", "bigwins", 0, 1, false},
        {"coins", 150000, "Spin the lucky wheel", "uiAtlas/reward_icon_gold", "spins", 0, 1, false},
    }};
}

// An unknown type counts as 0, so a quest with a mistyped progress type never reaches its target
// and never pays.
double DailyQuestScreen::Counter(const DAO& dao, const std::string& type) {
    if (type == "cards") return dao.dailyCardsPlayed;
    if (type == "wins") return dao.dailyWins;
    if (type == "coins") return dao.dailyCoinsWon;
    if (type == "bigwins") return dao.dailyBigWins;
    if (type == "spins") return dao.dailySpins;
    return 0;
}

// Counters and paid flags must be cleared together. With the flags cleared alone, a count of 20
// cards would pay the first quest again at the next UpdateProgress. No event is raised here, so
// the rows change when UpdateProgress next runs.
void DailyQuestScreen::ResetDay(DAO& dao) {
    dao.dailyBigWins = 0;
    dao.dailyCardsPlayed = 0;
    dao.dailyCoinsWon = 0;
    dao.dailyWins = 0;
    dao.dailySpins = 0;
    dao.dailyQuestsPaid.fill(false);
}

void DailyQuestScreen::OnCreate() {
    // The rows must exist before the UpdateProgress at the end, which paints them.
    SetupDailyQuests();
    if (Object* close = Find("Panel/Close"))
        if (auto* b = close->GetComponent<Button>()) subs.Add(b->onClick, this, [this] { Owner()->SetActive(false); });
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnUpdateQuests, this, &DailyQuestScreen::UpdateProgress);
        subs.Add(hub->OnLanguageSelected, this, &DailyQuestScreen::UpdateProgress);   // the descriptions anew
    }
    UpdateProgress();
}

void DailyQuestScreen::OnShow() { UpdateProgress(); }

// The handlers hold this screen's pointer, so they must be gone before it is.
void DailyQuestScreen::OnDestroy() { subs.Clear(); }

void DailyQuestScreen::SetupDailyQuests() {
    // Has to match the number of entries in Quests, as Paint uses one index for both rows and
    // quests.
    qtd = 5;
    questsUi.clear();
    Object* list = Find("Panel/List");
    Object* row = list ? list->Find("Row") : nullptr;
    if (!row) {
        LOG_WARN("daily quests: {} has no Panel/List/Row template", Owner()->Path());
        return;
    }
    // The template stays in the list as a hidden child; the copies are switched on one by one.
    row->SetActive(false);
    for (int i = 0; i < qtd; ++i) {
        Object* copy = row->Clone(list);
        // Offsets count from 0: the third row lies two row heights and two spacings from the
        // first.
        copy->rect.anchoredPosition.y = static_cast<float>(i) * (row->rect.sizeDelta.y + ROW_SPACING);
        copy->SetName("Quest" + std::to_string(i + 1));
        copy->SetActive(true);
        questsUi.push_back(copy);
    }
    LOG_INFO("daily quests: {} rows; 1500000 reads {}", qtd, FormatNumber::ToKMB(1500000));
}

// Paying comes before painting, so a quest finished in this pass is drawn as complete.
void DailyQuestScreen::UpdateProgress() {
    if (!DAO::instance) return;
    const DAO& dao = State();
    for (std::size_t i = 0; i < quests.size(); ++i) {
        DailyQuest& q = quests[i];
        // The paid flag is taken over first, so a quest paid earlier, even before this screen was
        // made, is not completed again.
        q.isComplete = dao.dailyQuestsPaid[i];
        if (!q.isComplete) q.currentProgress = Counter(dao, q.progressType);
    }
    VerifyQuests();
    for (int i = 0; i < qtd; ++i) Paint(i);
}

void DailyQuestScreen::VerifyQuests() {
    // Goes through the quests and not the rows, so rewards are paid even when the row template was
    // not found.
    for (int i = 0; i < static_cast<int>(quests.size()); ++i) {
        const DailyQuest& q = quests[std::size_t(i)];
        // Reaching the target completes it: a coin total jumps past it, never onto it.
        if (!q.isComplete && q.currentProgress >= q.maxProgress) QuestComplete(i);
    }
}

void DailyQuestScreen::QuestComplete(int questId) {
    DailyQuest& q = quests[std::size_t(questId)];
    DAO& dao = State();
    if (dao.dailyQuestsPaid[std::size_t(questId)]) return;
    // Set before the reward is paid: the calls below can raise events that lead back into
    // UpdateProgress, and a nested pass must find this quest already paid.
    dao.dailyQuestsPaid[std::size_t(questId)] = true;
    q.isComplete = true;
    q.currentProgress = q.maxProgress;
    LOG_INFO("daily quests: \"{}\" complete: {} {}", q.description, q.rewardValue, q.rewardType);
    if (q.rewardType == "coins") GameFunctions::AddCoins(q.rewardValue);
    else if (q.rewardType == "gems") GameFunctions::AddGems(q.rewardValue);
    Paint(questId);
    // Heard again by the sync, which writes the paid flag (it may have heard this change before it was set).
    Hub().CallUpdateQuests();
}

void DailyQuestScreen::Paint(int questId) {
    // Without the row template there are no rows, and painting quietly does nothing.
    if (questId < 0 || questId >= static_cast<int>(questsUi.size())) return;
    Object* row = questsUi[std::size_t(questId)];
    const DailyQuest& q = quests[std::size_t(questId)];
    auto set = [row](const char* path, const std::string& text) {
        if (Object* o = row->Find(path))
            if (auto* t = o->GetComponent<Text>()) t->SetText(text);
    };
    set("Description", Localized(q.description));
    // Holds the first number at the target: 23 cards played against 20 would show as 20 / 20.
    const double shown = std::min(q.currentProgress, q.maxProgress);
    set("Progress", q.progressType == "coins" ? FormatNumber::ToKMB(shown) + " / " + FormatNumber::ToKMB(q.maxProgress)
                                              : FormatNumber::Grouped(shown) + " / " + FormatNumber::Grouped(q.maxProgress));
    set("Reward/Value", FormatNumber::ToKMB(q.rewardValue));
    if (Object* icon = row->Find("Reward/Icon"))
        if (auto* image = icon->GetComponent<Image>()) image->sprite = q.icon;
    if (Object* check = row->Find("Checkmark")) check->SetActive(q.isComplete);
}
