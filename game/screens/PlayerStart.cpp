/*
 * Opens the cloud, builds the long-lived objects and hands the rest of the start to
 * LoginController through its hooks. Begin makes the shared instances first, since later steps
 * dereference them, then loads the start-up layout and fills the hooks, which the controller calls
 * back as its chain advances. One of them, ShowHome, selects the play options, loads every
 * subsystem's screens and settles a card kept from the last run. When the cloud does not open,
 * Begin still returns true and leaves an openCloud hook that runs the same connect step later.
 */
#include "game/screens/PlayerStart.h"

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/SignInDialog.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameSetup.h"
#include "game/core/PlayerPictures.h"
#include "game/daily/TimeController.h"
#include "game/monetisation/Monetisation.h"
#include "game/play/PaidCard.h"
#include "game/progression/Lobby.h"
#include "game/screens/ConsentScreen.h"
#include "game/screens/InternetCheck.h"
#include "game/screens/LoginController.h"
#include "game/screens/Screens.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/Localization.h"
#include "platform/analytics/Analytics.h"
#include "platform/cloud/Cloud.h"
#include "platform/cloud/StudioSite.h"
#include "platform/gameservices/SandboxGameServices.h"

namespace {
// The lobby's note that a card the app's end cut short was finished: what it
// paid, until the player presses OK.
void ShowSettledCard(Object& lobby, const CardBooking& booked) {
    // The caller has settled the card before this runs, so a missing note costs only the
    // announcement.
    Object* note = lobby.Find(PlayerStart::SETTLED_CARD);
    if (!note) return LOG_WARN("start: the lobby has no {}; the settled card's {} coins go unannounced", PlayerStart::SETTLED_CARD, booked.coins);
    if (Object* amount = note->Find("Panel/Amount")) {
        amount->SetActive(booked.coins > 0);
        if (auto* text = amount->GetComponent<Text>()) text->SetText("+" + FormatNumber::Grouped(booked.coins));
    }
    // The exact negation of the test above, so one of the two lines shows and the other hides: 250
    // coins show Panel/Amount, 0 coins show Panel/NoWin.
    if (Object* none = note->Find("Panel/NoWin")) none->SetActive(!(booked.coins > 0));
    if (Object* ok = note->Find("Panel/BtnOk"))
        if (auto* button = ok->GetComponent<Button>()) button->onClick.Subscribe(note, [note] { note->SetActive(false); });
    note->SetActive(true);
}
}  // namespace

namespace PlayerStart {

void Register(ComponentRegistry& r) {
    r.Register<LoginController>("LoginController");
    r.Register<ConsentScreen>("ConsentScreen");
    r.Register<InternetCheck>("InternetCheck");
}

// Dereferences DAO::instance untested, so Begin must have made the DAO first. The game and tier
// are selected before any layout is loaded, so a refused selection returns false with no screen
// built.
bool ShowHome(Object& canvas, const StandaloneGame::Options& play, const std::string& assetsDir) {
    DAO& dao = *DAO::instance;
    if (!StandaloneGame::SelectPlay(dao, play)) return false;
    const Screens::Loaded loaded = Screens::LoadAll(canvas, assetsDir + "/layout");
    for (const std::string& e : loaded.errors) LOG_ERROR("start: {}", e);
    // A single failed layout is enough for false, even when the others loaded. The empty check
    // also makes the front() call below valid.
    if (!loaded.Ok() || loaded.screens.empty()) return false;
    if (Lobby::instance) Lobby::instance->Init();  // the home of the navigation from here on
    // A paid card the last run did not finish is settled on the loaded record, before any new card is paid.
    if (const std::optional<CardBooking> booked = PaidCards::SettleKept(); booked && Lobby::instance)
        ShowSettledCard(*Lobby::instance->Owner(), *booked);
    // Works on the lobby's object when there is one, else on the first root that was loaded.
    if (!StandaloneGame::ShowScreens(Lobby::instance ? *Lobby::instance->Owner() : *loaded.screens.front(), play))
        return true;  // the app quits with the list printed
    LOG_INFO("start: {} at tier {}, {} coins, level {}", dao.cards[static_cast<size_t>(dao.gameidselected)].name,
             dao.betId, dao.coins, dao.level);
    return true;
}

// False means the start-up layout did not load or holds no LoginController; a cloud that fails to
// open still gives true.
bool Begin(Object& canvas, const Options& options, const std::string& assetsDir) {
    // A cloud that will not open is said on the loading screen, which offers
    // to open it again: the chain waits there rather than the app ending.
    Cloud cloud = OpenCloud(options.dataDir, options.cloudUrl, assetsDir);
    if (!cloud) LOG_ERROR("start: the cloud cannot be opened: {}", cloud.error);
    std::string keyProblem;
    // A key problem is only logged: the services are still made and handed to the account manager.
    auto servicesOptions = SandboxGameServices::FromSettings(options.dataDir, options.cloudUrl, keyProblem);
    if (!keyProblem.empty()) LOG_INFO("start: game-services sign-in issues no codes: {}", keyProblem);
    servicesOptions.prompt = SignInDialog::OnCurrentScene(assetsDir + "/layout/gameservices-signin.json");
    auto services = std::make_shared<SandboxGameServices>(std::move(servicesOptions));

    Scene& scene = canvas.GetScene();
    // The instance checks keep an existing EventManager or DAO from being made twice. The DAO must
    // stand before PlayerPictures::Hold, which is given *DAO::instance.
    Object* state = scene.CreateObject("GameState");
    if (!EventManager::instance) state->AddComponent<EventManager>();
    if (!DAO::instance) state->AddComponent<DAO>();
    Localization::Start(*state, assetsDir);  // before the record's language event and every text
    Localization::Register(ComponentRegistry::Global());  // the sign-in dialog may open before the screens
    PlayerPictures::Hold(*state, *DAO::instance);  // the record's avatar and border are painted before any screen exists
    Monetisation::InstallServices(scene, {assetsDir, options.dataDir, false, cloud.uploadEvents});   // the chain starts the store

    Object* account = scene.CreateObject("Account");
    account->AddComponent<GameSetup>();
    // The trusted time is fetched beside the chain, from the studio's site: by default the cloud's host.
    std::string siteProblem;
    // Binds to one of the two option strings: a filled studioUrl wins, an empty one gives way to
    // cloudUrl.
    const std::string& studio = options.studioUrl.empty() ? options.cloudUrl : options.studioUrl;
    std::shared_ptr<StudioSite> site = StudioSite::Open(studio, assetsDir + "/web", &siteProblem);
    if (!site) LOG_WARN("start: the studio's site cannot be reached: {}", siteProblem);
    // Made even when the site is null, so the hooks below still find a clock.
    if (!TimeController::instance) account->AddComponent<TimeController>(site);
    auto* manager = account->AddComponent<AuthManager>();

    // The component types have to be registered before the layout that names them is built;
    // LoadAll registers them again later, which is allowed.
    Screens::RegisterComponents(ComponentRegistry::Global());
    Object* startup = Screens::LoadLayout(canvas, assetsDir + "/layout/" + LAYOUT, nullptr);
    // A layout that failed to load gives null here too, so both failures end in the same false.
    LoginController* login = startup ? startup->GetComponent<LoginController>() : nullptr;
    if (!login) {
        LOG_ERROR("start: the start-up layout has no LoginController");
        return false;
    }
    // The play options and the folder are copied because the hook runs after Begin has returned,
    // when the caller's arguments may be gone. The canvas is held by reference and must outlive
    // the hook.
    login->hooks.showHome = [&canvas, play = options.play, assetsDir] { return ShowHome(canvas, play, assetsDir); };
    login->hooks.fetchTime = [login](std::function<void()> arrived) {
        TimeController* clock = TimeController::instance;
        // With no clock, or with the time already fetched, the chain goes on at once; subscribing
        // then could mean waiting for an event that has already passed.
        if (!clock || clock->Isgettime()) return arrived();
        clock->OnGetTime.Subscribe(login, std::move(arrived));
    };
    login->hooks.setupLoginTime = [&canvas] {
        if (TimeController* clock = TimeController::instance) {
            // Looked up when the hook runs, since this screen is not loaded yet while Begin runs,
            // and set before SetupLoginTime so that call finds it.
            clock->dailyStreakScreen = canvas.Find("Daily/DailyStreak");
            clock->SetupLoginTime();
        }
    };
    login->hooks.applyVolumes = [] { AudioOptions::SetupSound(DeviceSettings::Shared(), AudioMixer::Shared()); };
    login->hooks.enableAnalytics = [] { Analytics::Events().SetCollectionEnabled(true); };
    login->hooks.initStore = &Monetisation::StartStore;
    login->hooks.storeInitialized = &Monetisation::StoreReady;
    login->hooks.initProducts = &Monetisation::InitProducts;
    login->hooks.adsConsent = &Monetisation::AdsConsent;
    login->hooks.grantAdsConsent = &Monetisation::GrantAdsConsent;
    login->hooks.showBanner = [&canvas] { Monetisation::ShowBanner(canvas); };
    // Shared by the first opening and the retries. The copied shared_ptr keeps the game services
    // alive as long as the lambda, while manager and login are plain pointers owned by the scene.
    auto connect = [manager, services, login](const Cloud& opened) {
        manager->Connect(opened.database, opened.auth, services, login);
        Device::SetReachabilityCheck(opened.reachable);
    };
    if (cloud) {
        connect(cloud);
        return true;
    }
    // Set only when the first opening failed. Each call tries afresh with its own copies of the
    // paths; a failure connects nothing and tells a cloud in use from an unreadable one, so the
    // hook can be called again.
    login->hooks.openCloud = [connect, dataDir = options.dataDir, cloudUrl = options.cloudUrl, assetsDir] {
        const Cloud again = OpenCloud(dataDir, cloudUrl, assetsDir);
        if (!again) {
            LOG_ERROR("start: the cloud cannot be opened: {}", again.error);
            return again.inUse ? LoginController::CloudOpen::InUse : LoginController::CloudOpen::Unreadable;
        }
        // Connecting comes before Open is returned, so the account manager has its database when
        // the chain moves on.
        connect(again);
        return LoginController::CloudOpen::Open;
    };
    return true;
}

}  // namespace PlayerStart
