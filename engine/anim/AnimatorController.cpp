/*
 * Builds controllers from JSON text and looks up their states. FromJson reads parameters, clips,
 * states and transitions in that order, then has Validate check the names that tie them together.
 * The parse helpers report a bad value by throwing, and FromJson turns that into a null result
 * with a message, so callers get either a complete controller or none. LoadFile and FindAsset both
 * read a file and pass it through FromJson; FindAsset also keeps what it loaded for later callers.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

using nlohmann::json;

// The pointer goes into states and stays good only while the controller lives and that vector is
// left alone; Animator holds on to it as its current state.
const AnimState* AnimatorController::FindState(std::string_view stateName) const {
    for (auto& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}

// An empty defaultState means the first state in the list; a name that isn't among the states
// gives null, not the first one.
const AnimState* AnimatorController::DefaultState() const {
    if (states.empty()) return nullptr;
    if (defaultState.empty()) return &states.front();
    return FindState(defaultState);
}

std::string AnimatorController::Validate() const {
    auto hasParameter = [&](const std::string& p) {
        for (auto& [n, v] : parameters)
            if (n == p) return true;
        return false;
    };
    if (!defaultState.empty() && !FindState(defaultState)) return "default state \"" + defaultState + "\" is not a state";
    // FindState stops at the first match, so a second state of the same name could never be
    // reached.
    for (size_t i = 0; i < states.size(); ++i)
        for (size_t j = i + 1; j < states.size(); ++j)
            if (states[i].name == states[j].name) return "state \"" + states[i].name + "\" is declared twice";
    for (auto& t : transitions) {
        const std::string where = "transition \"" + t.from + "\" -> \"" + t.to + "\"";
        if (t.from != AnimTransition::ANY_STATE && !FindState(t.from)) return where + ": unknown state \"" + t.from + "\"";
        if (!FindState(t.to)) return where + ": unknown state \"" + t.to + "\"";
        for (auto& c : t.conditions)
            if (!hasParameter(c.parameter)) return where + ": unknown parameter \"" + c.parameter + "\"";
        // Such a transition would hold at its first check, and the state would be left after a
        // single step.
        if (t.conditions.empty() && !t.hasExitTime) return where + ": needs a condition or an exit time";
    }
    return {};
}

namespace {
// Thrown inside the parser only, so each check reads as one line; FromJson
// turns it into the error text.
struct ParseError {
    std::string what;
};

// Never returns, so the code after a check can rely on it: ParseClip reads *p right after testing
// p.
[[noreturn]] void Fail(const std::string& what) { throw ParseError{what}; }

float Number(const json& v, const std::string& where) {
    if (!v.is_number()) Fail(where + ": expected a number");
    const double d = v.get<double>();
    // Written as a negated <= so that NaN, which fails the comparison, is refused as well. 1e39
    // fits a double but not a float, whose largest value is about 3.4e38.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) Fail(where + ": a number beyond a float's range");
    return static_cast<float>(d);
}

Keyframe ParseKey(const json& k, AnimProperty property, const std::string& where) {
    if (!k.is_array() || k.size() < 2) Fail(where + ": a key is [time, value] or [time, x, y]");
    Keyframe key;
    key.time = Number(k[0], where + " key time");
    if (key.time < 0) Fail(where + ": key time below 0");
    // Stored as exactly 1 or 0, whichever form the file uses: true and 0.7 give 1, false and 0.5
    // give 0.
    if (property == AnimProperty::Active) {
        if (k[1].is_boolean()) {
            key.value.x = k[1].get<bool>() ? 1.0f : 0.0f;
        } else {
            key.value.x = Number(k[1], where) > 0.5f ? 1.0f : 0.0f;
        }
    } else if (IsTwoAxis(property)) {
        if (k.size() >= 3) {
            key.value = {Number(k[1], where), Number(k[2], where)};
        } else if (property == AnimProperty::Scale) {
            // One number scales both axes: the key [0.5, 2] means x = 2 and y = 2 at 0.5 s.
            const float s = Number(k[1], where);
            key.value = {s, s};
        } else {
            Fail(where + ": \"position\" keys are [time, x, y]");
        }
    } else {
        key.value.x = Number(k[1], where);
    }
    return key;
}

std::shared_ptr<AnimationClip> ParseClip(const std::string& clipName, const json& c) {
    const std::string where = "clip \"" + clipName + "\"";
    if (!c.is_object()) Fail(where + ": expected an object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = clipName;
    if (c.contains("length")) {
        clip->length = Number(c["length"], where + " length");
        if (clip->length < 0) Fail(where + ": length below 0");
    }
    if (c.contains("loop")) {
        if (!c["loop"].is_boolean()) Fail(where + ": \"loop\" is true or false");
        clip->loop = c["loop"].get<bool>();
    }
    if (c.contains("tracks")) {
        if (!c["tracks"].is_array()) Fail(where + ": \"tracks\" is a list");
        for (auto& t : c["tracks"]) {
            AnimTrack track;
            if (!t.is_object()) Fail(where + ": a track is an object");
            if (t.contains("path")) {
                if (!t["path"].is_string()) Fail(where + ": track \"path\" is text");
                track.path = t["path"].get<std::string>();
            }
            if (!t.contains("property") || !t["property"].is_string()) Fail(where + ": track needs a \"property\"");
            const std::string prop = t["property"].get<std::string>();
            const auto p = AnimPropertyFromName(prop);
            if (!p) Fail(where + ": unknown property \"" + prop + "\"");
            track.property = *p;
            const std::string trackWhere = where + " track \"" + track.path + "\" " + prop;
            if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
                Fail(trackWhere + ": needs a non-empty \"keys\" list");
            for (auto& k : t["keys"]) track.keys.push_back(ParseKey(k, track.property, trackWhere));
            clip->tracks.push_back(std::move(track));
        }
    }
    if (c.contains("events")) {
        if (!c["events"].is_array()) Fail(where + ": \"events\" is a list");
        for (auto& e : c["events"]) {
            AnimEventDef ev;
            if (!e.is_object() || !e.contains("function") || !e["function"].is_string())
                Fail(where + ": an event needs a \"function\" name");
            ev.function = e["function"].get<std::string>();
            // An event without a time belongs to the start of the clip.
            ev.time = e.contains("time") ? Number(e["time"], where + " event \"" + ev.function + "\" time") : 0;
            if (ev.time < 0) Fail(where + ": event \"" + ev.function + "\" time below 0");
            if (e.contains("string")) {
                if (!e["string"].is_string()) Fail(where + ": event \"string\" is text");
                ev.stringParameter = e["string"].get<std::string>();
            }
            if (e.contains("float")) ev.floatParameter = Number(e["float"], where + " event float");
            if (e.contains("int")) {
                // 3 passes, but 3.0 is a float to the JSON library and is refused.
                if (!e["int"].is_number_integer()) Fail(where + ": event \"int\" is a whole number");
                ev.intParameter = e["int"].get<int>();
            }
            clip->events.push_back(std::move(ev));
        }
    }
    // Has to come after all tracks and events are in. With no length given, keys up to 1.5 s and
    // an event at 2 s make a 2 s clip.
    clip->Finish();
    return clip;
}
}  // namespace

// Clips are read before states, since a state looks its clip up by name. On failure the half-built
// controller is dropped and error, if given, gets the text; on success error is left alone.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& doc, std::string sourceName,
                                                                 std::string* error) {
    try {
        if (!doc.is_object()) Fail("expected an object at the top");
        auto ctl = std::make_shared<AnimatorController>();
        ctl->name = std::move(sourceName);

        if (doc.contains("parameters")) {
            if (!doc["parameters"].is_object()) Fail("\"parameters\" is an object of name: true/false");
            // The json type keeps object members sorted by name, so parameters end up in that
            // order, not in the file's.
            for (auto& [name, v] : doc["parameters"].items()) {
                if (!v.is_boolean()) Fail("parameter \"" + name + "\": only true/false parameters exist");
                ctl->parameters.emplace_back(name, v.get<bool>());
            }
        }

        // Lives only for this call. States that name the same clip share one object, and a clip
        // that no state names is freed at the end.
        std::map<std::string, std::shared_ptr<AnimationClip>> clips;
        if (doc.contains("clips")) {
            if (!doc["clips"].is_object()) Fail("\"clips\" is an object of name: clip");
            for (auto& [name, c] : doc["clips"].items()) clips[name] = ParseClip(name, c);
        }

        if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty())
            Fail("needs a non-empty \"states\" list");
        for (auto& s : doc["states"]) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) Fail("a state needs a \"name\"");
            AnimState state;
            state.name = s["name"].get<std::string>();
            const std::string where = "state \"" + state.name + "\"";
            if (s.contains("clip")) {
                if (!s["clip"].is_string()) Fail(where + ": \"clip\" is a clip's name");
                const std::string clipName = s["clip"].get<std::string>();
                auto it = clips.find(clipName);
                if (it == clips.end()) Fail(where + ": unknown clip \"" + clipName + "\"");
                state.clip = it->second;
            }
            if (s.contains("speed")) state.speed = Number(s["speed"], where + " speed");
            ctl->states.push_back(std::move(state));
        }

        if (doc.contains("default")) {
            if (!doc["default"].is_string()) Fail("\"default\" is a state's name");
            ctl->defaultState = doc["default"].get<std::string>();
        }

        if (doc.contains("transitions")) {
            if (!doc["transitions"].is_array()) Fail("\"transitions\" is a list");
            for (auto& t : doc["transitions"]) {
                if (!t.is_object() || !t.contains("from") || !t["from"].is_string() || !t.contains("to") ||
                    !t["to"].is_string())
                    Fail("a transition needs \"from\" and \"to\" state names");
                AnimTransition tr;
                tr.from = t["from"].get<std::string>();
                tr.to = t["to"].get<std::string>();
                const std::string where = "transition \"" + tr.from + "\" -> \"" + tr.to + "\"";
                if (t.contains("when")) {
                    if (!t["when"].is_object()) Fail(where + ": \"when\" is an object of parameter: true/false");
                    // An empty object adds no condition, so the transition then needs an exitTime
                    // to get through Validate.
                    for (auto& [p, v] : t["when"].items()) {
                        if (!v.is_boolean()) Fail(where + ": condition \"" + p + "\" is true or false");
                        tr.conditions.push_back({p, v.get<bool>()});
                    }
                }
                // The key's presence counts, not its value: an exitTime of 0 still makes this a
                // timed transition. The unit is clip lengths, so 0.75 of a 2 s clip is 1.5 s.
                if (t.contains("exitTime")) {
                    tr.hasExitTime = true;
                    tr.exitTime = Number(t["exitTime"], where + " exitTime");
                }
                // Also counted in lengths, but of the target's clip: 0.25 enters a 2 s clip at 0.5
                // s.
                if (t.contains("offset")) tr.offset = Number(t["offset"], where + " offset");
                if (t.contains("canTransitionToSelf")) {
                    if (!t["canTransitionToSelf"].is_boolean()) Fail(where + ": \"canTransitionToSelf\" is true or false");
                    tr.canTransitionToSelf = t["canTransitionToSelf"].get<bool>();
                }
                ctl->transitions.push_back(std::move(tr));
            }
        }

        // Checked last, because transitions and the default refer to states and parameters by
        // name.
        if (auto problem = ctl->Validate(); !problem.empty()) Fail(problem);
        return ctl;
    } catch (const ParseError& e) {
        if (error) *error = e.what;
        return nullptr;
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// Reads the file on each call, past the cache of FindAsset, and returns a controller of the
// caller's own that can still be changed. Failures are logged here instead of being handed back as
// text.
std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LOG_ERROR("anim: cannot open controller file \"{}\"", path);
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    const json doc = ParseJson(text.str(), &why, {.comments = true});
    if (doc.is_discarded()) {
        LOG_ERROR("anim: {}: not valid JSON: {}", path, why);
        return nullptr;
    }
    std::string error;
    auto ctl = FromJson(doc, path, &error);
    if (!ctl) LOG_ERROR("anim: {}: {}", path, error);
    return ctl;
}

std::string AnimatorController::AssetsFolder() {
    // A variable set to nothing counts as unset, and the folder built in at compile time is used.
    if (const char* env = std::getenv("SCRATCH_ASSETS"); env && *env) return env;
    return std::string(SCRATCH_SOURCE_DIR) + "/assets";
}

// Loads a controller once and hands the same one to later callers with the same path. A failure is
// not remembered, so the next call tries the file again; the reason goes to error and is not
// logged here.
std::shared_ptr<const AnimatorController> AnimatorController::FindAsset(const std::string& assetPath, std::string* error) {
    // Holds its own reference to each controller, so they stay alive after the last animator is
    // gone, and a file changed meanwhile isn't read again.
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;  // main thread only
    const std::filesystem::path given(assetPath);
    const std::string path = given.is_absolute() ? assetPath : AssetsFolder() + "/" + assetPath;
    // The key is the path as text: two spellings of one file, such as "a.json" and "./a.json", are
    // loaded separately.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open \"" + path + "\"";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    const json doc = ParseJson(text.str(), &why, {.comments = true});  // comments allowed, as in layouts
    if (doc.is_discarded()) {
        if (error) *error = path + ": not valid JSON: " + why;
        return nullptr;
    }
    std::string problem;
    auto ctl = FromJson(doc, assetPath, &problem);
    if (!ctl) {
        if (error) *error = path + ": " + problem;
        return nullptr;
    }
    cache[path] = ctl;
    return ctl;
}
