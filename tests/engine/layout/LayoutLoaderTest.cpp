/*
 * Feeds layout JSON to LayoutLoader, mostly as strings, and checks either the object tree it hangs
 * under a canvas or the error it returns. The fixture registers three components of its own beside
 * the engine's widgets, and one of them writes its callbacks to a journal so that their order can
 * be compared. Good layouts are checked for values, placement and clones. Bad ones are checked for
 * the wording of the error and for leaving the canvas without children, since a load either
 * succeeds whole or attaches nothing.
 */
#include "engine/layout/LayoutLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"

namespace {
// Points at the running fixture's heard, because the registry makes the Spinners and hands them no
// reference to the test. It is null outside a fixture, so the callbacks test it before writing.
std::vector<std::string>* journal = nullptr;

// A game component as another layer would register it.
struct Spinner : Component {
    float speed = 1;
    std::string target;
    int laps = 0;
    // Each read passes a fallback, so a key missing from the JSON is no error: a bare {"type":
    // "Spinner"} keeps speed 1 and laps 0. A value of the wrong kind, such as laps 2.5, fails the
    // whole load.
    void Configure(const LayoutProps& p) {
        speed = p.Number("speed", speed);
        target = p.String("target", "");
        laps = p.Int("laps", laps);
    }
    // Records the bare name and not the path, so objects in one test need different names to be
    // told apart.
    void OnCreate() override {
        if (journal) journal->push_back("create " + Owner()->Name());
    }
    // An object loaded as a template does not get here on loading; a clone of it does once it is
    // made active.
    void OnShow() override {
        if (journal) journal->push_back("show " + Owner()->Name());
    }
};

// With no Configure to receive them, a key beside "type" is refused: "size": 3 ends in "Marker
// takes no properties".
struct Marker : Component {};  // takes no properties

struct RawReader : Component {  // reads its JSON itself
    int count = 0;
    // at throws when the key is missing and get throws when the value is no number. For "four" the
    // loader catches the exception and returns its text as the error, after the object and the
    // component.
    void Configure(const nlohmann::json& j) { count = j.at("count").get<int>(); }
};

// Holds an empty canvas to load into and a registry that knows the engine's widgets as well as the
// three types above. heard is declared before scene so that it outlives the scene's objects,
// members being destroyed in reverse order.
struct LoaderTest : testing::Test {
    std::vector<std::string> heard;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    ComponentRegistry registry;

    LoaderTest() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        registry.Register<Spinner>("Spinner");
        registry.Register<Marker>("Marker");
        registry.Register<RawReader>("RawReader");
        journal = &heard;
    }
    // This body runs before the members are destroyed, so no callback can write to heard while the
    // scene is being torn down.
    ~LoaderTest() override { journal = nullptr; }

    // Nothing is read from disk here: "test.json" is just the name that errors quote.
    LayoutResult Load(const std::string& json) { return LayoutLoader::LoadString(json, "test.json", *canvas, registry); }
};
}  // namespace

TEST_F(LoaderTest, TheGalleryLoadsWithEveryWidgetAndThePlaceholders) {
    const std::string path = std::string(SCRATCH_SOURCE_DIR) + "/assets/layout/gallery.json";
    const LayoutResult r = LayoutLoader::LoadFile(path, *canvas, registry);
    ASSERT_TRUE(r) << r.error;
    Object& g = *r.root;
    // The canvas hangs below the scene's own root object, which is why the path starts with
    // "Root".
    EXPECT_EQ(g.Path(), "Root/Canvas/Gallery");
    for (const char* name : {"TweenBox", "AnimBox", "ScratchCard/ScratchArea"}) EXPECT_NE(g.Find(name), nullptr) << name;

    EXPECT_FALSE(g.GetComponentsInChildren<Button>().empty());
    EXPECT_FALSE(g.GetComponentsInChildren<FadeGroup>().empty());
    EXPECT_FALSE(g.GetComponentsInChildren<GridLayoutGroup>().empty());
    ASSERT_NE(g.GetComponentInChildren<Slider>(), nullptr);
    // This value and the names, counts and texts below mirror gallery.json, so a change to that
    // file has to be matched here.
    EXPECT_FLOAT_EQ(g.GetComponentInChildren<Slider>()->Value(), 0.6f);
    ASSERT_NE(g.GetComponentInChildren<InputField>(), nullptr);
    EXPECT_FALSE(g.Find("Buttons/BtnLocked")->GetComponent<Button>()->IsInteractable());
    EXPECT_GT(g.Find("Buttons/BtnClose")->GetComponent<Image>()->alphaHitTestMinimumThreshold, 0);

    auto* dropdown = g.GetComponentInChildren<Dropdown>();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->options.size(), 7u);
    EXPECT_EQ(dropdown->options[1], (DropdownOption{"Portugal", "flagsAtlas/pt"}));
    EXPECT_EQ(dropdown->Find("Label")->GetComponent<Text>()->GetText(), "Brasil");  // refreshed when shown

    const auto& runs = g.Find("Texts/PriceText")->GetComponent<Text>()->Runs();
    // The sprite inside the price text becomes a run of its own, the second of the two.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].sprite, "DiamondAsset");

    Object* content = g.Find("ListScroll/Viewport/Content");
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->Find("RowTemplate")->IsActiveSelf());
    scene.Step(1.0 / 60);  // the canvas lays the rows out before the first draw
    const float y0 = RectMath::WorldRect(*content->Find("Row0")).y;
    const float y1 = RectMath::WorldRect(*content->Find("Row1")).y;
    // The distance between the tops of neighbouring rows: the height of a row plus the gap after
    // it.
    EXPECT_FLOAT_EQ(y1 - y0, 108);
    EXPECT_GT(RectMath::Size(*content).y, RectMath::Size(*g.Find("ListScroll/Viewport")).y);  // so it scrolls
}

TEST_F(LoaderTest, RegisteredComponentsAreConfiguredAndCreatedBeforeAnyIsShown) {
    const LayoutResult r = Load(R"({
        "name": "Screen",
        "components": [{"type": "Spinner", "speed": 2.5, "target": "Screen/Wheel", "laps": 3}],
        "children": [
            {"name": "Wheel", "rect": {"anchors": "center", "size": [200, 100], "scale": 2, "rotation": 15},
             "components": [{"type": "Spinner"}, {"type": "Marker"}, {"type": "RawReader", "count": 4}]},
            {"name": "Row", "template": true, "components": [{"type": "Spinner"}]}
        ]
    })");
    // ASSERT and not EXPECT, because root is dereferenced from here on and a failed load has no
    // tree to look at.
    ASSERT_TRUE(r) << r.error;
    auto* spin = r.root->GetComponent<Spinner>();
    EXPECT_FLOAT_EQ(spin->speed, 2.5f);
    EXPECT_EQ(spin->target, "Screen/Wheel");
    EXPECT_EQ(spin->laps, 3);
    Object* wheel = r.root->Find("Wheel");
    EXPECT_EQ(wheel->GetComponent<RawReader>()->count, 4);
    // A single number for "scale" sets both axes.
    EXPECT_EQ(wheel->rect.localScale, (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(wheel->rect.rotation, 15);
    // The layout gives no pivot, so this one comes from the "center" anchors preset.
    EXPECT_EQ(wheel->rect.pivot, (Vec2{0.5f, 0.5f}));
    // Creation passes through the whole tree first, parents before children and siblings in file
    // order; showing starts only afterwards. Row is created too but, as a template, stays inactive
    // and has no "show" entry. Components may thus rely in OnShow on all others of the layout
    // having been created.
    EXPECT_EQ(heard, (std::vector<std::string>{"create Screen", "create Wheel", "create Row", "show Screen", "show Wheel"}));

    // The clone of a template starts inactive like its source and keeps its name, so SetActive
    // adds a second, now visible, "Row" to the journal.
    Object* row = r.root->Find("Row")->Clone();
    row->SetActive(true);
    EXPECT_EQ(heard.back(), "show Row");
}

// Each widget given every key of its own, each away from its default: the
// values land where the widget keeps them (the base's keys included), and a
// clone of it keeps every one of them.
TEST_F(LoaderTest, EachWidgetReadsEveryKeyItTakesAndItsClonesKeepThem) {
    // Four different colours, so that a value landing in the wrong field shows up as a mismatch.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, grey{0.5f, 0.5f, 0.5f, 0.5f};
    // A fragment without its outer braces, which withSelectable splices into the JSON of each
    // widget derived from Selectable.
    const char* selectable = R"("interactable": false, "normalColor": [1, 0, 0, 1], "pressedColor": [0, 1, 0, 1],
                                "disabledColor": [0, 0, 1, 1], "target": "Look")";
    auto checkSelectable = [&](const Selectable& s) {
        EXPECT_FALSE(s.Interactable());
        EXPECT_EQ(s.normalColor, red);
        EXPECT_EQ(s.pressedColor, green);
        EXPECT_EQ(s.disabledColor, blue);
        EXPECT_EQ(s.targetPath, "Look");
    };
    // The comma before the widget's own keys is added only when there are some. Button passes "",
    // and a comma before the closing brace would make the JSON invalid.
    auto withSelectable = [&](const char* type, const char* own) {
        return std::string("{\"type\": \"") + type + "\", " + selectable + (*own ? ", " : "") + own + "}";
    };
    // Each entry pairs the JSON of one component with a check that takes the finished object, so
    // the loop at the end can run the same check on the loaded object and on its clone. A key
    // added to a widget needs to be added both to the JSON and to the check.
    const std::vector<std::pair<std::string, std::function<void(Object&)>>> cases = {
        {R"({"type": "Canvas", "size": [720, 1280], "autoLayout": false})",
         [](Object& o) {
             EXPECT_EQ(o.GetComponent<Canvas>()->size, (Vec2{720, 1280}));
             EXPECT_FALSE(o.GetComponent<Canvas>()->autoLayout);
         }},
        {R"({"type": "Image", "color": [0.5, 0.5, 0.5, 0.5], "raycastTarget": false, "sprite": "uiAtlas/Coin",
             "preserveAspect": true, "border": {"left": 1, "right": 2, "top": 3}, "alphaHitTestMinimumThreshold": 0.25})",
         [&](Object& o) {
             const Image& i = *o.GetComponent<Image>();
             EXPECT_EQ(i.color, grey);
             EXPECT_FALSE(i.raycastTarget);
             EXPECT_EQ(i.sprite, "uiAtlas/Coin");
             EXPECT_TRUE(i.preserveAspect);
             // A side left out of "border" is 0, here the bottom. The array is read as left, top,
             // right, bottom, which is why 1, 2, 3 from the JSON appear as 1, 3, 2.
             EXPECT_EQ((std::array{i.border.left, i.border.top, i.border.right, i.border.bottom}), (std::array{1.0f, 3.0f, 2.0f, 0.0f}));
             EXPECT_FLOAT_EQ(i.alphaHitTestMinimumThreshold, 0.25f);
         }},
        {R"({"type": "Text", "color": [0.5, 0.5, 0.5, 0.5], "raycastTarget": false, "richText": false, "text": "<b>Hi</b>",
             "font": "display", "fontSize": 72, "alignment": "right", "verticalAlignment": "bottom", "wrap": false,
             "lineSpacing": 1.5, "outlineColor": [1, 0, 0, 1], "outlineWidth": 3})",
         [&](Object& o) {
             const Text& t = *o.GetComponent<Text>();
             EXPECT_EQ(t.color, grey);
             EXPECT_FALSE(t.raycastTarget);
             EXPECT_FALSE(t.RichText());
             EXPECT_EQ(t.GetText(), "<b>Hi</b>");
             EXPECT_EQ(t.Font(), Text::DISPLAY_FONT);
             EXPECT_FLOAT_EQ(t.FontSize(), 72);
             EXPECT_EQ(t.HorizontalAlign(), HAlign::Right);
             EXPECT_EQ(t.VerticalAlign(), VAlign::Bottom);
             EXPECT_FALSE(t.Wrap());
             EXPECT_FLOAT_EQ(t.LineSpacing(), 1.5f);
             EXPECT_EQ(t.OutlineColor(), red);
             EXPECT_FLOAT_EQ(t.OutlineWidth(), 3);
         }},
        {withSelectable("Button", ""), [&](Object& o) { checkSelectable(*o.GetComponent<Button>()); }},
        {R"({"type": "FadeGroup", "alpha": 0.5, "blocksRaycasts": false, "interactable": false})",
         [](Object& o) {
             const FadeGroup& g = *o.GetComponent<FadeGroup>();
             EXPECT_FLOAT_EQ(g.alpha, 0.5f);
             EXPECT_FALSE(g.blocksRaycasts);
             EXPECT_FALSE(g.interactable);
         }},
        {withSelectable("Slider", R"("direction": "bottomToTop", "fill": "F", "handle": "H", "track": "T", "min": 10,
                                     "max": 20, "wholeNumbers": true, "value": 14.6)"),
         [&](Object& o) {
             const Slider& s = *o.GetComponent<Slider>();
             checkSelectable(s);
             EXPECT_EQ(s.direction, Slider::Direction::BottomToTop);
             // Joining the paths compares all three at once, as two swapped keys would give
             // another string than "FHT".
             EXPECT_EQ(s.fillPath + s.handlePath + s.trackPath, "FHT");
             EXPECT_FLOAT_EQ(s.MinValue(), 10);
             EXPECT_FLOAT_EQ(s.MaxValue(), 20);
             EXPECT_TRUE(s.WholeNumbers());
             // 14.6 lies inside 10 to 20, so the range leaves it alone, and wholeNumbers then
             // rounds it to the nearest whole number, 15, instead of cutting it to 14.
             EXPECT_FLOAT_EQ(s.Value(), 15);
         }},
        {withSelectable("InputField", R"("contentType": "pin", "lineType": "multiLine", "characterLimit": 4,
                                         "textObject": "T", "placeholder": "P", "caretBlinkRate": 2, "text": "12345")"),
         [&](Object& o) {
             const InputField& f = *o.GetComponent<InputField>();
             checkSelectable(f);
             EXPECT_EQ(f.contentType, InputField::ContentType::Pin);
             EXPECT_EQ(f.lineType, InputField::LineType::MultiLine);
             EXPECT_EQ(f.characterLimit, 4);
             EXPECT_EQ(f.textPath + f.placeholderPath, "TP");
             EXPECT_FLOAT_EQ(f.caretBlinkRate, 2);
             EXPECT_EQ(f.GetText(), "1234");  // the limit applies to the layout's text too
         }},
        {withSelectable("Dropdown", R"("caption": "C", "captionIcon": "I", "template": "T", "itemHeight": 50,
                                       "maxVisibleItems": 3, "options": ["A", {"text": "B", "sprite": "flagsAtlas/br"}], "value": 1)"),
         [&](Object& o) {
             const Dropdown& d = *o.GetComponent<Dropdown>();
             checkSelectable(d);
             EXPECT_EQ(d.captionPath + d.captionIconPath + d.templatePath, "CIT");
             EXPECT_FLOAT_EQ(d.itemHeight, 50);
             EXPECT_EQ(d.maxVisibleItems, 3);
             // An option may be a plain string, which leaves its sprite empty, or an object with
             // both text and sprite.
             EXPECT_EQ(d.options, (std::vector<DropdownOption>{{"A", ""}, {"B", "flagsAtlas/br"}}));
             // The index counts from zero, so 1 selects "B", the last of the two options.
             EXPECT_EQ(d.Value(), 1);
         }},
        {R"({"type": "ScrollView", "horizontal": true, "vertical": false, "movement": "clamped", "elasticity": 0.3,
             "inertia": false, "decelerationRate": 0.5, "scrollSensitivity": 10, "viewport": "V", "content": "V/C"})",
         [](Object& o) {
             const ScrollView& s = *o.GetComponent<ScrollView>();
             EXPECT_TRUE(s.horizontal);
             EXPECT_FALSE(s.vertical);
             EXPECT_EQ(s.movement, ScrollView::Movement::Clamped);
             EXPECT_FLOAT_EQ(s.elasticity, 0.3f);
             EXPECT_FALSE(s.inertia);
             EXPECT_FLOAT_EQ(s.decelerationRate, 0.5f);
             EXPECT_FLOAT_EQ(s.scrollSensitivity, 10);
             EXPECT_EQ(s.viewportPath + " " + s.contentPath, "V V/C");
         }},
        {R"({"type": "HorizontalLayoutGroup", "padding": 7, "childAlignment": "lowerCenter", "spacing": 5,
             "childControlWidth": false, "childControlHeight": false, "childForceExpandWidth": false,
             "childForceExpandHeight": false, "reverseArrangement": true})",
         [](Object& o) {
             const HorizontalLayoutGroup& g = *o.GetComponent<HorizontalLayoutGroup>();
             // One number for "padding" applies to all four sides.
             EXPECT_EQ(g.padding, (Padding{7, 7, 7, 7}));
             EXPECT_EQ(g.childAlignment, TextAnchor::LowerCenter);
             EXPECT_FLOAT_EQ(g.spacing, 5);
             EXPECT_FALSE(g.childControlWidth || g.childControlHeight || g.childForceExpandWidth || g.childForceExpandHeight);
             EXPECT_TRUE(g.reverseArrangement);
         }},
        {R"({"type": "GridLayoutGroup", "padding": {"left": 1, "right": 2, "top": 3, "bottom": 4}, "childAlignment": "middleRight",
             "cellSize": [50, 60], "spacing": [5, 6], "startCorner": "lowerRight", "startAxis": "vertical",
             "constraint": "fixedRowCount", "constraintCount": 3})",
         [](Object& o) {
             const GridLayoutGroup& g = *o.GetComponent<GridLayoutGroup>();
             // The four sides differ so that mixed-up sides are noticed; Padding lists them as
             // left, right, top, bottom.
             EXPECT_EQ(g.padding, (Padding{1, 2, 3, 4}));
             EXPECT_EQ(g.childAlignment, TextAnchor::MiddleRight);
             EXPECT_EQ(g.cellSize, (Vec2{50, 60}));
             EXPECT_EQ(g.spacing, (Vec2{5, 6}));
             EXPECT_EQ(g.startCorner, GridLayoutGroup::Corner::LowerRight);
             EXPECT_EQ(g.startAxis, GridLayoutGroup::Axis::Vertical);
             EXPECT_EQ(g.constraint, GridLayoutGroup::Constraint::FixedRowCount);
             EXPECT_EQ(g.constraintCount, 3);
         }},
        {R"({"type": "ContentSizeFitter", "horizontalFit": "minSize", "verticalFit": "preferredSize"})",
         [](Object& o) {
             EXPECT_EQ(o.GetComponent<ContentSizeFitter>()->horizontalFit, ContentSizeFitter::Fit::MinSize);
             EXPECT_EQ(o.GetComponent<ContentSizeFitter>()->verticalFit, ContentSizeFitter::Fit::PreferredSize);
         }},
        {R"({"type": "LayoutElement", "ignoreLayout": true, "minWidth": 1, "minHeight": 2, "preferredWidth": 3,
             "preferredHeight": 4, "flexibleWidth": 5, "flexibleHeight": 6})",
         [](Object& o) {
             const LayoutElement& e = *o.GetComponent<LayoutElement>();
             EXPECT_TRUE(e.ignoreLayout);
             // Six different numbers, so that a width read into a height, or a minimum into a
             // preferred size, cannot pass.
             EXPECT_EQ((std::array{e.minWidth, e.minHeight, e.preferredWidth, e.preferredHeight, e.flexibleWidth, e.flexibleHeight}),
                       (std::array{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}));
         }},
    };
    for (const auto& [component, check] : cases) {
        // The object W has no children, so paths such as "Look" or "V/C" name nothing here. The
        // load has to succeed all the same: a path is kept as text and need not lead anywhere at
        // this point.
        const LayoutResult r = Load(R"({"name": "W", "components": [)" + component + "]}");
        ASSERT_TRUE(r) << r.error;
        // Adds the component's JSON to failures inside the checks, which do not say by themselves
        // which case they belong to or whether the clone was being checked.
        SCOPED_TRACE(component);
        check(*r.root);
        check(*r.root->Clone());
    }
}

TEST_F(LoaderTest, RectPresetsAndMarginsPlaceObjects) {
    const LayoutResult r = Load(R"({"name": "Screen", "rect": {"anchors": "stretch"}, "children": [
        {"name": "Bar", "rect": {"anchors": "stretchTop", "pivot": [0.5, 0], "position": [0, 40], "size": [-80, 120]}},
        {"name": "Panel", "rect": {"anchors": "stretch", "margins": {"left": 10, "top": 20, "right": 30, "bottom": 40}}},
        {"name": "Corner", "rect": {"anchors": "bottomRight", "size": [100, 50]}}
    ]})");
    ASSERT_TRUE(r) << r.error;
    // With stretched anchors the size is added to the parent's: 1080 - 80 gives a width of 1000.
    // The pivot of 0.5 centres it, leaving 40 on either side, and the position puts its top 40
    // below the canvas's top.
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Bar")), (Rect{40, 40, 1000, 120}));
    // Margins are taken off the 1080 by 1920 canvas: 1080 - 10 - 30 = 1040 wide and 1920 - 20 - 40
    // = 1860 high, starting at the left and top margins.
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Panel")), (Rect{10, 20, 1040, 1860}));
    // The preset places the object's own bottom right corner on the canvas's: 1080 - 100 = 980 and
    // 1920 - 50 = 1870.
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Corner")), (Rect{980, 1870, 100, 50}));
}

TEST_F(LoaderTest, MalformedLayoutsNameTheFileAndTheObjectAndAttachNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment to be found in the error, not the whole of it. The longer ones
    // show how an error is built: the file, the path of the object, the component, the property,
    // then what was expected and sometimes what was found. A child without a name is given by its
    // index, as in "<child 0>".
    const std::vector<Case> cases = {
        {R"({"name": "Root", "children": [)", "layout: test.json: not valid JSON"},
        {R"({"name": "Root", "children": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "layout: test.json: Root/A: unknown component type \"Nope\""},
        {R"({"name": "Root", "children": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Text", "fontSize": "big"}]}]}]})",
         "layout: test.json: Root/A/B: Text: property \"fontSize\" must be a number, not a string"},
        {R"({"name": "Root", "components": [{"type": "Image", "sprit": "uiAtlas/Coin"}]})",
         "Root: Image: property \"sprit\" is not known"},
        {R"({"name": "Root", "childs": []})", "Root: unknown key \"childs\""},
        {R"({"name": "Root", "children": [{"rect": {}}]})", "Root/<child 0>: needs a \"name\""},
        {R"({"name": "Root", "rect": {"anchors": "middle"}})", "Root: rect: property \"anchors\" must be one of topLeft"},
        {R"({"name": "Root", "rect": {"size": [1]}})", "Root: rect: property \"size\" must be two numbers"},
        {R"({"name": "Root", "rect": {"margins": 4}})", "property \"margins\" apply to stretched anchors only"},
        {R"({"name": "Root", "components": [{"type": "ScrollView", "movement": "bouncy"}]})",
         "Root: ScrollView: property \"movement\" must be one of \"unrestricted\", \"elastic\", \"clamped\""},
        {R"({"name": "Root", "components": [{"type": "Image", "color": "#12345"}]})", "Image: property \"color\" must be a colour"},
        {R"({"name": "Root", "components": [{"type": "Dropdown", "options": [3]}]})", "Dropdown: property \"options\" entries must be"},
        {R"({"name": "Root", "components": [{"type": "Marker", "size": 3}]})", "Marker takes no properties"},
        {R"({"name": "Root", "components": [{"type": "Spinner", "laps": 2.5}]})", "Spinner: property \"laps\" must be a whole number"},
        {R"({"name": "Root", "components": [{"type": "RawReader", "count": "four"}]})", "Root: RawReader: [json.exception.type_error"},
        {R"({"name": "Root", "active": "yes"})", "Root: \"active\" must be true or false, not a string"},
        {R"({"name": "A/B"})", "name \"A/B\" may not contain '/'"},
        {R"([1, 2])", "an object must be a JSON object, not an array"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the check
        // below.
        LogCapture log;
        const LayoutResult r = Load(c.json);
        EXPECT_FALSE(r) << c.json;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error;
        // The error has to reach the log as well as the result, so that a caller who ignores the
        // result still leaves a trace.
        EXPECT_TRUE(log.Contains(c.message)) << c.json;
        // Also keeps the cases independent, since they all load into the same canvas.
        EXPECT_EQ(canvas->ChildCount(), 0u) << c.json;
    }
}

// Numbers no float holds and nesting no honest layout has are the loader's
// own errors, never a throw of another kind, a cast out of range or a walk
// that runs out of stack.
TEST_F(LoaderTest, HostileNumbersAndNestingAreClearErrorsNamingTheFile) {
    std::string deep;
    // Each round opens an object and an array, two levels, so the 65th goes past the limit of 128.
    // Nothing is ever closed, yet the error must speak of the depth: the limit has to stop the
    // parse long before the end of the text is reached.
    for (int i = 0; i < 50000; ++i) deep += R"({"name": "N", "children": [)";
    struct Case {
        // A string and not a const char* as in the test above, since one case is built at run
        // time.
        std::string json;
        const char* message;
    };
    // Two limits are tested. 1e999 is too large even for a double, so the JSON parser refuses it
    // and reports the line and column. 1e300 and -1e39 parse as doubles but exceed a float's
    // largest value of about 3.4e38, so the loader refuses them itself and can name the object and
    // the property. A colour has just the one message for whatever is wrong with it.
    const std::vector<Case> cases = {
        {R"({"name": "Root", "children": [{"name": "A", "rect": {"position": [1e999, 0]}}]})",
         "layout: test.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e999' at line 1, column 67"},
        {"{\"name\": \"Root\",\n \"rect\": {\"rotation\": -1E400}}", "number overflow parsing '-1E400' at line 2, column 23"},
        {deep, "layout: test.json: not valid JSON: nested deeper than 128 levels"},
        {R"({"name": "Root", "children": [{"name": "A", "rect": {"size": [1e300, 0]}}]})",
         "layout: test.json: Root/A: rect: property \"size\" must be a finite number within a float's range, not 1e+300"},
        {R"({"name": "Root", "rect": {"scale": -1e39}})", "Root: rect: property \"scale\" must be a finite number"},
        {R"({"name": "Root", "rect": {"anchors": "stretch", "margins": {"left": 1e300}}})",
         "Root: rect: property \"margins\" must be a finite number"},
        {R"({"name": "Root", "components": [{"type": "Text", "fontSize": 1e300}]})",
         "Root: Text: property \"fontSize\" must be a finite number"},
        {R"({"name": "Root", "components": [{"type": "Image", "color": [1e300, 0, 0]}]})", "Image: property \"color\" must be a colour"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const LayoutResult r = Load(c.json);
        // The message labels the case here because the JSON of the nested one is over a million
        // characters long.
        EXPECT_FALSE(r) << c.message;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error;
        EXPECT_EQ(canvas->ChildCount(), 0u) << c.message;
    }
}

TEST_F(LoaderTest, AnErrorLateInTheFileLeavesNoComponentCreated) {
    // The fault sits in the last child, after two objects whose Spinners are correct. This shows
    // whether the loader starts creating components while it is still reading.
    const LayoutResult r = Load(R"({"name": "Root", "components": [{"type": "Spinner"}], "children": [
        {"name": "Good", "components": [{"type": "Spinner"}]},
        {"name": "Bad", "components": [{"type": "Spinner", "speed": true}]}
    ]})");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("Root/Bad: Spinner: property \"speed\" must be a number, not a boolean"), std::string::npos) << r.error;
    // No "create" entry even for Root and Good, so OnCreate waits until the whole layout has been
    // accepted. A component with effects outside the tree therefore never has to undo them because
    // of a later error.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(canvas->ChildCount(), 0u);
}

TEST_F(LoaderTest, AMissingFileIsNamed) {
    const LayoutResult r = LayoutLoader::LoadFile("/nonexistent/screen.json", *canvas, registry);
    EXPECT_FALSE(r);
    // Compared whole, as there is no object to name yet: the path given to LoadFile stands where
    // "test.json" does in the errors above.
    EXPECT_EQ(r.error, "layout: /nonexistent/screen.json: cannot be read");
}
