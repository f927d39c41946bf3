#pragma once
// The studio's small web site: the trusted-time endpoint the daily
// features read and the two policy pages the game links to. scratch-cloud
// serves it; the client answers it in-process when it runs without a server.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

inline constexpr std::string_view TIME_PATH = "/docs/gettime.php";
inline constexpr std::string_view TERMS_PATH = "/docs/veltrosa_terms.html";
inline constexpr std::string_view PRIVACY_PATH = "/docs/veltrosa_privacypolicy.html";

class StudioWeb {
public:
    explicit StudioWeb(std::string webDir);   // the folder holding the two pages (assets/web)

    // "MM-dd-yyyy/HH:mm:ss" in the server's local zone, which defines the game's days.
    static std::string TimeText(std::chrono::system_clock::time_point now);
    // The HTML of TERMS_PATH or PRIVACY_PATH; none for any other path or a missing file.
    std::optional<std::string> Page(std::string_view path) const;

private:
    std::string webDir;
};

}  // namespace backend
