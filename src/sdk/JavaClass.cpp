/*
 * Keeps a process-wide table of Java classes whose methods are C++ callables, and runs typed calls
 * against it. A call is logged, resolved and its callable copied under one mutex; the copy runs
 * after the mutex is released, so a callable may itself use JavaClass. The result kind is checked
 * before the run against the definition and after it against the value returned, so the typed
 * wrappers can unpack it with std::get. A handle holds just the class name, so each use looks the
 * class up again.
 */
#include "sdk/JavaClass.h"

#include <map>
#include <mutex>
#include <set>

namespace sdk {

namespace {

// What is defined for one class. Methods are keyed by name alone, with the kind beside the
// callable, so a name has one definition and a later one replaces it. An id stays in objects until
// the class is removed or everything is reset.
struct ClassEntry {
    std::map<std::string, std::pair<JavaKind, JavaClass::Method>> methods;
    // Two levels of absence: no key means the field does not exist, a key with an empty optional
    // means the field holds null.
    std::map<std::string, std::optional<JavaObject>> fields;
    JavaClass::Constructor constructor;
    std::map<std::string, std::pair<JavaKind, JavaClass::InstanceMethod>> instanceMethods;
    std::set<int> objects;  // ids of the objects constructed
};

struct TypedState {
    std::mutex mutex;
    std::map<std::string, ClassEntry> classes;
    std::vector<TypedJavaCall> calls;
    // Shared by all classes. Reset leaves it running, so a handle from before a Reset does not
    // match an object constructed afterwards.
    int nextObjectId = 1;
};

TypedState& S() {
    static TypedState state;
    return state;
}

template <class T>
std::string Join(const std::vector<T>& values, std::string (*one)(const T&)) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + one(values[i]);
    return out + "]";
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }
template <class N>
std::string Number(const N& n) {
    return std::to_string(n);
}

// Tells whether the variant holds the alternative that belongs to kind. For String an empty
// optional matches too, since null is a valid Java string result.
bool KindMatches(const JavaResult& r, JavaKind kind) {
    switch (kind) {
        case JavaKind::Void: return std::holds_alternative<std::monostate>(r);
        case JavaKind::Bool: return std::holds_alternative<bool>(r);
        case JavaKind::Int: return std::holds_alternative<std::int32_t>(r);
        case JavaKind::Long: return std::holds_alternative<std::int64_t>(r);
        case JavaKind::Float: return std::holds_alternative<float>(r);
        case JavaKind::String: return std::holds_alternative<std::optional<std::string>>(r);
    }
    return false;
}

}  // namespace

std::string JavaClass::Text(const JavaArg& arg) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                return "null";
            } else if constexpr (std::is_same_v<V, bool>) {
                // Needs its own branch: std::to_string would turn true into "1".
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::string>) {
                return Quote(v);
            } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                return Join<std::string>(v, &Quote);
            } else if constexpr (std::is_same_v<V, std::vector<std::int32_t>>) {
                return Join<std::int32_t>(v, &Number<std::int32_t>);
            } else if constexpr (std::is_same_v<V, std::vector<std::int64_t>>) {
                return Join<std::int64_t>(v, &Number<std::int64_t>);
            } else if constexpr (std::is_same_v<V, JavaObject>) {
                return v.className + "@" + std::to_string(v.id);
            } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                // std::to_string writes six decimals, so 1.5 is "1.500000" and is cut to "1.5".
                // 100.0 becomes "100." and then "100": the point stops the trimming before the
                // zeros of the whole part.
                std::string t = std::to_string(v);
                t.erase(t.find_last_not_of('0') + 1);
                if (!t.empty() && t.back() == '.') t.pop_back();
                return t;
            } else {
                return std::to_string(v);
            }
        },
        arg);
}

JavaClass::JavaClass(std::string name) : name_(std::move(name)) {
    std::lock_guard lock(S().mutex);
    if (S().classes.count(name_) == 0) throw JavaException("java.lang.ClassNotFoundException", name_);
}

namespace {

// Runs a Java method body: its JavaException unchanged, any other failure as a RuntimeException.
template <class F>
auto RunJava(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const JavaException&) {
        // JavaException is itself a std::exception, so this handler has to come first, or the Java
        // class name would be lost in a RuntimeException.
        throw;
    } catch (const std::exception& e) {
        throw JavaException("java.lang.RuntimeException", e.what());
    }
}

void Log(const std::string& clazz, const std::string& method, const JavaArgs& args) {
    // The caller must hold the mutex; std::mutex is not recursive, so locking here again would
    // deadlock. Arguments are stored as text, so the log keeps no handles or values of the call.
    TypedJavaCall call{clazz, method, {}};
    for (const JavaArg& a : args) call.args.push_back(JavaClass::Text(a));
    S().calls.push_back(std::move(call));
}

}  // namespace

// Runs in three steps: resolve the constructor and take an id under the lock, run the constructor
// without it, then lock again to record the object. If the constructor throws, the id is used up
// but never recorded.
JavaObject JavaClass::NewObject(const JavaArgs& args) const {
    Constructor ctor;
    JavaObject self{name_, 0};
    {
        std::lock_guard lock(S().mutex);
        // Logged ahead of the lookups, so that calls failing with an exception show up in the log
        // as well.
        Log(name_, "<init>", args);
        auto cls = S().classes.find(name_);
        // The handle's own check at construction is not enough, as the class may have been removed
        // since.
        if (cls == S().classes.end()) throw JavaException("java.lang.ClassNotFoundException", name_);
        // A class made by Define, DefineStatic or SetStaticField alone has an empty std::function
        // here.
        if (!cls->second.constructor) throw JavaException("java.lang.NoSuchMethodError", name_ + ".<init>");
        ctor = cls->second.constructor;
        self.id = S().nextObjectId++;
    }
    RunJava([&] { ctor(self, args); });
    std::lock_guard lock(S().mutex);
    // Recorded only now, so an instance method called on self from within the constructor still
    // raises NullPointerException.
    S().classes[name_].objects.insert(self.id);
    return self;
}

bool JavaClass::CallBoolMethod(const JavaObject& obj, const std::string& method, const JavaArgs& args) {
    return std::get<bool>(InvokeInstance(obj, method, args, JavaKind::Bool));
}

// Works from the class name inside the object's handle, since no JavaClass is involved. The id
// must be among those NewObject recorded for that class; an unknown class is reported in the same
// way as an unknown object.
JavaResult JavaClass::InvokeInstance(const JavaObject& obj, const std::string& method, const JavaArgs& args,
                                     JavaKind kind) {
    InstanceMethod fn;
    {
        std::lock_guard lock(S().mutex);
        Log(obj.className, method, args);
        auto cls = S().classes.find(obj.className);
        if (cls == S().classes.end() || cls->second.objects.count(obj.id) == 0) {
            throw JavaException("java.lang.NullPointerException", obj.className + "." + method + " on no object");
        }
        auto m = cls->second.instanceMethods.find(method);
        if (m == cls->second.instanceMethods.end() || m->second.first != kind) {
            throw JavaException("java.lang.NoSuchMethodError", obj.className + "." + method);
        }
        fn = m->second.second;
    }
    JavaResult result = RunJava([&] { return fn(obj, args); });
    // The definition promised a kind, but the callable may return any alternative. Without this
    // check std::get in the wrapper would throw std::bad_variant_access instead of a
    // JavaException.
    if (!KindMatches(result, kind)) {
        throw JavaException("java.lang.RuntimeException", obj.className + "." + method + " returned another kind");
    }
    return result;
}

// The shared path of the static wrappers. A method declared Int and called through CallStaticLong
// is not converted: the kinds differ, so it counts as missing.
JavaResult JavaClass::Invoke(const std::string& method, const JavaArgs& args, JavaKind kind) const {
    Method fn;
    {
        std::lock_guard lock(S().mutex);
        Log(name_, method, args);
        auto cls = S().classes.find(name_);
        if (cls == S().classes.end()) throw JavaException("java.lang.ClassNotFoundException", name_);
        auto m = cls->second.methods.find(method);
        if (m == cls->second.methods.end() || m->second.first != kind) {
            throw JavaException("java.lang.NoSuchMethodError", name_ + "." + method);
        }
        // Each call runs a fresh copy, so changes a callable makes to values it captured by copy
        // are gone at the next call. State that must last has to be captured by reference or
        // pointer.
        fn = m->second.second;
    }
    JavaResult result = RunJava([&] { return fn(args); });
    if (!KindMatches(result, kind)) throw JavaException("java.lang.RuntimeException", name_ + "." + method + " returned another kind");
    return result;
}

void JavaClass::CallStaticVoid(const std::string& method, const JavaArgs& args) const { Invoke(method, args, JavaKind::Void); }
bool JavaClass::CallStaticBool(const std::string& method, const JavaArgs& args) const {
    return std::get<bool>(Invoke(method, args, JavaKind::Bool));
}
std::int32_t JavaClass::CallStaticInt(const std::string& method, const JavaArgs& args) const {
    return std::get<std::int32_t>(Invoke(method, args, JavaKind::Int));
}
std::int64_t JavaClass::CallStaticLong(const std::string& method, const JavaArgs& args) const {
    return std::get<std::int64_t>(Invoke(method, args, JavaKind::Long));
}
float JavaClass::CallStaticFloat(const std::string& method, const JavaArgs& args) const {
    return std::get<float>(Invoke(method, args, JavaKind::Float));
}
std::optional<std::string> JavaClass::CallStaticString(const std::string& method, const JavaArgs& args) const {
    return std::get<std::optional<std::string>>(Invoke(method, args, JavaKind::String));
}

// Reads the table directly: field reads are not logged and run no callable.
std::optional<JavaObject> JavaClass::GetStaticObjectField(const std::string& field) const {
    std::lock_guard lock(S().mutex);
    auto cls = S().classes.find(name_);
    if (cls == S().classes.end()) throw JavaException("java.lang.ClassNotFoundException", name_);
    auto f = cls->second.fields.find(field);
    if (f == cls->second.fields.end()) throw JavaException("java.lang.NoSuchFieldError", field);
    return f->second;
}

void JavaClass::Define(const std::string& className) {
    std::lock_guard lock(S().mutex);
    // Indexing creates an empty entry when there is none and leaves an existing class as it is.
    S().classes[className];
}

void JavaClass::DefineStatic(const std::string& className, const std::string& method, JavaKind kind, Method fn) {
    std::lock_guard lock(S().mutex);
    S().classes[className].methods[method] = {kind, std::move(fn)};
}

void JavaClass::SetStaticField(const std::string& className, const std::string& field, std::optional<JavaObject> value) {
    std::lock_guard lock(S().mutex);
    // The object is stored unchecked; it need not come from NewObject, but then it is not recorded
    // as constructed by this call.
    S().classes[className].fields[field] = std::move(value);
}

void JavaClass::DefineConstructor(const std::string& className, Constructor fn) {
    std::lock_guard lock(S().mutex);
    S().classes[className].constructor = std::move(fn);
}

void JavaClass::DefineMethod(const std::string& className, const std::string& method, JavaKind kind,
                             InstanceMethod fn) {
    std::lock_guard lock(S().mutex);
    S().classes[className].instanceMethods[method] = {kind, std::move(fn)};
}

void JavaClass::Remove(const std::string& className) {
    std::lock_guard lock(S().mutex);
    // Takes the methods, fields, constructor and object ids along. A callable already running goes
    // on, because it is a copy.
    S().classes.erase(className);
}

std::vector<TypedJavaCall> JavaClass::Calls() {
    std::lock_guard lock(S().mutex);
    // Returns a copy taken under the lock, so later calls do not change what the caller holds.
    return S().calls;
}

void JavaClass::Reset() {
    std::lock_guard lock(S().mutex);
    S().classes.clear();
    S().calls.clear();
}

}  // namespace sdk
