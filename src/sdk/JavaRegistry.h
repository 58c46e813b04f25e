// The phone's Java layer, as far as the client reaches it: static methods of Java classes, called by
// class and method name with one string, and messages from Java to a scene object's handler.
// Tests and the player fill the registry with C++ callables that stand in for the Java methods.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace sdk {

// What a Java static method returns. A call names the kind it expects; a method of another kind
// cannot be found, as in Java, where the return type is part of the method's signature.
enum class JavaKind { Void, String, Int, Bool, Long, Float };

// A Java exception that reached the caller: a missing class or method, or one thrown by the method.
// what() reads like Java's own text: "java.lang.ClassNotFoundException: com.example.Tools".
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaClass, const std::string& message);

    // "java.lang.ClassNotFoundException", "java.lang.NoSuchMethodError", ...
    const std::string& JavaClass() const { return javaClass_; }
    // The message after the class name.
    const std::string& Message() const { return message_; }

private:
    std::string javaClass_;
    std::string message_;
};

// One call that reached the Java layer, for tests that check what the client passed.
struct JavaCall {
    std::string clazz;
    std::string method;
    std::string param;
    JavaKind kind;
};

class JavaRegistry {
public:
    // A Java string result: none stands for Java's null.
    using StringResult = std::optional<std::string>;
    // A method's result, in the alternative of its kind (monostate for void).
    using Value = std::variant<std::monostate, StringResult, int32_t, bool, int64_t, float>;

    // Registers (or replaces) the static method `method` of the class `clazz` (dotted full name).
    // The callable takes the one string argument; its return type picks the kind: void,
    // std::string or std::optional<std::string>, int32_t, bool, int64_t, float. A method that throws
    // a JavaException hands it to the caller unchanged; any other exception reaches the caller as
    // "java.lang.RuntimeException".
    template <class F>
    static void Register(std::string clazz, std::string method, F&& fn);

    static void Unregister(const std::string& clazz, const std::string& method);

    // Calls; each throws JavaException when the class or a method of that name and kind is missing,
    // or when the method throws. Any thread.
    static void CallStatic(const std::string& clazz, const std::string& method, const std::string& param);
    static StringResult CallStaticString(const std::string& clazz, const std::string& method,
                                         const std::string& param);
    static int32_t CallStaticInt(const std::string& clazz, const std::string& method, const std::string& param);
    static bool CallStaticBool(const std::string& clazz, const std::string& method, const std::string& param);
    static int64_t CallStaticLong(const std::string& clazz, const std::string& method, const std::string& param);
    static float CallStaticFloat(const std::string& clazz, const std::string& method, const std::string& param);

    // A message from Java to the scene object named `objectName`, for its handler of `methodName`.
    // Any thread; delivered on the main thread during the next engine::ServiceLoop::Tick(). A
    // missing object is logged as a warning and the message dropped, as the phone does.
    static void SendMessageToScene(std::string objectName, std::string methodName, std::string message);

    // Every call made since the last Reset, in order (also failed ones).
    static std::vector<JavaCall> Calls();
    // Forgets every class, method and logged call (between tests).
    static void Reset();

private:
    struct Method {
        JavaKind kind;
        std::function<Value(const std::string&)> fn;
    };
    static void Add(std::string clazz, std::string method, Method m);
    static Value Invoke(const std::string& clazz, const std::string& method, const std::string& param,
                        JavaKind kind);

    template <class R>
    static constexpr JavaKind KindOf();
};

template <class R>
constexpr JavaKind JavaRegistry::KindOf() {
    if constexpr (std::is_void_v<R>) {
        return JavaKind::Void;
    } else if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, StringResult>) {
        return JavaKind::String;
    } else if constexpr (std::is_same_v<R, bool>) {
        return JavaKind::Bool;
    } else if constexpr (std::is_same_v<R, int32_t>) {
        return JavaKind::Int;
    } else if constexpr (std::is_same_v<R, int64_t>) {
        return JavaKind::Long;
    } else if constexpr (std::is_same_v<R, float>) {
        return JavaKind::Float;
    } else {
        static_assert(!sizeof(R), "a Java static method returns void, a string, int32_t, bool, int64_t or float");
    }
}

template <class F>
void JavaRegistry::Register(std::string clazz, std::string method, F&& fn) {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, const std::string&>>;
    constexpr JavaKind kind = KindOf<R>();
    Method m{kind, [f = std::forward<F>(fn)](const std::string& param) mutable -> Value {
                 if constexpr (kind == JavaKind::Void) {
                     f(param);
                     return std::monostate{};
                 } else if constexpr (kind == JavaKind::String) {
                     return StringResult(f(param));
                 } else {
                     return R(f(param));
                 }
             }};
    Add(std::move(clazz), std::move(method), std::move(m));
}

}  // namespace sdk
