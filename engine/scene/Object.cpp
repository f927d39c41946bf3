/*
 * Builds, searches, clones and attaches trees of objects, and drives the create, show and hide
 * steps of their components. Parents own children and objects own components through unique_ptr;
 * the parent and owner links are plain back pointers. Adopt joins a detached tree to this one and,
 * if this one is live, AttachTree creates the components first and then lets RefreshShown compare
 * each one's wanted state with its shown flag. Destroy merely flags and queues; the scene frees
 * the object later.
 */
#include "engine/scene/Object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

Object::Object(Scene& s, std::string n) : scene(&s), name(std::move(n)) {}

Object::~Object() = default;

std::unique_ptr<Object> Object::Detached(Scene& scene, std::string name) {
    return std::unique_ptr<Object>(new Object(scene, std::move(name)));
}

bool Object::IsActiveInHierarchy() const {
    for (const Object* o = this; o; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

void Object::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    // A detached tree just stores the flag; AttachTree works out what is shown later.
    if (attached) RefreshShown();
}

size_t Object::SiblingIndex() const {
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return i;
    return 0;
}

void Object::SetSiblingIndex(size_t index) {
    if (!parent) return;
    auto& sib = parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& c) { return c.get() == this; });
    auto self = std::move(*it);
    sib.erase(it);
    // Clamped after the removal, when the list is one shorter. With three siblings, index 9
    // becomes 2, which puts this object last.
    index = std::min(index, sib.size());
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

Object* Object::AddChild(std::string childName) {
    return Adopt(Detached(*scene, std::move(childName)));
}

Object* Object::Adopt(std::unique_ptr<Object> child) {
    assert(child && !child->parent && "Adopt takes a detached tree");
    assert(&child->GetScene() == scene && "Adopt across scenes");
    Object* raw = child.get();
    // The parent link and the list entry must be in place before AttachTree, which walks up the
    // parents to decide what is shown and runs hooks that may look at the tree.
    raw->parent = this;
    children.push_back(std::move(child));
    if (attached) raw->AttachTree();
    return raw;
}

// The caller becomes the owner, so dropping the result frees the subtree. Gives null when child is
// not a direct child of this object.
std::unique_ptr<Object> Object::Release(Object* child) {
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == child; });
    if (it == children.end()) return nullptr;
    auto out = std::move(*it);
    children.erase(it);
    out->parent = nullptr;
    return out;
}

// Empty parts are skipped, so "/A//B" means "A/B" and an empty path gives this object. There is no
// backtracking: if the first "A" has no "B", the result is null even when a second "A" has one.
Object* Object::Find(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // Without the npos test, npos + 1 would wrap to 0 and the last part would be searched for
        // again and again.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Object* next = nullptr;
        for (auto& c : at->children)
            if (c->name == part && !c->destroying) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Object*>(at);
}

Object* Object::FindDeep(std::string_view childName) const {
    for (auto& c : children) {
        if (c->name == childName && !c->destroying) return c.get();
        if (auto* found = c->FindDeep(childName)) return found;
    }
    return nullptr;
}

std::string Object::Path() const {
    if (!parent) return name;
    return parent->Path() + "/" + name;
}

Component* Object::AddComponentImpl(std::unique_ptr<Component> c, std::unique_ptr<Component> (*cloner)(const Component&)) {
    Component* raw = c.get();
    // Owner and cloner are set before Register, because OnCreate may already use the owner or
    // clone the object.
    raw->owner = this;
    raw->cloner = cloner;
    components.push_back(std::move(c));
    if (attached) {
        scene->Register(raw);
        RefreshShown();
    }
    return raw;
}

// The copy is linked up by hand and stays detached, so no hooks run here. Destroyed and inert
// components are left out, as are children being destroyed.
std::unique_ptr<Object> Object::CloneTree() const {
    auto copy = Detached(*scene, name);
    copy->activeSelf = activeSelf;
    copy->rect = rect;
    for (auto& c : components) {
        if (c->destroyed || c->inert) continue;
        std::unique_ptr<Component> cc;
        if (c->cloner) {
            CloneScope cloning;  // its Fresh members start afresh
            cc = c->cloner(*c);
        }
        // Null either because there is no cloner or because the component's type has no copy
        // constructor.
        if (!cc) {
            LOG_WARN("scene: component of \"{}\" cannot be copied; left out of the clone", Path());
            continue;
        }
        cc->owner = copy.get();
        cc->cloner = c->cloner;
        copy->components.push_back(std::move(cc));
    }
    for (auto& child : children) {
        if (child->destroying) continue;
        auto cc = child->CloneTree();
        cc->parent = copy.get();
        copy->children.push_back(std::move(cc));
    }
    return copy;
}

Object* Object::Clone(Object* newParent) const {
    Object* target = newParent ? newParent : parent;
    assert(target && "Clone of the root needs a parent");
    // The copy is complete before it is adopted, so cloning an object under itself does not copy
    // the copy.
    return target->Adopt(CloneTree());
}

void Object::AttachTree() {
    attached = true;
    for (auto& c : children) c->attached = true;  // children are marked as the walk reaches them
    CreateComponents();
    RefreshShown();
}

void Object::CreateComponents() {
    attached = true;
    // Index loops: OnCreate may add components or children.
    for (size_t i = 0; i < components.size(); ++i)
        if (!components[i]->created) scene->Register(components[i].get());
    for (size_t i = 0; i < children.size(); ++i) children[i]->CreateComponents();
}

void Object::RefreshShown() {
    const bool objectShown = attached && IsActiveInHierarchy();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->created || c->inert || c->destroyed) continue;
        const bool want = objectShown && c->enabled;
        if (want == c->shown) continue;
        // Set before the hook, so a nested RefreshShown from inside OnShow or OnHide does not call
        // the same hook again.
        c->shown = want;
        if (want) {
            c->OnShow();
            // A component hidden and shown again before its start is queued twice; Scene::Step
            // skips the second entry because started is set by then.
            if (!c->started) scene->QueueStart(c);
        } else {
            scene->GetRoutines().StopOwner(c);
            c->OnHide();
        }
    }
    for (size_t i = 0; i < children.size(); ++i) children[i]->RefreshShown();
}

void Object::Destroy() {
    if (destroying) return;
    // Set at once, so Find stops returning the object this frame and a second call queues nothing.
    destroying = true;
    scene->QueueDestroy(this);
}
