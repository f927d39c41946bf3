#pragma once
// Builds an object tree from a layout file (assets/layout/*.json, format in
// engine/layout/FORMAT.md) and attaches it under a parent. The tree is built
// detached and adopted only when all of it is well formed, so every
// component's OnCreate runs before any OnShow, and a malformed file attaches
// nothing: the result carries one message naming the file and the object
// ("layout: gallery.json: Gallery/Widgets/Title: Text: property \"fontSize\"
// must be a number, not a string"), which is also logged.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/layout/ComponentRegistry.h"

struct LayoutResult {
    Object* root = nullptr;        // the attached tree's root; null on failure
    std::string error;             // empty on success
    explicit operator bool() const { return root != nullptr; }
};

namespace LayoutLoader {
LayoutResult LoadFile(const std::string& path, Object& parent, const ComponentRegistry& registry = ComponentRegistry::Global());
LayoutResult LoadString(std::string_view json, std::string_view sourceName, Object& parent,
                        const ComponentRegistry& registry = ComponentRegistry::Global());
// The detached tree, for callers that place it themselves; throws LayoutError.
std::unique_ptr<Object> Build(const nlohmann::json& doc, std::string_view sourceName, Scene& scene,
                              const ComponentRegistry& registry = ComponentRegistry::Global());
}  // namespace LayoutLoader
