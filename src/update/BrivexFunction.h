// Java-side helpers of the publisher's update service: the path of the installed program package
// and the installation of a downloaded one, through the update SDK's Java helper class and the
// engine's current activity.
#pragma once

#include <optional>
#include <string>

#include "sdk/JavaClass.h"
#include "sdk/JavaPlayer.h"

namespace Halvane::Brivex {

class BrivexFunction {
public:
    // The update SDK's Java helper class ("GetApkAbsPath", "installAPK").
    static constexpr const char* kUpdateHelperClass = "com.quorrel.brivex.BrivexUpdateHelper";
    // The engine's player activity class and its static field holding the running activity.
    static constexpr const char* kPlayerActivityClass = sdk::JavaPlayer::kClass;
    static constexpr const char* kCurrentActivityField = sdk::JavaPlayer::kCurrentActivityField;

    // The installed program package's path; none when the helper answers "error" or when the
    // activity or the helper class is missing.
    static std::optional<std::string> GetCurrentVersionApkPath();
    // "apk://" + that path + "?assets/first_source.png"; none without a path.
    static std::optional<std::string> GetFirstExtractIfsPath();

    // The engine's running activity; none when there is none or the Java side cannot tell.
    static std::optional<sdk::JavaObject> CurrentActivity();
    // "installAPK"(path, activity) of the helper class answered 0; false without the activity or
    // the helper class.
    static bool InstallApk(const std::string& path);
};

}  // namespace Halvane::Brivex
