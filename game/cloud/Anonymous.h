#pragma once
// Anonymous sign-in, one attempt at a time. The retries (at most maxcount,
// 1 second apart) are the caller's: AuthManager::callbackAnonymous counts
// them here, so there are at most maxcount + 1 attempts in a whole run.
#include <functional>

class AuthService;

class Anonymous {
public:
    static inline int count = 0;        // retries made so far this run
    static inline int maxcount = 10;    // retries allowed
    static inline std::function<void(bool failed)> callback;  // the report of each attempt, on the main thread

    // Signs in anonymously; a cancelled or failed attempt writes an error
    // line. The report reaches callback on the main thread, whichever
    // thread the service completes on.
    static void Auth(AuthService& auth);
    static void Reset();                // count 0, no callback (a new run; tests)
};
