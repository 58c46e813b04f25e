/*
 * Binds the static functions of one C++ class into a script class, so that a script call by name
 * lands on the matching C++ function. Most entries go straight to the class through the binding
 * templates; two pass through local adapters that change the result into a type scripts can use.
 * Registration runs as one open, add, close sequence on the given state and keeps nothing of its
 * own. The functions that carry answers and game commands into the scripts are not registered,
 * since C++ calls those.
 */
#include "activity/CSharpInterfaceWrap.h"

#include "activity/CSharpInterface.h"
#include "activity/RemoteConfig.h"
#include "activity/UserData.h"
#include "lunex/StringDictionary.h"
#include "lunex/Value.h"
#include "lunex/Wrap.h"

namespace {

using C = com::quorrel::tessaly::CSharpInterface;

// Scripts see the player's data as the text-to-text dictionary it is.
std::shared_ptr<lunex::StringDictionary> GetUserData() { return C::GetUserData(); }

// A pooled engine object as its own type, a pooled text as a string, nothing as nil.
lunex::Value GetAsset(const std::string& url) {
    // One lookup serves both type checks below: the pool counts a reference on a strong entry at
    // each call, so asking again here would count twice for a single script call.
    const std::optional<com::quorrel::tessaly::AssetPool::Value> value = C::GetAsset(url);
    if (!value) return {};
    // Tested on the address of the held value, so a different alternative gives null and falls
    // through to the text check instead of throwing.
    if (const auto* object = std::get_if<engine::Ref<engine::Object>>(&*value)) return lunex::Value(object->Get());
    if (const auto* text = std::get_if<std::string>(&*value)) return lunex::Value(*text);
    return {};
}

}  // namespace

// Everything added between OpenClass and CloseClass belongs to this class, so a new entry must
// stand before the closing call. The quoted name is what scripts use: renaming a C++ function
// leaves scripts working only while its string stays the same.
void com_quorrel_tessaly_CSharpInterfaceWrap::Register(lunex::LuaState& L) {
    L.OpenClass(C::StaticType(), &engine::Typed::StaticType());
    // The functions bound below are static, so scripts can call them without creating an instance
    // first.
    L.AddFunction("New", lunex::Ctor<C>);
    L.AddFunction("NowMilliseconds", lunex::Fn<&C::NowMilliseconds>);
    L.AddFunction("UnloadAssets", lunex::Fn<&C::UnloadAssets>);
    L.AddFunction("UnloadUnusedAssets", lunex::Fn<&C::UnloadUnusedAssets>);
    L.AddFunction("LoadSceneNodeByResources", lunex::Fn<&C::LoadSceneNodeByResources>);
    L.AddFunction("CloneAndAddToParent", lunex::Fn<&C::CloneAndAddToParent>);
    L.AddFunction("SetParent", lunex::Fn<&C::SetParent>);

    L.AddFunction("IsDebug", lunex::Fn<&C::IsDebug>);
    L.AddFunction("GetPlatformDescription", lunex::Fn<&C::GetPlatformDescription>);
    L.AddFunction("GetSDKVersion", lunex::Fn<&C::GetSDKVersion>);
    // Without the C prefix this names the adapter above, which hands out the base dictionary type
    // rather than UserData.
    L.AddFunction("GetUserData", lunex::Fn<&GetUserData>);
    L.AddFunction("RefreshUserDataTokens", lunex::Fn<&C::RefreshUserDataTokens>);
    L.AddFunction("GetRemoteConfig", lunex::Fn<&C::GetRemoteConfig>);
    L.AddFunction("GetTotalSwitch", lunex::Fn<&C::GetTotalSwitch>);
    L.AddFunction("GetFunctionSwitch", lunex::Fn<&C::GetFunctionSwitch>);

    L.AddFunction("PlaySound", lunex::Fn<&C::PlaySound>);
    L.AddFunction("ShowItemIcon", lunex::Fn<&C::ShowItemIcon>);
    L.AddFunction("ShowItemTips", lunex::Fn<&C::ShowItemTips>);
    L.AddFunction("GetItemSceneNode", lunex::Fn<&C::GetItemSceneNode>);
    // Needs no adapter, because it already returns the dictionary type.
    L.AddFunction("GetCurrency", lunex::Fn<&C::GetCurrency>);
    L.AddFunction("Jump", lunex::Fn<&C::Jump>);
    L.AddFunction("LuaCallGame", lunex::Fn<&C::LuaCallGame>);

    L.AddFunction("Report", lunex::Fn<&C::Report>);
    L.AddFunction("ReportError", lunex::Fn<&C::ReportError>);
    L.AddFunction("ReportLuaError", lunex::Fn<&C::ReportLuaError>);

    // The call id comes first here and in CreatePanel, but last in the Load functions, ShowImage
    // and ShowPortrait; scripts must pass arguments in the C++ order.
    L.AddFunction("CallBroker", lunex::Fn<&C::CallBroker>);
    L.AddFunction("CallObel", lunex::Fn<&C::CallObel>);
    L.AddFunction("GetFirstPushMessage", lunex::Fn<&C::GetFirstPushMessage>);

    L.AddFunction("CreatePanel", lunex::Fn<&C::CreatePanel>);
    L.AddFunction("GetPanel", lunex::Fn<&C::GetPanel>);
    L.AddFunction("HidePanel", lunex::Fn<&C::HidePanel>);
    L.AddFunction("HideAllPanel", lunex::Fn<&C::HideAllPanel>);
    L.AddFunction("DestroyPanel", lunex::Fn<&C::DestroyPanel>);
    L.AddFunction("DestroyAllPanel", lunex::Fn<&C::DestroyAllPanel>);
    L.AddFunction("SetPanelParent", lunex::Fn<&C::SetPanelParent>);
    L.AddFunction("ShowImage", lunex::Fn<&C::ShowImage>);
    L.AddFunction("ShowPortrait", lunex::Fn<&C::ShowPortrait>);
    L.AddFunction("WriteCookie", lunex::Fn<&C::WriteCookie>);
    L.AddFunction("ReadCookie", lunex::Fn<&C::ReadCookie>);

    L.AddFunction("CacheImage", lunex::Fn<&C::CacheImage>);
    L.AddFunction("CacheAsset", lunex::Fn<&C::CacheAsset>);
    L.AddFunction("IsImageCached", lunex::Fn<&C::IsImageCached>);
    L.AddFunction("IsAssetCached", lunex::Fn<&C::IsAssetCached>);
    L.AddFunction("DeleteCacheAsset", lunex::Fn<&C::DeleteCacheAsset>);
    // The adapter again: it turns the optional variant into a plain object, string or nil.
    L.AddFunction("GetAsset", lunex::Fn<&GetAsset>);
    L.AddFunction("ReleaseAsset", lunex::Fn<&C::ReleaseAsset>);
    L.AddFunction("ForceDeleteZeroReferenceAsset", lunex::Fn<&C::ForceDeleteZeroReferenceAsset>);
    L.AddFunction("ForceDeleteZeroReferenceTexture", lunex::Fn<&C::ForceDeleteZeroReferenceTexture>);
    L.AddFunction("LoadText", lunex::Fn<&C::LoadText>);
    L.AddFunction("LoadAssetBundle", lunex::Fn<&C::LoadAssetBundle>);
    L.AddFunction("LoadSceneNode", lunex::Fn<&C::LoadSceneNode>);
    L.AddFunction("LoadImage", lunex::Fn<&C::LoadImage>);
    L.AddFunction("LoadWww", lunex::Fn<&C::LoadWww>);
    L.AddFunction("LoadWwwWithBinaryData", lunex::Fn<&C::LoadWwwWithBinaryData>);
    L.AddFunction("__tostring", lunex::ToString);

    // Variables are read and assigned like fields, without call brackets. The null setter leaves
    // this one read-only, while the two below also take assignments.
    L.AddVariable("IsIOSPlatform", lunex::Getter<&C::IsIOSPlatform>, nullptr);
    L.AddVariable("PauseDownloading", lunex::Getter<&C::PauseDownloading>, lunex::Setter<&C::SetPauseDownloading>);
    L.AddVariable("PauseSocketSending", lunex::Getter<&C::PauseSocketSending>, lunex::Setter<&C::SetPauseSocketSending>);
    L.CloseClass();
}
