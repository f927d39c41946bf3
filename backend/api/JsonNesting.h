#pragma once
// JSON from outside the server (a request body, a file given to a command)
// is measured on its text before it is parsed: every walk of a parsed tree
// (a copy, a dump, the store's rows) recurses once per level, and a
// hostile text must not reach any of them.
#include <string_view>

#include "backend/store/TreeStore.h"

namespace backend {

// Far above any tree the store accepts, low enough that no parser or
// printer recursion can run out of stack on a hostile body.
inline constexpr int MAX_JSON_NESTING = 4 * MAX_DEPTH;

bool NestingWithin(std::string_view text, int limit = MAX_JSON_NESTING);  // objects and arrays open at once never exceed limit (strings skipped)

}  // namespace backend
