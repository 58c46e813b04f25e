// The build configuration's two copies and the rule that picks, key by key, the copy that answers:
// the built-in copy from the package ("IgnorePreferences/GameConst") and the local copy in
// "<persistent data folder>/GameConst.txt", which is refreshed from the built-in copy whenever the
// package's nativeVersionCode changes.
//
//   editor                          the built-in copy answers every key;
//   development build               the local copy answers every key;
//   release build                   the built-in copy answers the environment, the hot-update
//                                   switch, the branch and the loose-script switch; the local copy
//                                   the language keys. A built-in forceReadLocalOnRelease hands
//                                   every key but the loose-script switch to the local copy.
//
// The loose-script switch and forceReadLocalOnRelease are never taken from the local file in a
// release build: whoever can write the persistent folder must not be able to make a shipped build
// run loose, unchecked script files. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "startup/GameConst.h"

namespace Framework {

class GameConstParser : public Singleton<GameConstParser> {
    KIV_TYPE(GameConstParser, Singleton<GameConstParser>, "Framework.GameConstParser")

    static constexpr const char* InnerResourcePath = "IgnorePreferences/GameConst";
    static constexpr const char* LocalFileName = "/GameConst.txt";

    // Keys the built-in copy answers in a release build.
    static const std::vector<std::string>& KeysReadInnerOnRelease();

    // Loads both copies (ReLoadFile). A repeated key in the built-in text raises.
    GameConstParser();

    // Reloads the built-in copy, then the local file, refreshing it from the built-in copy when it
    // is missing or of another nativeVersionCode. A local file that cannot be read or repeats a
    // key is logged at error level and left as it is.
    void ReLoadFile();

    // The copy that answers `key` for this build kind.
    GameConst& GetGameConst(std::string_view key);
    GameConst& GetInnerGameConst() { return innerGameConst_; }
    GameConst& GetLocalGameConst() { return localGameConst_; }

    // Reads and writes through the answering copy; writes change memory only.
    EGameConfigUrlType gameConfigUrlType() { return GetGameConst(GameConst::GameConfigUrlType).gameConfigUrlType(); }
    void SetGameConfigUrlType(EGameConfigUrlType v) { GetGameConst(GameConst::GameConfigUrlType).SetGameConfigUrlType(v); }
    bool gameOpenHotUpdate() { return GetGameConst(GameConst::GameOpenHotUpdate).gameOpenHotUpdate(); }
    void SetGameOpenHotUpdate(bool v) { GetGameConst(GameConst::GameOpenHotUpdate).SetGameOpenHotUpdate(v); }
    bool gameLuaFromText() { return GetGameConst(GameConst::GameLuaFromText).gameLuaFromText(); }
    void SetGameLuaFromText(bool v) { GetGameConst(GameConst::GameLuaFromText).SetGameLuaFromText(v); }
    std::string gameConfigBranchName() { return GetGameConst(GameConst::GameConfigBranchName).gameConfigBranchName(); }
    void SetGameConfigBranchName(std::string v) {
        GetGameConst(GameConst::GameConfigBranchName).SetGameConfigBranchName(std::move(v));
    }
    std::string gameConfigLanguageType() {
        return GetGameConst(GameConst::GameConfigLanguageType).gameConfigLanguageType();
    }
    void SetGameConfigLanguageType(std::string v) {
        GetGameConst(GameConst::GameConfigLanguageType).SetGameConfigLanguageType(std::move(v));
    }
    std::string gameConfigSupportLanguageType() {
        return GetGameConst(GameConst::GameConfigSupportLanguageType).gameConfigSupportLanguageType();
    }
    void SetGameConfigSupportLanguageType(std::string v) {
        GetGameConst(GameConst::GameConfigSupportLanguageType).SetGameConfigSupportLanguageType(std::move(v));
    }

    // Writes the local copy to LocalFilePath().
    void Save();
    static std::string LocalFilePath();

private:
    void RefreshLocal(const std::string& path);

    GameConst localGameConst_;
    GameConst innerGameConst_;
};

}  // namespace Framework
