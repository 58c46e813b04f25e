/*
 * Binds the polygon image and the empty touch area for scripts, each in its own Register, with two
 * adapters for the polygon's hit tests.
 */
#include "ui/widgets/HitShapesWrap.h"

#include <vector>

#include "engine/Camera.h"
#include "lunex/Wrap.h"
#include "ui/widgets/HitShapes.h"

namespace {

using Framework::ImagePolygon;

// False stands for a point outside the outline as well as for an element without a usable
// collider; a script cannot tell the two apart.
bool IsValid(ImagePolygon& self, engine::Vector2 screenPoint, engine::Camera* eventCamera) {
    return self.IsRaycastLocationValid(screenPoint, eventCamera);
}
// Tests a list the script supplies, without a component or collider. Nothing is converted, so the
// outline and the point must share one coordinate space. An empty list gives false.
bool Contains(std::vector<engine::Vector2> points, engine::Vector2 p) { return ImagePolygon::ContainsPoint(points, p); }

}  // namespace

void Framework_ImagePolygonWrap::Register(lunex::LuaState& L) {
    using T = ImagePolygon;
    L.OpenClass(T::StaticType(), &engine::Image::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("IsRaycastLocationValid", lunex::CheckedOverloads<T, "IsRaycastLocationValid", &IsValid>);
    L.AddFunction("ContainsPoint", lunex::CheckedOverloads<T, "ContainsPoint", &Contains>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void EmptyRaycastWrap::Register(lunex::LuaState& L) {
    L.OpenClass(EmptyRaycast::StaticType(), &engine::MaskableGraphic::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
