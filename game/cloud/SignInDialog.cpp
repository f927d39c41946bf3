/*
 * Shows a dialog that asks for an account name and passes the outcome to an answer callback. Open
 * loads the layout, finds its three widgets and routes OK, Enter and Cancel into one closing step;
 * OnCurrentScene wraps Open as a prompt that picks the parent object when it is called. Failures
 * are answered with no account, so the asker is not left waiting.
 */
#include "game/cloud/SignInDialog.h"

#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "game/ui/Localization.h"

namespace SignInDialog {
bool Open(Object& parent, const std::string& layoutFile, SandboxGameServices::Answer answer) {
    Localization::Register(ComponentRegistry::Global());  // its texts are translated; it may open before any screen
    LayoutResult loaded = LayoutLoader::LoadFile(layoutFile, parent);
    Object* root = loaded.root;
    // The unnamed pointer parameter exists only so that T can be deduced from the argument; its
    // value is not used.
    auto part = [root]<typename T>(const char* path, T*) -> T* {
        Object* o = root ? root->Find(path) : nullptr;
        return o ? o->GetComponent<T>() : nullptr;
    };
    InputField* field = part("Panel/Account", static_cast<InputField*>(nullptr));
    Button* ok = part("Panel/Ok", static_cast<Button*>(nullptr));
    Button* cancel = part("Panel/Cancel", static_cast<Button*>(nullptr));
    if (!field || !ok || !cancel) {
        LOG_ERROR("gameservices: the sign-in dialog cannot be shown: {}",
                  loaded.error.empty() ? layoutFile + " lacks Panel/Account, Panel/Ok or Panel/Cancel" : loaded.error);
        if (root) root->Destroy();
        // The answer has been given by the time false is returned, so the caller must not answer
        // again.
        answer(std::nullopt);
        return false;
    }
    // One answer per dialog, however many presses arrive before it is gone.
    auto pending = std::make_shared<SandboxGameServices::Answer>(std::move(answer));
    // The copies of this lambda share one slot through the pointer. It is emptied before Destroy
    // and the call, so a press arriving during either finds nothing to answer.
    auto close = [root, pending](std::optional<std::string> account) {
        if (!*pending) return;
        auto call = std::move(*pending);
        *pending = nullptr;
        root->Destroy();
        call(std::move(account));
    };
    auto submit = [field, close] {
        if (field->GetText().find_first_not_of(" \t\r\n") == std::string::npos) return;  // OK without a name does nothing
        // The text is copied into the argument before close destroys the field. It is not trimmed:
        // " bob " is answered with its spaces.
        close(field->GetText());
    };
    ok->onClick.Subscribe(root, submit);
    cancel->onClick.Subscribe(root, [close] { close(std::nullopt); });
    field->onSubmit.Subscribe(root, [submit](const std::string&) { submit(); });
    field->Focus();
    return true;
}

SandboxGameServices::Prompt OnCurrentScene(std::string layoutFile) {
    return [layoutFile = std::move(layoutFile)](SandboxGameServices::Answer answer) {
        // Looked up on each request, so the prompt can be made before a scene exists.
        Scene* scene = Scene::Current();
        if (!scene) {
            LOG_WARN("gameservices: no scene to ask for an account on; not signed in");
            answer(std::nullopt);
            return;
        }
        Object* canvas = scene->Find("Canvas");  // the app's interface root, when there is one
        Open(canvas ? *canvas : scene->Root(), layoutFile, std::move(answer));
    };
}
}  // namespace SignInDialog
