// Stand-in of the voice SDK's Java part: its wrapper class, constructed with the player's current
// activity, whose boolean method initPlexsdk() starts the SDK on the phone. Defined on the typed
// Java layer (sdk::JavaClass), so calls show in JavaClass::Calls(). Main thread only, like the
// voice layer that calls it.
#pragma once

#include <optional>

#include "sdk/JavaClass.h"

namespace sdk {

class VmxJavaStandIn {
public:
    static constexpr const char* kWrapperClass = "com.quorrel.vmx.VmxEngineWrapper";

    // What the Java part answers and what it saw; tests set and read it.
    struct State {
        bool initResult = true;                // what initPlexsdk() answers
        int constructed = 0;                   // wrapper objects made
        int initCalls = 0;                     // initPlexsdk() calls
        std::optional<JavaObject> activity;    // the activity the last wrapper got
    };

    // Defines the wrapper class. Its constructor takes the activity as its only argument (a null
    // or missing one throws java.lang.NullPointerException, as the SDK does).
    static void Install();
    static State& Script();
    // Removes the class and clears the state.
    static void Reset();
};

}  // namespace sdk
