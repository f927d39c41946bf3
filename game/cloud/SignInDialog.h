#pragma once
// The game-services sign-in dialog of the sandbox provider: an account name
// field, OK and Cancel, built from assets/layout/gameservices-signin.json.
// OK with an empty name does nothing; OK or Enter answers the name, Cancel
// answers none; either closes the dialog.
#include <string>

#include "platform/gameservices/SandboxGameServices.h"

class Object;

namespace SignInDialog {
bool Open(Object& parent, const std::string& layoutFile, SandboxGameServices::Answer answer);  // false: the layout did not load (answered none)
// The provider's prompt: the dialog on the current scene's interface root
// ("Canvas", else the scene's root) when the provider asks; none without a scene.
SandboxGameServices::Prompt OnCurrentScene(std::string layoutFile);
}  // namespace SignInDialog
