// The registration list. Within every module: its class wrappers in the listed order, then its
// delegate constructors (catalogue order), then its nested modules, each opened, filled and closed
// before the next item of its parent.
//
// Every wrapper of the client's own classes has its line at its position below; a wrapper not
// built yet is a commented line. When a class's wrapper is built, its line is uncommented and its
// header added to the includes (a wrapper's header sits beside its class: "<folder>/<Class>Wrap.h").
#include "bindings/LuaBinder.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "activity/PanelManagerWrap.h"
#include "activity/TessalyWrap.h"
#include "audio/AudioEventHandlerWrap.h"
#include "audio/AudioMgrWrap.h"
#include "audio/KanvoClickAudioWrap.h"
#include "audio/OuterAudioMgrWrap.h"
#include "audio/SonraAudioMgrWrap.h"
#include "audio/SonraAudioUtilsWrap.h"
#include "audio/SonraLanguageMgrWrap.h"
#include "audio/VideoMgrWrap.h"
#include "bindings/DelegateCatalogue.h"
#include "bindings/EngineAIWrap.h"
#include "bindings/EngineAnimationWrap.h"
#include "bindings/EngineMediaWrap.h"
#include "bindings/EngineControlsWrap.h"
#include "bindings/EngineInputWrap.h"
#include "bindings/EngineUiWrap.h"
#include "bindings/EngineAssetWrap.h"
#include "bindings/EngineRenderWrap.h"
#include "bindings/EngineServicesWrap.h"
#include "bindings/EngineWrap.h"
#include "bindings/SonraWrap.h"
#include "bindings/SkeltaWrap.h"
#include "bindings/TweenWrap.h"
#include "cloud/DrovelBufferWrap.h"
#include "cloud/HRobotEngineWrap.h"
#include "cloud/QDirMgrWrap.h"
#include "cloud/QdirWrap.h"
#include "core/CLoggerWrap.h"
#include "core/ColorUtilWrap.h"
#include "core/DirtyWordFilterWrap.h"
#include "core/GeometryUtilWrap.h"
#include "core/MainThreadRunnerWrap.h"
#include "core/NativeMgrWrap.h"
#include "core/SceneNodeUtilWrap.h"
#include "core/SortTypeWrap.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"
#include "lunex/DebugLog.h"
#include "lunex/Delegate.h"
#include "lunex/LuaState.h"
#include "lunex/StringDictionaryWrap.h"
#include "lunex/Wrap.h"
#include "net/HttpConnectionWrap.h"
#include "net/SocketMgrWrap.h"
#include "platform/MemoryWarningWrap.h"
#include "platform/OmrinAgentWrap.h"
#include "platform/QDataMasterWrap.h"
#include "platform/RekkonWrap.h"
#include "presentation/AnimationEventListenerWrap.h"
#include "presentation/AnimationLifetimeWrap.h"
#include "presentation/BloomWrap.h"
#include "presentation/BlurEffectRawImageWrap.h"
#include "presentation/EffectHelpersWrap.h"
#include "presentation/FogSetterWrap.h"
#include "presentation/LayraCharacterComponentWrap.h"
#include "presentation/PhotoBaseWrap.h"
#include "presentation/PhotoProducerWrap.h"
#include "presentation/PostEffectComponentWrap.h"
#include "presentation/ScrollMaterialUV_ForArtist_NewWrap.h"
#include "presentation/SkeltaComponentsWrap.h"
#include "resources/CopyFileFromObbProcessorWrap.h"
#include "resources/FileUtilsWrap.h"
#include "resources/MD5HashWrap.h"
#include "resources/ResourceCacheWrap.h"
#include "resources/ResourceLoadModeWrap.h"
#include "resources/ResourceWrap.h"
#include "resources/UnzipStatusWrap.h"
#include "resources/IconCacheWrap.h"
#include "resources/SnapshotTakerWrap.h"
#include "resources/TextureUtilWrap.h"
#include "resources/WWWImageCacheWrap.h"
#include "startup/CSGameUtilsWrap.h"
#include "startup/GameConstWrap.h"
#include "startup/LanguageMgrWrap.h"
#include "startup/LocalStorageWrap.h"
#include "startup/LuaComponentContainerWrap.h"
#include "startup/OSDefWrap.h"
#include "ui/lists/CircleLoopWrap.h"
#include "ui/lists/FoldableMenuWrap.h"
#include "ui/lists/IrregularLoopWrap.h"
#include "ui/lists/IrregularTransitionWrap.h"
#include "ui/lists/ScrollFocusWrap.h"
#include "ui/lists/ScrollRectLoopWrap.h"
#include "ui/lists/ScrollRectTransitionWrap.h"
#include "ui/lists/TreeLoopWrap.h"
#include "ui/widgets/ButtonAdapterWrap.h"
#include "ui/widgets/ButtonWithChildWrap.h"
#include "ui/widgets/CSTweenUtilsWrap.h"
#include "ui/widgets/ContentSizeImmediateWrap.h"
#include "ui/widgets/GlobalTouchTriggerWrap.h"
#include "ui/widgets/GuideHighlightMaskWrap.h"
#include "ui/widgets/InputFieldAdapterWrap.h"
#include "ui/widgets/KanvoTextJumperWrap.h"
#include "ui/widgets/MultiClickTriggerWrap.h"
#include "ui/widgets/ScrollRectAdapterWrap.h"
#include "ui/widgets/SliderAdapterWrap.h"
#include "ui/widgets/TextLocalizationWrap.h"
#include "ui/widgets/ThreeDTouchTriggerWrap.h"
#include "ui/widgets/ToggleAdapterExWrap.h"
#include "ui/widgets/ToggleExWrap.h"
#include "ui/widgets/UIClickTriggerWrap.h"
#include "ui/widgets/UIDragTriggerWrap.h"
#include "ui/widgets/UIGlobalTouchTriggerWrap.h"
#include "ui/widgets/UIGraphicTextWrap.h"
#include "ui/widgets/HitShapesWrap.h"
#include "ui/widgets/ImageLoadersWrap.h"
#include "ui/widgets/ProgressBarsWrap.h"
#include "ui/widgets/UILongPressTriggerWrap.h"
#include "ui/widgets/UIMirrorWrap.h"
#include "ui/widgets/UISpriteAssetWrap.h"
#include "ui/widgets/UISwitchWrap.h"
#include "ui/widgets/UITabGroupWrap.h"
#include "ui/widgets/VirtualJoystickWrap.h"
#include "update/BrivexWrap.h"
#include "update/BrivexUpdateMgrWrap.h"
#include "update/BrivexUtilsWrap.h"
#include "update/DownloadErrorWrap.h"
#include "update/GameUpdateHelperWrap.h"
#include "update/GameUpdateMgrWrap.h"
#include "update/InGameUpdateMgrWrap.h"
#include "update/VersionMgrWrap.h"
#include "update/ZorvatMobileVersionWrap.h"
#include "voice/VmxManagerWrap.h"
#include "voice/ZavAudioCtrlWrap.h"
#include "voice/ZavContextWrap.h"
#include "voice/ZavErrorWrap.h"
#include "voice/ZavNativeWrap.h"
#include "voice/ZavPTTWrap.h"
#include "voice/ZavRoomWrap.h"
#include "voice/ZavSDKInitWrap.h"
#include "world/AStarPathFinderWrap.h"
#include "world/CameraFollowWrap.h"
#include "world/CSAStarPathUtilWrap.h"
#include "world/CSNavMeshUtilWrap.h"
#include "world/CameraShakeWrap.h"
#include "world/CurveSurfaceWrap.h"
#include "world/CrossScenePathFinderWrap.h"
#include "world/LateUpdateCompWrap.h"
#include "world/MapDataWrap.h"
#include "world/TriggerParamWrap.h"

namespace {

// One row of the constructor table: a Lua-callable function, the name it gets in its module, and
// the dotted path of that module. The rows hold no order of their own beyond the catalogue's, and
// a row reaches the scripts when Tree::Constructors runs while exactly its path is open.
struct Constructor {
    // Compared character by character with the path that Tree builds, so it needs the same case
    // and the same dots, for example Engine.UI.Button. A path that Bind does not open, or opens
    // without calling Constructors, leaves the row unregistered and nothing reports it.
    const char* module;
    const char* name;
    // An instantiation of one template per catalogue key, so rows with different keys carry
    // different functions and need no extra data to tell which delegate type to build.
    lua_CFunction fn;
};

// One function object per constructor for the whole process.
const Constructor kConstructors[] = {
#define KIV_CONSTRUCTOR(Number, Key, FullName, Module, Name, ...) \
    {Module, Name, &lunex::DelegateConstructor<Delegates::Key>},
    KIV_DELEGATE_CATALOGUE(KIV_CONSTRUCTOR)
#undef KIV_CONSTRUCTOR
};

// Opens and closes modules while keeping the dotted path of the open one, so that each module
// receives the constructors whose catalogue module it is.
class Tree {
public:
    // Keeps a reference to the Lua state, which has to outlive the Tree. Construction opens
    // nothing, and there is no destructor that closes modules, so the Open and Close calls must be
    // balanced by hand.
    explicit Tree(lunex::LuaState& L) : L_(L) {}

    // Opens the unnamed root. It leaves the path empty and saves no length, so a Constructors call
    // at this level matches rows whose module text is empty, and the first named module gets no
    // leading dot.
    void Open() { L_.OpenModule(); }
    // Saves the path length before adding the name, so that Close can cut back to it. With the
    // path Engine, opening UI saves 6 and gives Engine.UI; from the empty path, opening Engine
    // saves 0 and adds no dot.
    void Open(const char* name) {
        L_.OpenModule(name);
        lengths_.push_back(path_.size());
        if (!path_.empty()) path_ += '.';
        path_ += name;
    }
    // Undoes the innermost Open in both the Lua state and the path. In Engine.UI with 6 saved, the
    // path is cut back to Engine and the 6 is dropped.
    void Close() {
        L_.CloseModule();
        // The unnamed root saved no length, so its Close arrives here with an empty list. Without
        // this test, back and pop_back would run on an empty vector, which is undefined behaviour.
        if (!lengths_.empty()) {
            path_.resize(lengths_.back());
            lengths_.pop_back();
        }
    }
    // Adds the rows of the open module by scanning the whole table, which keeps catalogue order
    // within the module. It works from the current path, so it must be called between that
    // module's Open and Close, while no nested module is open.
    void Constructors() {
        for (const Constructor& c : kConstructors) {
            // The match is on the whole path and not on a prefix: with Engine open, a row for
            // Engine.UI is passed over and waits for a call made inside UI. The comparison is by
            // content, as the left side is a std::string.
            if (path_ == c.module) L_.AddFunction(c.name, c.fn);
        }
    }

private:
    lunex::LuaState& L_;
    // Names of the open modules joined by dots, empty at the root. It has to stay in step with the
    // modules open in the Lua state, so modules should be opened and closed through Tree and not
    // directly on the state.
    std::string path_;
    // A stack with one entry per open named module: the length of the path before that name was
    // added. Keeping lengths makes Close independent of what the names contain.
    std::vector<std::size_t> lengths_;
};

// Gives the shortest decimal text that reads back as the same float, with a point whatever the
// locale: 0.25f becomes 0.25. The shortest form of a float fits well within 32 characters, so the
// error code in the result is not consulted.
std::string FloatText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end of the text must come from the returned
    // pointer; building the string from buf alone would read past what was written.
    return std::string(buf, r.ptr);
}

}  // namespace

// Fills the whole script-visible tree in one pass and logs how long it took. The two test switches
// are read as their lines are reached, so they have to be set before this call. A Close left out
// or added here shifts the path of everything after it, and the constructors below that point then
// stop matching their rows.
void LuaBinder::Bind(lunex::LuaState& L) {
    // Both readings are narrowed to float before they are subtracted, so the resolution of the
    // result depends on how large the clock value is: near 100 a float moves in steps of about
    // 0.0000076.
    const float t0 = static_cast<float>(engine::Time::realtimeSinceStartup());
    Tree m(L);
    m.Open();

    // 1. The global module.
    UIGraphicTextWrap::Register(L);
    CurveSurfaceWrap::Register(L);
    KeepRotationWithFocusWrap::Register(L);
    LookAtCameraForFocusWrap::Register(L);
    SkyRotationWrap::Register(L);
    // Has to stay ahead of the last section, which opens VirtualJoystick again as a module to put
    // a nested entry inside this class's table.
    VirtualJoystickWrap::Register(L);
    CullingSpriteLoadWrap::Register(L);
    TextGeneratorUtilWrap::Register(L);
    EmptyRaycastWrap::Register(L);
    CullingSpriteCacheWrap::Register(L);
    VideoMgrWrap::Register(L);
    ScrollFocusWrap::Register(L);
    ToggleAdapterExWrap::Register(L);
    ToggleExWrap::Register(L);
    EnableRestartAnimation_ForArtistWrap::Register(L);
    CSNavMeshUtilWrap::Register(L);
    CSOmrinCrashTestWrap::Register(L);
    BrivexUpdateHelperWrap::Register(L);
    BrivexUpdateMgrWrap::Register(L);
    BrivexUtilsWrap::Register(L);
    BrivexDateImpWrap::Register(L);
    QDirMgrWrap::Register(L);
    VmxManagerWrap::Register(L);
    RekkonWrap::Register(L);
    RekkonHelperWrap::Register(L);
    PostEffectComponentWrap::Register(L);
    LateUpdateCompWrap::Register(L);
    // Runs with the unnamed module open in spite of the Framework in its name. The place of a line
    // between Open and Close decides which module is open for it, not the C++ name of the wrapper.
    Framework_SingletonSpawningScenelet_Framework_MainThreadRunnerWrap::Register(L);
    lunex::DebugLogWrap::Register(L);
    // The path is still empty here, so this picks up the delegate types that belong to no named
    // module. Moved below the next Open, the same call would select the rows of Framework instead.
    m.Constructors();

    // 2. Framework.
    m.Open("Framework");
    Framework_CLoggerWrap::Register(L);
    Framework_NativeMgrWrap::Register(L);
    Framework_ColorUtilWrap::Register(L);
    Framework_TextureUtilWrap::Register(L);
    Framework_SceneNodeUtilWrap::Register(L);
    Framework_GeometryUtilWrap::Register(L);
    Framework_TransformUtilWrap::Register(L);
    Framework_LayerUtilWrap::Register(L);
    Framework_FogSetterWrap::Register(L);
    Framework_ShaderCacheWrap::Register(L);
    Framework_AutoDestroyDurationWrap::Register(L);
    Framework_AnimationEventListenerWrap::Register(L);
    Framework_AnimationEventListenerIncludingChildrenWrap::Register(L);
    Framework_SnapshotTakerWrap::Register(L);
    Framework_FileUtilsWrap::Register(L);
    Framework_ResourceLoadModeWrap::Register(L);
    Framework_ResourceWrap::Register(L);
    Framework_ResourceCacheWrap::Register(L);
    Framework_UIClickTriggerWrap::Register(L);
    Framework_UIDragTriggerWrap::Register(L);
    Framework_UILongPressTriggerWrap::Register(L);
    Framework_UITabGroupWrap::Register(L);
    Framework_UIMaskProgressBarWrap::Register(L);
    Framework_UITimerProgressBarWrap::Register(L);
    Framework_UISwitchWrap::Register(L);
    // Must run before the UIMirror block further down, which opens this class's table as a module.
    // The same holds for UILongPressTrigger, UITabGroup, WWWImageCache, OmrinAgent and
    // CircleLoopTransition, whose tables are also opened again after their wrappers.
    Framework_UIMirrorWrap::Register(L);
    Framework_ButtonAdapterWrap::Register(L);
    Framework_InputFieldAdapterWrap::Register(L);
    Framework_SliderAdapterWrap::Register(L);
    Framework_UIGlobalTouchTriggerWrap::Register(L);
    Framework_ContentSizeImmediateWrap::Register(L);
    Framework_ScrollRectAdapterWrap::Register(L);
    Framework_ScrollRectLoopWrap::Register(L);
    Framework_TreeLoopWrap::Register(L);
    Framework_TreeRootInfoWrap::Register(L);
    // Framework_TouchUtilWrap::Register(L);
    Framework_ImageBigBGWrap::Register(L);
    Framework_ImageDynIconWrap::Register(L);
    Framework_ImagePolygonWrap::Register(L);
    Framework_UISpriteAnimationWrap::Register(L);
    Framework_DynImageCacheWrap::Register(L);
    Framework_LuaComponentContainerWrap::Register(L);
    Framework_AudioMgrWrap::Register(L);
    Framework_OuterAudioMgrWrap::Register(L);
    Framework_HttpConnectionWrap::Register(L);
    Framework_SocketStatusWrap::Register(L);
    Framework_SocketMgrWrap::Register(L);
    Framework_LocalStorageWrap::Register(L);
    Framework_TriggerParamWrap::Register(L);
    Framework_MapDataWrap::Register(L);
    Framework_AStarPathResultWrap::Register(L);
    Framework_AStarPathPointWrap::Register(L);
    Framework_AStarPathFinderWrap::Register(L);
    Framework_CrossScenePathResultWrap::Register(L);
    Framework_CrossScenePathFinderWrap::Register(L);
    Framework_CameraCurveFollowWrap::Register(L);
    Framework_CameraMmoFollowWrap::Register(L);
    Framework_CameraFollowArgWrap::Register(L);
    Framework_CameraShakeWrap::Register(L);
    Framework_PhotoProducerWrap::Register(L);
    Framework_PhotoProducerCacheWrap::Register(L);
    Framework_PhotoBaseWrap::Register(L);
    Framework_DirtyWordFilterWrap::Register(L);
    Framework_ScrollDirWrap::Register(L);
    Framework_OSDefWrap::Register(L);
    Framework_EGameConfigUrlTypeWrap::Register(L);
    Framework_CopyFileFromObbProcessorWrap::Register(L);
    Framework_UISpriteAssetWrap::Register(L);
    Framework_ShakeModeWrap::Register(L);
    Framework_IrregularLoopWrap::Register(L);
    Framework_IrregularInfoWrap::Register(L);
    Framework_IrregularTransitionWrap::Register(L);
    Framework_ScrollRectTransitionWrap::Register(L);
    Framework_ImageWWWWrap::Register(L);
    Framework_WWWImageCacheWrap::Register(L);
    Framework_OmrinAgentWrap::Register(L);
    Framework_LogSeverityWrap::Register(L);
    Framework_MD5HashWrap::Register(L);
    Framework_UnzipStatusWrap::Register(L);
    Framework_GameConfigBranchTypeWrap::Register(L);
    Framework_EGameLanguageTypeWrap::Register(L);
    Framework_LanguageMgrWrap::Register(L);
    Framework_CircleLoopWrap::Register(L);
    Framework_CircleLoopTransitionWrap::Register(L);
    Framework_MainThreadRunnerWrap::Register(L);
    Framework_SortTypeWrap::Register(L);
    Framework_ScrollRotateDirWrap::Register(L);
    // Runs long after Framework_NativeMgrWrap, so that earlier wrapper cannot count on this one
    // being registered yet. The same order holds for the SnapshotTaker, FileUtils and
    // ResourceCache pairs.
    Framework_SingletonScenelet_Framework_NativeMgrWrap::Register(L);
    Framework_SingletonScenelet_Framework_SnapshotTakerWrap::Register(L);
    Framework_Singleton_Framework_FileUtilsWrap::Register(L);
    Framework_Singleton_Framework_ResourceCacheWrap::Register(L);
    Framework_TreeNodeInfoWrap::Register(L);
    Framework_Singleton_Framework_DynImageCacheWrap::Register(L);
    Framework_SingletonScenelet_Framework_AudioMgrWrap::Register(L);
    Framework_SingletonScenelet_Framework_OuterAudioMgrWrap::Register(L);
    // Lacks the Framework prefix of the wrappers around it, yet it is called with Framework open
    // just as they are. Singleton_Framework_LocalStorageWrap, two lines down, is the same case.
    SingletonScenelet_Framework_HttpConnectionWrap::Register(L);
    Framework_SingletonScenelet_Framework_SocketMgrWrap::Register(L);
    Singleton_Framework_LocalStorageWrap::Register(L);
    Framework_CameraFollowBaseWrap::Register(L);
    Framework_Singleton_Framework_PhotoProducerCacheWrap::Register(L);
    // Here the order is the reverse of the NativeMgr pair: this runs before the HotUpdate module
    // is opened and so before the wrapper of VersionMgr itself. The same is true of the
    // GameUpdateMgr and InGameUpdateMgr entries in this group.
    Framework_Singleton_Framework_HotUpdate_VersionMgrWrap::Register(L);
    Framework_Singleton_Framework_HotUpdate_GameUpdateMgrWrap::Register(L);
    Framework_SingletonScenelet_Framework_CopyFileFromObbProcessorWrap::Register(L);
    Framework_Singleton_CurveSurfaceWrap::Register(L);
    Framework_Singleton_CullingSpriteCacheWrap::Register(L);
    Framework_SingletonScenelet_VideoMgrWrap::Register(L);
    Framework_SingletonScenelet_Framework_WWWImageCacheWrap::Register(L);
    Framework_Singleton_Framework_InGameUpdate_InGameUpdateMgrWrap::Register(L);
    Framework_Singleton_Framework_LanguageMgrWrap::Register(L);
    Framework_SingletonScenelet_BrivexUpdateMgrWrap::Register(L);
    Framework_Singleton_BrivexUtilsWrap::Register(L);
    Framework_SingletonScenelet_QDirMgrWrap::Register(L);
    Framework_SingletonScenelet_VmxManagerWrap::Register(L);
    Framework_SingletonScenelet_Kiv_SonraAudioMgrWrap::Register(L);
    Framework_Singleton_Kiv_SonraLanguageMgrWrap::Register(L);
    // Takes the rows whose module is exactly Framework. Rows for deeper paths such as
    // Framework.WWWImageCache are left for the calls made inside those modules below.
    m.Constructors();
    // From here the path is Framework.HotUpdate. No Constructors call is made in this module, nor
    // in Download, InGameUpdate and UIMirror after it, so a delegate type catalogued under one of
    // these paths would need such a call added before the matching Close.
    m.Open("HotUpdate");
    Framework_HotUpdate_GameUpdateHelperWrap::Register(L);
    Framework_HotUpdate_VersionMgrWrap::Register(L);
    Framework_HotUpdate_GameUpdateMgrWrap::Register(L);
    Framework_HotUpdate_HotUpdateEventTypeWrap::Register(L);
    Framework_HotUpdate_ResponseVersionManifestDataWrap::Register(L);
    m.Close();
    m.Open("Download");
    Framework_Download_DownloadErrorWrap::Register(L);
    m.Close();
    m.Open("InGameUpdate");
    Framework_InGameUpdate_AssetsDownloadStateWrap::Register(L);
    Framework_InGameUpdate_InGameUpdateEventTypeWrap::Register(L);
    Framework_InGameUpdate_InGameUpdateMgrWrap::Register(L);
    m.Close();
    m.Open("UIMirror");  // the class table of UIMirror
    Framework_UIMirror_MirrorTypeWrap::Register(L);
    m.Close();
    // No wrapper in this list registers a class of this name, so the module is opened purely to
    // hold the constructors catalogued under Framework.ResourceListener.
    m.Open("ResourceListener");
    m.Constructors();
    m.Close();
    m.Open("UILongPressTrigger");  // the class table
    // Second level inside a class table. The saved lengths are now 0, 9 and 28, and the path is
    // Framework.UILongPressTrigger.LongPressEntry; the two Close calls after the constructors cut
    // it back to 28 and then to 9 characters.
    m.Open("LongPressEntry");
    m.Constructors();
    m.Close();
    m.Close();
    m.Open("UITabGroup");  // the class table
    m.Open("SelectHandlerEntry");
    // Matches Framework.UITabGroup.SelectHandlerEntry. The enclosing UITabGroup level makes no
    // call of its own, so rows catalogued directly under it would not be picked up here.
    m.Constructors();
    m.Close();
    m.Close();
    m.Open("WWWImageCache");  // the class table
    m.Constructors();
    m.Close();
    m.Open("OmrinAgent");  // the class table
    m.Constructors();
    m.Close();
    m.Open("CircleLoopTransition");  // the class table
    m.Constructors();
    m.Close();
    // Ends Framework and brings the path back to empty. Without it the next section would open as
    // Framework.Engine, and rows catalogued under Engine would find no match.
    m.Close();

    // 3. The engine: its classes and enumerations, its callback types.
    m.Open("Engine");
    Engine_ObjectWrap::Register(L);
    Engine_ComponentWrap::Register(L);
    Engine_TransformWrap::Register(L);
    Engine_SpaceWrap::Register(L);
    Engine_SceneObjectWrap::Register(L);
    Engine_RectWrap::Register(L);
    Engine_Matrix4x4Wrap::Register(L);
    Engine_TimeWrap::Register(L);
    Engine_AudioSourceWrap::Register(L);
    Engine_FullScreenMovieWrap::Register(L);
    Engine_FullScreenMovieControlModeWrap::Register(L);
    Engine_RectTransformWrap::Register(L);
    // Called with Engine open, straight after the wrapper of RectTransform. The nested
    // RectTransform module is opened by Tree much later, in a loop that adds nothing but
    // constructors.
    Engine_RectTransform_EnumsWrap::Register(L);
    Engine_RenderModeWrap::Register(L);
    Engine_TextAnchorWrap::Register(L);
    Engine_FontStyleWrap::Register(L);
    Engine_HorizontalWrapModeWrap::Register(L);
    Engine_VerticalWrapModeWrap::Register(L);
    Engine_CanvasWrap::Register(L);
    Engine_CanvasGroupWrap::Register(L);
    Engine_CanvasRendererWrap::Register(L);
    Engine_UIVertexWrap::Register(L);
    // The open module is Engine at this point, although the name mentions EventSystems; Tree first
    // opens that module in the loop below.
    Engine_EventSystems_UIBehaviourWrap::Register(L);
    Engine_CameraWrap::Register(L);
    Engine_LayerMaskWrap::Register(L);
    Engine_RoutineWrap::Register(L);
    Engine_AsyncOperationWrap::Register(L);
    Engine_BoundsWrap::Register(L);
    Engine_MaterialWrap::Register(L);
    Engine_RendererWrap::Register(L);
    Engine_MeshRendererWrap::Register(L);
    Engine_SpriteRendererWrap::Register(L);
    Engine_LineRendererWrap::Register(L);
    Engine_RenderTextureFormatWrap::Register(L);
    Engine_FilterModeWrap::Register(L);
    Engine_TextureFormatWrap::Register(L);
    Engine_CameraClearFlagsWrap::Register(L);
    Engine_DepthTextureModeWrap::Register(L);
    Engine_HideFlagsWrap::Register(L);
    Engine_GraphicsWrap::Register(L);
    Engine_SystemInfoWrap::Register(L);
    Engine_LightWrap::Register(L);
    Engine_FogModeWrap::Register(L);
    Engine_RenderSettingsWrap::Register(L);
    // Test-only: the render log and device switches where a test or --render-log turned them on.
    if (engine::RenderTestControl::scriptControlEnabled()) Engine_TestRenderWrap::Register(L);
    Engine_RuntimePlatformWrap::Register(L);
    Engine_LogTypeWrap::Register(L);
    Engine_ApplicationWrap::Register(L);
    Engine_ScreenWrap::Register(L);
    Engine_PlayerPrefsWrap::Register(L);
    Engine_DebugWrap::Register(L);
    Engine_ResourcesWrap::Register(L);
    Engine_TextureWrap::Register(L);
    Engine_Texture2DWrap::Register(L);
    Engine_RenderTextureWrap::Register(L);
    Engine_SpriteWrap::Register(L);
    Engine_SpriteAtlasWrap::Register(L);
    Engine_ShaderWrap::Register(L);
    Engine_AudioClipWrap::Register(L);
    Engine_TextAssetWrap::Register(L);
    Engine_AssetBundleWrap::Register(L);
    Engine_AssetBundleManifestWrap::Register(L);
    Engine_WebRequestWrap::Register(L);
    Engine_RectTransformUtilityWrap::Register(L);
    Engine_InputWrap::Register(L);
    Engine_TouchWrap::Register(L);
    Engine_TouchPhaseWrap::Register(L);
    Engine_KeyCodeWrap::Register(L);
    // Test-only: scripts queue input only where a test or --input turned it on.
    if (engine::InputInjector::testInputEnabled()) Engine_TestInputWrap::Register(L);
    Engine_AnimatorWrap::Register(L);
    Engine_RuntimeAnimatorControllerWrap::Register(L);
    Engine_AnimatorStateInfoWrap::Register(L);
    Engine_AnimatorClipInfoWrap::Register(L);
    Engine_AnimationEventWrap::Register(L);
    Engine_AnimationClipWrap::Register(L);
    Engine_AnimationWrap::Register(L);
    Engine_ParticleSystemWrap::Register(L);
    m.Constructors();
    // These namespaces share one pattern: open, run the wrappers if there are any, add the
    // constructors, close. Closing within the pass returns the path to Engine, so the names become
    // siblings such as Engine.Events and Engine.Rendering and do not nest.
    for (const char* name : {"Events", "EventSystems", "SceneManagement", "Rendering", "Networking"}) {
        m.Open(name);
        // The loop variable is a plain character pointer, so == would compare addresses and not
        // text. A name that matches neither test gets constructors alone.
        if (std::strcmp(name, "EventSystems") == 0) {
            Engine_EventSystems_EventSystemWrap::Register(L);
            Engine_EventSystems_PointerEventDataWrap::Register(L);
            Engine_EventSystems_RaycastResultWrap::Register(L);
        }
        if (std::strcmp(name, "SceneManagement") == 0) {
            Engine_SceneManagement_LoadSceneModeWrap::Register(L);
            Engine_SceneManagement_SceneWrap::Register(L);
            Engine_SceneManagement_SceneManagerWrap::Register(L);
        }
        m.Constructors();
        m.Close();
    }
    // Relies on Engine_ParticleSystemWrap having run above. MainModule then lands inside that
    // class's table, under Engine.ParticleSystem.
    m.Open("ParticleSystem");  // the class table
    Engine_ParticleSystem_MainModuleWrap::Register(L);
    m.Close();
    m.Open("Audio");
    Engine_Audio_AudioMixerWrap::Register(L);
    Engine_Audio_AudioMixerGroupWrap::Register(L);
    m.Constructors();
    m.Close();
    // Reopens class tables to add the delegate types nested in them, for example those under
    // Engine.Camera. Font is the exception: no wrapper for it is called in this list, so its
    // module is opened for constructors alone.
    for (const char* name : {"RectTransform", "Camera", "Application", "AudioClip", "Canvas", "Font"}) {
        m.Open(name);
        m.Constructors();
        m.Close();
    }
    m.Open("UI");
    Engine_UI_GraphicWrap::Register(L);
    Engine_UI_MaskableGraphicWrap::Register(L);
    Engine_UI_ImageWrap::Register(L);
    Engine_UI_Image_EnumsWrap::Register(L);
    Engine_UI_RawImageWrap::Register(L);
    Engine_UI_TextWrap::Register(L);
    Engine_UI_MaskBaseWrap::Register(L);
    Engine_UI_MaskWrap::Register(L);
    Engine_UI_RectMask2DWrap::Register(L);
    Engine_UI_VertexHelperWrap::Register(L);
    Engine_UI_BaseMeshEffectWrap::Register(L);
    Engine_UI_ShadowWrap::Register(L);
    Engine_UI_OutlineWrap::Register(L);
    Engine_UI_CanvasScalerWrap::Register(L);
    Engine_UI_CanvasScaler_EnumsWrap::Register(L);
    Engine_UI_LayoutElementWrap::Register(L);
    Engine_UI_LayoutGroupWrap::Register(L);
    Engine_UI_HorizontalOrVerticalLayoutGroupWrap::Register(L);
    Engine_UI_HorizontalLayoutGroupWrap::Register(L);
    Engine_UI_VerticalLayoutGroupWrap::Register(L);
    Engine_UI_GridLayoutGroupWrap::Register(L);
    Engine_UI_ContentSizeFitterWrap::Register(L);
    Engine_UI_ContentSizeFitter_EnumsWrap::Register(L);
    Engine_UI_LayoutRebuilderWrap::Register(L);
    Engine_UI_LayoutUtilityWrap::Register(L);
    Engine_UI_GraphicRaycasterWrap::Register(L);
    Engine_UI_SelectableWrap::Register(L);
    Engine_UI_ButtonWrap::Register(L);
    Engine_UI_ToggleWrap::Register(L);
    Engine_UI_ToggleGroupWrap::Register(L);
    Engine_UI_SliderWrap::Register(L);
    Engine_UI_InputFieldWrap::Register(L);
    Engine_UI_ScrollRectWrap::Register(L);
    // Runs after the wrappers of these controls, since it adds to their tables, with paths such as
    // Engine.UI.Button. There is no Constructors call for Engine.UI itself, so a row catalogued at
    // that level would need one before this loop.
    for (const char* name : {"InputField", "Button", "Toggle", "Slider", "ScrollRect"}) {
        m.Open(name);
        m.Constructors();
        m.Close();
    }
    m.Close();
    m.Open("Video");
    Engine_Video_VideoPlayerWrap::Register(L);
    Engine_Video_VideoClipWrap::Register(L);
    Engine_Video_VideoRenderModeWrap::Register(L);
    Engine_Video_VideoSourceWrap::Register(L);
    Engine_Video_VideoAspectRatioWrap::Register(L);
    Engine_Video_VideoAudioOutputModeWrap::Register(L);
    m.Open("VideoPlayer");  // the class table
    // Matches Engine.Video.VideoPlayer. As with UI, the enclosing Video level adds no constructors
    // of its own.
    m.Constructors();
    m.Close();
    m.Close();
    m.Open("AI");
    Engine_AI_NavMeshWrap::Register(L);
    Engine_AI_NavMeshPathWrap::Register(L);
    Engine_AI_NavMeshPathStatusWrap::Register(L);
    m.Open("NavMesh");  // the class table
    m.Constructors();
    m.Close();
    // Two levels end here in turn: this call closes AI and leaves the path at Engine, and the next
    // one closes Engine and leaves it empty for the top-level modules that follow.
    m.Close();
    m.Close();

    // 4. The tweening library: its root, its main namespace, its core namespace.
    m.Open("Tween");
    // Closed again with nothing registered in between, so the scripts get just what opening a
    // module sets up. Tweening is a separate top-level module and not a child of this one.
    m.Close();
    m.Open("Tweening");
    Tweening_TweenWrap::Register(L);
    Tweening_SequenceWrap::Register(L);
    Tweening_EaseWrap::Register(L);
    Tweening_TweensWrap::Register(L);
    m.Constructors();
    // Gives the path Tweening.Core, which is distinct from the top-level Core module opened in a
    // later section. Rows catalogued under Core alone are not matched here.
    m.Open("Core");
    Tweening_Core_TweenerWrap::Register(L);
    m.Constructors();
    m.Close();
    m.Close();

    // 5. The binding runtime.
    m.Open("lunex");
    // Takes its wrapper from the C++ namespace of the same name, as does DebugLogWrap, which runs
    // with the global module open instead.
    lunex::EventOpWrap::Register(L);
    m.Close();

    // 6. The platform runtime library: the generic delegate constructors live in its namespace.
    m.Open("System");
    // Must come before Collections is opened, while the path is just System; one level deeper the
    // same call would look for System.Collections.
    m.Constructors();
    m.Open("Collections");
    // Collections serves as a step on the way and receives nothing directly. The path is now
    // System.Collections.Generic, and two Close calls are needed to get back to System before IO
    // is opened.
    m.Open("Generic");
    // Runs before the Halvane section, so the wrapper of NodeWrapper itself has not been called
    // yet. The list of QDirRoleInfo on the next line is in the same position.
    List_Halvane_NodeWrapperWrap::Register(L);
    List_Halvane_QDirRoleInfoWrap::Register(L);
    System_Collections_Generic_Dictionary_string_stringWrap::Register(L);
    m.Close();
    m.Close();
    m.Open("IO");
    System_IO_SearchOptionWrap::Register(L);
    m.Close();
    m.Open("Text");
    m.Close();
    m.Close();

    // 7. Kiv.
    m.Open("Kiv");
    Kiv_GlobalTouchTriggerWrap::Register(L);
    Kiv_BlurEffectRawImageWrap::Register(L);
    Kiv_AudioEventHandlerWrap::Register(L);
    Kiv_KanvoTextJumperWrap::Register(L);
    Kiv_EffectPlayerWrap::Register(L);
    Kiv_EffectAcceleratorWrap::Register(L);
    Kiv_KanvoClickAudioWrap::Register(L);
    Kiv_EffectMirrorWrap::Register(L);
    Kiv_EffectParentNodeWrap::Register(L);
    Kiv_GuideHighlightMaskWrap::Register(L);
    Kiv_ThreeDTouchTriggerWrap::Register(L);
    Kiv_MultiClickTriggerWrap::Register(L);
    Kiv_MemoryWarningWrap::Register(L);
    Kiv_FoldableMenuWrap::Register(L);
    Kiv_AudioMixerContainerWrap::Register(L);
    Kiv_DynamicGraphicWrap::Register(L);
    Kiv_TextImageWrap::Register(L);
    Kiv_ScrollMaterialUV_ForArtist_NewWrap::Register(L);
    Kiv_BloomWrap::Register(L);
    Kiv_LocalizableTextWrap::Register(L);
    Kiv_CSGameUtilsWrap::Register(L);
    Kiv_CSTweenUtilsWrap::Register(L);
    Kiv_CSAStarPathUtilWrap::Register(L);
    Kiv_SkeltaActionEventHandlerWrap::Register(L);
    Kiv_SkeltaOverrideRendererWrap::Register(L);
    Kiv_LayraCharacterComponentWrap::Register(L);
    Kiv_SonraAudioMgrWrap::Register(L);
    Kiv_SonraLanguageMgrWrap::Register(L);
    Kiv_SonraAudioUtilsWrap::Register(L);
    Kiv_SonraAudioEventHandlerWrap::Register(L);
    // Opens the table of the class registered by Kiv_BloomWrap above, so that Options becomes a
    // member of Bloom and not of Kiv. Neither level calls Constructors.
    m.Open("Bloom");  // the class table of Bloom
    Kiv_Bloom_OptionsWrap::Register(L);
    m.Close();
    m.Close();

    // 8. Core.
    m.Open("Core");
    Core_ButtonWithChildWrap::Register(L);
    m.Close();

    // 9. The skeletal-animation runtime.
    m.Open("Skelta");
    Skelta_EventDataWrap::Register(L);
    Skelta_EventWrap::Register(L);
    Skelta_AnimationWrap::Register(L);
    Skelta_SkeletonDataWrap::Register(L);
    Skelta_TrackEntryWrap::Register(L);
    Skelta_AnimationStateWrap::Register(L);
    // Opened after Skelta_AnimationStateWrap has run, to add the delegate types catalogued under
    // Skelta.AnimationState to that class's table.
    m.Open("AnimationState");
    m.Constructors();
    m.Close();
    m.Open("Runtime");
    Skelta_Runtime_SkeletonRendererWrap::Register(L);
    Skelta_Runtime_SkeletonAnimationWrap::Register(L);
    Skelta_Runtime_SkeletonGraphicWrap::Register(L);
    m.Constructors();
    // SkeletonRenderer and SkeletonGraphic already have their wrappers registered just above,
    // while SkeletonUtility and Modules have none in this list and hold constructors alone. The
    // paths have three parts, such as Skelta.Runtime.Modules.
    for (const char* name : {"SkeletonRenderer", "SkeletonGraphic", "SkeletonUtility", "Modules"}) {
        m.Open(name);
        m.Constructors();
        m.Close();
    }
    m.Close();
    m.Close();

    // 10. Halvane.
    m.Open("Halvane");
    Halvane_NodeWrapperWrap::Register(L);
    Halvane_LeafNodeWrap::Register(L);
    Halvane_CategoryNodeWrap::Register(L);
    Halvane_TreeInfoWrap::Register(L);
    Halvane_TreeNodeTypeWrap::Register(L);
    Halvane_TreeNodeFlagWrap::Register(L);
    Halvane_TreeNodeTagWrap::Register(L);
    Halvane_QDirRoleCollectionWrap::Register(L);
    Halvane_QDirRoleInfoWrap::Register(L);
    Halvane_QdirCustomDataWrap::Register(L);
    Halvane_DrovelBufferBaseWrap::Register(L);
    Halvane_TreeNodeBaseWrap::Register(L);
    m.Open("Brivex");
    Halvane_Brivex_NewVersionInfoWrap::Register(L);
    Halvane_Brivex_MessageBoxTypeWrap::Register(L);
    Halvane_Brivex_UpdateTypeWrap::Register(L);
    m.Close();
    m.Open("HRobot");
    Halvane_HRobot_HRobotEngineWrap::Register(L);
    // The class is registered first and its table is then entered as a module, giving the path
    // Halvane.HRobot.HRobotEngine. The three Close calls that follow end the class table, HRobot
    // and Halvane in that order.
    m.Open("HRobotEngine");  // the class table of HRobotEngine
    m.Constructors();
    m.Close();
    m.Close();
    m.Close();

    // 11. QDM.
    m.Open("QDM");
    QDM_IQDataMasterWrap::Register(L);
    QDM_QLogPriorityWrap::Register(L);
    m.Close();

    // 12. QuorrelMobileGaming.
    m.Open("QuorrelMobileGaming");
    QuorrelMobileGaming_IQMGRoomTypeWrap::Register(L);
    QuorrelMobileGaming_IQMGPTTWrap::Register(L);
    QuorrelMobileGaming_IQMGAudioEffectCtrlWrap::Register(L);
    QuorrelMobileGaming_IQMGAudioCtrlWrap::Register(L);
    QuorrelMobileGaming_IQMGRoomWrap::Register(L);
    QuorrelMobileGaming_IQMGContextWrap::Register(L);
    QuorrelMobileGaming_ZavAudioCtrlWrap::Register(L);
    QuorrelMobileGaming_ZavAudioEffectCtrlWrap::Register(L);
    QuorrelMobileGaming_ZavAuthBufferWrap::Register(L);
    QuorrelMobileGaming_ZavContextWrap::Register(L);
    QuorrelMobileGaming_ZavErrorWrap::Register(L);
    QuorrelMobileGaming_ZavNativeWrap::Register(L);
    QuorrelMobileGaming_ZavPTTWrap::Register(L);
    QuorrelMobileGaming_ZavRoomWrap::Register(L);
    QuorrelMobileGaming_ZavSDKInitWrap::Register(L);
    m.Constructors();
    m.Close();

    // 13. RekkonAPI.
    m.Open("RekkonAPI");
    RekkonAPI_EventIDWrap::Register(L);
    RekkonAPI_EventRouterWrap::Register(L);
    RekkonAPI_SDKFeatureWrap::Register(L);
    RekkonAPI_LoginPlatformWrap::Register(L);
    RekkonAPI_VideoQualityWrap::Register(L);
    RekkonAPI_RecordingStartStatusWrap::Register(L);
    RekkonAPI_VideoShareTypeWrap::Register(L);
    RekkonAPI_SDKConfigWrap::Register(L);
    RekkonAPI_TimeStampPriorityWrap::Register(L);
    RekkonAPI_TimeStampWrap::Register(L);
    // Rekkon's own wrapper ran at the start, in the global module, while EventRouter, named in the
    // next line, was registered in this one. Both come before these singleton entries.
    RekkonAPI_Singleton_RekkonWrap::Register(L);
    RekkonAPI_Singleton_RekkonAPI_EventRouterWrap::Register(L);
    m.Close();

    // 14. com.quorrel.tessaly.
    m.Open("com");
    // The package path is opened one level at a time, since Close removes one name per call; three
    // Close calls therefore match the three names.
    m.Open("quorrel");
    m.Open("tessaly");
    com_quorrel_tessaly_TessalyWrap::Register(L);
    com_quorrel_tessaly_PanelManagerWrap::Register(L);
    m.Close();
    m.Close();
    m.Close();

    // 15. The audio middleware integration and the audio middleware.
    m.Open("SonraIntegration");
    SonraIntegration_RuntimeManagerWrap::Register(L);
    // Entered after the wrapper of the same name, so its delegate types are added under
    // SonraIntegration.RuntimeManager. The middleware's own types are kept apart in the top-level
    // Sonra module.
    m.Open("RuntimeManager");  // the class table of the integration's runtime manager
    m.Constructors();
    m.Close();
    m.Close();
    m.Open("Sonra");
    Sonra_ResultWrap::Register(L);
    Sonra_DspTypeWrap::Register(L);
    Sonra_DSPWrap::Register(L);
    Sonra_ChannelGroupWrap::Register(L);
    // Matches rows at the Sonra level before Studio is opened; the later call inside Studio
    // handles Sonra.Studio. Both are needed, as neither path matches the rows of the other.
    m.Constructors();
    m.Open("Studio");
    Sonra_Studio_SystemWrap::Register(L);
    Sonra_Studio_BankWrap::Register(L);
    Sonra_Studio_EventDescriptionWrap::Register(L);
    Sonra_Studio_EventInstanceWrap::Register(L);
    Sonra_Studio_BusWrap::Register(L);
    Sonra_Studio_EventCallbackTypeWrap::Register(L);
    Sonra_Studio_LoadBankFlagsWrap::Register(L);
    Sonra_Studio_LoadingStateWrap::Register(L);
    Sonra_Studio_StopModeWrap::Register(L);
    Sonra_Studio_PlaybackStateWrap::Register(L);
    m.Constructors();
    m.Close();
    m.Close();

    // 16. ZorvatMobile.
    m.Open("ZorvatMobile");
    // No wrapper for this name is called in the list; the level is there to put the VERSIONSTAGE
    // type at its nested path.
    m.Open("ZorvatMobileVersionCallBack");
    ZorvatMobile_ZorvatMobileVersionCallBack_VERSIONSTAGEWrap::Register(L);
    m.Close();
    m.Close();

    // 17. VirtualJoystick (the class table registered in the global module).
    m.Open("VirtualJoystick");
    // The path is VirtualJoystick.JoystickHandlerEntry with no module name in front, because the
    // class was registered with the global module open. Placed inside another section, the same
    // lines would look for a longer path and match different rows.
    m.Open("JoystickHandlerEntry");
    m.Constructors();
    m.Close();
    m.Close();

    // Closes the unnamed root opened at the start. All named modules are closed by now, so the
    // list of saved lengths is empty and this call touches the Lua state alone.
    m.Close();
    // Read after the root has been closed, so the measured span covers the closing work too, but
    // not the building of the log text.
    const float t1 = static_cast<float>(engine::Time::realtimeSinceStartup());
    lunex::DebugLog::Log("Register lua type cost time: " + FloatText(t1 - t0));
}
