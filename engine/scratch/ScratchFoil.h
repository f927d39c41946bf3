#pragma once
// The covers a scratch surface is made with when no sprite is given: a
// silver (or gold, for the prize area) foil with a soft diagonal sheen, a
// fine grain and a faint pattern of coins. Deterministic, so the same size
// always gives the same picture; the last few templates are kept so a new
// card's cover is a copy, not a repaint.
#include <string_view>

#include "engine/image/Pixels.h"

namespace ScratchFoil {
Pixels Make(std::string_view style, int width, int height);   // "silver" or "gold"; unknown styles fall back to silver
Pixels Scaled(const Pixels& source, int width, int height);   // bilinear, for a sprite cover of another size
}  // namespace ScratchFoil
