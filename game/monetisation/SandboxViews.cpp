/*
 * Connects the buttons of the purchase sheet and the ad view to the sandbox services. The sheet
 * holds the store's callback from Show until a button answers it; the ad view keeps no ad state,
 * but redraws from what the service passes to Present and sends close and skip back to it.
 */
#include "game/monetisation/SandboxViews.h"

#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/ui/LocalizationManager.h"

namespace {
void SetText(Object& root, const char* path, const std::string& value) {
    if (Object* o = root.Find(path))
        if (Text* t = o->GetComponent<Text>()) t->SetText(value);
}

// A missing object or button is passed over silently, so a layout may leave one out.
template <class F>
void OnClick(Object& root, const char* path, Subscriptions& subs, const void* owner, F f) {
    if (Object* o = root.Find(path))
        if (Button* b = o->GetComponent<Button>()) subs.Add(b->onClick, owner, f);
}
}  // namespace

void PurchaseSheet::OnCreate() {
    Object& root = *Owner();
    OnClick(root, "Sheet/BtnBuy", subs, this, [this] { Answer(SheetAnswer::Buy); });
    OnClick(root, "Sheet/BtnCancel", subs, this, [this] { Answer(SheetAnswer::Cancel); });
    OnClick(root, "Sheet/BtnFail", subs, this, [this] { Answer(SheetAnswer::Fail); });
}

void PurchaseSheet::OnDestroy() { subs.Clear(); }

void PurchaseSheet::Show(const StoreProduct& product, SandboxStore::Answer answer) {
    pending = std::move(answer);
    SetText(*Owner(), "Sheet/Product", product.name);
    SetText(*Owner(), "Sheet/Price", product.localizedPrice);
    Owner()->SetActive(true);
}

void PurchaseSheet::Answer(SheetAnswer answer) {
    Owner()->SetActive(false);
    // The callback is taken out and the member emptied before the call, so an answer that opens
    // the sheet again keeps its new callback. A second tap finds nothing to call.
    SandboxStore::Answer answerOnce = std::move(pending);
    pending = nullptr;
    if (answerOnce) answerOnce(answer);
}

void AdView::OnCreate() {
    Object& root = *Owner();
    OnClick(root, "BtnClose", subs, this, [this] {
        // Tested at each click, because the pointer is cleared when the services are released.
        if (ads) ads->Close();
    });
    OnClick(root, "BtnSkip", subs, this, [this] {
        if (ads) ads->Skip();
    });
}

void AdView::OnDestroy() { subs.Clear(); }

void AdView::Present(const SandboxAds::Showing* showing) {
    Object& root = *Owner();
    root.SetActive(showing != nullptr);
    if (!showing) return;
    const bool rewarded = showing->kind == SandboxAds::Kind::Rewarded;
    SetText(root, "Headline", Localized(rewarded ? "Watch to the end for 50,000 coins" : "Your ad could be here"));
    std::string countdown;
    if (rewarded && showing->canClose) countdown = Localized("Reward earned!");
    if (rewarded && !showing->canClose) {
        // The text is localised with its placeholder and the number put in afterwards, so the
        // lookup key stays the same: 12 seconds left fills "{0}" with "12".
        countdown = Localized("Reward in {0} s");
        LocalizationManager::ReplaceAll(countdown, "{0}", std::to_string(showing->secondsLeft));
    }
    SetText(root, "Countdown", countdown);
    if (Object* close = root.Find("BtnClose")) close->SetActive(showing->canClose);
    // Skip and close are never shown together: skip belongs to a rewarded video that cannot be
    // closed yet. An interstitial has no skip.
    if (Object* skip = root.Find("BtnSkip")) skip->SetActive(rewarded && !showing->canClose);
}
