/*
 * Keeps a small map of numbers and texts in memory and mirrors it to one JSON file. Open fixes the
 * path and fills the map through Parse; the setters change memory alone until Save writes the
 * whole map, while Keep and Take save by themselves. Shared gives callers one common object, which
 * UseShared can replace. Numbers are held as double whatever their JSON form.
 */
#include "game/ui/DeviceSettings.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/cloud/DeviceFiles.h"

namespace {
DeviceSettings* sharedOverride = nullptr;
}

DeviceSettings& DeviceSettings::Shared() {
    if (sharedOverride) return *sharedOverride;
    static DeviceSettings settings;
    return settings;
}

// The caller keeps ownership and must hand the returned pointer back before its own object dies,
// or Shared would return a dangling reference.
DeviceSettings* DeviceSettings::UseShared(DeviceSettings* settings) {
    DeviceSettings* before = sharedOverride;
    sharedOverride = settings;
    return before;
}

bool DeviceSettings::Open(const std::string& dataDir) {
    // Set before any reading, so a later Save has a file to write to even when Open returns false.
    path = dataDir + "/" + FILE_NAME;
    values.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // a first start: nothing stored yet, no complaint
    // The extra byte shows that the file goes past the limit; a file of exactly MAX_BYTES still
    // passes.
    std::string text(MAX_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MAX_BYTES) {
        LOG_WARN("settings: {} is over {} bytes; using the defaults", path, MAX_BYTES);
        return false;
    }
    if (!Parse(text)) {
        LOG_WARN("settings: {} is not a settings file; using the defaults", path);
        return false;
    }
    return true;
}

bool DeviceSettings::Parse(std::string_view text) {
    values.clear();
    if (text.size() > MAX_BYTES) return false;
    std::string why;
    const nlohmann::json doc = ParseJson(text, &why);
    if (doc.is_discarded() || !doc.is_object() || doc.size() > MAX_KEYS) {
        if (!why.empty()) LOG_WARN("settings: {}", why);
        return false;
    }
    // A bad entry costs itself, not the file: {"a": 1, "b": true, "c": "x"} leaves a as 1.0 and c
    // as x.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key().size() > MAX_TEXT) continue;
        const nlohmann::json& v = it.value();
        if (v.is_number()) {
            const double d = v.get<double>();
            if (std::isfinite(d)) values[it.key()] = d;
        } else if (v.is_string() && v.get_ref<const std::string&>().size() <= MAX_TEXT) {
            values[it.key()] = v.get<std::string>();
        }  // anything else (a nested value, a flag) is not a setting of ours: skipped
    }
    return true;
}

std::string DeviceSettings::ToJson() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const double* d = std::get_if<double>(&value)) doc[key] = *d;
        else doc[key] = std::get<std::string>(value);
    }
    return doc.dump(2) + "\n";
}

bool DeviceSettings::Save() {
    if (path.empty()) return false;
    std::string error;
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (!DeviceFiles::EnsureFolder(folder, error) || !DeviceFiles::WriteAtomically(path, ToJson(), error)) {
        LOG_WARN("settings: {}", error);
        return false;
    }
    return true;
}

bool DeviceSettings::Keep(std::string_view key, std::string value) {
    // Tested before the map is touched, so without a file the values stay as they were.
    if (path.empty()) return false;
    SetString(key, std::move(value));
    return Save();
}

std::string DeviceSettings::Take(std::string_view key) {
    // Copied out before the erase. A number stored under the key reads as an empty text but is
    // still removed.
    std::string kept = GetString(key);
    if (auto it = values.find(key); it != values.end()) {
        values.erase(it);
        Save();
    }
    return kept;
}

// A stored 1e38 comes back as a float, while 1e39 gives the fallback.
float DeviceSettings::GetFloat(std::string_view key, float fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const double* d = std::get_if<double>(&it->second);
    // A number past float's range (a file's 2e99) has no float to become.
    if (!d || std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(*d);
}

void DeviceSettings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        LOG_WARN("settings: \"{}\" cannot hold {}", key, value);
        return;
    }
    values[std::string(key)] = static_cast<double>(value);
}

std::string DeviceSettings::GetString(std::string_view key, std::string fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : fallback;
}

void DeviceSettings::SetString(std::string_view key, std::string value) {
    // Cut to the limit, since Parse skips a longer text and the value would be lost at the next
    // Open.
    if (value.size() > MAX_TEXT) value.resize(MAX_TEXT);
    values[std::string(key)] = std::move(value);
}

bool DeviceSettings::HasKey(std::string_view key) const { return values.find(key) != values.end(); }
