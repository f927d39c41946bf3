#pragma once
// The game's cloud, chosen by one setting: the embedded cloud on this
// device when no server address is given, else the remote cloud on that
// scratch-cloud server. One object serves both halves.
//
//     Cloud cloud = OpenCloud(options.dataDir, options.cloudUrl, options.assetsDir);
//     if (!cloud) LOG_ERROR("cloud: {}", cloud.error);
//     cloud.database->GetReference("game-variables").GetValueAsync(...);
#include <memory>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"

struct Cloud {
    std::shared_ptr<CloudDatabase> database;
    std::shared_ptr<AuthService> auth;   // the same object as database
    std::string error;                   // why it could not be opened (never a secret)
    explicit operator bool() const { return database && auth; }
};

// dataDir: the user's data folder (created when missing). cloudUrl: ""
// for the embedded cloud, else "http(s)://host[:port]" of a scratch-cloud.
// assetsDir: where cloud/game-variables.json and cloud/new-user-setup.json
// are, for the embedded cloud's first run.
Cloud OpenCloud(const std::string& dataDir, const std::string& cloudUrl, const std::string& assetsDir);
