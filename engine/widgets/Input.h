#pragma once
// The game's read-only view of the pointers held down now (several touch
// points at once), served by the current InputSystem.
#include <vector>

#include "engine/widgets/InputSystem.h"

namespace Input {
const std::vector<Touch>& Touches();       // every finger down now, in press order (mouse excluded)
int TouchCount();
bool MouseHeld();                          // the primary mouse button is down
Vec2 MousePosition();                      // last known mouse position, canvas units
}  // namespace Input
