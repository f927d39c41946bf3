#pragma once
// Who may read and write which part of the tree. Deny by default: a
// request is allowed only by one of the rules below, and a request with
// no signed-in user is refused outright.
//
//   "game-variables", "new-user-setup"   read by any signed-in user, written by the admin command only
//   "user-ids"                           the whole index read by any signed-in user
//   "user-ids/" + uid                    read by any signed-in user; written by that user with exactly
//                                        a player code (PLAYER_CODE_DIGITS digits as one text leaf), or
//                                        removed; nothing below it. Anyone may read the whole index,
//                                        so an entry holds nothing larger than a code.
//   "user-codes/" + code                 read by any signed-in user, one entry at a time; only created
//                                        where absent, holding the caller's uid (a player code's claim)
//   "user-public/" + uid, "user-private/" + uid
//                                        read and written by that user only
//
// The root, "user-public" and "user-private" as wholes, other users'
// records and every other root (the accounts live under one) are refused.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace backend {

enum class Access { Read, Write, Create };   // Write: set value, set raw JSON, remove; Create: a set only where the node is absent

inline constexpr std::size_t PLAYER_CODE_DIGITS = 12;   // the form of a "user-ids" entry: this many ASCII digits

// What a write leaves at its path, for the rules that look at values.
struct Written {
    bool removes = false;             // a removal, or a raw null or {}
    std::optional<std::string> text;  // the write is one text leaf: its text
};

struct Decision {
    bool allowed = false;
    std::string reason;   // why it was refused; shown to the caller, so never secret
};

class AccessRules {
public:
    // uid: the signed-in caller, none when no valid session came with the request.
    // keys: the path as the store splits it (Paths::Split), so both read it alike.
    // written: what a write leaves there; needed for Access::Write and Access::Create.
    static Decision Check(const std::optional<std::string>& uid, Access access, const std::vector<std::string>& keys,
                          const Written& written = {});
};

}  // namespace backend
