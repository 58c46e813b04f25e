// Script wrappers of the engine's user interface, each into the module that is open. Module
// Engine: RectTransform (the *_Enums wrappers open the class table and register its
// enumerations), Canvas, CanvasGroup, CanvasRenderer, RenderMode and the text layout's
// enumerations; Engine_EventSystems_UIBehaviourWrap opens module EventSystems itself. Module
// Engine.UI: the graphics, masks, mesh effects, the canvas scaler, the layout components and the
// LayoutRebuilder and LayoutUtility libraries, and the vertex buffer that mesh modifiers rewrite
// (Engine.UI.VertexHelper) with its vertex record (Engine.UIVertex, in module Engine).
#pragma once

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/VertexBuffer.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

// The pairs below give each C++ enum the dotted name under which scripts know it. The names are
// plain strings, so the compiler cannot notice one that no longer fits the module or class table
// its wrapper registers into; change both together.
LUNEX_ENUM(engine::RenderMode, "Engine.RenderMode");
LUNEX_ENUM(engine::TextAnchor, "Engine.TextAnchor");
LUNEX_ENUM(engine::FontStyle, "Engine.FontStyle");
LUNEX_ENUM(engine::HorizontalWrapMode, "Engine.HorizontalWrapMode");
LUNEX_ENUM(engine::VerticalWrapMode, "Engine.VerticalWrapMode");
// A nested enum carries its class in the path, so Edge and Axis belong in the RectTransform table
// and not directly in module Engine.
LUNEX_ENUM(engine::RectTransform::Edge, "Engine.RectTransform.Edge");
LUNEX_ENUM(engine::RectTransform::Axis, "Engine.RectTransform.Axis");
// Script paths do not follow the C++ namespaces: Image is declared directly in engine, yet its
// enums are published below Engine.UI.
LUNEX_ENUM(engine::Image::Type, "Engine.UI.Image.Type");
LUNEX_ENUM(engine::Image::FillMethod, "Engine.UI.Image.FillMethod");
LUNEX_ENUM(engine::ContentSizeFitter::FitMode, "Engine.UI.ContentSizeFitter.FitMode");
LUNEX_ENUM(engine::CanvasScaler::ScaleMode, "Engine.UI.CanvasScaler.ScaleMode");
LUNEX_ENUM(engine::CanvasScaler::ScreenMatchMode, "Engine.UI.CanvasScaler.ScreenMatchMode");
// A record and not an enum. Its path has no UI segment, although the vertex buffer that works with
// it is Engine.UI.VertexHelper.
LUNEX_RECORD(engine::UIVertex, "Engine.UIVertex");

// The wrappers hold no data and Register is static, so no instance is needed. Underscores in a
// struct's name mirror the dots of the script path.
struct Engine_RectTransformWrap {
    static void Register(lunex::LuaState& L);
};
// Kept apart from the class members: this covers Edge and Axis, whose paths lie inside the class
// table and not beside it.
struct Engine_RectTransform_EnumsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RenderModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TextAnchorWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_FontStyleWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_HorizontalWrapModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_VerticalWrapModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_CanvasWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_CanvasGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_CanvasRendererWrap {
    static void Register(lunex::LuaState& L);
};
// Call this with Engine open and not EventSystems: it opens the inner module itself, so opening it
// beforehand would ask for it twice.
struct Engine_EventSystems_UIBehaviourWrap {
    static void Register(lunex::LuaState& L);
};
// The caller must have moved on to Engine.UI before this group, since where a class lands depends
// on the module open at the call and not on the struct's name.
struct Engine_UI_GraphicWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_MaskableGraphicWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ImageWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_Image_EnumsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_RawImageWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_TextWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_MaskBaseWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_MaskWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_RectMask2DWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_BaseMeshEffectWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ShadowWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_OutlineWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_CanvasScalerWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_CanvasScaler_EnumsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_LayoutElementWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_LayoutGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_HorizontalOrVerticalLayoutGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_HorizontalLayoutGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_VerticalLayoutGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_GridLayoutGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ContentSizeFitterWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ContentSizeFitter_EnumsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_LayoutRebuilderWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_LayoutUtilityWrap {
    static void Register(lunex::LuaState& L);
};
// Belongs to Engine and not Engine.UI, as its name without a UI part shows, though it is declared
// between Engine.UI wrappers. Calling the wrappers straight down this header under one open module
// would misplace it.
struct Engine_UIVertexWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_VertexHelperWrap {
    static void Register(lunex::LuaState& L);
};
