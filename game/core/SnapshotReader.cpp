/*
 * Turns the leaves of a document into typed values and remembers the first failure. The typed
 * reads fetch their node through Leaf, which refuses once an error is set, while FlagOr and Count
 * make that test themselves. A read that fails returns false through Fail and leaves its output
 * untouched. The ranged and Name overloads build on the plain reads and add their own test before
 * writing the result.
 */
#include "game/core/SnapshotReader.h"

#include <algorithm>
#include <cctype>

namespace {
// Makes a value fit for an error message: a text of 50 bytes shows its first 40 followed by "...".
std::string Quoted(const std::string& text) {
    // Long or odd values are cut so that the message stays one readable line.
    std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    // The cast matters where char is signed: bytes of accented letters would be negative there,
    // and so be blanked along with the control characters.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + shown + "\"";
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A text of nothing but blanks gives an empty string; the early return keeps npos out of the
// substr below.
std::string Trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}  // namespace

std::string LoadError::ToString() const { return document + ": \"" + key + "\" " + problem; }

SnapshotReader::SnapshotReader(const DataSnapshot* doc, std::string name, const NumberCulture& c)
    : document(doc), documentName(std::move(name)), culture(c) {}

// Keeps the earliest error, since later ones may just follow from it. Returning false lets a
// caller report and leave in one statement.
bool SnapshotReader::Fail(std::string_view key, std::string problem) {
    if (!error) error = LoadError{documentName, std::string(key), std::move(problem)};
    return false;
}

// A null result means that an error is now set, so callers just return false. A null document is
// reported as a missing key.
SnapshotPtr SnapshotReader::Leaf(std::string_view key) {
    if (error) return nullptr;
    SnapshotPtr leaf = document ? document->Child(key) : nullptr;
    if (!leaf || !leaf->Exists()) {
        Fail(key, "is missing");
        return nullptr;
    }
    if (leaf->Kind() == SnapshotKind::Tree) {
        Fail(key, "holds a subtree, not a value");
        return nullptr;
    }
    return leaf;
}

// The kind picks the culture: the text of a JSON number does not depend on the device, so it is
// parsed as invariant, while a text leaf uses the reader's culture. Parsing both alike could
// misread a decimal point on a device that writes a comma.
bool SnapshotReader::Int(std::string_view key, int& out) {
    SnapshotPtr leaf = Leaf(key);
    if (!leaf) return false;
    std::string text = leaf->Value().value_or("");
    // A flag also has a text, so it is refused by kind, with a message that says what was found.
    if (leaf->Kind() == SnapshotKind::Flag) return Fail(key, "is a flag, not a 32-bit integer");
    const NumberCulture& c = leaf->Kind() == SnapshotKind::Number ? NumberCulture::Invariant() : culture;
    auto value = NumberText::ParseInt32(text, c);
    if (!value) return Fail(key, "is not a 32-bit integer: " + Quoted(text));
    out = *value;
    return true;
}

bool SnapshotReader::Float(std::string_view key, float& out) {
    SnapshotPtr leaf = Leaf(key);
    if (!leaf) return false;
    std::string text = leaf->Value().value_or("");
    if (leaf->Kind() == SnapshotKind::Flag) return Fail(key, "is a flag, not a number");
    const NumberCulture& c = leaf->Kind() == SnapshotKind::Number ? NumberCulture::Invariant() : culture;
    auto value = NumberText::ParseFloat(text, c);
    if (!value) return Fail(key, "is not a 32-bit number: " + Quoted(text));
    out = *value;
    return true;
}

bool SnapshotReader::Double(std::string_view key, double& out) {
    SnapshotPtr leaf = Leaf(key);
    if (!leaf) return false;
    std::string text = leaf->Value().value_or("");
    if (leaf->Kind() == SnapshotKind::Flag) return Fail(key, "is a flag, not a number");
    const NumberCulture& c = leaf->Kind() == SnapshotKind::Number ? NumberCulture::Invariant() : culture;
    auto value = NumberText::ParseDouble(text, c);
    if (!value) return Fail(key, "is not a number: " + Quoted(text));
    out = *value;
    return true;
}

namespace {
template <class T>
std::string Range(T min, T max) {
    // Both bounds are printed as doubles, which hold every 32-bit integer exactly, so one template
    // serves both ranged reads.
    return "from " + NumberText::Shortest(double(min), NumberCulture::Invariant()) + " to " +
           NumberText::Shortest(double(max), NumberCulture::Invariant());
}
}  // namespace

// Reads into a local first, so a value that parses but is out of range never reaches the caller.
// Both bounds are allowed: with 1 to 10, 10 passes and 11 fails.
bool SnapshotReader::Int(std::string_view key, int min, int max, int& out) {
    int value = 0;
    if (!Int(key, value)) return false;
    if (value < min || value > max) return Fail(key, "must be " + Range(min, max) + ", not " + std::to_string(value));
    out = value;
    return true;
}

bool SnapshotReader::Double(std::string_view key, double min, double max, double& out) {
    double value = 0;
    if (!Double(key, value)) return false;
    if (!(value >= min && value <= max))   // NaN is out of every range
        return Fail(key, "must be " + Range(min, max) + ", not " + NumberText::Shortest(value, NumberCulture::Invariant()));
    out = value;
    return true;
}

bool SnapshotReader::Name(std::string_view key, std::string& out) {
    std::string text;
    if (!Text(key, text)) return false;
    // The ranges are spelled out in ASCII so that the locale cannot widen them. "Avatar_03"
    // passes; a slash, dot or space fails.
    const bool shaped = !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!shaped) return Fail(key, "is not a name (1-64 letters, digits or _): " + Quoted(text));
    out = text;
    return true;
}

// Accepts an empty text as a value; a caller that needs something in it uses Name.
bool SnapshotReader::Text(std::string_view key, std::string& out) {
    SnapshotPtr leaf = Leaf(key);
    if (!leaf) return false;
    out = leaf->Value().value_or("");
    return true;
}

// The kind decides the rule: the number 1 is true, but the text "1" is an error, as a text must
// spell out true or false.
bool SnapshotReader::Flag(std::string_view key, bool& out) {
    SnapshotPtr leaf = Leaf(key);
    if (!leaf) return false;
    std::string text = leaf->Value().value_or("");
    switch (leaf->Kind()) {
        case SnapshotKind::Flag:
            out = text == "true";
            return true;
        case SnapshotKind::Number: {
            auto value = NumberText::ParseDouble(text, NumberCulture::Invariant());
            if (!value) return Fail(key, "is not a flag: " + Quoted(text));
            out = *value != 0;
            return true;
        }
        default: {
            // Blanks and case are forgiven, so " TRUE " reads as true. The error message still
            // quotes the text as it came.
            std::string word = Lower(Trimmed(text));
            if (word != "true" && word != "false") return Fail(key, "is not a flag: " + Quoted(text));
            out = word == "true";
            return true;
        }
    }
}

// The fallback covers absence alone: a leaf that is present but malformed still fails in Flag.
bool SnapshotReader::FlagOr(std::string_view key, bool absent, bool& out) {
    // Tested before the fallback, or an absent key would report success after an earlier failure.
    if (error) return false;
    if (!document || !document->HasChild(key)) {
        out = absent;
        return true;
    }
    return Flag(key, out);
}

// Fetches the node itself because Leaf rejects subtrees, which are just what is wanted here.
bool SnapshotReader::Count(std::string_view key, std::size_t& out) {
    if (error) return false;
    SnapshotPtr node = document ? document->Child(key) : nullptr;
    if (!node || !node->Exists()) return Fail(key, "is missing");
    if (node->Kind() != SnapshotKind::Tree) return Fail(key, "is a single value, not a list");
    out = node->ChildrenCount();
    return true;
}
