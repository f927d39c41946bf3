#pragma once
// The outcome of a call that may be refused: its value, or the error that
// refused it. Each subsystem names its own errors (an enum class with
// ToString(), or a struct where a refusal says more, as the API's errors do)
// and gives Result a short alias: StoreResult<T>, AuthResult<T>, ApiResult<T>.
//
//     StoreResult<nlohmann::json> node = store.Read("user-public/abc");
//     if (!node) return node.Error();   // refused: pass the reason on
//     Use(*node);
//
// An enum of errors starts with Success, its zero value: Error() gives it for
// a call that was carried out, and a Result<void, E> made from it is one.
#include <optional>
#include <type_traits>
#include <utility>

namespace backend {

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : value(std::move(value)) {}  // carried out
    Result(E error) : error(std::move(error)) {}  // refused; never an enum's Success
    explicit operator bool() const { return value.has_value(); }  // true when carried out
    const E& Error() const { return error; }      // why it was refused; E{} (Success) when carried out
    T& operator*() { return *value; }             // the value; only when carried out
    const T& operator*() const { return *value; }  // the value; only when carried out
    T* operator->() { return &*value; }           // the value; only when carried out
    const T* operator->() const { return &*value; }  // the value; only when carried out

private:
    std::optional<T> value;
    E error{};
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;  // carried out
    Result(E error) : error(std::move(error)), refused(IsRefusal(this->error)) {}  // refused, unless an enum's Success
    explicit operator bool() const { return !refused; }  // true when carried out
    const E& Error() const { return error; }             // why it was refused; E{} (Success) when carried out

private:
    static bool IsRefusal(const E& error) {
        if constexpr (std::is_enum_v<E>)
            return error != E{};
        else
            return true;
    }
    E error{};
    bool refused = false;
};

}  // namespace backend
