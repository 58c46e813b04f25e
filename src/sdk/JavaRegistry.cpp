/*
 * Answers static calls that carry one string by looking up a C++ callable by class, method and
 * result kind. The CallStatic functions all go through Invoke, which logs and resolves under the
 * mutex but runs the callable outside it. Register builds each callable so that its result always
 * has the alternative of its kind, which is why the wrappers unpack it unchecked. Messages to
 * scene objects bypass this table and are queued on the service loop.
 */
#include "sdk/JavaRegistry.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"

namespace sdk {

namespace {

// The kind is part of the key, so a call expecting another kind simply finds nothing. The
// defaulted comparison supplies the ordering std::map needs.
struct Key {
    std::string clazz;
    std::string method;
    JavaKind kind;
    auto operator<=>(const Key&) const = default;
};

struct State {
    std::mutex mutex;
    std::map<Key, std::function<JavaRegistry::Value(const std::string&)>> methods;
    // Lets Invoke tell a missing class from a missing method; an entry is erased when its count
    // falls to zero.
    std::map<std::string, int> classes;  // class name -> number of registered methods
    std::vector<JavaCall> calls;
};

State& S() {
    static State state;
    return state;
}

// The JNI type descriptor of a result kind, for Java-like error texts.
const char* Descriptor(JavaKind kind) {
    switch (kind) {
        case JavaKind::Void: return "V";
        case JavaKind::String: return "Ljava/lang/String;";
        case JavaKind::Int: return "I";
        // In JNI descriptors Z is boolean, since B means byte, and J is long, since L opens a
        // class name.
        case JavaKind::Bool: return "Z";
        case JavaKind::Long: return "J";
        case JavaKind::Float: return "F";
    }
    return "?";
}

// Takes its own copy to edit: "com.example.Tools" becomes "com/example/Tools".
std::string Slashed(std::string name) {
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name;
}

}  // namespace

// The base class is initialised first, so javaClass is still intact when the text is built and may
// be moved afterwards. An empty message leaves out the colon too.
JavaException::JavaException(std::string javaClass, const std::string& message)
    : std::runtime_error(message.empty() ? javaClass : javaClass + ": " + message),
      javaClass_(std::move(javaClass)),
      message_(message) {}

void JavaRegistry::Add(std::string clazz, std::string method, Method m) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A Java class cannot hold two static methods that differ only in their return type, so a new
    // registration replaces every kind of the same name.
    bool replaced = false;
    for (JavaKind k : {JavaKind::Void, JavaKind::String, JavaKind::Int, JavaKind::Bool, JavaKind::Long,
                       JavaKind::Float}) {
        // The erase stands left of the ||, so it runs for every kind; the other way round it would
        // be skipped once one had been removed.
        replaced = s.methods.erase(Key{clazz, method, k}) > 0 || replaced;
    }
    // Counts names, not registrations: with "a" and "b" registered the count is 2, and registering
    // "a" again with another kind leaves it at 2.
    if (!replaced) ++s.classes[clazz];
    s.methods[Key{clazz, std::move(method), m.kind}] = std::move(m.fn);
}

void JavaRegistry::Unregister(const std::string& clazz, const std::string& method) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    bool removed = false;
    for (JavaKind k : {JavaKind::Void, JavaKind::String, JavaKind::Int, JavaKind::Bool, JavaKind::Long,
                       JavaKind::Float}) {
        removed = s.methods.erase(Key{clazz, method, k}) > 0 || removed;
    }
    // The count is touched only after a removal. Otherwise indexing would create an entry for an
    // unknown class and take it to -1.
    if (removed && --s.classes[clazz] == 0) s.classes.erase(clazz);
}

JavaRegistry::Value JavaRegistry::Invoke(const std::string& clazz, const std::string& method,
                                         const std::string& param, JavaKind kind) {
    std::function<Value(const std::string&)> fn;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // Logged before the lookups, which is how failed calls get into the log.
        s.calls.push_back({clazz, method, param, kind});
        if (!s.classes.contains(clazz)) throw JavaException("java.lang.ClassNotFoundException", clazz);
        auto it = s.methods.find(Key{clazz, method, kind});
        // For an int method "open" of com.example.Tools the text is: no static method
        // "Lcom/example/Tools;.open(Ljava/lang/String;)I".
        if (it == s.methods.end()) {
            throw JavaException("java.lang.NoSuchMethodError",
                                "no static method \"L" + Slashed(clazz) + ";." + method + "(Ljava/lang/String;)" +
                                    Descriptor(kind) + "\"");
        }
        fn = it->second;  // called outside the lock: a method may call back into the registry
    }
    try {
        return fn(param);
    } catch (const JavaException&) {
        // Has to precede the std::exception handler, which would catch a JavaException as well and
        // replace its class.
        throw;
    } catch (const std::exception& e) {
        throw JavaException("java.lang.RuntimeException", e.what());
    } catch (...) {
        // Nothing is known about such an exception, so what() is the bare class name.
        throw JavaException("java.lang.RuntimeException", "");
    }
}

void JavaRegistry::CallStatic(const std::string& clazz, const std::string& method, const std::string& param) {
    Invoke(clazz, method, param, JavaKind::Void);
}

JavaRegistry::StringResult JavaRegistry::CallStaticString(const std::string& clazz, const std::string& method,
                                                          const std::string& param) {
    // An empty optional is a Java null and is passed on, distinct from an empty string.
    return std::get<StringResult>(Invoke(clazz, method, param, JavaKind::String));
}

int32_t JavaRegistry::CallStaticInt(const std::string& clazz, const std::string& method, const std::string& param) {
    return std::get<int32_t>(Invoke(clazz, method, param, JavaKind::Int));
}

bool JavaRegistry::CallStaticBool(const std::string& clazz, const std::string& method, const std::string& param) {
    return std::get<bool>(Invoke(clazz, method, param, JavaKind::Bool));
}

int64_t JavaRegistry::CallStaticLong(const std::string& clazz, const std::string& method, const std::string& param) {
    return std::get<int64_t>(Invoke(clazz, method, param, JavaKind::Long));
}

float JavaRegistry::CallStaticFloat(const std::string& clazz, const std::string& method, const std::string& param) {
    return std::get<float>(Invoke(clazz, method, param, JavaKind::Float));
}

void JavaRegistry::SendMessageToScene(std::string objectName, std::string methodName, std::string message) {
    // The strings are moved into the task because it runs after this function has returned.
    engine::ServiceLoop::Post([object = std::move(objectName), method = std::move(methodName),
                               text = std::move(message)] {
        // Looked up on delivery rather than on sending, so no pointer to a scene object is kept
        // while the message waits.
        engine::SceneObject* target = engine::SceneObject::Find(object);
        if (target == nullptr) {
            engine::Debug::LogWarning("Java message for \"" + method + "\" dropped: no scene object named \"" +
                                      object + "\"");
            return;
        }
        target->SendMessage(method, text);  // logs an error when no component handles the method
    });
}

std::vector<JavaCall> JavaRegistry::Calls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

// Messages already posted to the service loop are not withdrawn, and a method already running goes
// on with its own copy of the callable.
void JavaRegistry::Reset() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.methods.clear();
    s.classes.clear();
    s.calls.clear();
}

}  // namespace sdk
