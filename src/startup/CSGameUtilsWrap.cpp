/*
 * Binds CSGameUtils and the SearchOption values to the script state. Each Register function opens
 * a class or enumeration on the LuaState, adds its entries and closes it again, so the calls
 * between opening and closing belong to that one type. Most entries point straight at the
 * CSGameUtils members; the two directory listings go through local adapters that convert between
 * shared script arrays and the optional vectors CSGameUtils works with.
 */
#include "startup/CSGameUtilsWrap.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "lunex/Wrap.h"

namespace {

using Kiv::CSGameUtils;

// Keeps two outcomes apart for the script: no list at all becomes a null array, while a list
// without matches becomes an array of length zero.
lunex::ArrayPtr<std::string> GetFilesNameInDir(const std::string& dir, const std::string& pattern,
                                               Kiv::SearchOption option) {
    auto files = CSGameUtils::GetFilesNameInDir(dir, pattern, option);
    if (!files) return nullptr;
    // Moving out of the local result hands its buffer to the shared vector, so the strings are not
    // copied.
    return std::make_shared<std::vector<std::string>>(std::move(*files));
}

std::vector<std::string> GetAllFilesRecursivelyWithExtensions(const std::string& dir,
                                                              const lunex::ArrayPtr<std::string>& extensions) {
    // Stays disengaged when the script passes no array, since a null ArrayPtr must not be
    // dereferenced. An array of length zero still engages it, so the callee can tell the two cases
    // apart. The strings are copied because the array stays shared with the caller.
    std::optional<std::vector<std::string>> exts;
    if (extensions) exts = *extensions;
    return CSGameUtils::GetAllFilesRecursivelyWithExtensions(dir, exts);
}

}  // namespace

void Kiv_CSGameUtilsWrap::Register(lunex::LuaState& L) {
    using T = CSGameUtils;
    L.OpenClass(T::StaticType());
    L.AddFunction("GetGameConfigUrlType", lunex::Fn<&T::GetGameConfigUrlType>);
    L.AddFunction("GetGameIsOpenHotUpdate", lunex::Fn<&T::GetGameIsOpenHotUpdate>);
    L.AddFunction("LuaStateGC", lunex::Fn<&T::LuaStateGC>);
    L.AddFunction("LayraDispose", lunex::Fn<&T::LayraDispose>);
    L.AddFunction("CalculateRelativeRectTransformBounds", lunex::Fn<&T::CalculateRelativeRectTransformBounds>);
    L.AddFunction("GetModelBestShowPositionForPhotoCamera", lunex::Fn<&T::GetModelBestShowPositionForPhotoCamera>);
    L.AddFunction("DNSToIp", lunex::Fn<&T::DNSToIp>);
    L.AddFunction("ClickThrough", lunex::Fn<&T::ClickThrough>);
    L.AddFunction("Quit", lunex::Fn<&T::Quit>);
    L.AddFunction("SaveTextureToPath", lunex::Fn<&T::SaveTextureToPath>);
    L.AddFunction("RotateTexture", lunex::Fn<&T::RotateTexture>);
    L.AddFunction("CopyFile", lunex::Fn<&T::CopyFile>);
    // The unqualified name picks the adapter above, not T's own function, whose optional result is
    // turned into an ArrayPtr there. The extension listing further down is registered the same
    // way.
    L.AddFunction("GetFilesNameInDir", lunex::Fn<&GetFilesNameInDir>);
    L.AddFunction("UTF8GetBytes", lunex::Fn<&T::UTF8GetBytes>);
    L.AddFunction("UTF8GetString", lunex::Fn<&T::UTF8GetString>);
    L.AddFunction("ToBase64String", lunex::Fn<&T::ToBase64String>);
    L.AddFunction("FromBase64String", lunex::Fn<&T::FromBase64String>);
    L.AddFunction("GetCurrentBranchName", lunex::Fn<&T::GetCurrentBranchName>);
    L.AddFunction("GetGameLanguageType", lunex::Fn<&T::GetGameLanguageType>);
    L.AddFunction("SetGameLanguageType", lunex::Fn<&T::SetGameLanguageType>);
    L.AddFunction("GetGameSupportLanguageType", lunex::Fn<&T::GetGameSupportLanguageType>);
    L.AddFunction("GetAllFilesRecursivelyWithExtensions", lunex::Fn<&GetAllFilesRecursivelyWithExtensions>);
    L.AddFunction("GetVantorPixelRect", lunex::Fn<&T::GetVantorPixelRect>);
    L.AddFunction("GetNativePixelRect", lunex::Fn<&T::GetNativePixelRect>);
    L.AddFunction("LocalToScreenPos", lunex::Fn<&T::LocalToScreenPos>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    // This entry and the next three pass a getter and a null in place of a setter, so no write
    // path is registered for them.
    L.AddVariable("LanguageAssetsChecklistFile", lunex::Getter<&T::LanguageAssetsChecklistFile>, nullptr);
    L.AddVariable("LanguageSonraFile", lunex::Getter<&T::LanguageSonraFile>, nullptr);
    L.AddVariable("SonraEventFile", lunex::Getter<&T::SonraEventFile>, nullptr);
    L.AddVariable("AtlasSourceImageTextDir", lunex::Getter<&T::AtlasSourceImageTextDir>, nullptr);
    L.CloseClass();
}

void System_IO_SearchOptionWrap::Register(lunex::LuaState& L) {
    using E = Kiv::SearchOption;
    // The enumeration's type information comes from EnumInfo, specialised for Kiv::SearchOption by
    // the LUNEX_ENUM line in the header; without that line there is no script name to open.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("TopDirectoryOnly", lunex::EnumValue<E::TopDirectoryOnly>, nullptr);
    L.AddVariable("AllDirectories", lunex::EnumValue<E::AllDirectories>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
