#pragma once
// The device's key-value settings: small values the device keeps for the
// game apart from the player's record (the two volume sliders). One JSON
// object of numbers and texts in the data folder, read once when opened and
// written whole (atomically) on each Save.
//
// The file comes from outside the process: it is read only up to MAX_BYTES,
// entries that are not a number or a text are skipped, and a file that is
// too large or not such an object gives no values and one log line (a
// missing one, as on a first start, gives none); the game then runs on the
// defaults. Main thread only.
#include <map>
#include <string>
#include <string_view>
#include <variant>

class DeviceSettings {
public:
    static constexpr size_t MAX_BYTES = 16 * 1024;   // far above what the game writes (a few hundred bytes)
    static constexpr size_t MAX_KEYS = 64;
    static constexpr size_t MAX_TEXT = 1024;         // longest key or text value kept
    static constexpr const char* FILE_NAME = "device-settings.json";

    static DeviceSettings& Shared();                 // the game's settings; in memory only until Open gives it a file
    static DeviceSettings* UseShared(DeviceSettings* settings);  // tests: swap in their own; returns the previous (null: default)

    bool Open(const std::string& dataDir);           // reads dataDir/device-settings.json; false (logged) when it held nothing usable
    bool Parse(std::string_view text);               // replaces the values with the text's; false (values cleared) when malformed
    bool Save();                                     // writes the values to the opened file; false (logged) on failure or without a file
    const std::string& Path() const { return path; } // "" until opened

    float GetFloat(std::string_view key, float fallback = 0) const;          // a missing key, a text or a number past float's range reads as fallback
    void SetFloat(std::string_view key, float value);                        // NaN and infinities are refused (logged)
    std::string GetString(std::string_view key, std::string fallback = "") const;  // a missing key or a number reads as fallback
    void SetString(std::string_view key, std::string value);
    bool HasKey(std::string_view key) const;
    // A value that must outlive the app's end until it is taken (a payout paid
    // for but not yet paid out): written to the file at once.
    bool Keep(std::string_view key, std::string value);  // false (nothing kept) without a file or when the write fails
    std::string Take(std::string_view key);          // the kept text, removed and saved before it is returned; "" when none
    void Clear() { values.clear(); }

    std::string ToJson() const;                      // the file's text

private:
    std::string path;
    std::map<std::string, std::variant<double, std::string>, std::less<>> values;
};
