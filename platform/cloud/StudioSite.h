#pragma once
// The studio's web site as the game reaches it: the trusted-time endpoint
// (and the two policy pages). With a studio address it is a real HTTP GET
// to that scratch-cloud; without one the client answers in-process from
// the same code the server runs (backend::StudioWeb), reading the device's
// clock, as the embedded cloud stands in for the server's database.
//
// Threads: call Get from the main thread. The remote site sends from a
// worker thread of its own (one request at a time; a Get made while one
// is under way waits behind it); every completion is handed to the main
// thread with MainThread::Post and never runs inside Get. Destroying the
// site aborts the request under way and joins the worker; a completion
// already posted still runs, so the caller guards its own lifetime.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/http/HttpClient.h"

class StudioSite {
public:
    using Done = std::function<void(const HttpResponse&)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    virtual ~StudioSite() = default;
    // GET of `path` ("/docs/gettime.php"); done runs later on the main thread.
    virtual void Get(const std::string& path, Done done) = 0;

    // studioUrl: "" for the in-process answer, else "http(s)://host[:port]";
    // null (and *error) for an address of any other form. deviceClock: what
    // the in-process answer reads as the time (the device's clock; tests
    // move it). webDir: the folder of the policy pages (assets/web).
    static std::unique_ptr<StudioSite> Open(const std::string& studioUrl, const std::string& webDir,
                                            std::string* error = nullptr,
                                            WallClock deviceClock = std::chrono::system_clock::now,
                                            HttpOptions options = {.connectTimeout = std::chrono::milliseconds(5000),
                                                                   .readTimeout = std::chrono::milliseconds(10000)});
};
