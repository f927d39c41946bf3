/*
 * Registers the two layout component types of the translation side and creates the one manager,
 * handing it the table's text and the device language.
 */
#include "game/ui/Localization.h"

#include "engine/device/Device.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/ui/LanguageScreen.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/Translatable.h"

namespace Localization {

void Register(ComponentRegistry& r) {
    r.Register<Translatable>("Translatable");
    r.Register<LanguageScreen>(LanguageScreen::NAME);
}

LocalizationManager& Start(Object& holder, const std::string& assetsDir) {
    // An existing manager is returned as it is: the holder is left alone and the table file is not
    // read again.
    if (LocalizationManager::instance) return *LocalizationManager::instance;
    return *holder.AddComponent<LocalizationManager>(LocalizationManager::ReadTable(assetsDir + "/" + TABLE),
                                                     Device::SystemLanguage());
}

}  // namespace Localization
