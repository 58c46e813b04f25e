// Java objects that the client makes and hands to the Java layer, beside the static calls of
// JavaClass: java.util.HashMap instances filled through their put method, interface proxies whose
// methods the Java side calls back, and the player activity's run-on-UI-thread. The stand-in UI
// thread runs posted tasks in order on a thread of its own; tests wait for it with
// DrainUiThread(). Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sdk/JavaClass.h"

namespace sdk {

class JavaObjects {
public:
    // A new empty java.util.HashMap<String, String>.
    static JavaObject NewHashMap();
    // map.put(key, value); JavaException for an object that is no map (or when a test made put
    // fail).
    static void Put(const JavaObject& map, const std::string& key, const std::string& value);
    // The map's entries; none for an object that is no map.
    static std::optional<std::map<std::string, std::string>> MapOf(const JavaObject& map);

    // A proxy implementing the Java interface `interfaceName`: the Java side calls its methods by
    // name, which runs the handler on the calling thread.
    using ProxyHandler = std::function<JavaResult(const std::string& method, const JavaArgs& args)>;
    static JavaObject NewProxy(const std::string& interfaceName, ProxyHandler handler);
    // What the Java side does to call a proxy's method; JavaException for an unknown proxy.
    static JavaResult InvokeProxy(const JavaObject& proxy, const std::string& method, const JavaArgs& args);

    // activity.runOnUiThread(task): queued for the stand-in UI thread. A task's exception is
    // printed there, as an uncaught exception of a Java task would be, and the thread goes on.
    static void RunOnUiThread(const JavaObject& activity, std::function<void()> task);
    // Blocks until every task posted so far has run.
    static void DrainUiThread();

    // --- test control ----------------------------------------------------------------------
    static void FailPut(bool fail);
    // Forgets every object; drains and stops the UI thread.
    static void Reset();
};

}  // namespace sdk
