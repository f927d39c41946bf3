/*
 * Keeps a black cover in memory and clears the alpha of pixels inside a disc. Scratch visits the
 * disc column by column, TryPixel clears single pixels, and listeners and the texture are notified
 * only if something changed.
 */
#include "game/play/ScratchMask.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"

void ScratchMask::OnCreate() {
    rectTransform = &Owner()->rect;
    image = GetComponent<Image>();
    const Vec2 size = RectMath::Size(*Owner());
    width = static_cast<int>(size.x);
    height = static_cast<int>(size.y);
    Reset();
}

void ScratchMask::Reset() {
    const int w = width > 0 ? width : 0;
    const int h = height > 0 ? height : 0;
    maskTexutre = std::make_shared<Pixels>(w, h, Pixels::Pack(0, 0, 0, 255));
    // The Image shares this buffer, so later erasing changes the pixels it shows.
    if (image) image->pixels = maskTexutre;
    maskTexutre->Touch();
}

bool ScratchMask::TryPixel(int x, int y) {
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    // Pixels lie row by row, with alpha in the top byte of each.
    uint32_t& pixel = maskTexutre->rgba[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
    if ((pixel >> 24) == 0) return false;
    pixel &= 0x00FFFFFFu;
    return true;
}

void ScratchMask::Scratch(int xCenter, int yCenter) {
    if (!maskTexutre) return;
    bool changed = false;
    const float radius = static_cast<float>(scratchRadius);
    for (int i = -scratchRadius; i <= scratchRadius; ++i) {
        const float fi = static_cast<float>(i);
        // Half the column's height, from the circle equation and rounded up: with radius 10,
        // column 6 gives 8 and column 10 gives 0, a single pixel.
        const int h = static_cast<int>(std::ceil(std::sqrt(radius * radius - fi * fi)));
        for (int j = -h; j <= h; ++j) changed |= TryPixel(xCenter + i, yCenter + j);
    }
    if (!changed) return;
    OnScratch.Invoke();
    maskTexutre->Touch();  // the renderer uploads the changed texture again
    if (image) image->pixels = maskTexutre;
}
