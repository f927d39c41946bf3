#pragma once
// Who may read and write which part of the tree. Deny by default: a
// request is allowed only by one of the rules below, and a request with
// no signed-in user is refused outright.
//
//   "game-variables", "new-user-setup"   read by any signed-in user, written by the admin command only
//   "user-ids"                           the whole index read by any signed-in user (code uniqueness)
//   "user-ids/" + uid                    read and written by that user
//   "user-public/" + uid, "user-private/" + uid
//                                        read and written by that user only
//
// The root, "user-public" and "user-private" as wholes, other users'
// records and every other root (the accounts live under one) are refused.
#include <optional>
#include <string>
#include <vector>

namespace backend {

enum class Access { Read, Write };   // Write covers set value, set raw JSON and remove

struct Decision {
    bool allowed = false;
    std::string reason;   // why it was refused; shown to the caller, so never secret
};

class AccessRules {
public:
    // uid: the signed-in caller, none when no valid session came with the request.
    // keys: the path as the store splits it (Paths::Split), so both read it alike.
    static Decision Check(const std::optional<std::string>& uid, Access access, const std::vector<std::string>& keys);
};

}  // namespace backend
