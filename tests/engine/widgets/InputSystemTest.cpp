/*
 * Checks how the input system finds what lies under a pointer and which handlers then hear about
 * it. Raycast tests lay out overlapping panels and switch off one property at a time to see which
 * object is hit. Event tests send presses, moves and releases through the driver and count what
 * arrives at buttons and probe components, covering clicks, drags, several pointers at once and
 * objects that vanish midway. The last test shows that fed events wait for a scene step while
 * dispatched ones act immediately.
 */
#include "engine/widgets/InputSystem.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Input.h"
#include "engine/widgets/ScrollView.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
// Counts what reaches it; a stand-in for any game component with handlers.
struct PointerProbe : Component, PressHandler, ClickHandler, DragHandler {
    int downs = 0, ups = 0, clicks = 0, begins = 0, drags = 0, ends = 0;
    // Movement reported by the latest OnDrag only, not the total since the press.
    Vec2 lastDelta;
    void OnPointerDown(const PointerData&) override { ++downs; }
    void OnPointerUp(const PointerData&) override { ++ups; }
    void OnPointerClick(const PointerData&) override { ++clicks; }
    void OnBeginDrag(const PointerData&) override { ++begins; }
    void OnDrag(const PointerData& e) override {
        ++drags;
        lastDelta = e.delta;
    }
    void OnEndDrag(const PointerData&) override { ++ends; }
};

// A receiver that also takes drags begun elsewhere (a scratch surface).
struct EnterProbe : Component, DragEnterHandler {
    // `begins` is counted to show that a drag taken on entry starts with OnDragEnter and not with
    // OnBeginDrag.
    int enters = 0, begins = 0, drags = 0, ends = 0;
    Vec2 enteredAt, enteredFrom;
    void OnDragEnter(const PointerData& e) override {
        ++enters;
        enteredAt = e.position;
        // Position minus delta is where the pointer was before the move that brought it in.
        enteredFrom = e.position - e.delta;
    }
    void OnBeginDrag(const PointerData&) override { ++begins; }
    void OnDrag(const PointerData&) override { ++drags; }
    void OnEndDrag(const PointerData&) override { ++ends; }
};

struct InputTest : UiTest {
    // The Image is what makes the box a raycast target; a bare Box would not be hit.
    Object* Panel(Object* parent, const std::string& name, float x, float y, float w, float h) {
        Object* o = Box(parent, name, x, y, w, h);
        o->AddComponent<Image>();
        return o;
    }
    Button* MakeButton(Object* parent, const std::string& name, float x, float y, int* clicks) {
        Object* o = Panel(parent, name, x, y, 200, 100);
        auto* b = o->AddComponent<Button>();
        // The counter's address is both the owner key and the target of the increment, so it must
        // stay alive while clicks can arrive.
        b->onClick.Subscribe(clicks, [clicks] { ++*clicks; });
        return b;
    }
};
}  // namespace

TEST_F(InputTest, TheTopMostRaycastTargetWinsAndHiddenOrPassiveOnesAreSkipped) {
    Object* back = Panel(canvas, "Back", 0, 0, 500, 500);
    Object* child = Panel(back, "Child", 100, 100, 100, 100);
    Object* front = Panel(canvas, "Front", 150, 150, 200, 200);  // later sibling: above Back and its child
    // Lies inside all three: Back covers 0 to 500, Child 100 to 200 and Front 150 to 350.
    const Vec2 overlap{175, 175};

    EXPECT_EQ(input.Raycast(overlap), front);
    EXPECT_EQ(input.RaycastAll(overlap), (std::vector<Object*>{front, child, back}));
    EXPECT_EQ(input.Raycast({120, 120}), child);  // children draw over their parent

    // From here the top object is taken out in three different ways: its raycast flag, its
    // object's active state and its Image's enabled state. Each must uncover the next one down.
    front->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(input.Raycast(overlap), child);
    child->SetActive(false);
    EXPECT_EQ(input.Raycast(overlap), back);
    back->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(input.Raycast(overlap), nullptr);
    EXPECT_EQ(input.Raycast({2000, 10}), nullptr);
}

TEST_F(InputTest, FadeGroupsLetThePointerThroughWhenNotBlockingOrFullyTransparent) {
    Object* back = Panel(canvas, "Back", 0, 0, 500, 500);
    Object* popup = Panel(canvas, "Popup", 0, 0, 500, 500);
    Object* inner = Panel(popup, "Inner", 0, 0, 100, 100);
    auto* group = popup->AddComponent<FadeGroup>();

    // Half transparent still catches the pointer; only an alpha of 0 lets it through.
    group->alpha = 0.5f;
    EXPECT_EQ(input.Raycast({50, 50}), inner);
    group->alpha = 0;
    EXPECT_EQ(input.Raycast({50, 50}), back);
    // Restored first, so that the next miss comes from blocksRaycasts alone.
    group->alpha = 1;
    group->blocksRaycasts = false;
    EXPECT_EQ(input.Raycast({50, 50}), back);
    // A disabled group stops counting, so its blocksRaycasts of false no longer applies.
    group->SetEnabled(false);
    EXPECT_EQ(input.Raycast({50, 50}), inner);
    EXPECT_FLOAT_EQ(inner->GetComponent<Image>()->DrawColor().a, 1);
    group->SetEnabled(true);
    group->alpha = 0.5f;
    inner->AddComponent<FadeGroup>()->alpha = 0.5f;
    // Nested groups multiply: 0.5 times 0.5.
    EXPECT_FLOAT_EQ(inner->GetComponent<Image>()->DrawColor().a, 0.25f);
}

TEST_F(InputTest, AlphaThresholdUsesThePixelsUnderThePoint) {
    Object* back = Panel(canvas, "Back", 0, 0, 400, 400);
    // Left half opaque, right half faint: a round button's transparent corners.
    auto pixels = std::make_shared<Pixels>(4, 2, Pixels::Pack(255, 255, 255, 255));
    // Columns 2 and 3 get alpha 60, about 0.235 of full, which lies between the two thresholds
    // tried below.
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) pixels->At(x, y) = Pixels::Pack(255, 255, 255, 60);
    // The asset registry is shared between tests, so it is emptied here and again at the end to
    // keep this sprite from leaking.
    Assets::Get().Clear();
    Sprite sprite;
    sprite.name = "uiAtlas/Round";
    sprite.pixels = pixels;
    Assets::Get().Add(sprite);
    // Four pixels across 400 units make each 100 wide: x = 100 falls in the opaque half and x =
    // 300 in the faint one.
    Object* round = Panel(canvas, "Round", 0, 0, 400, 200);
    auto* img = round->GetComponent<Image>();
    img->sprite = "uiAtlas/Round";

    EXPECT_EQ(input.Raycast({300, 100}), round);  // no threshold: the whole rectangle
    img->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_EQ(input.Raycast({100, 100}), round);
    EXPECT_EQ(input.Raycast({300, 100}), back);   // 60/255 < 0.5 passes through
    // Now 0.235 is above the threshold, so the faint half counts as a hit.
    img->alphaHitTestMinimumThreshold = 0.2f;
    EXPECT_EQ(input.Raycast({300, 100}), round);

    // Pixels held directly behave the same; preserveAspect leaves the bars outside the picture.
    img->sprite.clear();
    img->pixels = pixels;
    img->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_EQ(input.Raycast({300, 100}), back);
    RectMath::SetSize(*round, {400, 400});
    img->preserveAspect = true;  // 4:2 picture drawn 400 x 200 in the middle
    // The picture covers y 100 to 300, so y = 50 is in the empty bar above it, while (100, 200)
    // below is in its opaque half.
    EXPECT_EQ(input.Raycast({100, 50}), back);
    EXPECT_EQ(input.Raycast({100, 200}), round);
    Assets::Get().Clear();
}

TEST_F(InputTest, MasksAndRotationShapeTheHitArea) {
    Object* viewport = Panel(canvas, "Viewport", 100, 100, 300, 300);
    viewport->AddComponent<RectMask>();
    // In canvas units the row runs from y 350 to 550 while the viewport ends at 400, so y = 420 is
    // inside the row but cut off by the mask.
    Object* row = Panel(viewport, "Row", 0, 250, 300, 200);  // half of it hangs below the viewport
    EXPECT_EQ(input.Raycast({200, 380}), row);
    EXPECT_EQ(input.Raycast({200, 420}), nullptr);

    Object* needle = Panel(canvas, "Needle", 600, 600, 200, 20);
    // The turned box covers x 580 to 600 and y 600 to 800. The point (590, 700) hits it, while
    // (700, 610), inside the unrotated box, misses.
    needle->rect.rotation = 90;  // now points down from (600,600)
    EXPECT_EQ(input.Raycast({590, 700}), needle);
    EXPECT_EQ(input.Raycast({700, 610}), nullptr);
}

TEST_F(InputTest, ClickNeedsPressAndReleaseOnTheSameButtonWithoutADrag) {
    int clicks = 0;
    MakeButton(canvas, "Ok", 100, 100, &clicks);
    const Vec2 on{200, 150};

    ui.Tap(on);
    EXPECT_EQ(clicks, 1);
    ui.Press(on);
    ui.Release({900, 900});  // released elsewhere
    EXPECT_EQ(clicks, 1);
    ui.Press(on);
    ui.Move({on.x + 30, on.y});  // beyond the drag threshold and back
    // The release is on the button again, but a press that became a drag stays one and cannot turn
    // back into a click.
    ui.Release(on);
    EXPECT_EQ(clicks, 1);
    ui.Press(on);
    ui.Move({on.x + 5, on.y});  // a wobble is still a click
    ui.Release({on.x + 5, on.y});
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(ui.Tap("Canvas/Ok"));
    EXPECT_EQ(clicks, 3);
}

TEST_F(InputTest, ListenersAreAddedAndRemovedByOwnerAndClonesStartWithout) {
    Object* o = Panel(canvas, "Buy", 0, 0, 200, 100);
    auto* b = o->AddComponent<Button>();
    int mine = 0, theirs = 0;
    // Used only for their addresses. Both hold 0, so telling them apart shows that owners are
    // compared by address and not by value.
    const int ownerA = 0, ownerB = 0;
    b->onClick.Subscribe(&ownerA, [&] { ++mine; });
    b->onClick.Subscribe(&ownerA, [&] { ++mine; });
    b->onClick.Subscribe(&ownerB, [&] { ++theirs; });
    ui.Tap({100, 50});
    EXPECT_EQ(mine, 2);
    // Returns how many listeners were removed; both of this owner's go while the other owner's
    // stays.
    EXPECT_EQ(b->onClick.UnsubscribeOwner(&ownerA), 2u);
    ui.Tap({100, 50});
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(theirs, 2);

    {
        Subscriptions subs;  // a component's owned subscriptions leave with it
        subs.Add(b->onClick, &ownerA, [&] { ++mine; });
        ui.Tap({100, 50});
        EXPECT_EQ(mine, 3);
    }
    ui.Tap({100, 50});
    EXPECT_EQ(mine, 3);

    Object* copy = o->Clone();
    // Listeners are not copied, otherwise tapping the clone would run callbacks meant for the
    // original.
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.Count(), 0u);
}

TEST_F(InputTest, NonInteractableButtonsCatchThePointerButDoNothing) {
    int lower = 0, upper = 0;
    MakeButton(canvas, "Lower", 100, 100, &lower);
    // Same place as Lower and added later, so it covers it completely.
    Button* top = MakeButton(canvas, "Upper", 100, 100, &upper);
    Graphic* look = top->TargetGraphic();

    top->SetInteractable(false);
    EXPECT_EQ(look->tint, top->disabledColor);
    ui.Tap({150, 150});
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(lower, 0);  // covered, so it hears nothing either
    // Pressing from code follows the same rule as a tap and reports the refusal through its
    // result.
    EXPECT_FALSE(top->Press());

    top->SetInteractable(true);
    EXPECT_EQ(look->tint, top->normalColor);
    ui.Press({150, 150});
    EXPECT_EQ(look->tint, top->pressedColor);
    ui.Release({150, 150});
    EXPECT_EQ(look->tint, top->normalColor);
    EXPECT_EQ(upper, 1);

    // A group above makes everything inside it inert, and shows it.
    auto* group = canvas->AddComponent<FadeGroup>();
    group->SetInteractable(false);
    // The button's own flag is still true here; the group's change alone must reach it and
    // recolour it.
    EXPECT_EQ(look->tint, top->disabledColor);
    ui.Tap({150, 150});
    EXPECT_EQ(upper, 1);
    group->SetInteractable(true);
    // With Upper hidden Lower is hit at last, having stayed at 0 through the earlier taps.
    top->Owner()->SetActive(false);  // hidden: the one beneath gets it
    ui.Tap({150, 150});
    EXPECT_EQ(lower, 1);
    // An inactive object refuses a press from code as well, even though it is interactable.
    EXPECT_FALSE(top->Press());
}

TEST_F(InputTest, DragsGoToTheNearestDragHandlerAndThePressLetsGo) {
    Object* list = Panel(canvas, "List", 0, 0, 600, 600);
    auto* scroller = list->AddComponent<PointerProbe>();
    // The row's button takes presses but not drags, so a drag started on it goes up to the list.
    Object* row = Panel(list, "Row", 0, 0, 600, 100);
    int clicks = 0;
    auto* button = row->AddComponent<Button>();
    button->onClick.Subscribe(&clicks, [&] { ++clicks; });

    ui.Press({300, 50});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(scroller->downs, 0);  // the button is nearer
    // Six units is still within the drag threshold; the next move, 30 units from the press, is
    // beyond it.
    ui.Move({300, 56});
    EXPECT_EQ(scroller->begins, 0);
    ui.Move({300, 80});
    EXPECT_EQ(scroller->begins, 1);
    // The move that begins the drag also delivers the first OnDrag.
    EXPECT_EQ(scroller->drags, 1);
    EXPECT_FALSE(button->IsPressed());  // let go as the drag began
    ui.Move({300, 120});
    EXPECT_EQ(scroller->drags, 2);
    // Delta runs from the previous move, 80 to 120, and not from the press at 50.
    ExpectNear(scroller->lastDelta, {0, 40});
    ui.Release({300, 120});
    EXPECT_EQ(scroller->ends, 1);
    EXPECT_EQ(clicks, 0);

    // Below the row, which ends at y = 100, so no button is in the way.
    ui.Tap({300, 300});  // on the list itself: press, release and click all reach it
    EXPECT_EQ(scroller->downs, 1);
    EXPECT_EQ(scroller->ups, 1);
    EXPECT_EQ(scroller->clicks, 1);
}

TEST_F(InputTest, ADragBegunWhereNoneIsTakenGoesToTheFirstReceiverItEntersThatTakesOne) {
    Object* frame = Panel(canvas, "Frame", 0, 0, 600, 400);             // a picture: no handlers
    // Covers x 200 to 400 and y 100 to 300 on the canvas.
    auto* foil = Panel(frame, "Foil", 200, 100, 200, 200)->AddComponent<EnterProbe>();
    auto* list = Panel(canvas, "List", 0, 500, 600, 300)->AddComponent<PointerProbe>();
    int clicks = 0;
    Button* button = MakeButton(canvas, "Button", 0, 850, &clicks);

    // From the frame into the foil: the step in is the drag's first event there.
    ui.Press({100, 200});
    // Far enough to be a drag, but nothing under the press takes it, so it stays open for a
    // receiver met later.
    ui.Move({150, 200});
    EXPECT_EQ(foil->enters, 0);
    ui.Move({250, 200});
    EXPECT_EQ(foil->enters, 1);
    EXPECT_EQ(foil->begins, 0);
    ExpectNear(foil->enteredFrom, {150, 200});
    ExpectNear(foil->enteredAt, {250, 200});
    ui.Move({300, 200});
    ui.Move({500, 200});  // out again: still its drag
    // The entering move was reported through OnDragEnter, so only the two moves after it count.
    EXPECT_EQ(foil->drags, 2);
    ui.Release({500, 200});
    EXPECT_EQ(foil->ends, 1);

    // A drag that a receiver already took stays with it.
    ui.Press({100, 600});
    ui.Move({100, 650});
    // Over the foil, but the list took this drag when it began, so the foil's count stays at 1.
    ui.Move({250, 200});
    ui.Release({250, 200});
    EXPECT_EQ(foil->enters, 1);
    EXPECT_EQ(list->ends, 1);

    // A press on a button lets go when the foil takes the drag; no click follows.
    ui.Press({100, 900});
    EXPECT_TRUE(button->IsPressed());
    // One move both passes the threshold and lands on the foil, so the drag starts and is taken in
    // the same event.
    ui.Move({250, 250});
    EXPECT_EQ(foil->enters, 2);
    EXPECT_FALSE(button->IsPressed());
    // Coming back and releasing over the button must not revive the click.
    ui.Move({100, 900});
    ui.Release({100, 900});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(foil->ends, 2);
}

TEST_F(InputTest, SeveralTouchesAtOnceAreVisibleAndRoutedApart) {
    int a = 0, b = 0;
    MakeButton(canvas, "A", 0, 0, &a);
    MakeButton(canvas, "B", 500, 0, &b);
    // Ids 1 and 2 are touches with separate presses: releasing one clicks its own button and
    // leaves the other held.
    ui.Press({50, 50}, 1);
    ui.Press({550, 50}, 2);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::Touches()[0].pointerId, 1);
    EXPECT_EQ(Input::Touches()[1].position, (Vec2{550, 50}));
    EXPECT_FALSE(Input::MouseHeld());
    ui.Release({550, 50}, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(Input::TouchCount(), 1);
    ui.Release({50, 50}, 1);
    EXPECT_EQ(a, 1);
    // Pointer id 0 counts as the mouse, so it shows in MouseHeld() and not among the touches.
    ui.Press({10, 10}, 0);
    EXPECT_TRUE(Input::MouseHeld());
    EXPECT_EQ(Input::TouchCount(), 0);
    ui.Release({10, 10}, 0);
}

TEST_F(InputTest, AHandlerDestroyedMidPressHearsNothingMore) {
    Object* o = Panel(canvas, "Probe", 0, 0, 300, 300);
    o->AddComponent<PointerProbe>();
    ui.Press({100, 100});
    // The drag makes the system hold the probe as its target, which is the reference that must not
    // outlive the object.
    ui.Move({200, 200});  // dragging now
    o->Destroy();
    scene.Step(1.0 / 60);  // freed at the end of this frame
    ui.Move({250, 250});
    ui.Release({250, 250});  // nothing to call, nothing to crash on (run under ASan)
    // The release still clears the pointer's entry although its target is gone.
    EXPECT_EQ(input.Pointers().size(), 0u);
}

TEST_F(InputTest, EventsFedWaitForTheInputStage) {
    int clicks = 0;
    MakeButton(canvas, "Ok", 0, 0, &clicks);
    // Down and up wait in the same frame; both are kept in order, so the step yields one full
    // click.
    input.Feed(PointerEvent::Down({10, 10}));
    input.Feed(PointerEvent::Up({10, 10}));
    EXPECT_EQ(clicks, 0);
    scene.Step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    // Dispatch skips the queue, so the click is counted without another step.
    input.Dispatch(PointerEvent::Down({10, 10}));
    input.Dispatch(PointerEvent::Up({10, 10}));
    EXPECT_EQ(clicks, 2);
}
