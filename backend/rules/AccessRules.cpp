/*
 * Decides whether one request may touch one path of the tree, from the caller's uid, the kind of
 * access, the path's keys and, for two of the roots, the value being written. Check tests the
 * caller first, then picks a branch by the first key; each branch returns its own answer, so a
 * root that matches none falls to the refusal at the end. No state is kept, so the answer depends
 * on the arguments alone.
 */
#include "backend/rules/AccessRules.h"

namespace backend {
namespace {

Decision Allow() { return {true, {}}; }
Decision Deny(std::string reason) { return {false, std::move(reason)}; }

bool IsPlayerCode(const std::string& text) {
    if (text.size() != PLAYER_CODE_DIGITS) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

Decision AccessRules::Check(const std::optional<std::string>& uid, Access access, const std::vector<std::string>& keys,
                           const Written& written) {
    if (!uid || uid->empty()) return Deny("sign in first");
    // The tree's own root has no keys, so this also makes keys[0] valid below.
    if (keys.empty()) return Deny("the root is not readable or writable by players");
    const std::string& root = keys[0];
    // Create counts as a write here, so the read-only roots refuse it too.
    const bool write = access != Access::Read;

    if (root == "game-variables" || root == "new-user-setup") {
        if (write) return Deny("\"" + root + "\" is read-only to players");
        return Allow();
    }
    if (root == "user-ids") {
        if (keys.size() == 1) {
            if (write) return Deny("only your own entry of \"user-ids\" is writable");
            return Allow();
        }
        if (!write) return Allow();   // a part of the index, which is readable whole
        if (keys[1] != *uid) return Deny("only your own entry of \"user-ids\" is writable");
        if (keys.size() > 2) return Deny("an entry of \"user-ids\" is one player code, with nothing below it");
        // A write that is not one text leaf carries no text, so it falls through to the refusal.
        if (written.removes || (written.text && IsPlayerCode(*written.text))) return Allow();
        return Deny("an entry of \"user-ids\" is one player code: a text of " + std::to_string(PLAYER_CODE_DIGITS) +
                    " digits");
    }
    if (root == "user-codes") {
        if (keys.size() != 2) return Deny("\"user-codes\" is read one entry at a time");
        if (access == Access::Read) return Allow();
        // A claim cannot take a code from its holder, so anyone may make one.
        if (access == Access::Create && IsPlayerCode(keys[1]) && written.text == *uid) return Allow();
        // A plain Write ends here even with the right code and uid, since it could replace or
        // remove an existing entry.
        return Deny("an entry of \"user-codes\" is only created, under a player code, holding your uid");
    }
    if (root == "user-public" || root == "user-private") {
        if (keys.size() == 1) return Deny("only your own record under \"" + root + "\" is accessible");
        // Deeper keys are not looked at: owning the record covers everything below it.
        if (keys[1] == *uid) return Allow();
        return Deny("only your own record under \"" + root + "\" is accessible");
    }
    return Deny("no rule allows access to \"" + root + "\"");
}

}  // namespace backend
