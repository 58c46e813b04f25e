/*
 * Registers a Java wrapper class whose constructor and initPlexsdk handler read and update one
 * shared script state; Install has to run before the class is used, and Reset drops both.
 */
#include "sdk/VmxJavaStandIn.h"

namespace sdk {

VmxJavaStandIn::State& VmxJavaStandIn::Script() {
    static State state;
    return state;
}

void VmxJavaStandIn::Install() {
    JavaClass::DefineConstructor(kWrapperClass, [](const JavaObject&, const JavaArgs& args) {
        // A wrong argument count or type also ends as null and throws.
        const JavaObject* activity = args.size() == 1 ? std::get_if<JavaObject>(&args[0]) : nullptr;
        if (activity == nullptr) throw JavaException("java.lang.NullPointerException", "the activity is null");
        ++Script().constructed;
        Script().activity = *activity;
    });
    JavaClass::DefineMethod(kWrapperClass, "initPlexsdk", JavaKind::Bool, [](const JavaObject&, const JavaArgs&) {
        ++Script().initCalls;
        return JavaResult(Script().initResult);
    });
}

void VmxJavaStandIn::Reset() {
    JavaClass::Remove(kWrapperClass);
    Script() = State{};
}

}  // namespace sdk
