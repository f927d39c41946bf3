#pragma once
// A node of the scene tree: a name, an active flag, a rectangle, children and
// components. An object built outside the tree (Object::Detached, a layout
// being loaded, a clone in progress) runs no life steps until it is attached;
// then every component gets OnCreate, in tree order, before any gets OnShow.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

class Scene;

class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static std::unique_ptr<Object> Detached(Scene& scene, std::string name);  // build a tree, then Adopt it

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    Scene& GetScene() const { return *scene; }
    Object* Parent() const { return parent; }
    bool IsAttached() const { return attached; }          // part of the scene's live tree

    bool IsActiveSelf() const { return activeSelf; }
    bool IsActive() const { return activeSelf; }          // the object's own flag
    bool IsActiveInHierarchy() const;                     // own flag and every ancestor's
    void SetActive(bool active);                          // shows or hides the subtree's components

    RectTransform rect;                                   // placement, read by the widget layer
    size_t SiblingIndex() const;                          // position among the parent's children

    Object* AddChild(std::string childName);              // a new empty child, last among siblings
    Object* Adopt(std::unique_ptr<Object> child);         // attach a detached tree as the last child
    std::unique_ptr<Object> Release(Object* child);       // detach a child (no hooks run); rarely needed
    void SetSiblingIndex(size_t index);                   // reorder among siblings (draw order)
    Object* Find(std::string_view path) const;            // "Locked/BtnUnlock": named children, first match
    Object* FindDeep(std::string_view childName) const;   // any descendant with that name, depth first
    const std::vector<std::unique_ptr<Object>>& Children() const { return children; }
    size_t ChildCount() const { return children.size(); }
    Object* Child(size_t index) const { return children.at(index).get(); }
    std::string Path() const;                             // "Canvas/Game/Next", for diagnostics

    // Instantiate a copy of this object's tree under parent (this object's
    // parent when null). Components are copied by their copy constructors;
    // components that cannot be copied are left out with a log line.
    Object* Clone(Object* newParent = nullptr) const;

    // Takes effect at the end of the frame: OnHide and OnDestroy run then,
    // children before their parent, and the object leaves the tree.
    void Destroy();
    bool IsDestroying() const { return destroying; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren() const;                    // this object or any descendant, depth first
    template <class T>
    std::vector<T*> GetComponentsInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

private:
    friend class Scene;
    friend class Component;
    Object(Scene& scene, std::string name);
    Component* AddComponentImpl(std::unique_ptr<Component> c, std::unique_ptr<Component> (*cloner)(const Component&));
    std::unique_ptr<Object> CloneTree() const;
    void AttachTree();                       // OnCreate for the tree, then OnShow
    void CreateComponents();
    void RefreshShown();                     // OnShow/OnHide where the shown state changed

    Scene* scene;
    std::string name;
    Object* parent = nullptr;
    std::vector<std::unique_ptr<Object>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool attached = false;
    bool destroying = false;
};

template <class T, class... Args>
T* Object::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    auto cloner = +[](const Component& c) -> std::unique_ptr<Component> {
        if constexpr (std::is_copy_constructible_v<T>) {
            return std::make_unique<T>(static_cast<const T&>(c));
        } else {
            return nullptr;
        }
    };
    return static_cast<T*>(AddComponentImpl(std::make_unique<T>(std::forward<Args>(args)...), cloner));
}

template <class T>
T* Object::GetComponent() const {
    for (auto& c : components)
        if (!c->destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* Object::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children)
        if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren() const {
    std::vector<T*> out;
    for (auto& c : components)
        if (!c->destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : children) {
        auto more = child->GetComponentsInChildren<T>();
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
