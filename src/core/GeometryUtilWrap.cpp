/*
 * Publishes GeometryUtil to scripts as a static library of plain functions. Methods that a single
 * pointer can name are bound directly. GetSurfaceNormalVec and GetSize, with two forms each, and
 * WorldTo2DCameraPoint, which writes through output arguments, go through small adapters instead.
 * The adapters hold no state and only forward, so a change in the maths belongs in GeometryUtil.
 */
#include "core/GeometryUtilWrap.h"

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "lunex/Wrap.h"

namespace {

using engine::Vector3;
using Framework::GeometryUtil;

// A bare pointer to an overloaded method is ambiguous, so each form gets a function name of its
// own for the overload list to refer to.
Vector3 NormalOfThree(Vector3 a, Vector3 b, Vector3 c) { return GeometryUtil::GetSurfaceNormalVec(a, b, c); }
Vector3 NormalOfCorners(const lunex::ArrayPtr<Vector3>& corners) { return GeometryUtil::GetSurfaceNormalVec(corners.get()); }

// With an axis the script gets one float, without it a Vector2, so the argument list also decides
// the return type.
float SizeOnAxis(const engine::RectTransform& rect, int axis) { return GeometryUtil::GetSize(rect, axis); }
engine::Vector2 SizeOf(const engine::RectTransform& rect) { return GeometryUtil::GetSize(rect); }

// The three outputs come after the eight inputs as placeholders and are returned after the flag.
bool WorldTo2DCameraPoint(float x, float y, float z, const engine::Camera& worldCamera,
                          const engine::RectTransform& planeOfUI, const engine::Camera* uiCamera, float offsetX,
                          float offsetY, lunex::Out<float> uiX, lunex::Out<float> uiY, lunex::Out<float> uiZ) {
    // uiCamera is the one pointer among the inputs, so it alone can be null; it is passed on as it
    // comes.
    return GeometryUtil::WorldTo2DCameraPoint(x, y, z, worldCamera, planeOfUI, uiCamera, offsetX, offsetY, uiX.Get(),
                                              uiY.Get(), uiZ.Get());
}

}  // namespace

void Framework_GeometryUtilWrap::Register(lunex::LuaState& L) {
    using T = GeometryUtil;
    // AddFunction names no library: it adds to the one open on L, so every addition must stay
    // between the open and the close.
    L.OpenStaticLibrary("GeometryUtil");
    L.AddFunction("IsFloatEqual", lunex::Fn<&T::IsFloatEqual>);
    L.AddFunction("IsPosEqual", lunex::Fn<&T::IsPosEqual>);
    L.AddFunction("SubstractAngle", lunex::Fn<&T::SubstractAngle>);
    L.AddFunction("AddAngle", lunex::Fn<&T::AddAngle>);
    L.AddFunction("GetSurfaceNormalVec", lunex::Overloads<T, "GetSurfaceNormalVec", &NormalOfThree, &NormalOfCorners>);
    L.AddFunction("CalculateAngleOfXAxis", lunex::Fn<&T::CalculateAngleOfXAxis>);
    L.AddFunction("GetViewHeight", lunex::Fn<&T::GetViewHeight>);
    L.AddFunction("GetViewWith", lunex::Fn<&T::GetViewWith>);
    L.AddFunction("ChangeVector2", lunex::Fn<&T::ChangeVector2>);
    L.AddFunction("ChangeVector3", lunex::Fn<&T::ChangeVector3>);
    L.AddFunction("ScreenTo3DWorldPoint", lunex::Fn<&T::ScreenTo3DWorldPoint>);
    // The unqualified name is the adapter above, which carries the Out parameters, and not the
    // method of T.
    L.AddFunction("WorldTo2DCameraPoint", lunex::Fn<&WorldTo2DCameraPoint>);
    L.AddFunction("GetWidth", lunex::Fn<&T::GetWidth>);
    L.AddFunction("GetHeight", lunex::Fn<&T::GetHeight>);
    L.AddFunction("GetSize", lunex::Overloads<T, "GetSize", &SizeOnAxis, &SizeOf>);
    L.AddFunction("SetWidth", lunex::Fn<&T::SetWidth>);
    L.AddFunction("SetHeight", lunex::Fn<&T::SetHeight>);
    L.AddFunction("SetSize", lunex::Fn<&T::SetSize>);
    L.AddFunction("SetAnchorPosX", lunex::Fn<&T::SetAnchorPosX>);
    L.AddFunction("SetAnchorPosY", lunex::Fn<&T::SetAnchorPosY>);
    L.AddFunction("RectContainsScreenPoint", lunex::Fn<&T::RectContainsScreenPoint>);
    L.AddFunction("LocalToCanvasPos", lunex::Fn<&T::LocalToCanvasPos>);
    L.AddFunction("LocalToScreenPos", lunex::Fn<&T::LocalToScreenPos>);
    L.AddFunction("ScreenToLocalPos", lunex::Fn<&T::ScreenToLocalPos>);
    L.CloseStaticLibrary();
}
