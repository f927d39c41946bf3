#pragma once
// The outcome of a cloud call as its completion sees it: completed with a
// value, faulted (refused or failed, with the reason), or cancelled (the
// cloud client closed before the call ran; auth calls only). It is the
// backend's Result with the cloud's own error, plus the three checks a
// handler makes, in this order:
//
//     auth.SignInAnonymously([](const AuthResult& result) {
//         if (result.IsCanceled()) ...;
//         else if (result.IsFaulted()) LOG_ERROR("auth: {}", result.Error().message);
//         else Use(*result);
//     });
#include <string>
#include <utility>

#include "backend/core/Result.h"

// Why a cloud call did not complete.
struct CloudError {
    bool cancelled = false;  // it never ran; otherwise it faulted
    std::string message;     // why, for the log ("code: message"); never holds a secret

    static CloudError Faulted(std::string why) { return {false, std::move(why)}; }  // a refusal or a failure
    static CloudError Cancelled() { return {true, "the cloud client closed"}; }     // the client closed before it ran
    // The refusal's code, the part of message before ": " ("credential-already-in-use"); "" when it has none.
    std::string Code() const {
        const auto colon = message.find(": ");
        return colon == std::string::npos ? std::string() : message.substr(0, colon);
    }
};

template <typename T>
class [[nodiscard]] CloudResult : public backend::Result<T, CloudError> {
public:
    using backend::Result<T, CloudError>::Result;

    bool IsCanceled() const { return !*this && this->Error().cancelled; }  // it never ran
    bool IsFaulted() const { return !*this && !this->Error().cancelled; }  // refused or failed; Error().message says why
    bool IsCompleted() const { return static_cast<bool>(*this); }          // done; *result is the value
};
