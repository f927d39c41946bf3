#include "game/core/PlayerPictures.h"

#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "game/core/DAO.h"

namespace PlayerPictures {

std::optional<std::string> PictureName(const Object* holder) {
    const Image* image = holder ? holder->GetComponent<Image>() : nullptr;
    if (!image || image->sprite.empty()) return std::nullopt;
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole string is kept.
    std::string name = image->sprite.substr(image->sprite.rfind('/') + 1);  // "atlas/name": the name
    name = name.substr(0, name.find('('));
    // "Avatar_03 (1)": the space before the suffix is not part of the name either.
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return std::nullopt;
    return name;
}

namespace {
Object* Holder(Object& parent, const char* name) {
    Object* o = parent.AddChild(name);
    o->AddComponent<Image>()->raycastTarget = false;
    o->SetActive(false);  // painted by the loader, shown by the screens
    return o;
}
}  // namespace

void Hold(Object& holder, DAO& dao) {
    if (!dao.playerAvatar) dao.playerAvatar = Holder(holder, "PlayerAvatar");
    if (!dao.playerBorder) dao.playerBorder = Holder(holder, "PlayerBorder");
}

void Copy(Object* to, const Object* from) {
    Image* image = to ? to->GetComponent<Image>() : nullptr;
    if (!image) return;
    const Image* source = from ? from->GetComponent<Image>() : nullptr;
    image->sprite = source ? source->sprite : std::string();
}

void TakeOver(Object* shown, Object*& field) {
    // Taking over the image already in the field must do nothing, or the code below would destroy
    // the image it had just kept.
    if (!shown || !shown->GetComponent<Image>() || shown == field) return;
    Object* old = field;
    // The picture is copied before the old object is destroyed, since it is stored nowhere else
    // here.
    if (old) Copy(shown, old);
    field = shown;
    if (old) old->Destroy();
}

}  // namespace PlayerPictures
