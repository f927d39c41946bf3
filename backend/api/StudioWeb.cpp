/*
 * Formats a time point as local date text and serves two fixed HTML pages from one folder, reading
 * the file again on every call, so an edited page shows without a restart.
 */
#include "backend/api/StudioWeb.h"

#include <ctime>
#include <fstream>
#include <iterator>

namespace backend {

StudioWeb::StudioWeb(std::string dir) : webDir(std::move(dir)) {}

std::string StudioWeb::TimeText(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // Fills the caller's own struct; plain localtime shares one static buffer between threads.
    localtime_r(&seconds, &local);
    char text[32];
    // Four-digit years give 19 characters plus the terminator, well within 32.
    std::strftime(text, sizeof text, "%m-%d-%Y/%H:%M:%S", &local);
    return text;
}

std::optional<std::string> StudioWeb::Page(std::string_view path) const {
    // Only the two named pages: the request path never becomes a file path.
    const char* file = nullptr;
    if (path == TERMS_PATH) file = "veltrosa_terms.html";
    else if (path == PRIVACY_PATH) file = "veltrosa_privacypolicy.html";
    else return std::nullopt;
    std::ifstream in(webDir + "/" + file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace backend
