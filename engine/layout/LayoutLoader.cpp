/*
 * Turns a JSON layout into a tree of Objects and attaches it to a parent. LoadFile reads the text,
 * LoadString parses it, and Build walks the document with a Builder that makes each node's rect,
 * then its components, then its children. Problems inside the tree are thrown as LayoutError with
 * the path of the node at fault; LoadString logs them and returns them as a message. The tree
 * stays detached until it is complete, so a layout with errors leaves the parent as it was.
 */
#include "engine/layout/LayoutLoader.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace {
// A named pair of anchors. An axis where min equals max is pinned to a point; one where they
// differ stretches with the parent.
struct Preset {
    const char* name;
    Vec2 min, max;
};
constexpr Preset PRESETS[] = {
    {"topLeft", {0, 0}, {0, 0}},          {"top", {0.5f, 0}, {0.5f, 0}},          {"topRight", {1, 0}, {1, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}},       {"center", {0.5f, 0.5f}, {0.5f, 0.5f}}, {"right", {1, 0.5f}, {1, 0.5f}},
    {"bottomLeft", {0, 1}, {0, 1}},       {"bottom", {0.5f, 1}, {0.5f, 1}},       {"bottomRight", {1, 1}, {1, 1}},
    {"stretch", {0, 0}, {1, 1}},          {"stretchTop", {0, 0}, {1, 0}},         {"stretchMiddle", {0, 0.5f}, {1, 0.5f}},
    {"stretchBottom", {0, 1}, {1, 1}},    {"stretchLeft", {0, 0}, {0, 1}},        {"stretchCenter", {0.5f, 0}, {0.5f, 1}},
    {"stretchRight", {1, 0}, {1, 1}},
};

// Holds references to the scene and registry for the length of one Build call, and calls itself
// for each level of the tree.
struct Builder {
    std::string_view source;
    Scene& scene;
    const ComponentRegistry& registry;

    [[noreturn]] static void Fail(const std::string& path, const std::string& message) {
        throw LayoutError(path + ": " + message);
    }

    // Labels a node for error paths before Node has checked it, so it must cope with a nameless or
    // non-object entry: the third child without a name shows as <child 2>.
    static std::string NameOf(const nlohmann::json& node, const std::string& parentPath, size_t index) {
        if (node.is_object()) {
            auto it = node.find("name");
            if (it != node.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                return it->get<std::string>();
        }
        (void)parentPath;
        return "<child " + std::to_string(index) + ">";
    }

    // Fills `rect` from its JSON, with the values already there as defaults. The order counts: a
    // preset comes first so that explicit properties can override what it sets, and margins come
    // last because they need the final anchors and pivot.
    void ReadRect(const nlohmann::json& r, RectTransform& rect) {
        LayoutProps p(r, "rect");
        if (!r.is_object()) throw LayoutError("rect must be an object, not " + JsonKind(r));
        if (const nlohmann::json* a = p.Raw("anchors")) {
            if (p.Has("anchorMin") || p.Has("anchorMax")) p.Fail("anchors", "and anchorMin/anchorMax cannot both be given");
            const Preset* found = nullptr;
            if (a->is_string())
                for (const Preset& pr : PRESETS)
                    if (a->get_ref<const std::string&>() == pr.name) found = &pr;
            if (!found) {
                std::string names;
                for (const Preset& pr : PRESETS) names += (names.empty() ? "" : ", ") + std::string(pr.name);
                p.Fail("anchors", "must be one of " + names + ", not " + a->dump());
            }
            // For instance, stretchTop runs from (0, 0) to (1, 0): the pivot becomes (0.5, 0), the
            // width delta 0, and the height keeps its default until "size" is read.
            rect.anchorMin = found->min;
            rect.anchorMax = found->max;
            // A point preset pins its own corner there; a stretched axis pivots in the middle.
            rect.pivot = {found->min.x == found->max.x ? found->min.x : 0.5f, found->min.y == found->max.y ? found->min.y : 0.5f};
            // and a stretched axis fills its parent unless a size says otherwise.
            if (found->min.x != found->max.x) rect.sizeDelta.x = 0;
            if (found->min.y != found->max.y) rect.sizeDelta.y = 0;
        }
        // Each falls back to the current value, so what a preset chose survives unless the layout
        // names that property.
        rect.anchorMin = p.Vector("anchorMin", rect.anchorMin);
        rect.anchorMax = p.Vector("anchorMax", rect.anchorMax);
        rect.pivot = p.Vector("pivot", rect.pivot);
        rect.anchoredPosition = p.Vector("position", rect.anchoredPosition);
        rect.sizeDelta = p.Vector("size", rect.sizeDelta);
        if (const nlohmann::json* s = p.Raw("scale")) {
            // One number scales both axes alike; otherwise a vector is expected.
            if (s->is_number()) {
                const float n = p.Number("scale", 1);
                rect.localScale = {n, n};
            } else {
                rect.localScale = p.Vector("scale", rect.localScale);
            }
        }
        rect.rotation = p.Number("rotation", rect.rotation);
        if (const nlohmann::json* m = p.Raw("margins")) {
            // Insets from the parent's edges along stretched axes.
            float side[4] = {0, 0, 0, 0};  // left, top, right, bottom
            if (m->is_number()) {
                // A single number is the inset for all four sides.
                for (float& f : side) f = p.NumberIn("margins", *m);
            } else if (m->is_object()) {
                for (auto it = m->begin(); it != m->end(); ++it) {
                    static const char* names[4] = {"left", "top", "right", "bottom"};
                    // Sides left out keep an inset of 0, and a misspelt one is an error instead of
                    // being ignored.
                    int k = -1;
                    for (int i = 0; i < 4; ++i)
                        if (it.key() == names[i]) k = i;
                    if (k < 0) p.Fail("margins", "has an unknown side \"" + it.key() + "\" (left, top, right, bottom)");
                    if (!it->is_number()) p.Fail("margins", "side \"" + it.key() + "\" must be a number");
                    side[k] = p.NumberIn("margins", *it);
                }
            } else {
                p.Fail("margins", "must be a number or {\"left\", \"top\", \"right\", \"bottom\"}, not " + JsonKind(*m));
            }
            // Judged by the anchors as they now stand, whether they came from a preset or from
            // anchorMin and anchorMax.
            const bool stretchX = rect.anchorMin.x != rect.anchorMax.x, stretchY = rect.anchorMin.y != rect.anchorMax.y;
            if (!stretchX && !stretchY) p.Fail("margins", "apply to stretched anchors only");
            if (stretchX) {
                // With left 10, right 30 and pivot 0.5 the size delta is -40 and the position 10 *
                // 0.5 - 30 * 0.5 = -10. In a parent 200 wide that spans 10 to 170. Both values
                // replace those read from "size" and "position" on this axis.
                rect.sizeDelta.x = -(side[0] + side[2]);
                rect.anchoredPosition.x = side[0] * (1 - rect.pivot.x) - side[2] * rect.pivot.x;
            }
            // The same for top and bottom. An axis that isn't stretched keeps its own size and
            // position.
            if (stretchY) {
                rect.sizeDelta.y = -(side[1] + side[3]);
                rect.anchoredPosition.y = side[1] * (1 - rect.pivot.y) - side[3] * rect.pivot.y;
            }
        }
        // Has to follow the reads above, since it reports the properties that none of them asked
        // for.
        if (auto unread = p.Unread(); !unread.empty())
            p.Fail(unread.front(), "is not known (anchors, anchorMin, anchorMax, pivot, position, size, margins, scale, rotation)");
    }

    // Creates one component on `target` from its JSON entry. The type is checked with Has first,
    // because Create answers an unknown one with null instead of an error.
    void AddComponent(const nlohmann::json& entry, Object& target, const std::string& path, size_t index) {
        if (!entry.is_object()) Fail(path, "component " + std::to_string(index) + " must be an object, not " + JsonKind(entry));
        auto typeIt = entry.find("type");
        if (typeIt == entry.end() || !typeIt->is_string())
            Fail(path, "component " + std::to_string(index) + " needs a \"type\" naming a widget or a registered component");
        const std::string type = typeIt->get<std::string>();
        if (!registry.Has(type)) Fail(path, "unknown component type \"" + type + "\" (neither a widget nor registered)");
        // A copy without "type", which belongs to the loader; left in, it would count as an
        // unknown property of the component.
        nlohmann::json props = entry;
        props.erase("type");
        LayoutProps p(props, type);
        // Whatever standard exception a component throws while being configured leaves here as a
        // LayoutError carrying the node's path. LayoutError is caught first so its message passes
        // without a second type prefix.
        try {
            registry.Create(type, target, p);
        } catch (const LayoutError& e) {
            Fail(path, e.what());
        } catch (const nlohmann::json::exception& e) {
            Fail(path, type + ": " + e.what());
        } catch (const std::exception& e) {
            Fail(path, type + ": " + e.what());
        }
        // Checked after Create, because the component reads its properties while it is being
        // created. What is left over is most likely a misspelling.
        if (auto unread = p.Unread(); !unread.empty())
            Fail(path, type + ": property \"" + unread.front() + "\" is not known");
    }

    // Builds one node and, by recursion, everything below it. The caller owns the result, so an
    // exception at any depth releases what was built so far.
    std::unique_ptr<Object> Node(const nlohmann::json& node, const std::string& path) {
        if (!node.is_object()) Fail(path, "an object must be a JSON object, not " + JsonKind(node));
        auto nameIt = node.find("name");
        if (nameIt == node.end() || !nameIt->is_string() || nameIt->get_ref<const std::string&>().empty())
            Fail(path, "needs a \"name\" (a non-empty string)");
        const std::string& name = nameIt->get_ref<const std::string&>();
        // The slash separates names in object paths, so a name holding one would be ambiguous.
        if (name.find('/') != std::string::npos) Fail(path, "name \"" + name + "\" may not contain '/'");
        for (auto it = node.begin(); it != node.end(); ++it) {
            // "comment" is accepted but never read, leaving room for notes in a layout.
            static const std::set<std::string> keys = {"name", "rect", "active", "template", "components", "children", "comment"};
            if (!keys.count(it.key()))
                Fail(path, "unknown key \"" + it.key() + "\" (name, rect, active, template, components, children, comment)");
        }
        auto obj = Object::Detached(scene, name);
        if (auto it = node.find("rect"); it != node.end()) {
            try {
                ReadRect(*it, obj->rect);
            } catch (const LayoutError& e) {
                Fail(path, e.what());
            } catch (const nlohmann::json::exception& e) {
                Fail(path, std::string("rect: ") + e.what());
            }
        }
        bool active = true;
        if (auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean()) Fail(path, "\"active\" must be true or false, not " + JsonKind(*it));
            active = it->get<bool>();
        }
        // Read after "active" so that it wins: a node with both set to true still starts inactive.
        if (auto it = node.find("template"); it != node.end()) {
            if (!it->is_boolean()) Fail(path, "\"template\" must be true or false, not " + JsonKind(*it));
            if (it->get<bool>()) active = false;  // kept for cloning, never shown itself
        }
        // Set before components are added, so they join an object whose own active state is
        // already settled.
        obj->SetActive(active);
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) Fail(path, "\"components\" must be an array, not " + JsonKind(*it));
            // Components are made in array order and before the children exist, so one that looks
            // for a child while being configured won't find it yet.
            for (size_t i = 0; i < it->size(); ++i) AddComponent((*it)[i], *obj, path, i);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(path, "\"children\" must be an array, not " + JsonKind(*it));
            for (size_t i = 0; i < it->size(); ++i) {
                const auto& child = (*it)[i];
                // The path grows by one name per level, such as Menu/Panel/<child 2>. A child's
                // error already holds its full path and passes up through here unchanged.
                obj->Adopt(Node(child, path + "/" + NameOf(child, path, i)));
            }
        }
        return obj;
    }
};

// Logs the message and returns it with a null root, the form each failure of LoadString and
// LoadFile takes.
LayoutResult Failed(std::string message) {
    LOG_ERROR("{}", message);
    return {nullptr, std::move(message)};
}
}  // namespace

namespace LayoutLoader {

// Returns the tree detached and owned by the caller. Unlike the two loaders below it throws on
// failure and logs nothing itself.
std::unique_ptr<Object> Build(const nlohmann::json& doc, std::string_view sourceName, Scene& scene, const ComponentRegistry& registry) {
    Builder b{sourceName, scene, registry};
    try {
        return b.Node(doc, Builder::NameOf(doc, "", 0));
    } catch (const nlohmann::json::exception& e) {
        throw LayoutError(e.what());   // each object catches its own with its path; none escapes as another kind
    }
}

LayoutResult LoadString(std::string_view json, std::string_view sourceName, Object& parent, const ComponentRegistry& registry) {
    const std::string prefix = "layout: " + std::string(sourceName) + ": ";
    std::string why;
    // Comments are allowed in the text. A syntax error comes back as a discarded value with the
    // reason in `why`, hence the check before building.
    const nlohmann::json doc = ParseJson(json, &why, {.comments = true});
    if (doc.is_discarded()) return Failed(prefix + "not valid JSON: " + why);
    std::unique_ptr<Object> tree;
    try {
        tree = Build(doc, sourceName, parent.GetScene(), registry);
    } catch (const LayoutError& e) {
        return Failed(prefix + e.what());  // the half-built tree is dropped here, never attached
    }
    // The one step that touches the parent. Ownership passes to it here, and the returned root is
    // a plain pointer into its tree.
    Object* root = parent.Adopt(std::move(tree));
    LOG_INFO("layout: {} loaded as {}", sourceName, root->Path());
    return {root, {}};
}

LayoutResult LoadFile(const std::string& path, Object& parent, const ComponentRegistry& registry) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failed("layout: " + path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a read that breaks off after the file was opened, which would otherwise pass as a
    // shorter layout.
    if (in.bad()) return Failed("layout: " + path + ": cannot be read");
    // The path doubles as the source name, so messages say which file they concern.
    return LoadString(text.str(), path, parent, registry);
}

}  // namespace LayoutLoader
