#pragma once
// Waiting in tests without sleeping: poll a condition, running what other
// threads posted to the main thread and yielding in between, until it
// holds or the time is up. And a private folder that goes with the test.
#include <functional>
#include <string>

bool WaitUntil(const std::function<bool()>& condition, double seconds);   // true once condition() held

class TempFolder {
public:
    TempFolder();    // a fresh empty folder under the system's temporary folder
    ~TempFolder();   // removed with everything in it
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};
