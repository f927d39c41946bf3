#include "engine/layout/LayoutLoader.h"

#include <gtest/gtest.h>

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
std::vector<std::string>* journal = nullptr;

// A game component as another layer would register it.
struct Spinner : Component {
    float speed = 1;
    std::string target;
    int laps = 0;
    void Configure(const LayoutProps& p) {
        speed = p.Number("speed", speed);
        target = p.String("target", "");
        laps = p.Int("laps", laps);
    }
    void OnCreate() override {
        if (journal) journal->push_back("create " + Owner()->Name());
    }
    void OnShow() override {
        if (journal) journal->push_back("show " + Owner()->Name());
    }
};

struct Marker : Component {};  // takes no properties

struct RawReader : Component {  // reads its JSON itself
    int count = 0;
    void Configure(const nlohmann::json& j) { count = j.at("count").get<int>(); }
};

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
    ~LoaderTest() override { journal = nullptr; }

    LayoutResult Load(const std::string& json) { return LayoutLoader::LoadString(json, "test.json", *canvas, registry); }
};
}  // namespace

TEST_F(LoaderTest, TheGalleryLoadsWithEveryWidgetAndThePlaceholders) {
    const std::string path = std::string(SCRATCH_SOURCE_DIR) + "/assets/layout/gallery.json";
    const LayoutResult r = LayoutLoader::LoadFile(path, *canvas, registry);
    ASSERT_TRUE(r) << r.error;
    Object& g = *r.root;
    EXPECT_EQ(g.Path(), "Root/Canvas/Gallery");
    for (const char* name : {"TweenBox", "AnimBox", "ScratchCard/ScratchArea"}) EXPECT_NE(g.Find(name), nullptr) << name;

    EXPECT_FALSE(g.GetComponentsInChildren<Button>().empty());
    EXPECT_FALSE(g.GetComponentsInChildren<FadeGroup>().empty());
    EXPECT_FALSE(g.GetComponentsInChildren<GridLayoutGroup>().empty());
    ASSERT_NE(g.GetComponentInChildren<Slider>(), nullptr);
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
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].sprite, "DiamondAsset");

    Object* content = g.Find("ListScroll/Viewport/Content");
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->Find("RowTemplate")->IsActiveSelf());
    scene.Step(1.0 / 60);  // the canvas lays the rows out before the first draw
    const float y0 = RectMath::WorldRect(*content->Find("Row0")).y;
    const float y1 = RectMath::WorldRect(*content->Find("Row1")).y;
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
    ASSERT_TRUE(r) << r.error;
    auto* spin = r.root->GetComponent<Spinner>();
    EXPECT_FLOAT_EQ(spin->speed, 2.5f);
    EXPECT_EQ(spin->target, "Screen/Wheel");
    EXPECT_EQ(spin->laps, 3);
    Object* wheel = r.root->Find("Wheel");
    EXPECT_EQ(wheel->GetComponent<RawReader>()->count, 4);
    EXPECT_EQ(wheel->rect.localScale, (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(wheel->rect.rotation, 15);
    EXPECT_EQ(wheel->rect.pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(heard, (std::vector<std::string>{"create Screen", "create Wheel", "create Row", "show Screen", "show Wheel"}));

    Object* row = r.root->Find("Row")->Clone();
    row->SetActive(true);
    EXPECT_EQ(heard.back(), "show Row");
}

TEST_F(LoaderTest, RectPresetsAndMarginsPlaceObjects) {
    const LayoutResult r = Load(R"({"name": "Screen", "rect": {"anchors": "stretch"}, "children": [
        {"name": "Bar", "rect": {"anchors": "stretchTop", "pivot": [0.5, 0], "position": [0, 40], "size": [-80, 120]}},
        {"name": "Panel", "rect": {"anchors": "stretch", "margins": {"left": 10, "top": 20, "right": 30, "bottom": 40}}},
        {"name": "Corner", "rect": {"anchors": "bottomRight", "size": [100, 50]}}
    ]})");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Bar")), (Rect{40, 40, 1000, 120}));
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Panel")), (Rect{10, 20, 1040, 1860}));
    EXPECT_EQ(RectMath::WorldRect(*r.root->Find("Corner")), (Rect{980, 1870, 100, 50}));
}

TEST_F(LoaderTest, MalformedLayoutsNameTheFileAndTheObjectAndAttachNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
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
        LogCapture log;
        const LayoutResult r = Load(c.json);
        EXPECT_FALSE(r) << c.json;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error;
        EXPECT_TRUE(log.Contains(c.message)) << c.json;
        EXPECT_EQ(canvas->ChildCount(), 0u) << c.json;
    }
}

TEST_F(LoaderTest, AnErrorLateInTheFileLeavesNoComponentCreated) {
    const LayoutResult r = Load(R"({"name": "Root", "components": [{"type": "Spinner"}], "children": [
        {"name": "Good", "components": [{"type": "Spinner"}]},
        {"name": "Bad", "components": [{"type": "Spinner", "speed": true}]}
    ]})");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("Root/Bad: Spinner: property \"speed\" must be a number, not a boolean"), std::string::npos) << r.error;
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(canvas->ChildCount(), 0u);
}

TEST_F(LoaderTest, AMissingFileIsNamed) {
    const LayoutResult r = LayoutLoader::LoadFile("/nonexistent/screen.json", *canvas, registry);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, "layout: /nonexistent/screen.json: cannot be read");
}
