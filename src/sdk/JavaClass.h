// Typed calls into the phone's Java layer, beside the one-string form of JavaRegistry: a handle
// of a Java class found by name, static methods called with typed arguments, static object fields
// (the player activity class's "currentActivity", see JavaPlayer.h), objects constructed with
// arguments and their instance methods. Tests define the classes, constructors and methods, script
// their results and throws, and read a log of every call with its arguments. Thread-safe: calls
// may come from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdk/JavaRegistry.h"

namespace sdk {

// An object living on the Java side, known to the client only by its handle.
struct JavaObject {
    std::string className;
    int id = 0;
    friend bool operator==(const JavaObject&, const JavaObject&) = default;
};

// One argument of a call: null, bool, int, long, float, double, String, String[], int[], long[]
// or an object handle.
using JavaArg = std::variant<std::nullptr_t, bool, std::int32_t, std::int64_t, float, double, std::string,
                             std::vector<std::string>, std::vector<std::int32_t>, std::vector<std::int64_t>, JavaObject>;
using JavaArgs = std::vector<JavaArg>;
// A result: void (monostate), bool, int, long, float or String (none for null).
using JavaResult = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::optional<std::string>>;

// A call that reached the Java layer: class, method and the arguments as text
// ("2", "\"text\"", "null", "[1, 2]", "true").
struct TypedJavaCall {
    std::string clazz;
    std::string method;
    std::vector<std::string> args;
};

class JavaClass {
public:
    // The class's handle; JavaException "java.lang.ClassNotFoundException" when it is not defined.
    explicit JavaClass(std::string name);
    const std::string& Name() const { return name_; }

    // Each call is logged, then runs the method; a missing method or one of another result kind
    // raises "java.lang.NoSuchMethodError", a method's JavaException reaches the caller unchanged,
    // any other failure as "java.lang.RuntimeException".
    void CallStaticVoid(const std::string& method, const JavaArgs& args = {}) const;
    bool CallStaticBool(const std::string& method, const JavaArgs& args = {}) const;
    std::int32_t CallStaticInt(const std::string& method, const JavaArgs& args = {}) const;
    std::int64_t CallStaticLong(const std::string& method, const JavaArgs& args = {}) const;
    float CallStaticFloat(const std::string& method, const JavaArgs& args = {}) const;
    std::optional<std::string> CallStaticString(const std::string& method, const JavaArgs& args = {}) const;
    // A static object field; none when it holds null, NoSuchFieldError when it does not exist.
    std::optional<JavaObject> GetStaticObjectField(const std::string& field) const;
    // new <class>(args): runs the class's constructor, logged as the method "<init>". A class
    // without one raises "java.lang.NoSuchMethodError"; the constructor's JavaException reaches
    // the caller unchanged, any other failure as "java.lang.RuntimeException".
    JavaObject NewObject(const JavaArgs& args = {}) const;
    // obj.method(args), a boolean instance method of obj's class (logged like a static call). An
    // object that was never constructed raises "java.lang.NullPointerException", a missing method
    // or one of another result kind "java.lang.NoSuchMethodError".
    static bool CallBoolMethod(const JavaObject& obj, const std::string& method, const JavaArgs& args = {});

    // --- test control ----------------------------------------------------------------------
    using Method = std::function<JavaResult(const JavaArgs&)>;
    static void Define(const std::string& className);
    // Defines the class when needed; the method's result kind is that of `kind`.
    static void DefineStatic(const std::string& className, const std::string& method, JavaKind kind, Method fn);
    static void SetStaticField(const std::string& className, const std::string& field, std::optional<JavaObject> value);
    // The constructor of className (defining the class when needed); it may throw JavaException.
    using Constructor = std::function<void(const JavaObject& self, const JavaArgs& args)>;
    static void DefineConstructor(const std::string& className, Constructor fn);
    // An instance method of className; its result kind is that of `kind`.
    using InstanceMethod = std::function<JavaResult(const JavaObject& self, const JavaArgs& args)>;
    static void DefineMethod(const std::string& className, const std::string& method, JavaKind kind, InstanceMethod fn);
    static void Remove(const std::string& className);
    static std::vector<TypedJavaCall> Calls();
    static void Reset();
    // An argument as the call log shows it.
    static std::string Text(const JavaArg& arg);

private:
    JavaResult Invoke(const std::string& method, const JavaArgs& args, JavaKind kind) const;
    static JavaResult InvokeInstance(const JavaObject& obj, const std::string& method, const JavaArgs& args,
                                     JavaKind kind);
    std::string name_;
};

}  // namespace sdk
