#include "game/screens/PlayerStart.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/LoginSteps.h"
#include "game/cloud/SignInDialog.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameSetup.h"
#include "game/daily/TimeController.h"
#include "game/screens/Screens.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/Localization.h"
#include "game/ui/LocalizationManager.h"
#include "platform/cloud/Cloud.h"
#include "platform/cloud/StudioSite.h"
#include "platform/gameservices/SandboxGameServices.h"

namespace {

// Stands in for the start-up chain as far as the account goes: the code
// step moves on to reading the record; the read record is loaded and the
// game screen opens. Lives on the account object, so it goes with it.
class AccountStart final : public Component, public LoginSteps {
public:
    AccountStart(Object* canvas_, PlayerStart::Options options_, std::string assetsDir_)
        : canvas(canvas_), options(std::move(options_)), assetsDir(std::move(assetsDir_)) {}
    AccountStart(const AccountStart&) = delete;

    Fresh<Text*> status{nullptr};  // the loading line

    void InitializedPurchasing() override { AuthManager::instance->GameSetupRealTime(); }

    void SetGameSetup() override {
        DAO& dao = *DAO::instance;
        if (auto error = GameSetup::instance->SetupGame()) return Fail("the configuration does not load: " + error->ToString());
        if (auto error = GameSetup::instance->SetupUser()) return Fail("the player record does not load: " + error->ToString());
        AuthManager::instance->UpdateServerSetup();
        AudioOptions::SetupSound(DeviceSettings::Shared(), AudioMixer::Shared());
        EventManager::instance->CallUpdateSessions();
        AuthManager::instance->starsession = false;
        if (!StandaloneGame::SelectPlay(dao, options.play)) return Fail("no such game");

        const Screens::Loaded loaded = Screens::LoadAll(*canvas, assetsDir + "/layout");
        for (const std::string& e : loaded.errors) LOG_ERROR("start: {}", e);
        if (!loaded.Ok() || loaded.screens.empty()) return Fail("the screens do not load");
        StandaloneGame::ShowScreens(*loaded.screens.front(), options.play);
        if (status) status->Owner()->Destroy();
        status = nullptr;
        // The login day waits for the trusted time, which may come later, or now.
        if (TimeController* clock = TimeController::instance) {
            clock->dailyStreakScreen = canvas->Find("Daily/DailyStreak");
            if (clock->Isgettime())
                clock->SetupLoginTime();
            else
                clock->OnGetTime.Subscribe(this, [clock] { clock->SetupLoginTime(); });
        }
        LOG_INFO("start: {} at tier {}, {} coins, level {}", dao.cards[static_cast<size_t>(dao.gameidselected)].name,
                 dao.betId, dao.coins, dao.level);
    }

    void DebugText(const std::string& msg) override {
        LOG_INFO("start: {}", msg);
        if (status) status->SetText(Localized(msg));
    }

private:
    void Fail(const std::string& why) {
        LOG_ERROR("start: {}", why);
        if (status) status->SetText(Localized("Something went wrong: ") + why);
    }

    Object* canvas;
    PlayerStart::Options options;
    std::string assetsDir;
};

Text* LoadingLine(Object& canvas) {
    Object* line = canvas.AddChild("Loading");
    line->rect.sizeDelta = {960, 300};
    auto* text = line->AddComponent<Text>();
    text->SetFont(Text::DISPLAY_FONT);
    text->SetFontSize(56);
    text->SetAlignment(HAlign::Center, VAlign::Middle);
    text->SetText(Localized("Loading..."));
    return text;
}

}  // namespace

namespace PlayerStart {

bool Begin(Object& canvas, const Options& options, const std::string& assetsDir) {
    Cloud cloud = OpenCloud(options.dataDir, options.cloudUrl, assetsDir);
    if (!cloud) {
        LOG_ERROR("start: the cloud cannot be opened: {}", cloud.error);
        return false;
    }
    std::string keyProblem;
    auto servicesOptions = SandboxGameServices::FromSettings(options.dataDir, options.cloudUrl, keyProblem);
    if (!keyProblem.empty()) LOG_INFO("start: game-services sign-in issues no codes: {}", keyProblem);
    servicesOptions.prompt = SignInDialog::OnCurrentScene(assetsDir + "/layout/gameservices-signin.json");
    auto services = std::make_shared<SandboxGameServices>(std::move(servicesOptions));

    Scene& scene = canvas.GetScene();
    Object* state = scene.CreateObject("GameState");
    if (!EventManager::instance) state->AddComponent<EventManager>();
    if (!DAO::instance) state->AddComponent<DAO>();
    Localization::Start(*state, assetsDir);  // before the record's language event and every text
    Localization::Register(ComponentRegistry::Global());  // the sign-in dialog may open before the screens

    Object* account = scene.CreateObject("Account");
    account->AddComponent<GameSetup>();
    // The trusted time is fetched beside the chain, from the same host as the cloud.
    std::string siteProblem;
    std::shared_ptr<StudioSite> site = StudioSite::Open(options.cloudUrl, assetsDir + "/web", &siteProblem);
    if (!site) LOG_WARN("start: the studio's site cannot be reached: {}", siteProblem);
    if (!TimeController::instance) account->AddComponent<TimeController>(site);
    auto* start = account->AddComponent<AccountStart>(&canvas, options, assetsDir);
    start->status = LoadingLine(canvas);
    auto* manager = account->AddComponent<AuthManager>();
    manager->Connect(cloud.database, cloud.auth, services, start);
    manager->InitializeCloudAccount();
    return true;
}

}  // namespace PlayerStart
