#pragma once
// The game's cloud, chosen by one setting: the embedded cloud on this
// device when no server address is given, else the remote cloud on that
// scratch-cloud server. One object serves both halves.
//
//     Cloud cloud = OpenCloud(options.dataDir, options.cloudUrl, options.assetsDir);
//     if (!cloud) LOG_ERROR("cloud: {}", cloud.error);
//     cloud.database->GetReference("game-variables").GetValueAsync(...);
#include <functional>
#include <memory>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"

struct Cloud {
    std::shared_ptr<CloudDatabase> database;
    std::shared_ptr<AuthService> auth;   // the same object as database
    std::string error;                   // why it could not be opened (never a secret)
    bool inUse = false;                  // not opened because another copy of the game has it open
    // Whether the cloud can be reached now, answered at once (a check for
    // Device::SetReachabilityCheck). Empty for the embedded cloud, which is
    // always there; the remote one's follows its server and holds no
    // reference to it (a cloud gone reads as reachable: nothing to wait for).
    std::function<bool()> reachable;
    // Sends one batch of analytics events to the server as the signed-in
    // user; done gets the HTTP status on the main thread (0: no answer).
    // Empty for the embedded cloud, which has no server to send them to.
    std::function<void(std::string body, std::function<void(int status)> done)> uploadEvents;
    explicit operator bool() const { return database && auth; }
};

// dataDir: the user's data folder (created when missing). cloudUrl: ""
// for the embedded cloud, else "http(s)://host[:port]" of a scratch-cloud.
// assetsDir: where cloud/game-variables.json and cloud/new-user-setup.json
// are, for the embedded cloud's first run.
Cloud OpenCloud(const std::string& dataDir, const std::string& cloudUrl, const std::string& assetsDir);
