#include "engine/layout/ComponentRegistry.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"

namespace {
// {"left": 10, "right": 10, "top": 20, "bottom": 20}, or one number for all four.
struct Sides {
    float left, right, top, bottom;
};

Sides ReadSides(const LayoutProps& p, std::string_view key, Sides fallback) {
    const nlohmann::json* v = p.Raw(key);
    if (!v) return fallback;
    if (v->is_number()) {
        const float n = v->get<float>();
        return {n, n, n, n};
    }
    if (!v->is_object()) p.Fail(key, "must be a number or {\"left\", \"right\", \"top\", \"bottom\"}, not " + JsonKind(*v));
    Sides s = fallback;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_number()) p.Fail(key, "side \"" + it.key() + "\" must be a number");
        const float n = it->get<float>();
        if (it.key() == "left") s.left = n;
        else if (it.key() == "right") s.right = n;
        else if (it.key() == "top") s.top = n;
        else if (it.key() == "bottom") s.bottom = n;
        else p.Fail(key, "has an unknown side \"" + it.key() + "\" (left, right, top, bottom)");
    }
    return s;
}

void ReadGraphic(Graphic& g, const LayoutProps& p) {
    g.color = p.ColorValue("color", g.color);
    g.raycastTarget = p.Bool("raycastTarget", g.raycastTarget);
}

void ReadSelectable(Selectable& s, const LayoutProps& p) {
    s.SetInteractable(p.Bool("interactable", s.Interactable()));
    s.normalColor = p.ColorValue("normalColor", s.normalColor);
    s.pressedColor = p.ColorValue("pressedColor", s.pressedColor);
    s.disabledColor = p.ColorValue("disabledColor", s.disabledColor);
    s.targetPath = p.String("target", s.targetPath);
}

constexpr std::initializer_list<std::pair<const char*, TextAnchor>> ANCHORS = {
    {"upperLeft", TextAnchor::UpperLeft},   {"upperCenter", TextAnchor::UpperCenter}, {"upperRight", TextAnchor::UpperRight},
    {"middleLeft", TextAnchor::MiddleLeft}, {"middleCenter", TextAnchor::MiddleCenter}, {"middleRight", TextAnchor::MiddleRight},
    {"lowerLeft", TextAnchor::LowerLeft},   {"lowerCenter", TextAnchor::LowerCenter}, {"lowerRight", TextAnchor::LowerRight}};

void ReadLinear(LinearLayoutGroup& g, const LayoutProps& p) {
    const Sides s = ReadSides(p, "padding", {g.padding.left, g.padding.right, g.padding.top, g.padding.bottom});
    g.padding = {s.left, s.right, s.top, s.bottom};
    g.spacing = p.Number("spacing", g.spacing);
    g.childAlignment = p.Enum("childAlignment", g.childAlignment, ANCHORS);
    g.childControlWidth = p.Bool("childControlWidth", g.childControlWidth);
    g.childControlHeight = p.Bool("childControlHeight", g.childControlHeight);
    g.childForceExpandWidth = p.Bool("childForceExpandWidth", g.childForceExpandWidth);
    g.childForceExpandHeight = p.Bool("childForceExpandHeight", g.childForceExpandHeight);
    g.reverseArrangement = p.Bool("reverseArrangement", g.reverseArrangement);
}

std::vector<DropdownOption> ReadOptions(const LayoutProps& p) {
    std::vector<DropdownOption> out;
    const nlohmann::json* v = p.Raw("options");
    if (!v) return out;
    if (!v->is_array()) p.Fail("options", "must be an array of texts or {\"text\", \"sprite\"}");
    for (const auto& o : *v) {
        if (o.is_string()) {
            out.push_back({o.get<std::string>(), ""});
        } else if (o.is_object()) {
            DropdownOption d;
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (!it->is_string()) p.Fail("options", "entry field \"" + it.key() + "\" must be a string");
                if (it.key() == "text") d.text = it->get<std::string>();
                else if (it.key() == "sprite") d.sprite = it->get<std::string>();
                else p.Fail("options", "entry has an unknown field \"" + it.key() + "\" (text, sprite)");
            }
            out.push_back(d);
        } else {
            p.Fail("options", "entries must be texts or {\"text\", \"sprite\"}, not " + JsonKind(o));
        }
    }
    return out;
}
}  // namespace

ComponentRegistry::ComponentRegistry() { RegisterWidgets(); }

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(std::string typeName, Factory factory) { factories[std::move(typeName)] = std::move(factory); }

bool ComponentRegistry::Has(const std::string& typeName) const { return factories.count(typeName) > 0; }

std::vector<std::string> ComponentRegistry::TypeNames() const {
    std::vector<std::string> out;
    for (auto& [name, f] : factories) out.push_back(name);
    return out;
}

Component* ComponentRegistry::Create(const std::string& typeName, Object& target, const LayoutProps& props) const {
    auto it = factories.find(typeName);
    if (it == factories.end()) return nullptr;
    return it->second(target, props);
}

void ComponentRegistry::RegisterWidgets() {
    Register("Canvas", [](Object& o, const LayoutProps& p) -> Component* {
        auto* c = o.AddComponent<Canvas>();
        c->size = p.Vector("size", c->size);
        c->autoLayout = p.Bool("autoLayout", c->autoLayout);
        return c;
    });
    Register("Image", [](Object& o, const LayoutProps& p) -> Component* {
        auto* img = o.AddComponent<Image>();
        ReadGraphic(*img, p);
        img->sprite = p.String("sprite", "");
        img->preserveAspect = p.Bool("preserveAspect", false);
        const Sides b = ReadSides(p, "border", {0, 0, 0, 0});
        img->border = {b.left, b.top, b.right, b.bottom};
        img->alphaHitTestMinimumThreshold = p.Number("alphaHitTestMinimumThreshold", 0);
        if (img->alphaHitTestMinimumThreshold < 0 || img->alphaHitTestMinimumThreshold > 1)
            p.Fail("alphaHitTestMinimumThreshold", "must lie between 0 and 1");
        return img;
    });
    Register("Text", [](Object& o, const LayoutProps& p) -> Component* {
        auto* t = o.AddComponent<Text>();
        ReadGraphic(*t, p);
        t->SetRichText(p.Bool("richText", true));
        t->SetText(p.String("text", ""));
        t->SetFont(p.String("font", Text::BODY_FONT));
        const float size = p.Number("fontSize", t->FontSize());
        if (size <= 0) p.Fail("fontSize", "must be above 0");
        t->SetFontSize(size);
        t->SetAlignment(p.Enum("alignment", HAlign::Left, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}}),
                        p.Enum("verticalAlignment", VAlign::Middle,
                               {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}}));
        t->SetWrap(p.Bool("wrap", true));
        t->SetLineSpacing(p.Number("lineSpacing", 1));
        t->SetOutline(p.ColorValue("outlineColor", Color::Black()), p.Number("outlineWidth", 0));
        return t;
    });
    Register("Button", [](Object& o, const LayoutProps& p) -> Component* {
        auto* b = o.AddComponent<Button>();
        ReadSelectable(*b, p);
        return b;
    });
    Register("FadeGroup", [](Object& o, const LayoutProps& p) -> Component* {
        auto* g = o.AddComponent<FadeGroup>();
        g->alpha = p.Number("alpha", 1);
        if (g->alpha < 0 || g->alpha > 1) p.Fail("alpha", "must lie between 0 and 1");
        g->blocksRaycasts = p.Bool("blocksRaycasts", true);
        g->interactable = p.Bool("interactable", true);
        return g;
    });
    Register("RectMask", [](Object& o, const LayoutProps&) -> Component* { return o.AddComponent<RectMask>(); });
    Register("Slider", [](Object& o, const LayoutProps& p) -> Component* {
        auto* s = o.AddComponent<Slider>();
        ReadSelectable(*s, p);
        s->direction = p.Enum("direction", Slider::Direction::LeftToRight,
                              {{"leftToRight", Slider::Direction::LeftToRight},
                               {"rightToLeft", Slider::Direction::RightToLeft},
                               {"topToBottom", Slider::Direction::TopToBottom},
                               {"bottomToTop", Slider::Direction::BottomToTop}});
        s->fillPath = p.String("fill", s->fillPath);
        s->handlePath = p.String("handle", s->handlePath);
        s->trackPath = p.String("track", s->trackPath);
        s->SetRange(p.Number("min", 0), p.Number("max", 1));
        s->SetWholeNumbers(p.Bool("wholeNumbers", false));
        s->SetValueWithoutNotify(p.Number("value", s->MinValue()));
        return s;
    });
    Register("InputField", [](Object& o, const LayoutProps& p) -> Component* {
        auto* f = o.AddComponent<InputField>();
        ReadSelectable(*f, p);
        using CT = InputField::ContentType;
        f->contentType = p.Enum("contentType", CT::Standard,
                                {{"standard", CT::Standard}, {"integerNumber", CT::IntegerNumber},
                                 {"decimalNumber", CT::DecimalNumber}, {"alphanumeric", CT::Alphanumeric},
                                 {"name", CT::Name}, {"emailAddress", CT::EmailAddress},
                                 {"password", CT::Password}, {"pin", CT::Pin}});
        f->lineType = p.Enum("lineType", InputField::LineType::SingleLine,
                             {{"singleLine", InputField::LineType::SingleLine}, {"multiLine", InputField::LineType::MultiLine}});
        f->characterLimit = p.Int("characterLimit", 0);
        if (f->characterLimit < 0) p.Fail("characterLimit", "must be 0 (no limit) or more");
        f->textPath = p.String("textObject", f->textPath);
        f->placeholderPath = p.String("placeholder", f->placeholderPath);
        f->caretBlinkRate = p.Number("caretBlinkRate", f->caretBlinkRate);
        f->SetTextWithoutNotify(p.String("text", ""));
        return f;
    });
    Register("Dropdown", [](Object& o, const LayoutProps& p) -> Component* {
        auto* d = o.AddComponent<Dropdown>();
        ReadSelectable(*d, p);
        d->captionPath = p.String("caption", d->captionPath);
        d->captionIconPath = p.String("captionIcon", d->captionIconPath);
        d->templatePath = p.String("template", d->templatePath);
        d->itemHeight = p.Number("itemHeight", d->itemHeight);
        d->maxVisibleItems = p.Int("maxVisibleItems", d->maxVisibleItems);
        d->options = ReadOptions(p);
        d->SetValueWithoutNotify(p.Int("value", 0));
        return d;
    });
    Register("ScrollView", [](Object& o, const LayoutProps& p) -> Component* {
        auto* s = o.AddComponent<ScrollView>();
        s->horizontal = p.Bool("horizontal", false);
        s->vertical = p.Bool("vertical", true);
        s->movement = p.Enum("movement", ScrollView::Movement::Elastic,
                             {{"unrestricted", ScrollView::Movement::Unrestricted},
                              {"elastic", ScrollView::Movement::Elastic},
                              {"clamped", ScrollView::Movement::Clamped}});
        s->elasticity = p.Number("elasticity", s->elasticity);
        s->inertia = p.Bool("inertia", s->inertia);
        s->decelerationRate = p.Number("decelerationRate", s->decelerationRate);
        if (s->decelerationRate < 0 || s->decelerationRate > 1) p.Fail("decelerationRate", "must lie between 0 and 1");
        s->scrollSensitivity = p.Number("scrollSensitivity", s->scrollSensitivity);
        s->viewportPath = p.String("viewport", s->viewportPath);
        s->contentPath = p.String("content", s->contentPath);
        return s;
    });
    Register("VerticalLayoutGroup", [](Object& o, const LayoutProps& p) -> Component* {
        auto* g = o.AddComponent<VerticalLayoutGroup>();
        ReadLinear(*g, p);
        return g;
    });
    Register("HorizontalLayoutGroup", [](Object& o, const LayoutProps& p) -> Component* {
        auto* g = o.AddComponent<HorizontalLayoutGroup>();
        ReadLinear(*g, p);
        return g;
    });
    Register("GridLayoutGroup", [](Object& o, const LayoutProps& p) -> Component* {
        auto* g = o.AddComponent<GridLayoutGroup>();
        const Sides s = ReadSides(p, "padding", {0, 0, 0, 0});
        g->padding = {s.left, s.right, s.top, s.bottom};
        g->childAlignment = p.Enum("childAlignment", g->childAlignment, ANCHORS);
        g->cellSize = p.Vector("cellSize", g->cellSize);
        g->spacing = p.Vector("spacing", g->spacing);
        using G = GridLayoutGroup;
        g->startCorner = p.Enum("startCorner", G::Corner::UpperLeft,
                                {{"upperLeft", G::Corner::UpperLeft}, {"upperRight", G::Corner::UpperRight},
                                 {"lowerLeft", G::Corner::LowerLeft}, {"lowerRight", G::Corner::LowerRight}});
        g->startAxis = p.Enum("startAxis", G::Axis::Horizontal, {{"horizontal", G::Axis::Horizontal}, {"vertical", G::Axis::Vertical}});
        g->constraint = p.Enum("constraint", G::Constraint::Flexible,
                               {{"flexible", G::Constraint::Flexible}, {"fixedColumnCount", G::Constraint::FixedColumnCount},
                                {"fixedRowCount", G::Constraint::FixedRowCount}});
        g->constraintCount = p.Int("constraintCount", g->constraintCount);
        if (g->constraintCount < 1) p.Fail("constraintCount", "must be 1 or more");
        return g;
    });
    Register("ContentSizeFitter", [](Object& o, const LayoutProps& p) -> Component* {
        auto* f = o.AddComponent<ContentSizeFitter>();
        using F = ContentSizeFitter::Fit;
        const std::initializer_list<std::pair<const char*, F>> fits = {
            {"unconstrained", F::Unconstrained}, {"minSize", F::MinSize}, {"preferredSize", F::PreferredSize}};
        f->horizontalFit = p.Enum("horizontalFit", F::Unconstrained, fits);
        f->verticalFit = p.Enum("verticalFit", F::Unconstrained, fits);
        return f;
    });
    Register("LayoutElement", [](Object& o, const LayoutProps& p) -> Component* {
        auto* e = o.AddComponent<LayoutElement>();
        e->ignoreLayout = p.Bool("ignoreLayout", false);
        e->minWidth = p.Number("minWidth", -1);
        e->minHeight = p.Number("minHeight", -1);
        e->preferredWidth = p.Number("preferredWidth", -1);
        e->preferredHeight = p.Number("preferredHeight", -1);
        e->flexibleWidth = p.Number("flexibleWidth", -1);
        e->flexibleHeight = p.Number("flexibleHeight", -1);
        return e;
    });
}
