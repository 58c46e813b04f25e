// The bridged delegate types: every callback type that scripts may back with a function. One
// table (KIV_DELEGATE_CATALOGUE) gives each type's number, key, full name, script module,
// constructor name and signature; everything per type (the class below, the factory's creator,
// type test, push and empty default, the bridge class, the script constructor) is generated from
// it.
//
// Each type is a distinct class named by its key in namespace Delegates, even where two types
// share a signature (Delegates::Framework_CellUpdateDelegate). A class that declares one of these
// types names it through an alias:
//   class WWWImageCache ... { using LoadHandler = Delegates::Framework_WWWImageCache_LoadHandler; };
//
// Parameter kinds: std::string_view for strings (a default-constructed view is the null string and
// reaches scripts as nil), std::optional<std::string> for string results (nullopt is null),
// char16_t for characters, const lunex::Value& for `object`, lunex::ArrayPtr<T> for arrays (the
// script sees the caller's array), engine objects as pointers and other classes as shared
// pointers.
//
// Where a parameter's class does not exist yet, Delegates::Pending names a stand-in for it: its
// nearest existing base (pushed by its run-time type, so scripts see the real class) or, for
// enumerations and records, a placeholder with the real script name. When the class is built, its
// Pending line is replaced by an alias of the real type (or deleted and the rows changed); nothing
// else changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bindings/SonraTypes.h"
#include "engine/AnimationEvent.h"
#include "engine/AudioSource.h"
#include "engine/Debug.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/Type.h"
#include "engine/VideoPlayer.h"
#include "lunex/Delegate.h"
#include "lunex/StringDictionary.h"
#include "lunex/Value.h"
#include "lunex/ValueTypes.h"
#include "platform/RekkonTypes.h"

namespace engine {
class AsyncOperation;
// Row 55 uses this through the alias P::Camera. The static parameter type is therefore Component*,
// and C++ code that receives it sees just the base class unless it casts.
class Component;
// Row 66 hands over the font as a raw pointer, which carries no ownership, so holding on to it
// does not keep the font alive. Row 65 takes no argument and does not need this class.
class Font;
// Row 10 takes this as a plain pointer, so the C++ type alone does not tell the concrete class.
// Rows 8 and 10 stay separate delegate types: a bridge made for Texture* is never reused for
// Object*, because the type is part of the registry key.
class Object;
// Row 6 is the one row that returns an engine object. Its empty default yields a null pointer,
// since the factory value-initialises the result, so a caller of that delegate has to expect null.
class SceneObject;
// Row 8 needs just the name for its pointer parameter. Code that includes this header and touches
// a texture's members should include engine/Texture.h itself, as DelegateFactory.cpp does.
class Texture;
// The class behind the alias P::RectTransform in rows 16 to 19, 54, 73 and 76 to 78. Changing that
// one alias changes the signatures of those nine delegates together. Row 77 takes two such
// pointers, each followed by two ints.
class Transform;
}  // namespace engine

namespace Framework {
// Rows 9 and 11 both have the signature void(Shared<Framework::Resource>) yet remain two classes
// with their own type information. One script function requested through CreateDelegate as both
// types therefore gets two bridges, not one shared between them.
class Resource;
}
namespace Framework::HotUpdate {
// Row 63 names this class by its full path, since the table expands inside Delegates. The nested
// namespace here has to match the definition exactly; in another namespace this line would declare
// a different class that is never completed.
class ResponseVersionManifestData;
}
namespace mw::skeletal {
// Row 84 passes it second, after the track entry, as a reference to a shared pointer and under the
// alias P::SkeletalEvent. The three component classes that follow are passed as raw pointers
// instead.
class Event;
// Row 88 uses it as a raw pointer through its alias. The script module of that row is the
// namespace Skelta.Runtime, whereas rows 85 to 87 and 89 have a class within it as their module.
class SkeletonAnimation;
// Row 87 takes this class where row 85 takes SkeletonRenderer, so the two delegates have different
// signatures even though each receives a single component pointer.
class SkeletonGraphic;
// Row 85 receives the renderer itself. Row 86 has the same script module but receives a
// P::MeshInstruction by shared pointer, so its handler gets no pointer to the renderer among its
// arguments.
class SkeletonRenderer;
// Rows 83 and 84 both begin with this type and row 84 adds the event, so a handler bound for one
// does not have the parameter list of the other.
class TrackEntry;
}  // namespace mw::skeletal

namespace Delegates {

// The parameter form for classes held by shared pointer. Passing a const reference leaves the
// reference count alone, but the reference is good just for the length of the call: a receiver
// that needs the object later must copy the shared pointer. It is meant for parameters and not for
// results. Rows 5 and 52 return std::shared_ptr by value, because a returned reference could
// outlive the pointer it refers to. T may be incomplete here, which is why forward declarations
// suffice for the classes above.
template <class T>
using Shared = const std::shared_ptr<T>&;
// The parameter form for arrays, used in row 59 with float, row 81 with engine::Vector3 and row
// 111 with std::string. The constness belongs to the pointer and not to the elements' type, so T
// is written without const in the rows. Since the array is shared with the caller and not copied
// for the script, an element that a script changes is changed for the caller too; in row 59, which
// returns nothing, that is the one way data can come back through the arguments.
template <class T>
using Array = const lunex::ArrayPtr<T>&;
using Object = const lunex::Value&;
using String = std::string_view;
using StringResult = std::optional<std::string>;

namespace Pending {
// Engine components the stand-in engine does not have yet.
using RectTransform = engine::Transform;
using Camera = engine::Component;
using AudioSource = engine::AudioSource;
using VideoPlayer = engine::VideoPlayer;
using Image = engine::Image;
// Built since: an alias of the real class.
using PointerEventData = engine::PointerEventData;
using StringDictionary = lunex::StringDictionary;
using SkeletonRenderer = mw::skeletal::SkeletonRenderer;
using SkeletonGraphic = mw::skeletal::SkeletonGraphic;
using SkeletonAnimation = mw::skeletal::SkeletonAnimation;
using TrackEntry = mw::skeletal::TrackEntry;
using SkeletalEvent = mw::skeletal::Event;
using AnimationEvent = engine::AnimationEvent;
// Classes not built yet.
using RectOffset = engine::Typed;
using WWWImageResource = engine::Typed;
using NodeWrapper = engine::Typed;
using QDirRoleInfo = engine::Typed;
using MeshInstruction = engine::Typed;
// Enumerations and records not built yet.
using SDKFeature = RekkonAPI::SDKFeature;
using RecordingStartStatus = RekkonAPI::RecordingStartStatus;
using VideoShareType = RekkonAPI::VideoShareType;
using SonraResult = mw::audio::Result;
using SonraEventCallbackType = mw::audio::studio::EventCallbackType;
// The type of the second parameter of row 126. It has no enumerators, but its fixed underlying
// type makes every int a valid value, so a number that comes from outside can be cast in and out
// without loss: 1 cast to this type is still 1, merely without a C++ name. Being a scoped
// enumeration it does not convert to int by itself, so code that needs the number must cast. The
// script name is attached further down, outside this namespace, because LUNEX_ENUM is used at
// global scope.
enum class SonraControlType : int {};
// The third parameter of row 126. It has the same shape as the enumeration above but must stay a
// type of its own: with two distinct types, arguments given in the wrong order do not compile, and
// each can carry its own script name. If both were aliases of int, the two would be one type to
// C++ and could not be named apart. As above, values without an enumerator are still valid,
// because the underlying type is fixed.
enum class SonraControlCallbackType : int {};
using SonraEventInstance = mw::audio::studio::EventInstance;
}  // namespace Pending

namespace P = Pending;

}  // namespace Delegates

// Rows 58 and 75 take this enumeration as their last parameter, after two strings. The line stands
// at global scope, between the two parts of namespace Delegates, so the type is written with its
// full qualification. It also comes before the table is expanded, so the script name is in place
// by the time the delegate classes that use the type are declared.
LUNEX_ENUM(engine::LogType, "Engine.LogType");
// Names the second parameter type of row 126 for scripts. The C++ and script spellings differ
// here, SonraControlType against Sonra.ChannelControlType, and it is the string that scripts see,
// so renaming the C++ enumeration does not oblige anyone to change the string. The enumerations
// that P::SonraResult and P::SonraEventCallbackType refer to belong to mw::audio and get no line
// here.
LUNEX_ENUM(Delegates::Pending::SonraControlType, "Sonra.ChannelControlType");
// Names the third parameter type of row 126. It differs from the line above by the word Callback
// in both the type and the string, so the two are easily swapped when edited, and the compiler
// would accept the swap: the string is not checked against the type. The void* parameters of that
// row, the first, fourth and fifth, are not enumerations and need no such line.
LUNEX_ENUM(Delegates::Pending::SonraControlCallbackType, "Sonra.ChannelControlCallbackType");

// X(number, key, full name, script module, constructor name, signature)
// clang-format off
#define KIV_DELEGATE_CATALOGUE(X) \
    X(1, System_Action, "System.Action", "System", "Action", void()) \
    X(2, Engine_Events_EventAction, "Engine.Events.EventAction", "Engine.Events", "EventAction", void()) \
    X(3, Tweening_TweenCallback, "Tweening.TweenCallback", "Tweening", "TweenCallback", void()) \
    X(4, System_Action_System_Collections_Generic_Dictionary_string_string, "System.Action`1[System.Collections.Generic.Dictionary`2[string,string]]", "System", "Action_System_Collections_Generic_Dictionary_string_string", void(Shared<P::StringDictionary>)) \
    X(5, System_Func_System_Collections_Generic_Dictionary_string_string, "System.Func`1[System.Collections.Generic.Dictionary`2[string,string]]", "System", "Func_System_Collections_Generic_Dictionary_string_string", std::shared_ptr<P::StringDictionary>()) \
    X(6, System_Func_string_Engine_SceneObject, "System.Func`2[string,Engine.SceneObject]", "System", "Func_string_Engine_SceneObject", engine::SceneObject*(String)) \
    X(7, System_Action_Engine_AnimationEvent, "System.Action`1[Engine.AnimationEvent]", "System", "Action_Engine_AnimationEvent", void(Shared<P::AnimationEvent>)) \
    X(8, System_Action_Engine_Texture, "System.Action`1[Engine.Texture]", "System", "Action_Engine_Texture", void(engine::Texture*)) \
    X(9, System_Action_Framework_Resource, "System.Action`1[Framework.Resource]", "System", "Action_Framework_Resource", void(Shared<Framework::Resource>)) \
    X(10, System_Action_Engine_Object, "System.Action`1[Engine.Object]", "System", "Action_Engine_Object", void(engine::Object*)) \
    X(11, Framework_ResourceListener_CompleteHandler, "Framework.ResourceListener.CompleteHandler", "Framework.ResourceListener", "CompleteHandler", void(Shared<Framework::Resource>)) \
    X(12, System_Action_Engine_EventSystems_PointerEventData_object, "System.Action`2[Engine.EventSystems.PointerEventData,object]", "System", "Action_Engine_EventSystems_PointerEventData_object", void(Shared<P::PointerEventData>, Object)) \
    X(13, Framework_UILongPressTrigger_LongPressEntry_LongPressHandler, "Framework.UILongPressTrigger.LongPressEntry.LongPressHandler", "Framework.UILongPressTrigger.LongPressEntry", "LongPressHandler", void(int, Object)) \
    X(14, Framework_UITabGroup_SelectHandlerEntry_SelectHandler, "Framework.UITabGroup.SelectHandlerEntry.SelectHandler", "Framework.UITabGroup.SelectHandlerEntry", "SelectHandler", void(int)) \
    X(15, System_Action_Engine_EventSystems_PointerEventData, "System.Action`1[Engine.EventSystems.PointerEventData]", "System", "Action_Engine_EventSystems_PointerEventData", void(Shared<P::PointerEventData>)) \
    X(16, Framework_CellUpdateDelegate, "Framework.CellUpdateDelegate", "Framework", "CellUpdateDelegate", void(P::RectTransform*, int, int)) \
    X(17, Framework_CellSelectDelegate, "Framework.CellSelectDelegate", "Framework", "CellSelectDelegate", void(P::RectTransform*, bool)) \
    X(18, Framework_TreeRootUpdateDelegate, "Framework.TreeRootUpdateDelegate", "Framework", "TreeRootUpdateDelegate", void(P::RectTransform*, int, int)) \
    X(19, Framework_TreeNodeUpdateDelegate, "Framework.TreeNodeUpdateDelegate", "Framework", "TreeNodeUpdateDelegate", void(P::RectTransform*, int, int, int)) \
    X(20, System_Action_float_float, "System.Action`2[float,float]", "System", "Action_float_float", void(float, float)) \
    X(21, System_Action_Engine_AudioSource, "System.Action`1[Engine.AudioSource]", "System", "Action_Engine_AudioSource", void(P::AudioSource*)) \
    X(22, System_Action_string, "System.Action`1[string]", "System", "Action_string", void(String)) \
    X(23, Framework_HttpConnCallback, "Framework.HttpConnCallback", "Framework", "HttpConnCallback", void(bool, String)) \
    X(24, System_Action_int_bool, "System.Action`2[int,bool]", "System", "Action_int_bool", void(int, bool)) \
    X(25, System_Action_int, "System.Action`1[int]", "System", "Action_int", void(int)) \
    X(26, Tweening_Core_Getter_float, "Tweening.Core.Getter`1[float]", "Tweening.Core", "Getter_float", float()) \
    X(27, Tweening_Core_Setter_float, "Tweening.Core.Setter`1[float]", "Tweening.Core", "Setter_float", void(float)) \
    X(28, Tweening_Core_Getter_double, "Tweening.Core.Getter`1[double]", "Tweening.Core", "Getter_double", double()) \
    X(29, Tweening_Core_Setter_double, "Tweening.Core.Setter`1[double]", "Tweening.Core", "Setter_double", void(double)) \
    X(30, Tweening_Core_Getter_int, "Tweening.Core.Getter`1[int]", "Tweening.Core", "Getter_int", int()) \
    X(31, Tweening_Core_Setter_int, "Tweening.Core.Setter`1[int]", "Tweening.Core", "Setter_int", void(int)) \
    X(32, Tweening_Core_Getter_uint, "Tweening.Core.Getter`1[uint]", "Tweening.Core", "Getter_uint", std::uint32_t()) \
    X(33, Tweening_Core_Setter_uint, "Tweening.Core.Setter`1[uint]", "Tweening.Core", "Setter_uint", void(std::uint32_t)) \
    X(34, Tweening_Core_Getter_long, "Tweening.Core.Getter`1[long]", "Tweening.Core", "Getter_long", std::int64_t()) \
    X(35, Tweening_Core_Setter_long, "Tweening.Core.Setter`1[long]", "Tweening.Core", "Setter_long", void(std::int64_t)) \
    X(36, Tweening_Core_Getter_ulong, "Tweening.Core.Getter`1[ulong]", "Tweening.Core", "Getter_ulong", std::uint64_t()) \
    X(37, Tweening_Core_Setter_ulong, "Tweening.Core.Setter`1[ulong]", "Tweening.Core", "Setter_ulong", void(std::uint64_t)) \
    X(38, Tweening_Core_Getter_string, "Tweening.Core.Getter`1[string]", "Tweening.Core", "Getter_string", StringResult()) \
    X(39, Tweening_Core_Setter_string, "Tweening.Core.Setter`1[string]", "Tweening.Core", "Setter_string", void(String)) \
    X(40, Tweening_Core_Getter_Engine_Vector2, "Tweening.Core.Getter`1[Engine.Vector2]", "Tweening.Core", "Getter_Engine_Vector2", engine::Vector2()) \
    X(41, Tweening_Core_Setter_Engine_Vector2, "Tweening.Core.Setter`1[Engine.Vector2]", "Tweening.Core", "Setter_Engine_Vector2", void(engine::Vector2)) \
    X(42, Tweening_Core_Getter_Engine_Vector3, "Tweening.Core.Getter`1[Engine.Vector3]", "Tweening.Core", "Getter_Engine_Vector3", engine::Vector3()) \
    X(43, Tweening_Core_Setter_Engine_Vector3, "Tweening.Core.Setter`1[Engine.Vector3]", "Tweening.Core", "Setter_Engine_Vector3", void(engine::Vector3)) \
    X(44, Tweening_Core_Getter_Engine_Vector4, "Tweening.Core.Getter`1[Engine.Vector4]", "Tweening.Core", "Getter_Engine_Vector4", engine::Vector4()) \
    X(45, Tweening_Core_Setter_Engine_Vector4, "Tweening.Core.Setter`1[Engine.Vector4]", "Tweening.Core", "Setter_Engine_Vector4", void(engine::Vector4)) \
    X(46, Tweening_Core_Getter_Engine_Quaternion, "Tweening.Core.Getter`1[Engine.Quaternion]", "Tweening.Core", "Getter_Engine_Quaternion", engine::Quaternion()) \
    X(47, Tweening_Core_Setter_Engine_Quaternion, "Tweening.Core.Setter`1[Engine.Quaternion]", "Tweening.Core", "Setter_Engine_Quaternion", void(engine::Quaternion)) \
    X(48, Tweening_Core_Getter_Engine_Color, "Tweening.Core.Getter`1[Engine.Color]", "Tweening.Core", "Getter_Engine_Color", engine::Color()) \
    X(49, Tweening_Core_Setter_Engine_Color, "Tweening.Core.Setter`1[Engine.Color]", "Tweening.Core", "Setter_Engine_Color", void(engine::Color)) \
    X(50, Tweening_Core_Getter_Engine_Rect, "Tweening.Core.Getter`1[Engine.Rect]", "Tweening.Core", "Getter_Engine_Rect", engine::Rect()) \
    X(51, Tweening_Core_Setter_Engine_Rect, "Tweening.Core.Setter`1[Engine.Rect]", "Tweening.Core", "Setter_Engine_Rect", void(engine::Rect)) \
    X(52, Tweening_Core_Getter_Engine_RectOffset, "Tweening.Core.Getter`1[Engine.RectOffset]", "Tweening.Core", "Getter_Engine_RectOffset", std::shared_ptr<P::RectOffset>()) \
    X(53, Tweening_Core_Setter_Engine_RectOffset, "Tweening.Core.Setter`1[Engine.RectOffset]", "Tweening.Core", "Setter_Engine_RectOffset", void(Shared<P::RectOffset>)) \
    X(54, Engine_RectTransform_LayoutHandler, "Engine.RectTransform.LayoutHandler", "Engine.RectTransform", "LayoutHandler", void(P::RectTransform*)) \
    X(55, Engine_Camera_CameraHandler, "Engine.Camera.CameraHandler", "Engine.Camera", "CameraHandler", void(P::Camera*)) \
    X(56, Engine_Application_LowMemoryHandler, "Engine.Application.LowMemoryHandler", "Engine.Application", "LowMemoryHandler", void()) \
    X(57, Engine_Application_AdvertisingIdHandler, "Engine.Application.AdvertisingIdHandler", "Engine.Application", "AdvertisingIdHandler", void(String, bool, String)) \
    X(58, Engine_Application_LogHandler, "Engine.Application.LogHandler", "Engine.Application", "LogHandler", void(String, String, engine::LogType)) \
    X(59, Engine_AudioClip_SampleReader, "Engine.AudioClip.SampleReader", "Engine.AudioClip", "SampleReader", void(Array<float>)) \
    X(60, Engine_AudioClip_PositionHandler, "Engine.AudioClip.PositionHandler", "Engine.AudioClip", "PositionHandler", void(int)) \
    X(61, System_Action_Engine_AsyncOperation, "System.Action`1[Engine.AsyncOperation]", "System", "Action_Engine_AsyncOperation", void(Shared<engine::AsyncOperation>)) \
    X(62, Engine_Canvas_WillRender, "Engine.Canvas.WillRender", "Engine.Canvas", "WillRender", void()) \
    X(63, System_Action_Framework_HotUpdate_ResponseVersionManifestData, "System.Action`1[Framework.HotUpdate.ResponseVersionManifestData]", "System", "Action_Framework_HotUpdate_ResponseVersionManifestData", void(Shared<Framework::HotUpdate::ResponseVersionManifestData>)) \
    X(64, Engine_UI_InputField_ValidateHandler, "Engine.UI.InputField.ValidateHandler", "Engine.UI.InputField", "ValidateHandler", char16_t(String, int, char16_t)) \
    X(65, Engine_Font_TextureRebuilt, "Engine.Font.TextureRebuilt", "Engine.Font", "TextureRebuilt", void()) \
    X(66, System_Action_Engine_Font, "System.Action`1[Engine.Font]", "System", "Action_Engine_Font", void(engine::Font*)) \
    X(67, Engine_Video_VideoPlayer_EventHandler, "Engine.Video.VideoPlayer.EventHandler", "Engine.Video.VideoPlayer", "EventHandler", void(P::VideoPlayer*)) \
    X(68, Engine_Video_VideoPlayer_ErrorHandler, "Engine.Video.VideoPlayer.ErrorHandler", "Engine.Video.VideoPlayer", "ErrorHandler", void(P::VideoPlayer*, String)) \
    X(69, Engine_Video_VideoPlayer_TimeHandler, "Engine.Video.VideoPlayer.TimeHandler", "Engine.Video.VideoPlayer", "TimeHandler", void(P::VideoPlayer*, double)) \
    X(70, Engine_Video_VideoPlayer_FrameReadyHandler, "Engine.Video.VideoPlayer.FrameReadyHandler", "Engine.Video.VideoPlayer", "FrameReadyHandler", void(P::VideoPlayer*, std::int64_t)) \
    X(71, Engine_AI_NavMesh_PreUpdateHandler, "Engine.AI.NavMesh.PreUpdateHandler", "Engine.AI.NavMesh", "PreUpdateHandler", void()) \
    X(72, VirtualJoystick_JoystickHandlerEntry_JoystickHandler, "VirtualJoystick.JoystickHandlerEntry.JoystickHandler", "VirtualJoystick.JoystickHandlerEntry", "JoystickHandler", void()) \
    X(73, Framework_IrregularUpdateDelegate, "Framework.IrregularUpdateDelegate", "Framework", "IrregularUpdateDelegate", void(P::RectTransform*, int, int, Object)) \
    X(74, Framework_WWWImageCache_LoadHandler, "Framework.WWWImageCache.LoadHandler", "Framework.WWWImageCache", "LoadHandler", void(Shared<P::WWWImageResource>)) \
    X(75, Framework_OmrinAgent_LogCallbackDelegate, "Framework.OmrinAgent.LogCallbackDelegate", "Framework.OmrinAgent", "LogCallbackDelegate", void(String, String, engine::LogType)) \
    X(76, Framework_CircleCellUpdate, "Framework.CircleCellUpdate", "Framework", "CircleCellUpdate", void(P::RectTransform*, int, int)) \
    X(77, Framework_CircleCellSelect, "Framework.CircleCellSelect", "Framework", "CircleCellSelect", void(bool, P::RectTransform*, int, int, P::RectTransform*, int, int)) \
    X(78, Framework_CircleCellResetSelect, "Framework.CircleCellResetSelect", "Framework", "CircleCellResetSelect", void(P::RectTransform*)) \
    X(79, Framework_CircleLoopTransition_OnTransitionHandler, "Framework.CircleLoopTransition.OnTransitionHandler", "Framework.CircleLoopTransition", "OnTransitionHandler", void(float)) \
    X(80, Framework_CircleLoopTransition_OnFinishHandler, "Framework.CircleLoopTransition.OnFinishHandler", "Framework.CircleLoopTransition", "OnFinishHandler", void()) \
    X(81, System_Action_Engine_Vector3s, "System.Action`1[Engine.Vector3[]]", "System", "Action_Engine_Vector3s", void(Array<engine::Vector3>)) \
    X(82, System_Action_string_string_string, "System.Action`3[string,string,string]", "System", "Action_string_string_string", void(String, String, String)) \
    X(83, Skelta_AnimationState_TrackHandler, "Skelta.AnimationState.TrackHandler", "Skelta.AnimationState", "TrackHandler", void(Shared<P::TrackEntry>)) \
    X(84, Skelta_AnimationState_TrackEventHandler, "Skelta.AnimationState.TrackEventHandler", "Skelta.AnimationState", "TrackEventHandler", void(Shared<P::TrackEntry>, Shared<P::SkeletalEvent>)) \
    X(85, Skelta_Runtime_SkeletonRenderer_RendererHandler, "Skelta.Runtime.SkeletonRenderer.RendererHandler", "Skelta.Runtime.SkeletonRenderer", "RendererHandler", void(P::SkeletonRenderer*)) \
    X(86, Skelta_Runtime_SkeletonRenderer_InstructionHandler, "Skelta.Runtime.SkeletonRenderer.InstructionHandler", "Skelta.Runtime.SkeletonRenderer", "InstructionHandler", void(Shared<P::MeshInstruction>)) \
    X(87, Skelta_Runtime_SkeletonGraphic_GraphicHandler, "Skelta.Runtime.SkeletonGraphic.GraphicHandler", "Skelta.Runtime.SkeletonGraphic", "GraphicHandler", void(P::SkeletonGraphic*)) \
    X(88, Skelta_Runtime_BoneUpdateHandler, "Skelta.Runtime.BoneUpdateHandler", "Skelta.Runtime", "BoneUpdateHandler", void(P::SkeletonAnimation*)) \
    X(89, Skelta_Runtime_SkeletonUtility_UtilityHandler, "Skelta.Runtime.SkeletonUtility.UtilityHandler", "Skelta.Runtime.SkeletonUtility", "UtilityHandler", void()) \
    X(90, System_Predicate_Halvane_NodeWrapper, "System.Predicate`1[Halvane.NodeWrapper]", "System", "Predicate_Halvane_NodeWrapper", bool(Shared<P::NodeWrapper>)) \
    X(91, System_Action_Halvane_NodeWrapper, "System.Action`1[Halvane.NodeWrapper]", "System", "Action_Halvane_NodeWrapper", void(Shared<P::NodeWrapper>)) \
    X(92, System_Comparison_Halvane_NodeWrapper, "System.Comparison`1[Halvane.NodeWrapper]", "System", "Comparison_Halvane_NodeWrapper", int(Shared<P::NodeWrapper>, Shared<P::NodeWrapper>)) \
    X(93, System_Predicate_Halvane_QDirRoleInfo, "System.Predicate`1[Halvane.QDirRoleInfo]", "System", "Predicate_Halvane_QDirRoleInfo", bool(Shared<P::QDirRoleInfo>)) \
    X(94, System_Action_Halvane_QDirRoleInfo, "System.Action`1[Halvane.QDirRoleInfo]", "System", "Action_Halvane_QDirRoleInfo", void(Shared<P::QDirRoleInfo>)) \
    X(95, System_Comparison_Halvane_QDirRoleInfo, "System.Comparison`1[Halvane.QDirRoleInfo]", "System", "Comparison_Halvane_QDirRoleInfo", int(Shared<P::QDirRoleInfo>, Shared<P::QDirRoleInfo>)) \
    X(96, Halvane_HRobot_HRobotEngine_HRobotURLCallback, "Halvane.HRobot.HRobotEngine.HRobotURLCallback", "Halvane.HRobot.HRobotEngine", "HRobotURLCallback", void(String)) \
    X(97, Halvane_HRobot_HRobotEngine_HRobotShowCallback, "Halvane.HRobot.HRobotEngine.HRobotShowCallback", "Halvane.HRobot.HRobotEngine", "HRobotShowCallback", void()) \
    X(98, Halvane_HRobot_HRobotEngine_HRobotCloseCallback, "Halvane.HRobot.HRobotEngine.HRobotCloseCallback", "Halvane.HRobot.HRobotEngine", "HRobotCloseCallback", void()) \
    X(99, QuorrelMobileGaming_ZavRecordFileCompleteCallback, "QuorrelMobileGaming.ZavRecordFileCompleteCallback", "QuorrelMobileGaming", "ZavRecordFileCompleteCallback", void(int, String)) \
    X(100, QuorrelMobileGaming_ZavUploadFileCompleteCallback, "QuorrelMobileGaming.ZavUploadFileCompleteCallback", "QuorrelMobileGaming", "ZavUploadFileCompleteCallback", void(int, String, String)) \
    X(101, QuorrelMobileGaming_ZavDownloadFileCompleteCallback, "QuorrelMobileGaming.ZavDownloadFileCompleteCallback", "QuorrelMobileGaming", "ZavDownloadFileCompleteCallback", void(int, String, String)) \
    X(102, QuorrelMobileGaming_ZavPlayFileCompleteCallback, "QuorrelMobileGaming.ZavPlayFileCompleteCallback", "QuorrelMobileGaming", "ZavPlayFileCompleteCallback", void(int, String)) \
    X(103, QuorrelMobileGaming_ZavSpeechToTextCallback, "QuorrelMobileGaming.ZavSpeechToTextCallback", "QuorrelMobileGaming", "ZavSpeechToTextCallback", void(int, String, String)) \
    X(104, QuorrelMobileGaming_ZavStreamingRecognitionCallback, "QuorrelMobileGaming.ZavStreamingRecognitionCallback", "QuorrelMobileGaming", "ZavStreamingRecognitionCallback", void(int, String, String, String)) \
    X(105, QuorrelMobileGaming_ZavAccompanyFileCompleteHandler, "QuorrelMobileGaming.ZavAccompanyFileCompleteHandler", "QuorrelMobileGaming", "ZavAccompanyFileCompleteHandler", void(int, bool, String)) \
    X(106, QuorrelMobileGaming_ZavAudioRouteChangeCallback, "QuorrelMobileGaming.ZavAudioRouteChangeCallback", "QuorrelMobileGaming", "ZavAudioRouteChangeCallback", void(int)) \
    X(107, QuorrelMobileGaming_ZavCallback, "QuorrelMobileGaming.ZavCallback", "QuorrelMobileGaming", "ZavCallback", void(int, String)) \
    X(108, QuorrelMobileGaming_ZavEnterRoomComplete, "QuorrelMobileGaming.ZavEnterRoomComplete", "QuorrelMobileGaming", "ZavEnterRoomComplete", void(int, String)) \
    X(109, QuorrelMobileGaming_ZavExitRoomComplete, "QuorrelMobileGaming.ZavExitRoomComplete", "QuorrelMobileGaming", "ZavExitRoomComplete", void()) \
    X(110, QuorrelMobileGaming_ZavRoomDisconnect, "QuorrelMobileGaming.ZavRoomDisconnect", "QuorrelMobileGaming", "ZavRoomDisconnect", void(int, String)) \
    X(111, QuorrelMobileGaming_ZavEndpointsUpdateInfo, "QuorrelMobileGaming.ZavEndpointsUpdateInfo", "QuorrelMobileGaming", "ZavEndpointsUpdateInfo", void(int, int, Array<std::string>)) \
    X(112, QuorrelMobileGaming_ZavOnRoomTypeChangedEvent, "QuorrelMobileGaming.ZavOnRoomTypeChangedEvent", "QuorrelMobileGaming", "ZavOnRoomTypeChangedEvent", void(int)) \
    X(113, QuorrelMobileGaming_ZavAudioReadyCallback, "QuorrelMobileGaming.ZavAudioReadyCallback", "QuorrelMobileGaming", "ZavAudioReadyCallback", void()) \
    X(114, QuorrelMobileGaming_ZavOnDeviceStateChangedEvent, "QuorrelMobileGaming.ZavOnDeviceStateChangedEvent", "QuorrelMobileGaming", "ZavOnDeviceStateChangedEvent", void(int, String, bool)) \
    X(115, QuorrelMobileGaming_ZavAudioCallback, "QuorrelMobileGaming.ZavAudioCallback", "QuorrelMobileGaming", "ZavAudioCallback", void(bool, int, String)) \
    X(116, System_Action_RekkonAPI_SDKFeature, "System.Action`1[RekkonAPI.SDKFeature]", "System", "Action_RekkonAPI_SDKFeature", void(P::SDKFeature)) \
    X(117, System_Action_RekkonAPI_RecordingStartStatus, "System.Action`1[RekkonAPI.RecordingStartStatus]", "System", "Action_RekkonAPI_RecordingStartStatus", void(P::RecordingStartStatus)) \
    X(118, System_Action_long, "System.Action`1[long]", "System", "Action_long", void(std::int64_t)) \
    X(119, System_Action_bool, "System.Action`1[bool]", "System", "Action_bool", void(bool)) \
    X(120, System_Action_RekkonAPI_VideoShareType, "System.Action`1[RekkonAPI.VideoShareType]", "System", "Action_RekkonAPI_VideoShareType", void(P::VideoShareType)) \
    X(121, System_Action_Engine_UI_Image_uint, "System.Action`2[Engine.UI.Image,uint]", "System", "Action_Engine_UI_Image_uint", void(P::Image*, std::uint32_t)) \
    X(122, System_Action_string_string, "System.Action`2[string,string]", "System", "Action_string_string", void(String, String)) \
    X(123, System_Action_string_uint, "System.Action`2[string,uint]", "System", "Action_string_uint", void(String, std::uint32_t)) \
    X(124, SonraIntegration_RuntimeManager_GetBankPath, "SonraIntegration.RuntimeManager.GetBankPath", "SonraIntegration.RuntimeManager", "GetBankPath", StringResult(String)) \
    X(125, Sonra_Studio_EventCallback, "Sonra.Studio.EventCallback", "Sonra.Studio", "EventCallback", P::SonraResult(P::SonraEventCallbackType, P::SonraEventInstance, void*)) \
    X(126, Sonra_ChannelControlCallback, "Sonra.ChannelControlCallback", "Sonra", "ChannelControlCallback", P::SonraResult(void*, P::SonraControlType, P::SonraControlCallbackType, void*, void*)) \
    X(127, System_Action_Sonra_Studio_EventInstance, "System.Action`1[Sonra.Studio.EventInstance]", "System", "Action_Sonra_Studio_EventInstance", void(P::SonraEventInstance)) \
    X(128, System_Action_object, "System.Action`1[object]", "System", "Action_object", void(Object))
// clang-format on

namespace Delegates {

// Turns one row into one delegate class and drops the number, module and constructor name, which
// this step does not need. Commas inside parentheses do not split macro arguments, so void(int,
// bool) of row 24 arrives as a single argument. A result type with a bare comma, such as
// std::pair<int, bool>, would be split, and taking the signature as __VA_ARGS__ passes it on
// whole, comma included. The semicolon is part of the macro because the rows follow each other
// with nothing between them.
#define KIV_DECLARE_DELEGATE(Number, Key, FullName, Module, Ctor, ...) LUNEX_DELEGATE(Key, FullName, __VA_ARGS__);
// Must be expanded inside namespace Delegates: the rows write Shared, Array, Object, String,
// StringResult and P:: unqualified, and those names are found here. An expansion elsewhere has to
// make them visible or ignore the signature, as DelegateFactory.cpp does. Row 16, for example,
// becomes the class Framework_CellUpdateDelegate with the signature void(P::RectTransform*, int,
// int). A key has to be a valid identifier, unique in the table and different from the helper
// names of this namespace; a repeated key defines the same class twice and does not compile.
KIV_DELEGATE_CATALOGUE(KIV_DECLARE_DELEGATE)
#undef KIV_DECLARE_DELEGATE

#define KIV_COUNT_DELEGATE(...) +1
inline constexpr int kCount = 0 KIV_DELEGATE_CATALOGUE(KIV_COUNT_DELEGATE);
#undef KIV_COUNT_DELEGATE
// Each row adds +1 to the 0 that kCount starts from, so 128 rows give 128. Adding or removing a
// row stops the build until this figure is changed as well, which makes such a change deliberate.
// It checks the number of rows and nothing more: the Number column is not read here, so two rows
// with the same number, or one row replaced by another, still pass. As the numbers run from 1
// without gaps, the last row's number equals this count, and a new row at the end would be 129.
static_assert(kCount == 128);

}  // namespace Delegates
