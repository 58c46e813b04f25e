/*
 * Exposes the UI side of the engine to Lua scripts: rect transforms, canvases, graphics, masks,
 * mesh effects, layout and the vertex buffer. Component classes are opened with a base type, so a
 * script finds inherited members through the chain, for example Image to MaskableGraphic to
 * Graphic to UIBehaviour to Component. Enumerations go into small modules or stand alone, UIVertex
 * is a record, and the layout helpers are static libraries without a type. The functions in the
 * unnamed namespace adapt calls whose C++ form does not suit a script, such as overloads, 8-bit
 * colours and integer padding. Every Open call needs its matching Close, innermost first.
 */
#include "bindings/EngineUiWrap.h"

#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/Text.h"
#include "lunex/ValueTypes.h"
#include "bindings/WrapHelpers.h"
#include "lunex/Wrap.h"

namespace {

using namespace engine;

using bindings::CommonObject;
using bindings::Enum;

// --- RectTransform -----------------------------------------------------------------------------

Rect RectOf(RectTransform& self) { return self.rect(); }
// The script order is edge, inset, size. The first parameter is the object itself, so in
// rt:SetInsetAndSizeFromParentEdge(edge, 10, 50) the inset is 10 and the size 50.
void SetInsetAndSize(RectTransform& self, RectTransform::Edge edge, float inset, float size) {
    self.SetInsetAndSizeFromParentEdge(edge, inset, size);
}
// The axis comes before the size, and both are handed on unchanged.
void SetSizeWithAnchors(RectTransform& self, RectTransform::Axis axis, float size) {
    self.SetSizeWithCurrentAnchors(axis, size);
}
// The script name is ForceUpdateRectTransforms, but the work is done by RefreshDimensions on this
// one transform.
void ForceUpdateRect(RectTransform& self) { self.RefreshDimensions(); }
// Corners in the order lower-left, upper-left, upper-right, lower-right.
std::vector<Vector3> LocalCorners(RectTransform& self) {
    // The result is kept in a local first because begin and end must come from the same container;
    // calling GetLocalCorners twice in the return line could pair iterators of two different ones.
    const auto c = self.GetLocalCorners();
    return {c.begin(), c.end()};
}
std::vector<Vector3> WorldCorners(RectTransform& self) {
    // Copied in the same way as the local corners, so the list a script holds does not follow the
    // transform when it moves later.
    const auto c = self.GetWorldCorners();
    return {c.begin(), c.end()};
}

// --- Graphics ----------------------------------------------------------------------------------

void CrossFadeColor4(Graphic& self, Color c, float duration, bool ignoreTimeScale, bool useAlpha) {
    // The 4 and 5 in these names count the arguments after self. This form leaves useRGB to the
    // default of Graphic::CrossFadeColor, which a function pointer alone could not carry.
    self.CrossFadeColor(c, duration, ignoreTimeScale, useAlpha);
}
void CrossFadeColor5(Graphic& self, Color c, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    self.CrossFadeColor(c, duration, ignoreTimeScale, useAlpha, useRGB);
}
// The camera is a pointer and is passed on as it is, null included; the graphic is a reference and
// has to exist.
bool Raycast(Graphic& self, Vector2 screenPoint, Camera* cam) { return self.Raycast(screenPoint, cam); }
Rect PixelAdjustedRect(Graphic& self) { return self.GetPixelAdjustedRect(); }
CanvasRenderer* RendererOf(Graphic& self) { return self.canvasRenderer(); }

int RendererVertexCount(CanvasRenderer& self) { return self.vertexCount(); }

// --- Vertex buffer ---------------------------------------------------------------------------

// Vertex colours are 8-bit channels; scripts see them as a Color (each channel rounded to the
// nearest of 256 steps when written).
Color VertexColor(UIVertex& v) { return v.color.ToColor(); }
// Writing loses precision: 0.25 lies at 63.75 of 255, is stored as 64 and reads back as about
// 0.251, so scripts should not test a colour for equality after setting it. The getter returns a
// separate Color, so changing a channel of that result does not touch the vertex; the whole colour
// has to be assigned back.
void SetVertexColor(UIVertex& v, Color c) { v.color = Color32::From(c); }
// Builds a vertex by value on each call, so a script may change the result without affecting what
// the next reader gets.
UIVertex SimpleVert() { return UIVertex::Simple(); }

void AddVertUv2(VertexBuffer& self, Vector3 position, Color color, Vector2 uv0) {
    // The buffer takes four texture components, so the missing two are filled with zero: (0.5, 1)
    // becomes (0.5, 1, 0, 0).
    self.AddVert(position, Color32::From(color), {uv0.x, uv0.y, 0, 0});
}
void AddVertUv4(VertexBuffer& self, Vector3 position, Color color, Vector4 uv0) {
    self.AddVert(position, Color32::From(color), uv0);
}
void AddVertFull(VertexBuffer& self, Vector3 position, Color color, Vector4 uv0, Vector4 uv1, Vector3 normal,
                 Vector4 tangent) {
    // uv2 and uv3 are not among the parameters and stay as the default construction of UIVertex
    // leaves them. A script that needs them fills a UIVertex itself and passes that to AddVert.
    UIVertex v;
    v.position = position;
    v.color = Color32::From(color);
    v.uv0 = uv0;
    v.uv1 = uv1;
    v.normal = normal;
    v.tangent = tangent;
    self.AddVert(v);
}

// PopulateUIVertex(index) gives a copy of the vertex; PopulateUIVertex(vertex, index) also fills
// the given record, so a script that keeps its own record sees it change.
int PopulateUIVertex(lua_State* L) {
    // The count includes the buffer itself at position 1, so the index-only form has n = 2 and the
    // form with a record has n = 3. Any other count is refused before the stack is read.
    const int n = lua_gettop(L);
    if (n != 2 && n != 3) throw lunex::LuaException(lunex::detail::CountMessage(n));
    const VertexBuffer& self = lunex::detail::RequireObject<VertexBuffer>(L, 1);
    // The index is the last argument in both forms, so position n finds it: 2 without a record, 3
    // with one. v is a copy, and changes to it reach the buffer only through SetUIVertex.
    const UIVertex v = self.PopulateUIVertex(lunex::Stack<int>::Get(L, n));
    if (n == 2) {
        lunex::PushRecord(L, v);
        return 1;
    }
    // ToRecord yields a bare pointer, and the cast below checks nothing. The null test is what
    // keeps an argument of another type from being overwritten as a vertex.
    void* box = lunex::detail::ToRecord(L, 2, lunex::RecordInfo<UIVertex>::Type());
    if (box == nullptr) lunex::detail::ThrowArgError(L, 2, lunex::Stack<UIVertex>::Name());
    *static_cast<UIVertex*>(box) = v;
    // Returns the script's own record rather than a new one, so the result and the second argument
    // are the same object.
    lua_pushvalue(L, 2);
    return 1;
}

// "Engine.UI.VertexHelper (4 vertices, 6 indices)"; a disposed buffer says so.
int VertexBufferText(lua_State* L) {
    // Takes the object from the stack and throws when argument 1 is not a vertex buffer, so the
    // code below can use the reference without a test.
    const VertexBuffer& self = lunex::detail::RequireObject<VertexBuffer>(L, 1);
    const std::string name = VertexBuffer::StaticType().FullName();
    // The disposed state is tested first, so the counts are read only from a live buffer. The
    // wording is fixed and does not adapt to the number: one vertex gives "1 vertices".
    const std::string text = self.disposed() ? name + " (disposed)"
                                             : name + " (" + std::to_string(self.currentVertCount()) + " vertices, " +
                                                   std::to_string(self.currentIndexCount()) + " indices)";
    // Lua makes its own copy of the bytes, so the local string may be destroyed on return. The
    // explicit length means no terminating zero is relied on.
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// --- Layout ------------------------------------------------------------------------------------

void ForceRebuild(RectTransform* rect) {
    // Takes a pointer so that a missing rect is simply ignored; LayoutRebuilder wants a reference,
    // and a null pointer must not be dereferenced to make one.
    if (rect != nullptr) LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
}
void MarkForRebuild(RectTransform* rect) {
    // Has the same null rule as ForceRebuild.
    if (rect != nullptr) LayoutRebuilder::MarkLayoutForRebuild(*rect);
}
// The axis is a plain int and is passed on without a range check. These query functions take a
// reference, because unlike the two rebuild calls they must return a number and have no "do
// nothing" case.
float MinSize(RectTransform& r, int axis) { return LayoutUtility::GetMinSize(r, axis); }
float PreferredSize(RectTransform& r, int axis) { return LayoutUtility::GetPreferredSize(r, axis); }
float FlexibleSize(RectTransform& r, int axis) { return LayoutUtility::GetFlexibleSize(r, axis); }
float PreferredWidth(RectTransform& r) { return LayoutUtility::GetPreferredWidth(r); }
float PreferredHeight(RectTransform& r) { return LayoutUtility::GetPreferredHeight(r); }
float MinWidth(RectTransform& r) { return LayoutUtility::GetMinWidth(r); }
float MinHeight(RectTransform& r) { return LayoutUtility::GetMinHeight(r); }

Vector4 PaddingOf(LayoutGroup& g) {
    // The four sides are mapped to x, y, z, w in the order left, right, top, bottom: left 10,
    // right 20, top 5, bottom 0 reads as (10, 20, 5, 0). This is a copy, so changing one component
    // in a script has no effect until the whole vector is assigned back.
    const RectOffset p = g.padding();
    return {static_cast<float>(p.left), static_cast<float>(p.right), static_cast<float>(p.top),
            static_cast<float>(p.bottom)};
}
void SetPaddingOf(LayoutGroup& g, Vector4 p) {
    // Must keep the component order of PaddingOf, or reading a padding and writing it back would
    // swap sides. The casts drop the fraction toward zero, so 7.9 becomes 7 and -0.5 becomes 0;
    // the values have to fit in an int.
    g.SetPadding({static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z), static_cast<int>(p.w)});
}

}  // namespace

void Engine_RectTransformWrap::Register(lunex::LuaState& L) {
    using RT = RectTransform;
    // The second argument is the address of the base class's type object. It makes the members
    // registered for Transform reachable on a RectTransform, so only the additional ones are
    // listed here.
    L.OpenClass(RT::StaticType(), &Transform::StaticType());
    L.AddFunction("SetInsetAndSizeFromParentEdge", lunex::Fn<&SetInsetAndSize>);
    L.AddFunction("SetSizeWithCurrentAnchors", lunex::Fn<&SetSizeWithAnchors>);
    L.AddFunction("ForceUpdateRectTransforms", lunex::Fn<&ForceUpdateRect>);
    L.AddFunction("GetLocalCorners", lunex::Fn<&LocalCorners>);
    L.AddFunction("GetWorldCorners", lunex::Fn<&WorldCorners>);
    // Adds the members shared by engine objects to the class that is open. The component classes
    // below repeat this call, derived ones included, and it has to stand between OpenClass and
    // CloseClass.
    CommonObject(L);
    L.AddVariable("anchorMin", lunex::Getter<&RT::anchorMin>, lunex::Setter<&RT::SetAnchorMin>);
    L.AddVariable("anchorMax", lunex::Getter<&RT::anchorMax>, lunex::Setter<&RT::SetAnchorMax>);
    L.AddVariable("pivot", lunex::Getter<&RT::pivot>, lunex::Setter<&RT::SetPivot>);
    L.AddVariable("sizeDelta", lunex::Getter<&RT::sizeDelta>, lunex::Setter<&RT::SetSizeDelta>);
    L.AddVariable("anchoredPosition", lunex::Getter<&RT::anchoredPosition>, lunex::Setter<&RT::SetAnchoredPosition>);
    L.AddVariable("offsetMin", lunex::Getter<&RT::offsetMin>, lunex::Setter<&RT::SetOffsetMin>);
    L.AddVariable("offsetMax", lunex::Getter<&RT::offsetMax>, lunex::Setter<&RT::SetOffsetMax>);
    // Registered without a setter: the rect is read only, and a script changes it through the
    // anchors, offsets, pivot and size above.
    L.AddVariable("rect", lunex::Getter<&RectOf>, nullptr);
    L.CloseClass();
}

void Engine_RectTransform_EnumsWrap::Register(lunex::LuaState& L) {
    using RT = RectTransform;
    // The enumerations nested in the class get a module with the class's name. Both must be
    // registered before CloseModule, or they would land in the enclosing module.
    L.OpenModule("RectTransform");
    // Values and names are matched by position: the third value, Edge::Top, goes with the third
    // string, "Top". A new entry has to go in at the same place in both lists, otherwise scripts
    // see names on the wrong values.
    Enum<RT::Edge, RT::Edge::Left, RT::Edge::Right, RT::Edge::Top, RT::Edge::Bottom>(L, {"Left", "Right", "Top", "Bottom"});
    Enum<RT::Axis, RT::Axis::Horizontal, RT::Axis::Vertical>(L, {"Horizontal", "Vertical"});
    L.CloseModule();
}

void Engine_RenderModeWrap::Register(lunex::LuaState& L) {
    Enum<RenderMode, RenderMode::ScreenSpaceOverlay, RenderMode::ScreenSpaceCamera, RenderMode::WorldSpace>(
        L, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
}

void Engine_TextAnchorWrap::Register(lunex::LuaState& L) {
    // Nine values and nine names, row by row from top to bottom and left to right within a row;
    // MiddleLeft, for example, is fourth in both lists.
    Enum<TextAnchor, TextAnchor::UpperLeft, TextAnchor::UpperCenter, TextAnchor::UpperRight, TextAnchor::MiddleLeft,
         TextAnchor::MiddleCenter, TextAnchor::MiddleRight, TextAnchor::LowerLeft, TextAnchor::LowerCenter,
         TextAnchor::LowerRight>(L, {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                     "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
}

void Engine_FontStyleWrap::Register(lunex::LuaState& L) {
    Enum<FontStyle, FontStyle::Normal, FontStyle::Bold, FontStyle::Italic, FontStyle::BoldAndItalic>(
        L, {"Normal", "Bold", "Italic", "BoldAndItalic"});
}

void Engine_HorizontalWrapModeWrap::Register(lunex::LuaState& L) {
    // The vertical enumeration below also has an Overflow. They are values of two different C++
    // types, so one does not stand in for the other in the typed setters of Text.
    Enum<HorizontalWrapMode, HorizontalWrapMode::Wrap, HorizontalWrapMode::Overflow>(L, {"Wrap", "Overflow"});
}

void Engine_VerticalWrapModeWrap::Register(lunex::LuaState& L) {
    Enum<VerticalWrapMode, VerticalWrapMode::Truncate, VerticalWrapMode::Overflow>(L, {"Truncate", "Overflow"});
}

void Engine_CanvasWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Canvas::StaticType(), &Component::StaticType());
    L.AddFunction("ForceUpdateCanvases", lunex::Fn<&Canvas::ForceUpdateCanvases>);
    CommonObject(L);
    L.AddVariable("renderMode", lunex::Getter<&Canvas::renderMode>, lunex::Setter<&Canvas::SetRenderMode>);
    L.AddVariable("worldCamera", lunex::Getter<&Canvas::worldCamera>, lunex::Setter<&Canvas::SetWorldCamera>);
    L.AddVariable("scaleFactor", lunex::Getter<&Canvas::scaleFactor>, lunex::Setter<&Canvas::SetScaleFactor>);
    L.AddVariable("referencePixelsPerUnit", lunex::Getter<&Canvas::referencePixelsPerUnit>,
                  lunex::Setter<&Canvas::SetReferencePixelsPerUnit>);
    L.AddVariable("planeDistance", lunex::Getter<&Canvas::planeDistance>, lunex::Setter<&Canvas::SetPlaneDistance>);
    L.AddVariable("pixelPerfect", lunex::Getter<&Canvas::pixelPerfect>, lunex::Setter<&Canvas::SetPixelPerfect>);
    L.AddVariable("sortingOrder", lunex::Getter<&Canvas::sortingOrder>, lunex::Setter<&Canvas::SetSortingOrder>);
    L.AddVariable("overrideSorting", lunex::Getter<&Canvas::overrideSorting>, lunex::Setter<&Canvas::SetOverrideSorting>);
    // isRootCanvas and rootCanvas have no setter, while the other canvas properties listed here
    // can be written.
    L.AddVariable("isRootCanvas", lunex::Getter<&Canvas::isRootCanvas>, nullptr);
    L.AddVariable("rootCanvas", lunex::Getter<&Canvas::rootCanvas>, nullptr);
    L.CloseClass();
}

void Engine_CanvasGroupWrap::Register(lunex::LuaState& L) {
    // The base is Component, not UIBehaviour, so IsActive is not inherited here.
    L.OpenClass(CanvasGroup::StaticType(), &Component::StaticType());
    CommonObject(L);
    L.AddVariable("alpha", lunex::Getter<&CanvasGroup::alpha>, lunex::Setter<&CanvasGroup::SetAlpha>);
    L.AddVariable("interactable", lunex::Getter<&CanvasGroup::interactable>, lunex::Setter<&CanvasGroup::SetInteractable>);
    L.AddVariable("blocksRaycasts", lunex::Getter<&CanvasGroup::blocksRaycasts>,
                  lunex::Setter<&CanvasGroup::SetBlocksRaycasts>);
    L.AddVariable("ignoreParentGroups", lunex::Getter<&CanvasGroup::ignoreParentGroups>,
                  lunex::Setter<&CanvasGroup::SetIgnoreParentGroups>);
    L.CloseClass();
}

void Engine_CanvasRendererWrap::Register(lunex::LuaState& L) {
    L.OpenClass(CanvasRenderer::StaticType(), &Component::StaticType());
    // Colour and alpha are functions on the renderer, so a script writes r:SetColor(c), while
    // Graphic offers its color as a property. They call different C++ methods on different
    // objects.
    L.AddFunction("GetColor", lunex::Fn<&CanvasRenderer::GetColor>);
    L.AddFunction("SetColor", lunex::Fn<&CanvasRenderer::SetColor>);
    L.AddFunction("GetAlpha", lunex::Fn<&CanvasRenderer::GetAlpha>);
    L.AddFunction("SetAlpha", lunex::Fn<&CanvasRenderer::SetAlpha>);
    L.AddFunction("GetInheritedAlpha", lunex::Fn<&CanvasRenderer::GetInheritedAlpha>);
    L.AddFunction("Clear", lunex::Fn<&CanvasRenderer::Clear>);
    CommonObject(L);
    // Read through the small adapter above; the other properties point directly at the class's
    // methods.
    L.AddVariable("vertexCount", lunex::Getter<&RendererVertexCount>, nullptr);
    L.AddVariable("hasRectClipping", lunex::Getter<&CanvasRenderer::hasRectClipping>, nullptr);
    L.AddVariable("cull", lunex::Getter<&CanvasRenderer::cull>, lunex::Setter<&CanvasRenderer::SetCull>);
    L.CloseClass();
}

void Engine_EventSystems_UIBehaviourWrap::Register(lunex::LuaState& L) {
    // The class sits inside its own EventSystems module, so the class has to be closed before the
    // module is.
    L.OpenModule("EventSystems");
    L.OpenClass(UIBehaviour::StaticType(), &Component::StaticType());
    L.AddFunction("IsActive", lunex::Fn<&UIBehaviour::IsActive>);
    CommonObject(L);
    L.CloseClass();
    L.CloseModule();
}

void Engine_UI_GraphicWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Graphic::StaticType(), &UIBehaviour::StaticType());
    L.AddFunction("SetAllDirty", lunex::Fn<&Graphic::SetAllDirty>);
    L.AddFunction("SetVerticesDirty", lunex::Fn<&Graphic::SetVerticesDirty>);
    L.AddFunction("SetMaterialDirty", lunex::Fn<&Graphic::SetMaterialDirty>);
    L.AddFunction("SetLayoutDirty", lunex::Fn<&Graphic::SetLayoutDirty>);
    L.AddFunction("SetNativeSize", lunex::Fn<&Graphic::SetNativeSize>);
    // The two forms differ by the last argument, useRGB: four arguments after the object choose
    // CrossFadeColor4, five choose CrossFadeColor5.
    L.AddFunction("CrossFadeColor", lunex::Overloads<Graphic, "CrossFadeColor", &CrossFadeColor4, &CrossFadeColor5>);
    L.AddFunction("CrossFadeAlpha", lunex::Fn<&Graphic::CrossFadeAlpha>);
    L.AddFunction("Raycast", lunex::Fn<&Raycast>);
    L.AddFunction("GetPixelAdjustedRect", lunex::Fn<&PixelAdjustedRect>);
    CommonObject(L);
    L.AddVariable("color", lunex::Getter<&Graphic::color>, lunex::Setter<&Graphic::SetColor>);
    L.AddVariable("raycastTarget", lunex::Getter<&Graphic::raycastTarget>, lunex::Setter<&Graphic::SetRaycastTarget>);
    L.AddVariable("material", lunex::Getter<&Graphic::material>, lunex::Setter<&Graphic::SetMaterial>);
    // Graphic has no setter for its texture. The writable one is the texture property of RawImage,
    // and Image takes a sprite instead.
    L.AddVariable("mainTexture", lunex::Getter<&Graphic::mainTexture>, nullptr);
    L.AddVariable("canvas", lunex::Getter<&Graphic::canvas>, nullptr);
    L.AddVariable("canvasRenderer", lunex::Getter<&RendererOf>, nullptr);
    L.AddVariable("rectTransform", lunex::Getter<&Graphic::rectTransform>, nullptr);
    L.CloseClass();
}

void Engine_UI_MaskableGraphicWrap::Register(lunex::LuaState& L) {
    // A middle step in the chain: it adds only maskable, and Image, RawImage and Text name it as
    // their base to get that and everything from Graphic.
    L.OpenClass(MaskableGraphic::StaticType(), &Graphic::StaticType());
    CommonObject(L);
    L.AddVariable("maskable", lunex::Getter<&MaskableGraphic::maskable>, lunex::Setter<&MaskableGraphic::SetMaskable>);
    L.CloseClass();
}

void Engine_UI_ImageWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Image::StaticType(), &MaskableGraphic::StaticType());
    CommonObject(L);
    L.AddVariable("sprite", lunex::Getter<&Image::sprite>, lunex::Setter<&Image::SetSprite>);
    // Reading and writing use different C++ members: a read calls activeSprite, a write calls
    // SetOverrideSprite. A script should therefore not expect to read back exactly what it
    // assigned, for example after clearing the override.
    L.AddVariable("overrideSprite", lunex::Getter<&Image::activeSprite>, lunex::Setter<&Image::SetOverrideSprite>);
    L.AddVariable("type", lunex::Getter<&Image::type>, lunex::Setter<&Image::SetType>);
    L.AddVariable("preserveAspect", lunex::Getter<&Image::preserveAspect>, lunex::Setter<&Image::SetPreserveAspect>);
    L.AddVariable("fillCenter", lunex::Getter<&Image::fillCenter>, lunex::Setter<&Image::SetFillCenter>);
    L.AddVariable("fillMethod", lunex::Getter<&Image::fillMethod>, lunex::Setter<&Image::SetFillMethod>);
    L.AddVariable("fillAmount", lunex::Getter<&Image::fillAmount>, lunex::Setter<&Image::SetFillAmount>);
    L.AddVariable("fillClockwise", lunex::Getter<&Image::fillClockwise>, lunex::Setter<&Image::SetFillClockwise>);
    // The Image enumerations below cover Type and FillMethod only, so no named constants for the
    // origin are registered there.
    L.AddVariable("fillOrigin", lunex::Getter<&Image::fillOrigin>, lunex::Setter<&Image::SetFillOrigin>);
    L.AddVariable("pixelsPerUnitMultiplier", lunex::Getter<&Image::pixelsPerUnitMultiplier>,
                  lunex::Setter<&Image::SetPixelsPerUnitMultiplier>);
    // From here on the properties are results the image reports, so they have no setter.
    L.AddVariable("pixelsPerUnit", lunex::Getter<&Image::pixelsPerUnit>, nullptr);
    L.AddVariable("hasBorder", lunex::Getter<&Image::hasBorder>, nullptr);
    L.AddVariable("preferredWidth", lunex::Getter<&Image::preferredWidth>, nullptr);
    L.AddVariable("preferredHeight", lunex::Getter<&Image::preferredHeight>, nullptr);
    L.CloseClass();
}

void Engine_UI_Image_EnumsWrap::Register(lunex::LuaState& L) {
    // Type and FillMethod belong to Image in C++ and are therefore grouped in a module of that
    // name, in the same way as the RectTransform enumerations.
    L.OpenModule("Image");
    Enum<Image::Type, Image::Type::Simple, Image::Type::Sliced, Image::Type::Tiled, Image::Type::Filled>(
        L, {"Simple", "Sliced", "Tiled", "Filled"});
    // Five values and five names in the same order; Radial90 is third in both.
    Enum<Image::FillMethod, Image::FillMethod::Horizontal, Image::FillMethod::Vertical, Image::FillMethod::Radial90,
         Image::FillMethod::Radial180, Image::FillMethod::Radial360>(
        L, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    L.CloseModule();
}

void Engine_UI_RawImageWrap::Register(lunex::LuaState& L) {
    // RawImage is a sibling of Image and not derived from it, so the sprite and fill properties do
    // not exist here.
    L.OpenClass(RawImage::StaticType(), &MaskableGraphic::StaticType());
    CommonObject(L);
    L.AddVariable("texture", lunex::Getter<&RawImage::texture>, lunex::Setter<&RawImage::SetTexture>);
    L.AddVariable("uvRect", lunex::Getter<&RawImage::uvRect>, lunex::Setter<&RawImage::SetUvRect>);
    L.CloseClass();
}

void Engine_UI_TextWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Text::StaticType(), &MaskableGraphic::StaticType());
    CommonObject(L);
    L.AddVariable("text", lunex::Getter<&Text::text>, lunex::Setter<&Text::SetText>);
    L.AddVariable("font", lunex::Getter<&Text::font>, lunex::Setter<&Text::SetFont>);
    L.AddVariable("fontSize", lunex::Getter<&Text::fontSize>, lunex::Setter<&Text::SetFontSize>);
    L.AddVariable("fontStyle", lunex::Getter<&Text::fontStyle>, lunex::Setter<&Text::SetFontStyle>);
    L.AddVariable("lineSpacing", lunex::Getter<&Text::lineSpacing>, lunex::Setter<&Text::SetLineSpacing>);
    L.AddVariable("supportRichText", lunex::Getter<&Text::supportRichText>, lunex::Setter<&Text::SetSupportRichText>);
    L.AddVariable("alignment", lunex::Getter<&Text::alignment>, lunex::Setter<&Text::SetAlignment>);
    L.AddVariable("alignByGeometry", lunex::Getter<&Text::alignByGeometry>, lunex::Setter<&Text::SetAlignByGeometry>);
    L.AddVariable("horizontalOverflow", lunex::Getter<&Text::horizontalOverflow>,
                  lunex::Setter<&Text::SetHorizontalOverflow>);
    L.AddVariable("verticalOverflow", lunex::Getter<&Text::verticalOverflow>, lunex::Setter<&Text::SetVerticalOverflow>);
    // The sizes below are reported by the text and cannot be set. LayoutElement registers the min,
    // preferred and flexible names with setters, so whether an assignment works depends on the
    // component a script holds.
    L.AddVariable("pixelsPerUnit", lunex::Getter<&Text::pixelsPerUnit>, nullptr);
    L.AddVariable("preferredWidth", lunex::Getter<&Text::preferredWidth>, nullptr);
    L.AddVariable("preferredHeight", lunex::Getter<&Text::preferredHeight>, nullptr);
    L.AddVariable("minWidth", lunex::Getter<&Text::minWidth>, nullptr);
    L.AddVariable("minHeight", lunex::Getter<&Text::minHeight>, nullptr);
    L.AddVariable("flexibleWidth", lunex::Getter<&Text::flexibleWidth>, nullptr);
    L.AddVariable("flexibleHeight", lunex::Getter<&Text::flexibleHeight>, nullptr);
    L.CloseClass();
}

void Engine_UI_MaskBaseWrap::Register(lunex::LuaState& L) {
    // Adds nothing of its own beyond the common members; it serves as the shared base of Mask and
    // RectMask2D.
    L.OpenClass(MaskBase::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    L.CloseClass();
}

void Engine_UI_MaskWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Mask::StaticType(), &MaskBase::StaticType());
    CommonObject(L);
    L.AddVariable("showMaskGraphic", lunex::Getter<&Mask::showMaskGraphic>, lunex::Setter<&Mask::SetShowMaskGraphic>);
    L.CloseClass();
}

void Engine_UI_RectMask2DWrap::Register(lunex::LuaState& L) {
    // Has no properties of its own; what a script can use comes from the common members and the
    // base chain.
    L.OpenClass(RectMask2D::StaticType(), &MaskBase::StaticType());
    CommonObject(L);
    L.CloseClass();
}

void Engine_UI_BaseMeshEffectWrap::Register(lunex::LuaState& L) {
    L.OpenClass(BaseMeshEffect::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    // Read only: a script can look up the graphic an effect works on but cannot attach the effect
    // to another one through this property.
    L.AddVariable("graphic", lunex::Getter<&BaseMeshEffect::graphic>, nullptr);
    L.CloseClass();
}

void Engine_UI_ShadowWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Shadow::StaticType(), &BaseMeshEffect::StaticType());
    CommonObject(L);
    L.AddVariable("effectColor", lunex::Getter<&Shadow::effectColor>, lunex::Setter<&Shadow::SetEffectColor>);
    L.AddVariable("effectDistance", lunex::Getter<&Shadow::effectDistance>, lunex::Setter<&Shadow::SetEffectDistance>);
    L.AddVariable("useGraphicAlpha", lunex::Getter<&Shadow::useGraphicAlpha>, lunex::Setter<&Shadow::SetUseGraphicAlpha>);
    L.CloseClass();
}

void Engine_UI_OutlineWrap::Register(lunex::LuaState& L) {
    // Derives from Shadow, so effectColor, effectDistance and useGraphicAlpha are found through
    // the base and need no second registration. Naming BaseMeshEffect here instead would lose
    // them.
    L.OpenClass(Outline::StaticType(), &Shadow::StaticType());
    CommonObject(L);
    L.CloseClass();
}

void Engine_UI_CanvasScalerWrap::Register(lunex::LuaState& L) {
    using CS = CanvasScaler;
    L.OpenClass(CS::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    L.AddVariable("uiScaleMode", lunex::Getter<&CS::uiScaleMode>, lunex::Setter<&CS::SetUiScaleMode>);
    // scaleFactor and referencePixelsPerUnit also exist on Canvas under the same names, but these
    // go to the scaler's own accessors, so the object a script holds decides which one it changes.
    L.AddVariable("scaleFactor", lunex::Getter<&CS::scaleFactor>, lunex::Setter<&CS::SetScaleFactor>);
    L.AddVariable("referenceResolution", lunex::Getter<&CS::referenceResolution>,
                  lunex::Setter<&CS::SetReferenceResolution>);
    L.AddVariable("screenMatchMode", lunex::Getter<&CS::screenMatchMode>, lunex::Setter<&CS::SetScreenMatchMode>);
    L.AddVariable("matchWidthOrHeight", lunex::Getter<&CS::matchWidthOrHeight>, lunex::Setter<&CS::SetMatchWidthOrHeight>);
    L.AddVariable("referencePixelsPerUnit", lunex::Getter<&CS::referencePixelsPerUnit>,
                  lunex::Setter<&CS::SetReferencePixelsPerUnit>);
    L.CloseClass();
}

void Engine_UI_CanvasScaler_EnumsWrap::Register(lunex::LuaState& L) {
    using CS = CanvasScaler;
    L.OpenModule("CanvasScaler");
    // Both lists of scale modes have three entries in the same order, as have the match modes that
    // follow.
    Enum<CS::ScaleMode, CS::ScaleMode::ConstantPixelSize, CS::ScaleMode::ScaleWithScreenSize,
         CS::ScaleMode::ConstantPhysicalSize>(L, {"ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"});
    Enum<CS::ScreenMatchMode, CS::ScreenMatchMode::MatchWidthOrHeight, CS::ScreenMatchMode::Expand,
         CS::ScreenMatchMode::Shrink>(L, {"MatchWidthOrHeight", "Expand", "Shrink"});
    L.CloseModule();
}

void Engine_UI_LayoutElementWrap::Register(lunex::LuaState& L) {
    using LE = LayoutElement;
    L.OpenClass(LE::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    // Every property of this class has a setter, unlike the sizes with the same names on Text,
    // Image and LayoutGroup.
    L.AddVariable("ignoreLayout", lunex::Getter<&LE::ignoreLayout>, lunex::Setter<&LE::SetIgnoreLayout>);
    L.AddVariable("minWidth", lunex::Getter<&LE::minWidth>, lunex::Setter<&LE::SetMinWidth>);
    L.AddVariable("minHeight", lunex::Getter<&LE::minHeight>, lunex::Setter<&LE::SetMinHeight>);
    L.AddVariable("preferredWidth", lunex::Getter<&LE::preferredWidth>, lunex::Setter<&LE::SetPreferredWidth>);
    L.AddVariable("preferredHeight", lunex::Getter<&LE::preferredHeight>, lunex::Setter<&LE::SetPreferredHeight>);
    L.AddVariable("flexibleWidth", lunex::Getter<&LE::flexibleWidth>, lunex::Setter<&LE::SetFlexibleWidth>);
    L.AddVariable("flexibleHeight", lunex::Getter<&LE::flexibleHeight>, lunex::Setter<&LE::SetFlexibleHeight>);
    L.AddVariable("layoutPriority", lunex::Getter<&LE::layoutPriority>, lunex::Setter<&LE::SetLayoutPriority>);
    L.CloseClass();
}

void Engine_UI_LayoutGroupWrap::Register(lunex::LuaState& L) {
    L.OpenClass(LayoutGroup::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    // Goes through the adapters above because the group stores whole-number sides while scripts
    // see a Vector4 in the order left, right, top, bottom.
    L.AddVariable("padding", lunex::Getter<&PaddingOf>, lunex::Setter<&SetPaddingOf>);
    L.AddVariable("childAlignment", lunex::Getter<&LayoutGroup::childAlignment>,
                  lunex::Setter<&LayoutGroup::SetChildAlignment>);
    // The sizes are results of the group and have no setter; no flexible sizes are registered at
    // this level.
    L.AddVariable("minWidth", lunex::Getter<&LayoutGroup::minWidth>, nullptr);
    L.AddVariable("preferredWidth", lunex::Getter<&LayoutGroup::preferredWidth>, nullptr);
    L.AddVariable("minHeight", lunex::Getter<&LayoutGroup::minHeight>, nullptr);
    L.AddVariable("preferredHeight", lunex::Getter<&LayoutGroup::preferredHeight>, nullptr);
    L.CloseClass();
}

void Engine_UI_HorizontalOrVerticalLayoutGroupWrap::Register(lunex::LuaState& L) {
    using HV = HorizontalOrVerticalLayoutGroup;
    // Holds what the horizontal and the vertical group share, so a property added here becomes
    // available to both.
    L.OpenClass(HV::StaticType(), &LayoutGroup::StaticType());
    CommonObject(L);
    L.AddVariable("spacing", lunex::Getter<&HV::spacing>, lunex::Setter<&HV::SetSpacing>);
    L.AddVariable("childForceExpandWidth", lunex::Getter<&HV::childForceExpandWidth>,
                  lunex::Setter<&HV::SetChildForceExpandWidth>);
    L.AddVariable("childForceExpandHeight", lunex::Getter<&HV::childForceExpandHeight>,
                  lunex::Setter<&HV::SetChildForceExpandHeight>);
    L.AddVariable("childControlWidth", lunex::Getter<&HV::childControlWidth>, lunex::Setter<&HV::SetChildControlWidth>);
    L.AddVariable("childControlHeight", lunex::Getter<&HV::childControlHeight>,
                  lunex::Setter<&HV::SetChildControlHeight>);
    L.CloseClass();
}

void Engine_UI_HorizontalLayoutGroupWrap::Register(lunex::LuaState& L) {
    using HV = HorizontalOrVerticalLayoutGroup;
    // The base is the shared horizontal-or-vertical class and not LayoutGroup; otherwise spacing
    // and the child control and expand switches would be out of reach.
    L.OpenClass(HorizontalLayoutGroup::StaticType(), &HV::StaticType());
    CommonObject(L);
    L.CloseClass();
}

void Engine_UI_VerticalLayoutGroupWrap::Register(lunex::LuaState& L) {
    using HV = HorizontalOrVerticalLayoutGroup;
    // Follows the same pattern as the horizontal group and adds nothing of its own.
    L.OpenClass(VerticalLayoutGroup::StaticType(), &HV::StaticType());
    CommonObject(L);
    L.CloseClass();
}

void Engine_UI_GridLayoutGroupWrap::Register(lunex::LuaState& L) {
    using G = GridLayoutGroup;
    L.OpenClass(G::StaticType(), &LayoutGroup::StaticType());
    CommonObject(L);
    L.AddVariable("cellSize", lunex::Getter<&G::cellSize>, lunex::Setter<&G::SetCellSize>);
    // The grid derives from LayoutGroup directly, so it does not inherit the spacing of the row
    // and column groups and registers its own.
    L.AddVariable("spacing", lunex::Getter<&G::spacing>, lunex::Setter<&G::SetSpacing>);
    L.AddVariable("constraintCount", lunex::Getter<&G::constraintCount>, lunex::Setter<&G::SetConstraintCount>);
    L.CloseClass();
}

void Engine_UI_ContentSizeFitterWrap::Register(lunex::LuaState& L) {
    using F = ContentSizeFitter;
    L.OpenClass(F::StaticType(), &UIBehaviour::StaticType());
    CommonObject(L);
    L.AddVariable("horizontalFit", lunex::Getter<&F::horizontalFit>, lunex::Setter<&F::SetHorizontalFit>);
    L.AddVariable("verticalFit", lunex::Getter<&F::verticalFit>, lunex::Setter<&F::SetVerticalFit>);
    L.CloseClass();
}

void Engine_UI_ContentSizeFitter_EnumsWrap::Register(lunex::LuaState& L) {
    using F = ContentSizeFitter;
    L.OpenModule("ContentSizeFitter");
    // These are the values that horizontalFit and verticalFit take; one enumeration serves both
    // properties.
    Enum<F::FitMode, F::FitMode::Unconstrained, F::FitMode::MinSize, F::FitMode::PreferredSize>(
        L, {"Unconstrained", "MinSize", "PreferredSize"});
    L.CloseModule();
}

void Engine_UI_LayoutRebuilderWrap::Register(lunex::LuaState& L) {
    // A static library has no type and no instances. The rect is an ordinary first argument, so a
    // script calls LayoutRebuilder.MarkLayoutForRebuild(rect) with a dot.
    L.OpenStaticLibrary("LayoutRebuilder");
    L.AddFunction("ForceRebuildLayoutImmediate", lunex::Fn<&ForceRebuild>);
    L.AddFunction("MarkLayoutForRebuild", lunex::Fn<&MarkForRebuild>);
    L.CloseStaticLibrary();
}

void Engine_UI_LayoutUtilityWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("LayoutUtility");
    // The three Size functions take an axis as second argument, while the Width and Height
    // functions below take only the rect.
    L.AddFunction("GetMinSize", lunex::Fn<&MinSize>);
    L.AddFunction("GetPreferredSize", lunex::Fn<&PreferredSize>);
    L.AddFunction("GetFlexibleSize", lunex::Fn<&FlexibleSize>);
    L.AddFunction("GetMinWidth", lunex::Fn<&MinWidth>);
    L.AddFunction("GetMinHeight", lunex::Fn<&MinHeight>);
    L.AddFunction("GetPreferredWidth", lunex::Fn<&PreferredWidth>);
    L.AddFunction("GetPreferredHeight", lunex::Fn<&PreferredHeight>);
    L.CloseStaticLibrary();
}

void Engine_UIVertexWrap::Register(lunex::LuaState& L) {
    using V = UIVertex;
    // UIVertex is a record without a base, so neither CommonObject nor a component chain applies
    // to it.
    L.OpenClass(lunex::RecordInfo<V>::Type());
    L.AddFunction("New", lunex::Ctor<V>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("simpleVert", lunex::Getter<&SimpleVert>, nullptr);
    // Getter and Setter get the same pointer to a data member, so these properties read and write
    // the field directly. That works only where the script type equals the field's type.
    L.AddVariable("position", lunex::Getter<&V::position>, lunex::Setter<&V::position>);
    L.AddVariable("normal", lunex::Getter<&V::normal>, lunex::Setter<&V::normal>);
    L.AddVariable("tangent", lunex::Getter<&V::tangent>, lunex::Setter<&V::tangent>);
    // The exception among the fields: it is stored as Color32 and seen as Color, so it needs the
    // converting pair of functions.
    L.AddVariable("color", lunex::Getter<&VertexColor>, lunex::Setter<&SetVertexColor>);
    L.AddVariable("uv0", lunex::Getter<&V::uv0>, lunex::Setter<&V::uv0>);
    L.AddVariable("uv1", lunex::Getter<&V::uv1>, lunex::Setter<&V::uv1>);
    L.AddVariable("uv2", lunex::Getter<&V::uv2>, lunex::Setter<&V::uv2>);
    L.AddVariable("uv3", lunex::Getter<&V::uv3>, lunex::Setter<&V::uv3>);
    L.CloseClass();
}

void Engine_UI_VertexHelperWrap::Register(lunex::LuaState& L) {
    using B = VertexBuffer;
    // The C++ class is VertexBuffer, while scripts know it as VertexHelper. Its base is Typed and
    // not Component, so it is created with New and attached to no object.
    L.OpenClass(B::StaticType(), &Typed::StaticType());
    L.AddFunction("New", lunex::Ctor<B>);
    L.AddFunction("Clear", lunex::Fn<&B::Clear>);
    L.AddFunction("Dispose", lunex::Fn<&B::Dispose>);
    // Pick selects the AddVert that takes a whole vertex out of the C++ overloads. AddVertUv2 and
    // AddVertUv4 have the same argument count and differ only in uv0, Vector2 or Vector4, so the
    // types have to be checked to choose between them.
    L.AddFunction("AddVert", lunex::CheckedOverloads<B, "AddVert", lunex::Pick<void(const UIVertex&)>(&B::AddVert),
                                                     &AddVertUv2, &AddVertUv4, &AddVertFull>);
    L.AddFunction("AddTriangle", lunex::Fn<&B::AddTriangle>);
    // Needs RawFn because the function reads the argument count itself and hands the caller's own
    // record back, which a plain typed signature would not express.
    L.AddFunction("PopulateUIVertex", lunex::RawFn<&PopulateUIVertex>);
    // The counterpart of PopulateUIVertex: to edit a vertex, a script fetches a copy, changes it
    // and stores it back with this call.
    L.AddFunction("SetUIVertex", lunex::Fn<&B::SetUIVertex>);
    L.AddFunction("__tostring", lunex::RawFn<&VertexBufferText>);
    L.AddVariable("currentVertCount", lunex::Getter<&B::currentVertCount>, nullptr);
    L.AddVariable("currentIndexCount", lunex::Getter<&B::currentIndexCount>, nullptr);
    L.CloseClass();
}
