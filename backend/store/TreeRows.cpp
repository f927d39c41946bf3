/*
 * Turns writes into leaf rows while holding them to the limits, and turns scanned rows back into
 * JSON. PrepareAll feeds each write to Prepare with what is left of the request's budget; Prepare
 * normalizes the path, sizes a raw subtree with StoredBytes, and only then lets Flatten build rows
 * through LeafRow. On the way back Assemble cuts the row paths into keys and Decode reads each
 * value by its kind. No state is kept between calls, and the first error ends the work.
 */
#include "backend/store/TreeRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace backend::rows {
namespace {

// Without a format, to_chars gives the shortest text that reads back as the same double. That
// takes at most 24 characters, so the buffer suffices; an error would give an empty string.
std::string NumberText(double number) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// The float's own shortest text, so 0.1f is stored (and read back) as 0.1
// rather than as the double 0.10000000149011612.
std::string NumberText(float number) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

StoreResult<Row> LeafRow(std::string path, const Value& value) {
    Row row;
    row.path = std::move(path);
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (text->size() > MAX_VALUE_BYTES) return Error::ValueTooLarge;
        if (!ValidUtf8(*text)) return Error::InvalidValue;
        row.kind = Kind::Text;
        row.value = *text;
    } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        row.kind = Kind::Int;
        row.value = std::to_string(*integer);
    } else if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number)) return Error::InvalidValue;  // JSON has no NaN or infinity
        row.kind = Kind::Double;
        row.value = NumberText(*number);
    } else if (const auto* fraction = std::get_if<float>(&value)) {
        if (!std::isfinite(*fraction)) return Error::InvalidValue;
        row.kind = Kind::Float;
        row.value = NumberText(*fraction);
    } else {
        // std::get throws if value holds anything but a bool here, so a new alternative in Value
        // needs its own branch before this one.
        row.kind = Kind::Bool;
        row.value.assign(1, std::get<bool>(value) ? '1' : '0');  // assign, not "=" of a literal: GCC 12 misreads that as overlapping
    }
    return row;
}

// The bytes a number's shortest text takes, without keeping the text.
template <typename Number>
std::size_t TextBytes(Number number) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0;
}

// What the rows of a raw subtree would store, each leaf's full path and
// value, counted without building them: a small body of long nested keys
// must be refused before it becomes gigabytes of rows. Stops counting once
// over `budget`, and at the depth Flatten refuses.
std::size_t StoredBytes(const nlohmann::json& node, std::size_t pathBytes, int depth, std::size_t budget) {
    using Type = nlohmann::json::value_t;
    switch (node.type()) {
    case Type::object:
    case Type::array: {
        if (depth + 1 > MAX_DEPTH) return 0;  // Flatten refuses it as too deep
        std::size_t total = 0, index = 0;
        // Mirrors how Flatten joins paths, with no slash before a top key. Under "a" (1 byte),
        // {"b":true} counts 1 + 1 + 1 for "a/b" and 1 for the flag, 4 in all.
        const std::size_t separator = pathBytes > 0 ? 1 : 0;
        for (const auto& [key, value] : node.items()) {
            const std::size_t keyBytes = node.is_array() ? TextBytes(index++) : key.size();
            // The subtraction cannot wrap, because the loop stops as soon as total passes budget.
            // With budget 10 and total 7 the child gets 3; if it returns 5, total is 12 and the
            // count ends, too high to pass but not exact.
            total += StoredBytes(value, pathBytes + separator + keyBytes, depth + 1, budget - total);
            if (total > budget) break;
        }
        return total;
    }
    case Type::string:
        return pathBytes + node.get_ref<const std::string&>().size();
    case Type::boolean:
        return pathBytes + 1;
    case Type::number_integer:
        return pathBytes + TextBytes(node.get<std::int64_t>());
    case Type::number_unsigned:
        return pathBytes + TextBytes(node.get<std::uint64_t>());
    case Type::number_float:
        return pathBytes + TextBytes(node.get<double>());
    case Type::null:
    case Type::binary:
    case Type::discarded:
        return 0;
    }
    return 0;
}

// Walks a raw subtree; depth is the number of keys from the root to node.
Error Flatten(const nlohmann::json& node, std::string& path, int depth, std::vector<Row>& out) {
    using Type = nlohmann::json::value_t;
    auto child = [&](const std::string& key, const nlohmann::json& value) {
        if (depth + 1 > MAX_DEPTH) return Error::TooDeep;
        if (Error error = Paths::CheckKey(key); error != Error::Success) return error;
        // All levels share one path buffer, so each child appends its key and cuts it off again,
        // on errors too. Without the cut the next sibling would be stored under this one.
        std::size_t mark = path.size();
        if (!path.empty()) path += '/';
        path += key;
        Error error = Flatten(value, path, depth + 1, out);
        path.resize(mark);
        return error;
    };
    auto leaf = [&](const Value& value) {
        StoreResult<Row> row = LeafRow(path, value);
        if (!row) return row.Error();
        out.push_back(std::move(*row));
        return Error::Success;
    };
    switch (node.type()) {
    case Type::null:
        return Error::Success;  // a null child is no child
    case Type::object:
        for (const auto& [key, value] : node.items()) {
            if (Error error = child(key, value); error != Error::Success) return error;
        }
        return Error::Success;
    case Type::array:  // stored the way the hosted tree keeps lists: keys "0", "1", ...
        // A null element adds no row but still uses up its index: [5,null,7] is stored under "0"
        // and "2".
        for (std::size_t i = 0; i < node.size(); ++i) {
            if (Error error = child(std::to_string(i), node[i]); error != Error::Success) return error;
        }
        return Error::Success;
    case Type::string:
        return leaf(node.get_ref<const std::string&>());
    case Type::boolean:
        return leaf(node.get<bool>());
    case Type::number_integer: {
        auto number = node.get<std::int64_t>();
        // Both ends of the range fit an Int: 2147483647 stays an integer, 2147483648 becomes a
        // Double.
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return leaf(static_cast<std::int32_t>(number));
        return leaf(static_cast<double>(number));  // like the hosted tree, wider numbers are doubles
    }
    case Type::number_unsigned: {
        auto number = node.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return leaf(static_cast<std::int32_t>(number));
        return leaf(static_cast<double>(number));
    }
    case Type::number_float:
        return leaf(node.get<double>());
    case Type::binary:
    case Type::discarded:
        return Error::InvalidValue;
    }
    return Error::InvalidValue;
}

// For the keys a, b, c this gives "a" and "a/b". The node itself is left out, and comparing i + 1
// with the size keeps an empty list from wrapping below zero.
std::vector<std::string> Ancestors(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    std::string path;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (i > 0) path += '/';
        path += keys[i];
        out.push_back(path);
    }
    return out;
}

// Reads back what LeafRow wrote. Float text is parsed straight to double, so 0.1f, stored as
// "0.1", returns as 0.1. Text that is no number leaves the 0 set beforehand.
nlohmann::json Decode(const Row& row) {
    switch (row.kind) {
    case Kind::Text:
        return row.value;
    case Kind::Int: {
        std::int64_t number = 0;
        std::from_chars(row.value.data(), row.value.data() + row.value.size(), number);
        return number;
    }
    case Kind::Double:
    case Kind::Float: {
        double number = 0;
        std::from_chars(row.value.data(), row.value.data() + row.value.size(), number);
        return number;
    }
    case Kind::Bool:
        return row.value == "1";
    }
    return nullptr;
}

}  // namespace

std::string RangeLow(const std::string& path) { return path.empty() ? std::string() : path + '/'; }

// Holds only under bytewise order: each path starting with "a/" sorts from "a/" up to, but not
// including, "a0", while "a-b" sorts before and "ab" after. A scan must therefore leave the upper
// bound out.
std::string RangeHigh(const std::string& path) { return path + static_cast<char>('/' + 1); }

StoreResult<Prepared> Prepare(const Write& write, std::size_t maxPathBytes, std::size_t budget) {
    StoreResult<std::vector<std::string>> keys = Paths::Split(write.path);
    if (!keys) return keys.Error();
    Prepared prepared;
    prepared.path = Paths::Join(*keys);
    const int depth = static_cast<int>(keys->size());
    if (write.onlyIfAbsent && keys->empty()) return Error::InvalidPath;  // the root always exists
    prepared.onlyIfAbsent = write.onlyIfAbsent;

    if (const auto* value = std::get_if<Value>(&write.change)) {
        if (keys->empty()) return Error::InvalidPath;  // the root holds children only
        StoreResult<Row> row = LeafRow(prepared.path, *value);
        if (!row) return row.Error();
        prepared.rows.push_back(std::move(*row));
    } else if (const auto* json = std::get_if<nlohmann::json>(&write.change)) {
        // At the root only a container or null makes sense, as a lone value would need a row with
        // an empty path. Null passes and yields no rows, which means a removal.
        if (keys->empty() && !json->is_object() && !json->is_array() && !json->is_null()) return Error::InvalidPath;
        prepared.bytes = StoredBytes(*json, prepared.path.size(), depth, budget);
        if (prepared.bytes > budget) return Error::RequestTooLarge;
        std::string path = prepared.path;
        if (Error error = Flatten(*json, path, depth, prepared.rows); error != Error::Success) return error;
        // Nesting is bounded now, so the dump cannot recurse without limit.
        std::size_t size = json->dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore).size();
        // Bounds the whole subtree as one value; LeafRow has only bounded each text by itself, so
        // many small leaves could still add up past the limit.
        if (size > MAX_VALUE_BYTES) return Error::ValueTooLarge;
    }
    for (const Row& row : prepared.rows) {
        if (row.path.size() > maxPathBytes) return Error::PathTooLong;
    }
    // front() is there because the Value branch above has pushed exactly one row. For path "a/b"
    // and the integer 12 this counts 3 + 2 = 5 bytes.
    if (std::holds_alternative<Value>(write.change)) prepared.bytes = prepared.path.size() + prepared.rows.front().value.size();
    if (prepared.rows.empty()) prepared.bytes = prepared.path.size();  // a removal costs its path
    if (!prepared.rows.empty()) prepared.ancestors = Ancestors(*keys);
    return prepared;
}

StoreResult<std::vector<Prepared>> PrepareAll(const std::vector<Write>& writes, std::size_t maxPathBytes) {
    std::vector<Prepared> out;
    out.reserve(writes.size());
    std::size_t total = 0;
    for (const Write& write : writes) {
        StoreResult<Prepared> prepared = Prepare(write, maxPathBytes, MAX_REQUEST_BYTES - std::min(total, MAX_REQUEST_BYTES));
        if (!prepared) return prepared.Error();
        total += prepared->bytes;
        // Prepare holds only raw subtrees to the budget, so this sum is what catches leaf values
        // and removals.
        if (total > MAX_REQUEST_BYTES) return Error::RequestTooLarge;
        out.push_back(std::move(*prepared));
    }
    return out;
}

// found must hold only the node's own row and rows below it, with a parent before its children, as
// bytewise path order gives. In another order a stray leaf "a" would overwrite the object already
// built from "a/b".
nlohmann::json Assemble(const std::string& path, const std::vector<Row>& found) {
    nlohmann::json tree;  // null until a child turns up
    const Row* leaf = nullptr;
    // For path "a/b" skip is 4, so row "a/b/c/d" yields the keys "c" and "d".
    const std::size_t skip = path.empty() ? 0 : path.size() + 1;
    for (const Row& row : found) {
        if (row.path == path) {
            leaf = &row;
            continue;
        }
        nlohmann::json* node = &tree;
        std::size_t start = skip;
        while (true) {
            if (!node->is_object()) *node = nlohmann::json::object();  // a stray leaf above children gives way to them
            std::size_t slash = row.path.find('/', start);
            std::string key = row.path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // operator[] adds a missing key as null, which the next round turns into an object, or
            // which the row's value replaces after the last key.
            node = &(*node)[key];
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        *node = Decode(row);
    }
    if (tree.is_null() && leaf != nullptr) return Decode(*leaf);
    return tree;
}

bool ValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // Starts at C2 because C0 and C1 could only begin overlong forms, which is why the later
        // overlong check needs no two-byte case.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC, the euro sign.
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return false;  // overlong
        if (code >= 0xD800 && code <= 0xDFFF) return false;                                // surrogate
        if (code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

}  // namespace backend::rows
