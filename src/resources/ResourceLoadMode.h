// Where every resource comes from: the project's asset folder (Direct, editor only), asset bundles
// of the package and the hot-update folder (AssetBundle), or asset bundles on a resource server
// (RemoteAssetBundle). Read once at start-up from the built-in text
// "IgnorePreferences/ResourceLoadMode", together with the switch that makes script files come
// from the script bundles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Framework {

enum class ResourceLoadMode : std::int32_t {
    Direct = 0,
    AssetBundle = 1,
    RemoteAssetBundle = 2,
};

// The settings of the built-in text: items "key=value" separated by ';', no trimming. One table
// shared by every instance, in the order the keys were added.
class ResourceLoadModeParser {
public:
    static inline const std::string kResLoadModeKey = "resLoadMode";
    static inline const std::string kIsLuaBundleKey = "isLuaBundle";
    // The built-in text the start-up reads.
    static inline const std::string kBuiltInName = "IgnorePreferences/ResourceLoadMode";

    // Clears the table, then adds every item of exactly two parts; other items are skipped. A key
    // given twice throws std::invalid_argument; the keys added before it stay.
    static void Parse(std::string_view content);

    // Absent or not a 32-bit number: 0.
    static std::int32_t resLoadMode();
    static void SetResLoadMode(std::int32_t mode);
    // True unless the value is exactly "0"; absent: false.
    static bool isLuaBundle();
    static void SetIsLuaBundle(bool value);

    // key=value; for every setting, in table order.
    static std::string ToString();

    // The table as it is (tests and diagnostics).
    static std::vector<std::pair<std::string, std::string>> Settings();

    // The start-up's choice from the built-in text (none when it is missing).
    struct Choice {
        ResourceLoadMode mode = ResourceLoadMode::AssetBundle;
        bool isLuaBundle = true;
    };
    // Outside the editor Direct becomes AssetBundle and the script bundles are always used; in
    // the editor the mode stays as written and the script bundles follow the text (never in
    // Direct mode). A text that names a key twice is reported with an error line; the settings
    // read before the repeated key count. A mode other than 0, 1 and 2 is an error line and
    // AssetBundle; RemoteAssetBundle outside the editor is kept and reported with an error line,
    // as it cannot start the scripts there.
    static Choice Choose(const std::optional<std::string>& builtInText, bool isEditor);
    // Choose() over the package's built-in text and the engine's editor flag.
    static Choice ChooseFromBuiltIn();
};

}  // namespace Framework
