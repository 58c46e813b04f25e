// Typed callbacks of zero to four arguments without result, comparable by what they call.
//
// A std::function cannot be compared, but listener lists must find "the same listener" again to
// remove it. A Callback therefore carries an identity next to its function: the target object and
// the function it calls on it. Two callbacks are equal when both match:
//   Callback<int>(&OnValue)                   a free function: equal for the same function;
//   Callback<int>(this, &Panel::OnValue)      a member function: the same object and member;
//   Callback<int>(this, [this](int v) {...})  a function object bound to a target: the same
//                                             target and the same function-object type (one
//                                             lambda expression), whatever it captured.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "engine/Type.h"

namespace Framework {

namespace detail {

// The readable name of a type: the registered full name of engine types, "string" for
// std::string, otherwise the demangled C++ name; references and const are shown.
std::string DemangledName(const std::type_info& type);

template <class T>
std::string ArgTypeName() {
    using U = std::remove_cvref_t<T>;
    std::string name;
    if constexpr (std::is_base_of_v<engine::Typed, U>) {
        name = U::StaticType().FullName();
    } else if constexpr (std::is_same_v<U, std::string>) {
        name = "string";
    } else {
        name = DemangledName(typeid(U));
    }
    if constexpr (std::is_const_v<std::remove_reference_t<T>>) name = "const " + name;
    if constexpr (std::is_lvalue_reference_v<T>) name += "&";
    return name;
}

// What a callback calls: the target (or null) and the function, as the type of the function,
// member pointer or function object and, for pointers, their value.
struct CallbackId {
    const void* target = nullptr;
    std::type_index kind = typeid(void);
    std::array<unsigned char, 16> bits{};

    bool operator==(const CallbackId&) const = default;

    template <class P>
    static CallbackId Of(const void* target, const P& pointer) {
        static_assert(sizeof(P) <= sizeof(std::array<unsigned char, 16>), "pointer too large for an identity");
        CallbackId id;
        id.target = target;
        id.kind = typeid(P);
        std::memcpy(id.bits.data(), &pointer, sizeof(P));
        return id;
    }
};

}  // namespace detail

template <class... Args>
class Callback {
    static_assert(sizeof...(Args) <= 4, "callbacks take at most four arguments");
    static_assert((!std::is_array_v<Args> && ...), "pass text as std::string, not as a character array");
    static_assert((!std::is_rvalue_reference_v<Args> && ...), "arguments are passed to every listener; no rvalue references");

public:
    using Function = std::function<void(Args...)>;

    // A free (or static member) function.
    template <class F>
        requires std::is_function_v<F> && std::is_invocable_v<F*, Args...>
    Callback(F* function)
        : id_(detail::CallbackId::Of(nullptr, function)) {
        if (function == nullptr) throw std::invalid_argument("Callback: the function is null");
        fn_ = [function](Args... args) { function(std::forward<Args>(args)...); };
    }

    // A member function called on `target`; the caller keeps the target alive while the callback
    // is registered anywhere.
    template <class T, class Method>
        requires std::is_member_function_pointer_v<Method> && std::is_invocable_v<Method, T*, Args...>
    Callback(T* target, Method method)
        : id_(detail::CallbackId::Of(target, method)) {
        if (target == nullptr || method == nullptr) throw std::invalid_argument("Callback: the target or the method is null");
        fn_ = [target, method](Args... args) { std::invoke(method, target, std::forward<Args>(args)...); };
    }

    // A function object standing for a function of `target` (which may be null for a function
    // object bound to nothing). Its identity is the target and the function object's type.
    template <class F>
        requires(!std::is_pointer_v<std::decay_t<F>> && !std::is_member_pointer_v<std::decay_t<F>> &&
                 std::is_invocable_v<std::decay_t<F>&, Args...>)
    Callback(const void* target, F&& function) {
        id_.target = target;
        id_.kind = typeid(std::decay_t<F>);
        fn_ = Function(std::forward<F>(function));
        if (!fn_) throw std::invalid_argument("Callback: the function is empty");
    }

    void operator()(Args... args) const { fn_(std::forward<Args>(args)...); }

    bool operator==(const Callback& other) const { return id_ == other.id_; }

    const detail::CallbackId& Id() const { return id_; }

    // "Framework.Callback" without arguments, "Framework.Callback<long, string>" with.
    static std::string TypeName() {
        if constexpr (sizeof...(Args) == 0) {
            return "Framework.Callback";
        } else {
            std::string name = "Framework.Callback<";
            bool first = true;
            ((name += (first ? "" : ", ") + detail::ArgTypeName<Args>(), first = false), ...);
            return name + ">";
        }
    }

private:
    detail::CallbackId id_;
    Function fn_;
};

}  // namespace Framework
