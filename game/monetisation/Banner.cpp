/*
 * Makes room for a bottom banner and asks the ads service to show it. Both ShowBanner forms first
 * raise the interface by the banner's height in canvas units, then call Show, so the room is left
 * even when there is no ads service.
 */
#include "game/monetisation/Banner.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "platform/ads/Ads.h"

namespace Banner {

// At 480 dpi and 1920 pixels the scale is 3 and the height 640 units, which picks 50 and returns
// 150 pixels.
float adHeight(float dpi, float screenHeightPixels) {
    const float scale = dpi / 160.0f;
    const float units = screenHeightPixels / scale;
    const float banner = units > 720 ? 90.0f : units > 400 ? 50.0f : 32.0f;
    return banner * scale;
}

float adHeight() { return adHeight(CANVAS_DPI * Device::ScreenDensity(), Device::ScreenSize().y); }

float adHeightInCanvasUnits() {
    const float density = Device::ScreenDensity();
    return density > 0 ? adHeight() / density : 0.0f;
}

namespace {
void Show() {
    if (AdsService* ads = Ads::Get())
        ads->ShowBanner(BannerPosition::Bottom);
    else
        LOG_WARN("ads: no ads service; the banner is not shown");
    LOG_INFO("banner height: {} | screen dpi:{} | screen height : {}", adHeight(), CANVAS_DPI * Device::ScreenDensity(),
             Device::ScreenSize().y);
}

// Offsets from the parent's edges (y grows downwards): left to 0, bottom up by the banner.
void LiftStretched(RectTransform& r, float height) {
    // The rect is read as edge offsets, left and bottom are replaced, and it is written back for
    // its pivot. A full stretch with a centred pivot and height 150 gets sizeDelta (0, -150) and
    // anchoredPosition (0, -75).
    const float right = r.anchoredPosition.x + (1 - r.pivot.x) * r.sizeDelta.x;
    const float top = r.anchoredPosition.y - r.pivot.y * r.sizeDelta.y;
    const float left = 0, bottom = -height;
    r.sizeDelta = {right - left, bottom - top};
    r.anchoredPosition = {left + r.pivot.x * r.sizeDelta.x, top + r.pivot.y * r.sizeDelta.y};
}
}  // namespace

void ShowBanner(Object& mainCanvasRect) {
    LiftStretched(mainCanvasRect.rect, adHeightInCanvasUnits());
    Show();
}

void ShowBanner(const std::vector<Object*>& roots) {
    const float height = adHeightInCanvasUnits();
    for (Object* root : roots) {
        RectTransform& r = root->rect;
        if (r.anchorMax.y < 1) continue;   // ends above the bottom edge
        // The stretched case sets the bottom outright while the pinned one subtracts, so a second
        // call would raise pinned roots again.
        if (r.anchorMin.y < 1)
            LiftStretched(r, height);
        else
            r.anchoredPosition.y -= height;
    }
    Show();
}

}  // namespace Banner
