/*
 * Maps the type names used in layouts to factories that add the matching component to an object.
 * The constructor fills in the built-in widgets, so a registry of one's own starts with them just
 * as Global() does. Other layers add theirs with Register before a layout names them, and the
 * layout loader asks Has and then calls Create.
 */
#include "engine/layout/ComponentRegistry.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/ShrinkToFit.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"

ComponentRegistry::ComponentRegistry() { RegisterWidgets(); }

// Built on the first call, widgets included, so it does not depend on the order of static
// initialisers.
ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(std::string typeName, Factory factory) { factories[std::move(typeName)] = std::move(factory); }

bool ComponentRegistry::Has(const std::string& typeName) const { return factories.count(typeName) > 0; }

// Sorted because std::map iterates in key order.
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

// The string is what a layout's "type" must match exactly, case included, so renaming one breaks
// the layouts that use it.
void ComponentRegistry::RegisterWidgets() {
    Register<Canvas>("Canvas");
    Register<Image>("Image");
    Register<Text>("Text");
    Register<Button>("Button");
    Register<FadeGroup>("FadeGroup");
    Register<RectMask>("RectMask");
    Register<Slider>("Slider");
    Register<InputField>("InputField");
    Register<Dropdown>("Dropdown");
    Register<ScrollView>("ScrollView");
    Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    Register<GridLayoutGroup>("GridLayoutGroup");
    Register<ContentSizeFitter>("ContentSizeFitter");
    Register<ShrinkToFit>("ShrinkToFit");
    Register<LayoutElement>("LayoutElement");
}
