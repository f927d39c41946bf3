#include "game/play/PlayLinks.h"

PlayLinks& PlayLinks::Get() {
    static PlayLinks links;
    return links;
}

void PlayLinks::Reset() { Get() = PlayLinks{}; }

std::string PlayLinks::Localized(const std::string& key) const {
    return getLocalizedText ? getLocalizedText(key) : key;
}
