/*
 * Answers GET requests either in this process or over HTTP, behind one interface. In-process, the
 * answer is built on the calling thread and handed over through MainThread::Post. The remote kind
 * puts the request on a mutex-guarded queue, and one worker thread takes requests in order, sends
 * each and posts the answer the same way, so callers see the same timing from both.
 */
#include "platform/cloud/StudioSite.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "backend/api/StudioWeb.h"
#include "engine/time/MainThread.h"

namespace {

class InProcessSite final : public StudioSite {
public:
    InProcessSite(const std::string& webDir, WallClock clock_) : web(webDir), clock(std::move(clock_)) {}

    void Get(const std::string& path, Done done) override {
        HttpResponse answer;
        if (path == backend::TIME_PATH) {
            answer = {200, backend::StudioWeb::TimeText(clock()), {}};
        } else if (auto page = web.Page(path)) {
            answer = {200, std::move(*page), {}};
        } else {
            answer = {404, "not found", {}};
        }
        MainThread::Post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    }

private:
    backend::StudioWeb web;
    WallClock clock;
};

class RemoteSite final : public StudioSite {
public:
    RemoteSite(const std::string& url, HttpOptions options) : client(url, options), worker([this] { Run(); }) {}
    // The flag is set before Stop, so a worker whose send is cut short finds it on its next pass
    // and does not start another request. Requests still queued at that point are dropped and
    // their done is not called.
    ~RemoteSite() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        client.Stop();
        worker.join();
    }

    bool Valid() const { return client.Valid(); }

    void Get(const std::string& path, Done done) override {
        {
            std::lock_guard lock(mutex);
            queue.push_back({path, std::move(done)});
        }
        wake.notify_one();
    }

private:
    struct Request {
        std::string path;
        Done done;
    };

    void Run() {
        for (;;) {
            Request next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            // Sent with the mutex released, so a Get on the main thread does not wait for the
            // network.
            HttpResponse answer = client.Send("GET", next.path);
            MainThread::Post([done = std::move(next.done), answer = std::move(answer)] { done(answer); });
        }
    }

    HttpClient client;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> queue;
    bool stopping = false;
    std::thread worker;   // last: it starts once everything above exists
};

}  // namespace

std::unique_ptr<StudioSite> StudioSite::Open(const std::string& studioUrl, const std::string& webDir,
                                             std::string* error, WallClock deviceClock, HttpOptions options) {
    if (studioUrl.empty()) return std::make_unique<InProcessSite>(webDir, std::move(deviceClock));
    if (!HttpClient::IsBaseUrl(studioUrl)) {
        if (error) *error = "the studio address \"" + studioUrl + "\" is not http(s)://host[:port]";
        return nullptr;
    }
    // The constructor already starts the worker, so the form of the address is checked before it;
    // returning null below destroys the site, which joins that thread.
    auto site = std::make_unique<RemoteSite>(studioUrl, options);
    if (!site->Valid()) {
        if (error) *error = "the studio address \"" + studioUrl + "\" cannot be used";
        return nullptr;
    }
    return site;
}
