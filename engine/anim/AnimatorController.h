#pragma once
// What an Animator plays: named states (each a clip at a speed), boolean
// parameters with their defaults, and transitions between states on those
// parameters, with or without an exit time. Built in code or read from a
// small JSON file (assets/anim/*.json):
//
//   {
//     "parameters": { "startidle": false },
//     "clips": {
//       "Intro": { "length": 1.0,
//                  "tracks": [ { "path": "Title", "property": "scale",
//                                "keys": [[0, 0, 0], [0.6, 1.2, 1.2], [1, 1, 1]] } ],
//                  "events": [ { "time": 1.0, "function": "EndIntro" } ] },
//       "Idle":  { "loop": true, "length": 2, "tracks": [ ... ] }
//     },
//     "states": [ { "name": "Intro", "clip": "Intro" }, { "name": "Idle", "clip": "Idle", "speed": 1 } ],
//     "default": "Intro",
//     "transitions": [ { "from": "Intro", "to": "Idle", "when": { "startidle": true } },
//                      { "from": "Any", "to": "Out", "when": { "leave": true }, "exitTime": 0.5 } ]
//   }
//
// Keys are [time, value] for scalar properties ("alpha", "rotation",
// "position.x", "active" with true/false) and [time, x, y] for "position"
// and "scale" ([time, s] scales both axes). A clip's length defaults to its
// last key or event. A state without "clip" is empty and lasts one second.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"

struct AnimCondition {
    std::string parameter;
    bool value = true;             // the transition needs the parameter to equal this
};

struct AnimTransition {
    static constexpr const char* ANY_STATE = "Any";
    std::string from;              // a state's name, or ANY_STATE (checked first, from every state)
    std::string to;
    std::vector<AnimCondition> conditions;  // all must hold
    bool hasExitTime = false;      // also wait until the state's normalised time reaches exitTime
    float exitTime = 1;
    float offset = 0;              // normalised time the target starts at
    bool canTransitionToSelf = false;  // ANY_STATE only: may restart the current state
};

struct AnimState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // null: an empty state of one second
    float speed = 1;
};

struct AnimatorController {
    std::string name;                                     // for diagnostics: the file or the builder's name
    std::vector<std::pair<std::string, bool>> parameters; // name and default value, in declaration order
    std::vector<AnimState> states;
    std::string defaultState;                             // empty: the first state
    std::vector<AnimTransition> transitions;              // checked in this order

    const AnimState* FindState(std::string_view stateName) const;
    const AnimState* DefaultState() const;                // null without states
    std::string Validate() const;                         // empty when every name used is declared; else what is wrong

    // Null with `error` set ("state \"Jack1\": unknown clip \"Jak1\"") when malformed.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& doc, std::string sourceName,
                                                        std::string* error);
    // Reads a file; a missing or malformed file is logged with its path and gives null.
    static std::shared_ptr<AnimatorController> LoadFile(const std::string& path);

    // A controller by asset path ("anim/jackpot.json", under the assets
    // folder: $SCRATCH_ASSETS, else the source tree's assets/), read once and
    // shared. Null (with `error` set) when it cannot be read.
    static std::shared_ptr<const AnimatorController> FindAsset(const std::string& assetPath, std::string* error = nullptr);
    static std::string AssetsFolder();
};
