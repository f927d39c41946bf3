// The cloud sync: one writer per event of the hub, each writing the key or
// few keys of the player record that its event stands for, from the player
// state, one set-value per key and never awaited; and the full write.
#include "engine/core/Log.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/GameState.h"
#include "game/core/PlayerPictures.h"

using namespace PlayerRecord;

namespace {
// The day's counters the quests follow, as "daily-counters/<name>" of the
// private record: whole counts as 32-bit integers, the coins as a number.
struct DailyCounter {
    const char* key;
    // A pointer to member, so one table row can both read the counter from a DAO and tell which
    // form its value takes when written.
    int DAO::*count;     // null for the coins
};
// The position in this table is the index used by DailyCounters, countersStored and UpdateQuests.
// A row added, removed or moved has to keep the array sizes of 5 in step there too, or a value
// would be compared with another counter's stored one.
constexpr std::array<DailyCounter, 5> DAILY_COUNTERS = {{{"daily-counters/big-wins", &DAO::dailyBigWins},
                                                         {"daily-counters/cards-played", &DAO::dailyCardsPlayed},
                                                         {"daily-counters/coins-won", nullptr},
                                                         {"daily-counters/spins", &DAO::dailySpins},
                                                         {"daily-counters/wins", &DAO::dailyWins}}};
// Brings counts and coins to one type so that they can share an array; a 32-bit count converts to
// double exactly, so comparing two such values with == loses nothing.
double CounterValue(const DAO& dao, const DailyCounter& c) { return c.count ? dao.*c.count : dao.dailyCoinsWon; }
// Reads the field again instead of taking the double from CounterValue, so that a count reaches
// the database as an integer and not as a floating-point number.
void WriteCounterValue(Reference r, const DAO& dao, const DailyCounter& c) {
    if (c.count) r.SetValueAsync(std::int32_t(dao.*c.count));
    else r.SetValueAsync(dao.dailyCoinsWon);
}
std::array<double, 5> DailyCounters(const DAO& dao) {
    std::array<double, 5> values{};
    for (std::size_t i = 0; i < DAILY_COUNTERS.size(); ++i) values[i] = CounterValue(dao, DAILY_COUNTERS[i]);
    return values;
}
}  // namespace

// The gate for the writers of the public half. An empty result makes the calling writer skip that
// key; the value is not queued here. With the user id "u1", Public("coins") leads to
// "user-public/u1/coins", and a key with slashes such as "stats/wins" goes down further levels.
std::optional<Reference> AuthManager::Public(const std::string& key) const {
    if (!user || !database) {
        LOG_WARN("sync: no signed-in user; public \"{}\" not written", key);
        return std::nullopt;
    }
    // Asked for each key at the moment of writing, so a writer already subscribed stops as soon as
    // writing is barred. When holdWrites is not set, the log takes a deletion to be the reason.
    if (!MayWrite()) {
        LOG_INFO("sync: public \"{}\" not written: {}", key, holdWrites ? "the linked account's record is not read yet" : "the account was deleted");
        return std::nullopt;
    }
    return database->GetReference(PublicPath(user->userId)).Child(key);
}

// The same gate for the private half. A writer with keys in both halves passes a gate for each
// key, so one skipped key does not stop the others.
std::optional<Reference> AuthManager::Private(const std::string& key) const {
    if (!user || !database) {
        LOG_WARN("sync: no signed-in user; private \"{}\" not written", key);
        return std::nullopt;
    }
    if (!MayWrite()) {
        LOG_INFO("sync: private \"{}\" not written: {}", key, holdWrites ? "the linked account's record is not read yet" : "the account was deleted");
        return std::nullopt;
    }
    return database->GetReference(PrivatePath(user->userId)).Child(key);
}

void AuthManager::UpdateServerSetup() {
    LOG_INFO("*************** UpdateServerSetup");
    // Tested before the old subscriptions are cleared, so a call that fails here leaves them as
    // they were.
    if (!EventManager::instance || !DAO::instance) {
        LOG_ERROR("sync: no event hub or player state to follow; changes are not written");
        return;
    }
    syncSubs.Clear();  // once per run; a second call must not write every change twice
    EventManager& hub = *EventManager::instance;
    syncSubs.Add(hub.OnAddCoins, this, &AuthManager::UpdateCoin);
    syncSubs.Add(hub.OnUpdateCardsPlayed, this, &AuthManager::UpdatCardsPlayed);
    syncSubs.Add(hub.OnUpdateJackpotNumber, this, &AuthManager::UpdateJackpotNumber);
    syncSubs.Add(hub.OnUpdateBiggestWin, this, &AuthManager::UpdateBiggestWin);
    syncSubs.Add(hub.OnUpdateWins, this, &AuthManager::UpdatetWins);
    syncSubs.Add(hub.OnAddExp, this, &AuthManager::UpdateExp);
    syncSubs.Add(hub.OnAddGems, this, &AuthManager::UpdateGem);
    syncSubs.Add(hub.OnUpdateAvatar, this, &AuthManager::UpdateAvatar);
    syncSubs.Add(hub.OnUpdateProfile, this, &AuthManager::UpdateProfile);
    syncSubs.Add(hub.OnLevelUp, this, &AuthManager::UpdateLvUp);
    syncSubs.Add(hub.OnUpdateCatalog, this, &AuthManager::UpdateCatalog);
    syncSubs.Add(hub.OnUpdateFirstLogin, this, &AuthManager::UpdateFirstTimeLogin);
    syncSubs.Add(hub.OnUpdateLastLogin, this, &AuthManager::UpdateLastTimeLogin);
    syncSubs.Add(hub.OnUpdateDailyStreak, this, &AuthManager::UpdateStreaks);
    syncSubs.Add(hub.OnUpdateTerms, this, &AuthManager::UpdateTerms);
    syncSubs.Add(hub.OnGetTrophy, this, &AuthManager::UpdateTrophy);
    syncSubs.Add(hub.OnLanguageSelected, this, &AuthManager::UpdateLanguage);
    syncSubs.Add(hub.OnUpdateSessions, this, &AuthManager::UpdateSession);
    syncSubs.Add(hub.OnFreeSpin, this, &AuthManager::UpdateLastSpin);
    // Quest progress changes with every card; only what changed is written.
    questsStored = State().dailyQuestsPaid;
    // The loaded state is taken as what the record holds, so this has to run after the record was
    // read and before play changes a counter. A change made in between would count as stored
    // already and would not be written until that counter changes again.
    countersStored = DailyCounters(State());
    syncSubs.Add(hub.OnUpdateQuests, this, &AuthManager::UpdateQuests);
}

// Sends the new total, not the amount added, as the other writers of numbers do. A repeated event
// therefore only writes the same value again, and a write that was skipped is made good by the
// next one.
void AuthManager::UpdateCoin() {
    if (auto r = Public("coins")) r->SetValueAsync(State().coins);
}
// The cast fixes the number type sent for this key, whatever type the player state uses for the
// field.
void AuthManager::UpdatCardsPlayed() {
    if (auto r = Public("stats/cards-played")) r->SetValueAsync(std::int32_t(State().cardsPlayed));
}
void AuthManager::UpdateJackpotNumber() {
    if (auto r = Public("stats/jackpots")) r->SetValueAsync(std::int32_t(State().jackpotsNumber));
}
void AuthManager::UpdateBiggestWin() {
    if (auto r = Public("stats/biggest-win")) r->SetValueAsync(State().biggestWin);
}
void AuthManager::UpdatetWins() {
    if (auto r = Public("stats/wins")) r->SetValueAsync(std::int32_t(State().winsNumber));
}
void AuthManager::UpdateExp() {
    if (auto r = Private("experience")) r->SetValueAsync(State().xp);
}
void AuthManager::UpdateGem() {
    if (auto r = Public("gems")) r->SetValueAsync(State().gems);
}

// Used by the avatar event and by the full write. Border and avatar are looked up separately, so
// one without a picture name does not hold back the other.
void AuthManager::WriteRecordPictures() {
    // An image without a picture (an unknown name was loaded) keeps what the record holds.
    if (auto name = PlayerPictures::PictureName(State().playerBorder)) {
        if (auto r = Public("avatar-border")) r->SetValueAsync(*name);
    } else {
        LOG_WARN("sync: the border shows no picture; \"avatar-border\" not written");
    }
    if (auto name = PlayerPictures::PictureName(State().playerAvatar)) {
        if (auto r = Public("avatar-image")) r->SetValueAsync(*name);
    } else {
        LOG_WARN("sync: the avatar shows no picture; \"avatar-image\" not written");
    }
}

void AuthManager::UpdateAvatar() { WriteRecordPictures(); }

// The event does not tell which field was edited, so all five keys are written each time. They are
// split between the halves: name and country are public; age, gender and location are private.
void AuthManager::UpdateProfile() {
    const DAO& dao = State();
    if (auto r = Public("name")) r->SetValueAsync(dao.playerName);
    if (auto r = Private("age")) r->SetValueAsync(dao.playerAge);
    if (auto r = Private("gender")) r->SetValueAsync(dao.playerGender);
    if (auto r = Private("location")) r->SetValueAsync(dao.playerLocation);
    if (auto r = Public("country-id")) r->SetValueAsync(std::int32_t(dao.playerCountryId));
}

void AuthManager::UpdateLvUp() {
    if (auto r = Public("level")) r->SetValueAsync(std::int32_t(State().level));
}

// Rewrites the flag of each card, not just the one unlocked. The key is the card's position in
// dao.cards, so with three cards the keys are "card-unlocked/0" to "card-unlocked/2", and
// reordering the cards would give stored flags to other cards.
void AuthManager::UpdateCatalog() {
    const DAO& dao = State();
    for (std::size_t i = 0; i < dao.cards.size(); ++i)
        if (auto r = Private("card-unlocked/" + std::to_string(i))) r->SetValueAsync(dao.cards[i].unlocked);
}

void AuthManager::UpdateFirstTimeLogin() {
    if (auto r = Private("first-time-login")) r->SetValueAsync(State().firstLogin.Format());
}
void AuthManager::UpdateLastTimeLogin() {
    if (auto r = Private("last-time-login")) r->SetValueAsync(State().lastLogin.Format());
}

// Days that are not complete are written as false too, so a streak that starts over also clears
// the old days in the record. Day keys count from 0.
void AuthManager::UpdateStreaks() {
    const DAO& dao = State();
    for (std::size_t d = 0; d < dao.daysComplete.size(); ++d)
        if (auto r = Private("daily-streak/" + std::to_string(d))) r->SetValueAsync(bool(dao.daysComplete[d]));
    if (auto r = Private("last-prize-claimed")) r->SetValueAsync(dao.lastPrizeClaimed.Format());
}

void AuthManager::UpdateTerms() {
    if (auto r = Private("termsaccepted")) r->SetValueAsync(State().acceptedTerms);
}
void AuthManager::UpdateTrophy() {
    if (auto r = Private("trophies")) r->SetValueAsync(std::int32_t(State().currentTrophies));
}
void AuthManager::UpdateLanguage() {
    if (auto r = Private("language")) r->SetValueAsync(State().language);
    LOG_INFO("UpdateLanguage");
}
void AuthManager::UpdateSession() {
    if (auto r = Private("analytics/sessions")) r->SetValueAsync(std::int32_t(State().sessions));
}
void AuthManager::UpdateLastSpin() {
    // Formatted once, so that the record and the log line carry the same text.
    const std::string date = State().lastSpin.Format();
    if (auto r = Private("last-spin-date")) r->SetValueAsync(date);
    LOG_INFO("UPDATED FREE SPIN TIME: {}", date);
}

// Compares the state with the last known values and writes only the differences. If the stored
// counters are 0, 12, 500, 30, 4 and a card raises the second to 13, index 1 alone differs and the
// one write is "daily-counters/cards-played" with 13.
void AuthManager::UpdateQuests() {
    const DAO& dao = State();
    for (std::size_t i = 0; i < dao.dailyQuestsPaid.size(); ++i) {
        // Tests for any difference, not just for a flag newly set, so a flag that goes back to
        // false is written as well.
        if (dao.dailyQuestsPaid[i] == questsStored[i]) continue;
        if (auto r = Private("daily-quests/" + std::to_string(i))) r->SetValueAsync(bool(dao.dailyQuestsPaid[i]));
        questsStored[i] = dao.dailyQuestsPaid[i];
    }
    const std::array<double, 5> counters = DailyCounters(dao);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        // Exact comparison is fine here: both sides come from the same conversion of the same
        // field, so they differ only when the counter did.
        if (counters[i] == countersStored[i]) continue;
        if (auto r = Private(DAILY_COUNTERS[i].key)) WriteCounterValue(*r, dao, DAILY_COUNTERS[i]);
        countersStored[i] = counters[i];
    }
}

// The state is read and the right to write is checked when the delay ends, not at this call, so
// changes made during the wait are included.
void AuthManager::CallAllUpdates(float time) {
    Invoke(time, [this] { UpdateallData(); });
}

void AuthManager::UpdateallData() {
    LOG_INFO("Updateall");
    if (!MayWrite() || !DAO::instance) {
        LOG_WARN("sync: no signed-in user to write for; the full write is skipped");
        return;
    }
    const DAO& dao = State();
    // Unlike the event writers, these two dereference the gate's result without testing it. They
    // may be used only below the check at the top of this function, which has to hold until the
    // last write.
    auto priv = [&](const std::string& key) { return *Private(key); };
    auto pub = [&](const std::string& key) { return *Public(key); };

    priv("age").SetValueAsync(dao.playerAge);
    // No event writer in this sync covers this key or "exp-multiplier"; here they are written by
    // the full write alone.
    priv("analytics/daily-sessions").SetValueAsync(std::int32_t(dao.dailySessions));
    // WriteCounter gets the database and user id directly and does not pass through Private, so
    // the check at the top is what guards these calls in this function.
    WriteCounter(*database, user->userId, dao, Counter::GemsSpend);
    WriteCounter(*database, user->userId, dao, Counter::IapSpend);
    WriteCounter(*database, user->userId, dao, Counter::IapTotal);
    WriteCounter(*database, user->userId, dao, Counter::LastIap);
    priv("analytics/sessions").SetValueAsync(std::int32_t(dao.sessions));
    WriteCounter(*database, user->userId, dao, Counter::VideosWatched);
    for (std::size_t i = 0; i < dao.cards.size(); ++i)
        priv("card-unlocked/" + std::to_string(i)).SetValueAsync(dao.cards[i].unlocked);
    // Writes all the counters whether changed or not, and leaves countersStored alone, so a later
    // quest event may send a changed value once more.
    for (const DailyCounter& c : DAILY_COUNTERS) WriteCounterValue(priv(c.key), dao, c);
    for (std::size_t i = 0; i < dao.dailyQuestsPaid.size(); ++i)
        priv("daily-quests/" + std::to_string(i)).SetValueAsync(bool(dao.dailyQuestsPaid[i]));
    for (std::size_t d = 0; d < dao.daysComplete.size(); ++d)
        priv("daily-streak/" + std::to_string(d)).SetValueAsync(bool(dao.daysComplete[d]));
    priv("exp-multiplier").SetValueAsync(dao.expMultiplier);
    priv("experience").SetValueAsync(dao.xp);
    priv("first-time-login").SetValueAsync(dao.firstLogin.Format());
    priv("gender").SetValueAsync(dao.playerGender);
    priv("language").SetValueAsync(dao.language);
    priv("last-prize-claimed").SetValueAsync(dao.lastPrizeClaimed.Format());
    priv("last-spin-date").SetValueAsync(dao.lastSpin.Format());
    priv("last-time-login").SetValueAsync(dao.lastLogin.Format());
    priv("location").SetValueAsync(dao.playerLocation);
    priv("termsaccepted").SetValueAsync(dao.acceptedTerms);
    priv("trophies").SetValueAsync(std::int32_t(dao.currentTrophies));

    WriteRecordPictures();
    // Each key is a separate write, private keys mostly first, so a reader may see some keys new
    // and others still old while the full write is under way.
    pub("coins").SetValueAsync(dao.coins);
    pub("country-id").SetValueAsync(std::int32_t(dao.playerCountryId));
    pub("gems").SetValueAsync(dao.gems);
    pub("level").SetValueAsync(std::int32_t(dao.level));
    pub("name").SetValueAsync(dao.playerName);
    pub("stats/biggest-win").SetValueAsync(dao.biggestWin);
    pub("stats/cards-played").SetValueAsync(std::int32_t(dao.cardsPlayed));
    pub("stats/jackpots").SetValueAsync(std::int32_t(dao.jackpotsNumber));
    pub("stats/wins").SetValueAsync(std::int32_t(dao.winsNumber));
}
