// The engine's Java player class as the client sees it: its static field "currentActivity" holds
// the running activity, which publisher SDKs are started with (the voice SDK's Java part, the
// update service's helpers).
#pragma once

#include <optional>

#include "sdk/JavaClass.h"

namespace sdk {

struct JavaPlayer {
    static constexpr const char* kClass = "com.kiv.engine.EnginePlayerActivity";
    static constexpr const char* kCurrentActivityField = "currentActivity";

    // The running activity; none when the field holds null. A missing class or field is the
    // JavaException of JavaClass.
    static std::optional<JavaObject> CurrentActivity() {
        return JavaClass(kClass).GetStaticObjectField(kCurrentActivityField);
    }

    // --- test control ----------------------------------------------------------------------
    // The activity a started player holds.
    static JavaObject DefaultActivity() { return JavaObject{"android.app.Activity", 1}; }
    // Defines the player class with `activity` in its field (none: the field holds null).
    static void SetCurrentActivity(std::optional<JavaObject> activity) {
        JavaClass::SetStaticField(kClass, kCurrentActivityField, std::move(activity));
    }
};

}  // namespace sdk
