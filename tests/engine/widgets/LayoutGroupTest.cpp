/*
 * Builds small widget trees under the fixture's canvas, runs a layout pass and compares the
 * resulting rectangles with sums worked out by hand. Each test sets the group's fields and the
 * children's preferred sizes first, then lays out, and only then reads positions.
 * ForceRebuildLayoutImmediate runs that pass on the spot, while the last test leaves it to
 * scene.Step, as a running screen would. Expected positions are in world space, so they include
 * the container's own offset on the canvas.
 */
#include "engine/widgets/LayoutGroup.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
struct LayoutTest : UiTest {
    // The tests pass -1 for an axis on which the row states no preference, leaving that size to
    // the group. One flex value serves both axes.
    Object* Row(Object* parent, const std::string& name, float prefW, float prefH, float flex = -1) {
        Object* o = parent->AddChild(name);
        auto* e = o->AddComponent<LayoutElement>();
        e->preferredWidth = prefW;
        e->preferredHeight = prefH;
        e->flexibleWidth = e->flexibleHeight = flex;
        return o;
    }
    static Rect Place(const Object& o) { return RectMath::WorldRect(o); }
};
}  // namespace

// Padding reads left, right, top, bottom. The list starts at (100,200) and is 400 wide, so
// children start at x = 100 + 10 and are 400 - 10 - 20 = 370 wide.
TEST_F(LayoutTest, VerticalStacksWithPaddingAndSpacingAndTheFitterSizesTheContent) {
    Object* list = Box(canvas, "List", 100, 200, 400, 10);
    auto* v = list->AddComponent<VerticalLayoutGroup>();
    v->padding = {10, 20, 30, 40};
    v->spacing = 5;
    list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    Object* a = Row(list, "A", -1, 50);
    // An inactive row must take neither its 999 units nor a spacing gap, so B follows A directly:
    // 230 + 50 + 5 = 285.
    Row(list, "Hidden", -1, 999)->SetActive(false);
    Object* b = Row(list, "B", -1, 60);
    Object* loose = Box(list, "Loose", 7, 8, 9, 10);
    loose->AddComponent<LayoutElement>()->ignoreLayout = true;
    Object* c = Row(list, "C", -1, 70);

    LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
    EXPECT_EQ(Place(*a), (Rect{110, 230, 370, 50}));
    EXPECT_EQ(Place(*b), (Rect{110, 285, 370, 60}));
    EXPECT_EQ(Place(*c), (Rect{110, 350, 370, 70}));
    EXPECT_EQ(Place(*loose), (Rect{107, 208, 9, 10}));  // left alone
    EXPECT_EQ(RectMath::Size(*list).y, 30 + 50 + 5 + 60 + 5 + 70 + 40);
}

TEST_F(LayoutTest, HorizontalSharesSpaceByFlexOrSqueezesTowardsMinimum) {
    Object* bar = Box(canvas, "Bar", 0, 0, 500, 100);
    auto* h = bar->AddComponent<HorizontalLayoutGroup>();
    h->spacing = 10;
    h->childForceExpandWidth = true;
    // Three preferred widths and two gaps use 320 of 500. The spare 180 is shared equally, 60
    // each, so children are 160 wide and start 170 apart.
    Object* k[3] = {Row(bar, "0", 100, -1), Row(bar, "1", 100, -1), Row(bar, "2", 100, -1)};
    LayoutRebuilder::ForceRebuildLayoutImmediate(*bar);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Place(*k[i]), (Rect{170.0f * i, 0, 160, 100})) << i;

    // Too narrow: each child lies between its minimum and its preferred width.
    h->childForceExpandWidth = false;
    for (Object* o : k) o->GetComponent<LayoutElement>()->minWidth = 50;
    // The gaps leave 245 - 20 = 225 for children that want 300 and need at least 150. That is
    // halfway, so each gets 50 + 0.5 * 50 = 75, and the third starts at 2 * (75 + 10) = 170.
    RectMath::SetSize(*bar, {245, 100});
    LayoutRebuilder::ForceRebuildLayoutImmediate(*bar);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(RectMath::Size(*k[i]).x, 75) << i;
    EXPECT_FLOAT_EQ(Place(*k[2]).x, 170);
}

TEST_F(LayoutTest, AlignmentPlacesUncontrolledChildrenInTheFreeSpace) {
    Object* box = Box(canvas, "Box", 0, 0, 500, 300);
    auto* h = box->AddComponent<HorizontalLayoutGroup>();
    // With size control off the children keep their own sizes and the group only moves them. The
    // row is 100 + 20 + 200 = 320 wide, so centring starts it at (500 - 320) / 2 = 90.
    h->childControlWidth = h->childControlHeight = false;
    h->childForceExpandWidth = false;
    h->spacing = 20;
    h->childAlignment = TextAnchor::MiddleCenter;
    Object* a = Box(box, "A", 0, 0, 100, 50);
    Object* b = Box(box, "B", 0, 0, 200, 80);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*box);
    EXPECT_EQ(Place(*a), (Rect{90, 125, 100, 50}));
    EXPECT_EQ(Place(*b), (Rect{210, 110, 200, 80}));

    h->childAlignment = TextAnchor::LowerRight;
    // Reversing puts B first. The row now ends at the right edge, so B starts at 500 - 320 = 180
    // and A at 180 + 200 + 20 = 400, both resting on the bottom edge.
    h->reverseArrangement = true;
    LayoutRebuilder::ForceRebuildLayoutImmediate(*box);
    EXPECT_EQ(Place(*b), (Rect{180, 220, 200, 80}));
    EXPECT_EQ(Place(*a), (Rect{400, 250, 100, 50}));
}

TEST_F(LayoutTest, GridFillsRowsFromTheStartCornerAndFitsItsHeight) {
    Object* grid = Box(canvas, "Grid", 0, 0, 400, 10);
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 80};
    g->spacing = {10, 20};
    g->padding = {5, 5, 15, 15};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 3;
    grid->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    std::vector<Object*> cells;
    // Seven cells in three columns need three rows. Cell 4 is row 1, column 1: x = 5 + 110 and y =
    // 15 + 100.
    for (int i = 0; i < 7; ++i) cells.push_back(grid->AddChild("Cell" + std::to_string(i)));
    LayoutRebuilder::ForceRebuildLayoutImmediate(*grid);
    EXPECT_EQ(RectMath::Size(*grid).y, 15 + 3 * 80 + 2 * 20 + 15);
    EXPECT_EQ(Place(*cells[0]), (Rect{5, 15, 100, 80}));
    EXPECT_EQ(Place(*cells[4]), (Rect{115, 115, 100, 80}));
    EXPECT_EQ(Place(*cells[6]), (Rect{5, 215, 100, 80}));

    g->startCorner = GridLayoutGroup::Corner::UpperRight;
    g->startAxis = GridLayoutGroup::Axis::Vertical;
    // Three columns take 320 and a fourth would need 430. The used block still starts at the left
    // padding, so its right-most column is at 5 + 2 * 110 = 225, and cells now run downwards
    // first.
    g->constraint = GridLayoutGroup::Constraint::Flexible;  // 3 columns fit in 390
    LayoutRebuilder::ForceRebuildLayoutImmediate(*grid);
    EXPECT_EQ(Place(*cells[0]), (Rect{225, 15, 100, 80}));  // top of the right-most used column
    EXPECT_EQ(Place(*cells[1]), (Rect{225, 115, 100, 80}));
}

// A wrapped label's height depends on its width, so widths must be final through the whole tree
// before any height is taken. The row's 80 is the 60-unit icon plus 10 above and below.
TEST_F(LayoutTest, NestedGroupsSettleWidthsBeforeWrappedTextHeights) {
    Object* column = Box(canvas, "Column", 0, 0, 300, 10);
    auto* v = column->AddComponent<VerticalLayoutGroup>();
    v->childForceExpandWidth = true;
    column->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    Object* row = column->AddChild("Row");
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {0, 0, 10, 10};
    Row(row, "Icon", 60, 60);
    Object* label = column->AddChild("Label");
    auto* t = label->AddComponent<Text>();
    t->SetFontSize(40);
    t->SetText("a long line of text that has to wrap");

    LayoutRebuilder::ForceRebuildLayoutImmediate(*column);
    EXPECT_FLOAT_EQ(RectMath::Size(*row).y, 80);
    EXPECT_FLOAT_EQ(RectMath::Size(*label).x, 300);
    const float wrappedHeight = t->PreferredSize(300).y;  // by whichever measurer is installed
    EXPECT_GT(wrappedHeight, t->PreferredSize().y);  // really wrapped
    EXPECT_FLOAT_EQ(RectMath::Size(*label).y, wrappedHeight);
    EXPECT_FLOAT_EQ(RectMath::Size(*column).y, 80 + wrappedHeight);
}

TEST_F(LayoutTest, TheCanvasLaysOutClonedRowsAndTextChangesEveryFrame) {
    Object* list = Box(canvas, "List", 0, 0, 200, 10);
    list->AddComponent<VerticalLayoutGroup>()->spacing = 10;
    list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
    Object* tmpl = Row(list, "Template", -1, 40);
    tmpl->SetActive(false);
    // The inactive template stays as child 0 and takes no room, so the clones are children 1 to 3
    // and the last one sits at 2 * (40 + 10) = 100.
    for (int i = 0; i < 3; ++i) tmpl->Clone(list)->SetActive(true);
    scene.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(RectMath::Size(*list).y, 3 * 40 + 2 * 10);
    EXPECT_FLOAT_EQ(Place(*list->Child(3)).y, 100);

    list->Child(2)->SetActive(false);
    scene.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(RectMath::Size(*list).y, 2 * 40 + 10);
    EXPECT_FLOAT_EQ(Place(*list->Child(3)).y, 50);
}
