#include "game/play/PlayComponents.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scratch/ScratchManager.h"
#include "game/core/DAO.h"
#include "game/play/AutoScratch.h"
#include "game/play/CardIcon.h"
#include "game/play/CardInfoPopUp.h"
#include "game/play/GameController.h"
#include "game/play/PlayScreenLink.h"
#include "game/play/ScratchAnimation.h"
#include "game/play/ScratchAnimationFeedback.h"
#include "game/play/ScratchController.h"
#include "game/play/ScratchMask.h"
#include "game/play/ScratchPrizeAnimationFeedback.h"
#include "game/play/WinEffect.h"

namespace {
// The scratch surface's pieces, for as long as the engine's registry does
// not name them itself; the properties are the components' own fields.
void RegisterScratchSurface(ComponentRegistry& r) {
    if (!r.Has("ScratchSurface"))
        r.Register("ScratchSurface", [](Object& o, const LayoutProps& p) -> Component* {
            auto* s = o.AddComponent<ScratchSurface>();
            s->foil = p.String("foil", s->foil);
            s->coverSprite = p.String("coverSprite", s->coverSprite);
            s->coverSize = p.Vector("coverSize", s->coverSize);
            s->pixelsPerUnit = p.Number("pixelsPerUnit", s->pixelsPerUnit);
            ScratchBrush brush = s->Brush();
            brush.radius = p.Number("brushRadius", brush.radius);
            brush.hardness = p.Number("brushHardness", brush.hardness);
            if (brush.radius <= 0) p.Fail("brushRadius", "must be above 0");
            s->SetBrush(brush);
            return s;
        });
    if (!r.Has("ScratchManager"))
        r.Register("ScratchManager", [](Object& o, const LayoutProps&) -> Component* { return o.AddComponent<ScratchManager>(); });
    if (!r.Has("EraseProgress"))
        r.Register("EraseProgress", [](Object& o, const LayoutProps&) -> Component* { return o.AddComponent<EraseProgress>(); });
}
}  // namespace

namespace PlayComponents {

void Register(ComponentRegistry& r) {
    RegisterScratchSurface(r);
    r.Register<GameController>("GameController");
    r.Register<AutoScratch>("AutoScratch");
    r.Register<CardIcon>("CardIcon");
    r.Register<CardInfoPopUp>("CardInfoPopUp");
    r.Register<ScratchAnimation>("ScratchAnimation");
    r.Register<ScratchAnimationFeedback>("ScratchAnimationFeedback");
    r.Register<ScratchPrizeAnimationFeedback>("ScratchPrizeAnimationFeedback");
    r.Register<ScratchController>("ScratchController");
    r.Register<ScratchMask>("ScratchMask");
    r.Register<WinEffect>("WinEffect");
    // The game screen's own links until screen navigation brings its component.
    if (!r.Has("ScreenLinkTransition")) r.Register<PlayScreenLink>("ScreenLinkTransition");
}

void Wire(Object& screen) {
    if (!DAO::instance) return;
    DAO& dao = *DAO::instance;
    if (Object* o = screen.Find(GameController::Paths::WINNING_NUMBER)) dao.winningNumberAnimation = o;
    if (Object* o = screen.Find(GameController::Paths::SCRATCH_COIN)) dao.scratchCoin = o;
    if (Object* bg = screen.Find(GameController::Paths::CARD_BG)) {
        dao.cardBG = bg;
        if (Object* title = bg->Find(GameController::Paths::CARD_TITLE)) dao.cardTitle = title;
    }
}

}  // namespace PlayComponents
