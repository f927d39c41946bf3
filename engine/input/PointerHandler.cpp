#include "engine/input/PointerHandler.h"

namespace {
// No hook until the first input system exists: before that nobody holds a receiver.
InputReceiver::ForgetHook forgetHook = nullptr;
}  // namespace

InputReceiver::~InputReceiver() {
    if (forgetHook) forgetHook(this);
}

void InputReceiver::SetForgetHook(ForgetHook hook) { forgetHook = hook; }
