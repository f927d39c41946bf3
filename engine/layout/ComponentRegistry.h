#pragma once
// Component types a layout file may name. The widgets are built in (each
// reads its own properties, as below); every other layer registers its own
// at start-up, explicitly (a static initialiser in a static library may
// never run):
//
//     void RegisterGameComponents(ComponentRegistry& r) {
//         r.Register<GameController>("GameController");
//     }
//
// A registered type is default-constructed on its object. If it has a
// method Configure(const LayoutProps&) (or Configure(const nlohmann::json&),
// which takes the raw object), the component's properties are handed to
// it; without one, a layout that gives it properties is an error.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"

class ComponentRegistry {
public:
    using Factory = std::function<Component*(Object& target, const LayoutProps& props)>;

    ComponentRegistry();                           // knows the widgets already
    static ComponentRegistry& Global();            // the game's

    void Register(std::string typeName, Factory factory);  // replaces a registration of the same name
    template <class T>
    void Register(std::string typeName);

    bool Has(const std::string& typeName) const;
    std::vector<std::string> TypeNames() const;    // sorted
    // Adds the component; throws LayoutError on bad properties. Null for an unknown type.
    Component* Create(const std::string& typeName, Object& target, const LayoutProps& props) const;

private:
    void RegisterWidgets();                        // the built-in names, one line each
    std::map<std::string, Factory> factories;
};

template <class T>
void ComponentRegistry::Register(std::string typeName) {
    Register(std::move(typeName), [](Object& target, const LayoutProps& props) -> Component* {
        T* c = target.AddComponent<T>();
        if constexpr (requires(T& t, const LayoutProps& p) { t.Configure(p); }) {
            c->Configure(props);
        } else if constexpr (requires(T& t, const nlohmann::json& j) { t.Configure(j); }) {
            c->Configure(props.Json());
        } else if (!props.Unread().empty()) {
            props.Fail(props.Unread().front(), "is not known: " + props.TypeName() + " takes no properties");
        }
        return c;
    });
}
