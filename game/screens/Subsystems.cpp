#include "game/screens/Subsystems.h"

#include "game/play/PlayComponents.h"

const std::vector<Subsystem>& Subsystems() {
    static const std::vector<Subsystem> list = {
        {"play", &PlayComponents::Register, {"game.json"}, &PlayComponents::Wire},
    };
    return list;
}
