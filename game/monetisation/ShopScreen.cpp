/*
 * Shows the shop: prices, amounts, balances, tabs and the state of a running purchase. OnCreate
 * looks up the layout's objects once and subscribes to balance, daily deal and purchase changes;
 * OnShow refreshes everything, since amounts and prices arrive only with ProductsController::Init.
 * The buy buttons' enabled state is settled in ShowPurchaseState, which combines the pending
 * purchase with the daily deal.
 */
#include "game/monetisation/ShopScreen.h"

#include "game/core/FormatNumber.h"

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "game/core/GameState.h"
#include "game/monetisation/ProductsController.h"
#include "game/monetisation/WatchVideo.h"
#include "game/ui/LocalizationManager.h"

namespace {
constexpr Color TAB_TEXT = {0.29f, 0.67f, 0.96f, 1};
// Ends in a slash because the child names are appended directly.
constexpr const char* CONTENT = "Scroll/Viewport/Content/";

// A missing text is logged once here and stays null; Set then skips it, so an incomplete layout
// still works.
Text* TextAt(Object& root, const std::string& path) {
    Object* o = root.Find(path);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    if (!t) LOG_WARN("shop: no text at {}/{}", root.Path(), path);
    return t;
}

void Set(Text* t, const std::string& value) {
    if (t) t->SetText(value);
}
}  // namespace

void ShopScreen::OnCreate() {
    Object& root = *Owner();
    const std::string c = CONTENT;
    firstTimeDealPrefab = root.Find(c + "FirstTimeDeal");
    firstTimeDealTxt = TextAt(root, c + "FirstTimeDeal/Amount");
    firstTimeDealPriceTxt = TextAt(root, c + "FirstTimeDeal/BtnBuy/Price");
    dailyDealTxt = TextAt(root, c + "DailyDeal/Amount");
    dailyDealPriceTxt = TextAt(root, c + "DailyDeal/BtnBuy/Price");
    if (Object* b = root.Find(c + "DailyDeal/BtnBuy")) dailyDealBtn = b->GetComponent<Button>();
    freeCoinsTxt = TextAt(root, c + "FreeCoins/Amount");
    coinsTxt = TextAt(root, "Balances/Coins/Text");
    gemsTxt = TextAt(root, "Balances/Gems/Text");
    for (int i = 0; i < 7; ++i) {
        productsCoinsTxt[i] = TextAt(root, c + "Coins" + std::to_string(i + 1) + "/Amount");
        productsCoinsPriceTxt[i] = TextAt(root, c + "Coins" + std::to_string(i + 1) + "/BtnBuy/Price");
    }
    for (int i = 0; i < 4; ++i) {
        productsGemsTxt[i] = TextAt(root, c + "Gems" + std::to_string(i + 1) + "/Amount");
        productsGemsPriceTxt[i] = TextAt(root, c + "Gems" + std::to_string(i + 1) + "/BtnBuy/Price");
    }
    // The order matches the tabs, which are paired with these anchors by position. A missing title
    // is left out, which moves the later ones up by one.
    for (const char* t : {"TitleDeals", "TitleCoins", "TitleGems"})
        if (Object* o = root.Find(c + t)) titleAnchors.push_back(o);
    if (Object* s = root.Find("Scroll")) scrollRect = s->GetComponent<ScrollView>();
    contentPanel = scrollRect ? scrollRect->Content() : nullptr;
    pending = root.Find("Pending");
    message = TextAt(root, "Message");
    if (Object* bar = root.Find("Tabs")) {
        std::size_t index = 0;
        for (const auto& child : bar->Children()) {
            Object* tab = child.get();
            Button* button = tab->GetComponent<Button>();
            if (!button) continue;
            tabs.push_back(button);
            // Pushed even when null, so that tabsFocus[i] always belongs to tabs[i].
            tabsFocus.push_back(tab->Find("Focus"));
            // Children without a button do not advance the index. A tab beyond the last title gets
            // a null anchor: it can be selected, but SnapTo does nothing.
            Object* anchor = index < titleAnchors.size() ? titleAnchors[index] : nullptr;
            tabSubs.Add(button->onClick, this, [this, button, anchor] {
                SelectTab(button);
                SnapTo(anchor);
            });
            ++index;
        }
    }
    UpdateProducts();
    if (EventManager::instance) {
        subs.Add(Hub().OnAddCoins, this, &ShopScreen::UpdateCoins);
        subs.Add(Hub().OnAddGems, this, &ShopScreen::UpdateGems);
        subs.Add(Hub().OnBoughtDailyDeal, this, &ShopScreen::DisableDailyDeal);
    }
    // Subscribes only if the controller exists already, so the services have to be installed
    // before this screen is created for purchase changes to reach it.
    if (ProductsController* products = ProductsController::instance)
        subs.Add(products->purchaseStateChanged, this, &ShopScreen::ShowPurchaseState);
}

void ShopScreen::OnDestroy() {
    subs.Clear();
    tabSubs.Clear();
}

void ShopScreen::OnShow() {
    ProductsController* products = ProductsController::instance;
    if (firstTimeDealPrefab && products && products->IsOwned("First time deal")) firstTimeDealPrefab->SetActive(false);
    if (products && products->VerifyDailyDeal()) DisableDailyDeal();
    else EnableDailyDeal();
    UpdateProducts();
    UpdateCoins();
    UpdateGems();
    // Has to follow EnableDailyDeal, which does not look at a pending purchase; this call disables
    // the button again if one is running.
    ShowPurchaseState();
    // Each visit starts at the deals, as if their tab were pressed.
    if (!tabs.empty()) SelectTab(tabs.front());
    if (!titleAnchors.empty()) SnapTo(titleAnchors.front());
}

void ShopScreen::UpdateProducts() {
    UpdateCoinsValue();
    const ProductsController* products = ProductsController::instance;
    if (!products) return;
    Set(firstTimeDealPriceTxt, products->LocalizedPrice("First time deal"));
    Set(dailyDealPriceTxt, products->LocalizedPrice("Daily Deal"));
    // Store names have a space and count from 1: i = 2 asks for "Coins 3", while the layout object
    // is "Coins3" and the amount is coinsValue[2].
    for (int i = 0; i < 7; ++i) Set(productsCoinsPriceTxt[i], products->LocalizedPrice("Coins " + std::to_string(i + 1)));
    for (int i = 0; i < 4; ++i) Set(productsGemsPriceTxt[i], products->LocalizedPrice("Gems " + std::to_string(i + 1)));
}

void ShopScreen::UpdateCoinsValue() {
    // Set before the controller is tested, because the video reward is a constant that does not
    // depend on it.
    Set(freeCoinsTxt, FormatNumber::Grouped(WatchVideo::REWARD_COINS));
    const ProductsController* products = ProductsController::instance;
    if (!products) return;
    Set(firstTimeDealTxt, FormatNumber::Grouped(products->coinsFirstTimeDeal));
    Set(dailyDealTxt, FormatNumber::Grouped(products->coinsDailyDeal));
    for (int i = 0; i < 7; ++i) Set(productsCoinsTxt[i], FormatNumber::Grouped(products->coinsValue[i]));
    for (int i = 0; i < 4; ++i) Set(productsGemsTxt[i], FormatNumber::Grouped(products->gemsValue[i]));
}

void ShopScreen::UpdateCoins() { Set(coinsTxt, NumberText::Shortest(State().coins)); }

void ShopScreen::UpdateGems() { Set(gemsTxt, NumberText::Shortest(State().gems)); }

void ShopScreen::EnableDailyDeal() {
    if (dailyDealBtn) dailyDealBtn->SetInteractable(true);
}

void ShopScreen::DisableDailyDeal() {
    if (dailyDealBtn) dailyDealBtn->SetInteractable(false);
}

// Resets every tab before highlighting one, so the previous selection need not be remembered. A
// null button leaves no tab selected.
void ShopScreen::SelectTab(Button* btnSelected) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabsFocus[i]) tabsFocus[i]->SetActive(false);
        if (Object* t = tabs[i]->Owner()->Find("Text"))
            if (Text* text = t->GetComponent<Text>()) text->color = TAB_TEXT;
    }
    if (!btnSelected) return;
    if (Object* focus = btnSelected->Owner()->Find("Focus")) focus->SetActive(true);
    if (Object* t = btnSelected->Owner()->Find("Text"))
        if (Text* text = t->GetComponent<Text>()) text->color = Color::White();
}

void ShopScreen::SnapTo(Object* target) {
    if (!target || !scrollRect || !contentPanel) return;
    // The positions below are measured, so the layout must be current first; OnShow may just have
    // hidden the first-time deal, which can move the headings.
    LayoutRebuilder::ForceRebuildLayoutImmediate(*scrollRect->Owner());
    // Both top edges in the scroll view's own space (y grows downwards
    // here), so the whole heading shows, not its lower half.
    Object& view = *scrollRect->Owner();
    auto top = [&view](const Object& o) {
        const Rect r = RectMath::WorldRect(o);
        return RectMath::WorldToLocal(view, Vec2{r.x, r.y}).y;
    };
    // The difference is the heading's distance from the content's top and does not depend on the
    // current scroll. With the content's top at -300 and the heading at 500 it gives -800, which
    // brings the heading to the top of the view.
    scrollRect->SetContentPosition({0, top(*contentPanel) - top(*target)});
}

// Runs on each purchaseStateChanged and each showing. It works out everything from the
// controller's current state, so repeated calls do no harm.
void ShopScreen::ShowPurchaseState() {
    const ProductsController* products = ProductsController::instance;
    const bool busy = products && products->IsPurchasePending();
    if (pending) pending->SetActive(busy);
    for (Button* b : Owner()->GetComponentsInChildren<Button>())
        if (b->Owner()->Name() == "BtnBuy" && b != dailyDealBtn) b->SetInteractable(!busy);
    if (dailyDealBtn) dailyDealBtn->SetInteractable(!busy && !(products && products->VerifyDailyDeal()));
    if (!message) return;
    const std::string failure = products ? products->lastFailure : "";
    message->Owner()->SetActive(!failure.empty());
    message->SetText(failure.empty() ? "" : Localized(failure));
    // The old timer is stopped first, or it would hide a newer message too early. A handle of 0
    // means no timer is running, which is why the callback resets it.
    if (messageTimer) CancelInvoke(messageTimer);
    messageTimer = failure.empty() ? 0 : Invoke(MESSAGE_SECONDS, [this] {
        messageTimer = 0;
        if (message) message->Owner()->SetActive(false);
    });
}
