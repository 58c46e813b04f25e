/*
 * Fetches the running activity, passes it to static methods of the Java helper class, and turns a
 * JavaException at either step into an empty optional or false, so callers handle absence rather
 * than exceptions.
 */
#include "update/BrivexFunction.h"

namespace Halvane::Brivex {

std::optional<sdk::JavaObject> BrivexFunction::CurrentActivity() {
    try {
        return sdk::JavaPlayer::CurrentActivity();
    } catch (const sdk::JavaException&) {
        return std::nullopt;
    }
}

std::optional<std::string> BrivexFunction::GetCurrentVersionApkPath() {
    const auto activity = CurrentActivity();
    if (!activity) return std::nullopt;
    try {
        auto path = sdk::JavaClass(kUpdateHelperClass).CallStaticString("GetApkAbsPath", {*activity});
        // The helper reports failure as the word "error", which is folded into the same empty
        // result as a missing string.
        if (!path || *path == "error") return std::nullopt;
        return path;
    } catch (const sdk::JavaException&) {
        return std::nullopt;
    }
}

std::optional<std::string> BrivexFunction::GetFirstExtractIfsPath() {
    const auto path = GetCurrentVersionApkPath();
    if (!path) return std::nullopt;
    return "apk://" + *path + "?assets/first_source.png";
}

bool BrivexFunction::InstallApk(const std::string& path) {
    const auto activity = CurrentActivity();
    if (!activity) return false;
    try {
        return sdk::JavaClass(kUpdateHelperClass).CallStaticInt("installAPK", {path, *activity}) == 0;
    } catch (const sdk::JavaException&) {
        return false;
    }
}

}  // namespace Halvane::Brivex
