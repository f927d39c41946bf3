#pragma once
// Reads the required leaves of a loaded document (the configuration, a
// player record) with the value kinds the loaders use. Values are converted
// through their text: a JSON number arrives unchanged, a text is read in
// the device's culture. The loaders have no defaults: a leaf that is
// missing or does not convert is a LoadError naming the document and the
// key, and every later read fails too, so a loader can stop at the first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/NumberText.h"
#include "platform/cloud/DataSnapshot.h"

struct LoadError {
    std::string document;  // "game-variables", "user-private", ...
    std::string key;       // slash path inside it, e.g. "chance/win"
    std::string problem;   // "is missing", "is not a 32-bit integer: \"2.5\"", ...
    std::string ToString() const;  // game-variables: "chance/win" is missing
};

class SnapshotReader {
public:
    SnapshotReader(const DataSnapshot* document, std::string documentName,
                   const NumberCulture& culture = NumberCulture::Device());  // a null document reads as absent

    bool Int(std::string_view key, int& out);          // 32-bit integer; a whole number within range
    bool Float(std::string_view key, float& out);      // 32-bit fraction
    bool Double(std::string_view key, double& out);    // 64-bit number
    bool Text(std::string_view key, std::string& out);  // text; a number or flag gives its text
    bool Flag(std::string_view key, bool& out);        // JSON flag, "true"/"false" in any case, or a number (non-zero is true)
    bool FlagOr(std::string_view key, bool absent, bool& out);  // the same, but an absent leaf reads as `absent`
    bool Count(std::string_view key, std::size_t& out);  // direct children of a required list or object
    // The same reads held to a range: a value outside [min, max] is a
    // LoadError naming the key and the range, and `out` is left as it was.
    bool Int(std::string_view key, int min, int max, int& out);
    bool Double(std::string_view key, double min, double max, double& out);
    bool Name(std::string_view key, std::string& out);  // 1-64 of A-Z a-z 0-9 _ : a picture or language name, never a path

    bool Ok() const { return !error; }
    const std::optional<LoadError>& Error() const { return error; }  // the first failure

private:
    SnapshotPtr Leaf(std::string_view key);  // null after recording an error
    bool Fail(std::string_view key, std::string problem);

    const DataSnapshot* document;
    std::string documentName;
    const NumberCulture& culture;
    std::optional<LoadError> error;
};
