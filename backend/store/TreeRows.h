#pragma once
// What both engines share: turning a checked write into the rows it
// deletes and inserts, and turning the rows of a range scan back into JSON.
// A row is one leaf: its full path ("a/b/c"), its kind and its value as text.
#include "backend/store/TreeStore.h"

#include <string>
#include <vector>

namespace backend::rows {

enum class Kind : int { Text = 0, Int = 1, Double = 2, Float = 3, Bool = 4 };  // stored in the kind column; never renumber

struct Row {
    std::string path;   // full path of the leaf, keys joined by "/"
    Kind kind = Kind::Text;
    std::string value;  // text as is; numbers in their shortest round-trip text; flags "1"/"0"
};

// One write made ready for an engine: what to delete, then what to insert.
struct Prepared {
    std::string path;                    // the node written ("" for the root)
    std::vector<std::string> ancestors;  // proper ancestors whose leaf (if any) the new rows replace; empty for a removal
    std::vector<Row> rows;               // the new leaves; empty removes the node
    std::size_t bytes = 0;               // what it stores: each new leaf's full path and value; a removal's path
    bool onlyIfAbsent = false;           // Write::onlyIfAbsent
};

std::string RangeLow(const std::string& path);   // first key of the node's children: path + "/"; "" for the root
std::string RangeHigh(const std::string& path);  // key just past the children: path + "0" ("/" + 1); unused for the root

// Checks every limit; maxPathBytes bounds a leaf's full path, budget what
// the write may store (RequestTooLarge beyond it, found before any row is built).
StoreResult<Prepared> Prepare(const Write& write, std::size_t maxPathBytes, std::size_t budget);
StoreResult<std::vector<Prepared>> PrepareAll(const std::vector<Write>& writes, std::size_t maxPathBytes);  // also checks the request size

nlohmann::json Assemble(const std::string& path, const std::vector<Row>& found);  // the node's JSON from its rows; null when none
bool ValidUtf8(std::string_view text);  // well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF)

}  // namespace backend::rows
