#pragma once
// A marker component of the scratch card's object; it has no behaviour.
#include "engine/scene/Component.h"

class ScratchController : public Component {};
