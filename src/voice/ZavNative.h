// The voice library's raw entries as one class: the declarations are the C entries of
// voice/VmxSdk.h, which C++ code calls directly; scripts reach every entry but the authentication
// one through this class's wrapper (ZavNativeWrap.cpp), handles as light values, byte arrays as
// byte buffers and callbacks as the voice callback types built from script functions.
//
// Callbacks from scripts: a C callback carries no user pointer, so the wrapper keeps one slot per
// callback kind and hands the library that kind's one relay. A script call that passes a callback
// stores it in its kind's slot, replacing the one before; the library then calls the script for
// that kind until the voice layer registers its own callback again (or a script passes another).
// A script callback that fails is logged as an error and does not stop the poll.
#pragma once

#include "engine/Type.h"
#include "voice/VmxSdk.h"

namespace QuorrelMobileGaming {

class ZavNative : public engine::Typed {
    KIV_TYPE(ZavNative, engine::Typed, "QuorrelMobileGaming.ZavNative")

    // The name the library is loaded by ("libvmxsdk").
    static constexpr const char* MyLibName = "vmxsdk";
};

}  // namespace QuorrelMobileGaming
