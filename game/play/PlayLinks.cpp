/*
 * Keeps the one shared PlayLinks object, built on first use; Reset assigns over it, so references
 * from Get stay valid.
 */
#include "game/play/PlayLinks.h"

PlayLinks& PlayLinks::Get() {
    static PlayLinks links;
    return links;
}

void PlayLinks::Reset() { Get() = PlayLinks{}; }
