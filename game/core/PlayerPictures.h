#pragma once
// The player's avatar and border are not names in the player state but the
// pictures two shown images carry (DAO::playerAvatar, DAO::playerBorder);
// a picture's name is its name in its atlas, cut before the first "(" as
// copies of a picture carry a suffix in parentheses.
//
// The record is read before the screens are built, so the state first gets
// two holder images (Hold) that the loader paints; when the top bar is built
// its own images take over (TakeOver) with the pictures the holders carried.
// Every other screen shows copies (Copy) refreshed on OnUpdateAvatar.
#include <optional>
#include <string>

class DAO;
class Object;

namespace PlayerPictures {
// "avatarAtlas/Avatar_03(Clone)" gives "Avatar_03"; none without an image or a picture.
std::optional<std::string> PictureName(const Object* image);

// Gives `dao` an avatar and a border image under `holder` where it has none; call before the record is loaded.
void Hold(Object& holder, DAO& dao);

// `shown` (an object with an Image) becomes `field`'s image, showing what the old one showed; the old holder goes.
void TakeOver(Object* shown, Object*& field);

// `to` shows the picture `from` shows (none when `from` has none); nothing when `to` has no Image.
void Copy(Object* to, const Object* from);
}  // namespace PlayerPictures
