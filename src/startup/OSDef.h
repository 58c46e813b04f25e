// Operating-system names, the system the client runs on and whether the process is 64-bit.
#pragma once

#include <string>

#include "engine/Type.h"

namespace Framework {

class OSDef : public engine::Typed {
    KIV_TYPE(OSDef, engine::Typed, "Framework.OSDef")

    static constexpr const char* Win32 = "Win32";
    static constexpr const char* Mac = "Mac";
    static constexpr const char* WebPlayer = "WebPlayer";
    static constexpr const char* Android = "Android";
    static constexpr const char* IOS = "IOS";

    // Scripts may change these two; the client itself never does. Main thread.
    static inline bool isEditor = false;
    static inline std::string RunOS = Android;

    static constexpr bool is64Cpu = sizeof(void*) == 8;
};

}  // namespace Framework
