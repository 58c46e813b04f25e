// Small services for the scripts that have no better home: the build settings and the language
// choice, a full script collection, quitting, file copies and listings, UTF-8 and base64
// conversions, a host-name look-up, texture saving and rotation, a simulated click, and
// rectangle and position helpers for user-interface and portrait cameras. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "lunex/Stack.h"
#include "startup/GameConst.h"
#include "startup/LanguageMgr.h"

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class SceneObject;
class Texture2D;
class Transform;
}  // namespace engine

namespace lunex {
class LuaState;
}

namespace Kiv {

// Whether a listing looks into subfolders.
enum class SearchOption : std::int32_t { TopDirectoryOnly = 0, AllDirectories = 1 };

// Text that is not base64.
class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class CSGameUtils : public engine::Typed {
    KIV_TYPE(CSGameUtils, engine::Typed, "Kiv.CSGameUtils")

    static inline const std::string LanguageAssetsChecklistFile = "lang_asset_config.txt";
    static inline const std::string LanguageSonraFile = "lang_sonra_config.txt";
    static inline const std::string SonraEventFile = "sonra_event_config.txt";
    static inline const std::string AtlasSourceImageTextDir = "imagetext/";

    // --- Build settings and language (through the build configuration's answering copy).
    static Framework::EGameConfigUrlType GetGameConfigUrlType();
    static bool GetGameIsOpenHotUpdate();
    static std::string GetCurrentBranchName();
    // A member name or a decimal number; any other text raises std::invalid_argument.
    static Framework::EGameLanguageType GetGameLanguageType();
    // Sets the language (not validated) and saves the local copy, so it survives a restart.
    static void SetGameLanguageType(const std::string& type);
    // The offered languages split at '|', empty entries kept.
    static std::vector<std::string> GetGameSupportLanguageType();

    // --- Script runtime.
    // One full collection of the script host's main state, when there is one.
    static void LuaStateGC();
    // How LuaStateGC finds the script host's main state (null when there is none). The script
    // host installs it.
    static void SetMainStateAccessor(std::function<lunex::LuaState*()> accessor);

    // Calls fn with the arguments that come before the first null one (none when fn is null).
    template <class... A>
    static void tryCallHandler(const lunex::LuaFunctionPtr& fn, const A&... args);

    // --- Application.
    static void Quit();
    // Releases the portrait animation runtime's global resources through the hook the runtime
    // installs; nothing without one.
    static void LayraDispose();
    static void SetLayraDispose(std::function<void()> dispose);

    // --- Files. Errors of the copy are logged at error level; an existing target is kept.
    static void CopyFile(const std::string& sourceFile, const std::string& destDir, const std::string& fileName);
    // Files of `dir` matching the wildcard pattern ('*', '?'), '\' turned into '/'; none when the
    // folder does not exist.
    static std::optional<std::vector<std::string>> GetFilesNameInDir(const std::string& dir,
                                                                     const std::string& searchPattern,
                                                                     SearchOption searchOption);
    // Every file under `dir`, a folder's own files before its subfolders', kept when the list is
    // null or the path contains a '.' and ends with one of the extensions.
    static std::vector<std::string> GetAllFilesRecursivelyWithExtensions(
        const std::string& dir, const std::optional<std::vector<std::string>>& inclusiveExtensions);

    // --- Text and bytes. Invalid UTF-8 becomes U+FFFD.
    static std::vector<std::uint8_t> UTF8GetBytes(const std::string& text);
    static std::string UTF8GetString(const std::vector<std::uint8_t>& bytes);
    static std::string ToBase64String(const std::vector<std::uint8_t>& bytes);
    // White space is ignored; anything else that is not base64 raises FormatError.
    static std::vector<std::uint8_t> FromBase64String(const std::string& text);

    // --- Network. The address text for a host name (blocking look-up), or "" with a log line.
    static std::string DNSToIp(const std::string& dnsHost);

    // --- Textures.
    // Type 1 PNG, type 2 JPEG of `quality`; other types log "type illegal,type:" and return.
    static void SaveTextureToPath(engine::Texture2D* tex2D, const std::string& savePath, int type, int quality,
                                  bool isDestoryTex2D);
    // A new texture (owned by the asset store): the source turned a quarter turn so that its
    // bottom edge becomes the left edge, read from top to bottom.
    static engine::Texture2D* RotateTexture(engine::Texture2D* texture);

    // --- User interface and cameras.
    static void ClickThrough(engine::RectTransform* arrow, float x, float y);
    static engine::Bounds CalculateRelativeRectTransformBounds(engine::Transform* root, engine::Transform* child);
    static engine::Vector3 GetModelBestShowPositionForPhotoCamera(engine::SceneObject* go, engine::Camera* camera,
                                                                  engine::Vector2 viewportSize, engine::Vector3 goSize);
    static engine::Vector2 GetModelFarFrustumViewportSize(engine::Camera* camera, float distance,
                                                          engine::Vector3 modelSize);
    static engine::Rect GetVantorPixelRect(engine::RectTransform* rectTr, engine::Camera* uiCamera);
    static engine::Rect GetNativePixelRect(engine::RectTransform* rectTr, engine::Camera* uiCamera);
    static engine::Vector2 LocalToScreenPos(engine::RectTransform* rectTr, engine::Canvas* canvas);

private:
    template <std::size_t N, class Tuple>
    static void CallPrefix(const lunex::LuaFunctionPtr& fn, const Tuple& args, std::size_t count);

    template <class T>
    static bool IsNull(const T& v) {
        if constexpr (std::is_array_v<T>) {
            return false;
        } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
            return v == nullptr;
        } else if constexpr (requires { v == nullptr; }) {
            return v == nullptr;
        } else if constexpr (requires { v.has_value(); }) {
            return !v.has_value();
        } else {
            return false;
        }
    }
};

template <std::size_t N, class Tuple>
void CSGameUtils::CallPrefix(const lunex::LuaFunctionPtr& fn, const Tuple& args, std::size_t count) {
    if constexpr (N == 0) {
        fn->Invoke<void>();
    } else {
        if (count >= N) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                fn->Invoke<void>(std::get<I>(args)...);
            }(std::make_index_sequence<N>{});
        } else {
            CallPrefix<N - 1>(fn, args, count);
        }
    }
}

template <class... A>
void CSGameUtils::tryCallHandler(const lunex::LuaFunctionPtr& fn, const A&... args) {
    static_assert(sizeof...(A) <= 4, "tryCallHandler takes at most four arguments");
    if (!fn) return;
    std::size_t leading = 0;
    bool stop = false;
    ((stop = stop || IsNull(args), leading += stop ? 0 : 1), ...);
    CallPrefix<sizeof...(A)>(fn, std::forward_as_tuple(args...), leading);
}

}  // namespace Kiv
