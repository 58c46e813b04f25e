/*
 * Binds the animation helpers to scripts. Since C++ default arguments do not carry over to
 * function pointers, each permitted argument count has its own small function, and the digit in
 * its name is that count. These functions pack the script function and table into a Handler
 * through H and forward to CSTweenUtils, whose sequence they return unchanged. Register then
 * groups them by helper name, so a new form has to be written above and also listed there before
 * scripts can call it.
 */
#include "ui/widgets/CSTweenUtilsWrap.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/TweenWrap.h"  // the script form of the ease
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lunex/Wrap.h"
#include "ui/widgets/CSTweenUtils.h"

namespace {

using Kiv::CSTweenUtils;
using engine::Vector2;
using engine::Vector3;
using Ease = mw::tween::Ease;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using Seq = CSTweenUtils::SequencePtr;
using Points = std::vector<Vector3>;

// Arguments left out become null, which the completion code takes as no function to call or no
// table to pass.
CSTweenUtils::Handler H(Fn fn = nullptr, Table table = nullptr) { return {std::move(fn), std::move(table)}; }

// Trailing parameters with a default may be left out: one overload per length.
Seq MovePath5(engine::Transform* t, bool w, Points p, float d, Fn f) { return CSTweenUtils::TwixelMovePath(t, w, std::move(p), d, H(f)); }
// The points arrive by value and are moved on, so the list is not copied again on its way to the
// tween.
Seq MovePath6(engine::Transform* t, bool w, Points p, float d, Fn f, Table tb) {
    return CSTweenUtils::TwixelMovePath(t, w, std::move(p), d, H(f, tb));
}
// The ease comes last, so a script that wants to set it must also fill the function and table
// positions.
Seq MovePath7(engine::Transform* t, bool w, Points p, float d, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelMovePath(t, w, std::move(p), d, H(f, tb), e);
}

// The shortest form leaves the handler at its default, so no script function is called.
// TwixelMovePath has no such form because its handler parameter has no default.
Seq PathLoop4(engine::Transform* t, bool w, Points p, float d) { return CSTweenUtils::TwixelPathLoop(t, w, std::move(p), d); }
Seq PathLoop5(engine::Transform* t, bool w, Points p, float d, Fn f) { return CSTweenUtils::TwixelPathLoop(t, w, std::move(p), d, H(f)); }
Seq PathLoop6(engine::Transform* t, bool w, Points p, float d, Fn f, Table tb) {
    return CSTweenUtils::TwixelPathLoop(t, w, std::move(p), d, H(f, tb));
}
Seq PathLoop7(engine::Transform* t, bool w, Points p, float d, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelPathLoop(t, w, std::move(p), d, H(f, tb), e);
}

// The loop flag has no default, so it is present even in the shortest form.
Seq Rotate5(engine::Transform* t, bool w, Vector3 v, float d, bool loop) { return CSTweenUtils::TwixelRotate(t, w, v, d, loop); }
Seq Rotate6(engine::Transform* t, bool w, Vector3 v, float d, bool loop, Fn f) {
    return CSTweenUtils::TwixelRotate(t, w, v, d, loop, H(f));
}
Seq Rotate7(engine::Transform* t, bool w, Vector3 v, float d, bool loop, Fn f, Table tb) {
    return CSTweenUtils::TwixelRotate(t, w, v, d, loop, H(f, tb));
}
Seq Rotate8(engine::Transform* t, bool w, Vector3 v, float d, bool loop, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelRotate(t, w, v, d, loop, H(f, tb), e);
}

// The fade's target is a scene object, or any component of one.
engine::SceneObject* ObjectOf(engine::Component* c) { return c == nullptr ? nullptr : &c->sceneObject(); }
// The first of two families with the same argument counts: these take the scene object itself, the
// FadeC ones a component.
Seq Fade4(engine::SceneObject* o, float s, float e, float d) { return CSTweenUtils::TwixelFade(o, s, e, d); }
Seq Fade5(engine::SceneObject* o, float s, float e, float d, Fn f) { return CSTweenUtils::TwixelFade(o, s, e, d, H(f)); }
Seq Fade6(engine::SceneObject* o, float s, float e, float d, Fn f, Table tb) { return CSTweenUtils::TwixelFade(o, s, e, d, H(f, tb)); }
// ObjectOf passes a null component on as a null object, so TwixelFade returns its null sequence
// just as for a missing object.
Seq FadeC4(engine::Component* c, float s, float e, float d) { return CSTweenUtils::TwixelFade(ObjectOf(c), s, e, d); }
Seq FadeC5(engine::Component* c, float s, float e, float d, Fn f) { return CSTweenUtils::TwixelFade(ObjectOf(c), s, e, d, H(f)); }
Seq FadeC6(engine::Component* c, float s, float e, float d, Fn f, Table tb) {
    return CSTweenUtils::TwixelFade(ObjectOf(c), s, e, d, H(f, tb));
}

// Scaling has no form without a function, since its handler parameter has no default; the slider,
// number, size, shake and text helpers are alike in this.
Seq Scale4(engine::Transform* t, Vector3 v, float d, Fn f) { return CSTweenUtils::TwixelScale(t, v, d, H(f)); }
Seq Scale5(engine::Transform* t, Vector3 v, float d, Fn f, Table tb) { return CSTweenUtils::TwixelScale(t, v, d, H(f, tb)); }
Seq Scale6(engine::Transform* t, Vector3 v, float d, Fn f, Table tb, Ease e) { return CSTweenUtils::TwixelScale(t, v, d, H(f, tb), e); }

// The snap flag takes up a position in each slider form, so the function is the sixth argument.
Seq Slider6(engine::Slider* s, float a, float b, float d, bool snap, Fn f) { return CSTweenUtils::TwixelSlider(s, a, b, d, snap, H(f)); }
Seq Slider7(engine::Slider* s, float a, float b, float d, bool snap, Fn f, Table tb) {
    return CSTweenUtils::TwixelSlider(s, a, b, d, snap, H(f, tb));
}
Seq Slider8(engine::Slider* s, float a, float b, float d, bool snap, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelSlider(s, a, b, d, snap, H(f, tb), e);
}

using Desc = std::optional<std::string>;
// The description is optional: without one the text shows the bare number. A malformed one throws
// from TwixelNumber before any tween is made.
Seq Number6(engine::Text* t, std::int32_t a, std::int32_t b, Desc desc, float d, Fn f) {
    return CSTweenUtils::TwixelNumber(t, a, b, desc, d, H(f));
}
Seq Number7(engine::Text* t, std::int32_t a, std::int32_t b, Desc desc, float d, Fn f, Table tb) {
    return CSTweenUtils::TwixelNumber(t, a, b, desc, d, H(f, tb));
}
Seq Number8(engine::Text* t, std::int32_t a, std::int32_t b, Desc desc, float d, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelNumber(t, a, b, desc, d, H(f, tb), e);
}

// Arguments are the target, the size to reach and the duration, then the function; the longer
// forms add the table and the ease.
Seq Size4(engine::RectTransform* r, Vector2 v, float d, Fn f) { return CSTweenUtils::TwixelSizeDelta(r, v, d, H(f)); }
Seq Size5(engine::RectTransform* r, Vector2 v, float d, Fn f, Table tb) { return CSTweenUtils::TwixelSizeDelta(r, v, d, H(f, tb)); }
Seq Size6(engine::RectTransform* r, Vector2 v, float d, Fn f, Table tb, Ease e) {
    return CSTweenUtils::TwixelSizeDelta(r, v, d, H(f, tb), e);
}

// The shake forms stop at nine arguments, because TwixelShake takes no ease.
Seq Shake8(engine::Transform* t, float d, float s, std::int32_t v, float r, bool snap, bool fade, Fn f) {
    return CSTweenUtils::TwixelShake(t, d, s, v, r, snap, fade, H(f));
}
Seq Shake9(engine::Transform* t, float d, float s, std::int32_t v, float r, bool snap, bool fade, Fn f, Table tb) {
    return CSTweenUtils::TwixelShake(t, d, s, v, r, snap, fade, H(f, tb));
}

// The text is moved through to the tween. As with the shake, the longest form ends at the table.
Seq Text5(engine::Text* t, std::string v, float d, bool rich, Fn f) { return CSTweenUtils::TwixelText(t, std::move(v), d, rich, H(f)); }
Seq Text6(engine::Text* t, std::string v, float d, bool rich, Fn f, Table tb) {
    return CSTweenUtils::TwixelText(t, std::move(v), d, rich, H(f, tb));
}

// The helpers are static and keep nothing in the object, so an instance made by a script holds no
// animation state.
std::shared_ptr<CSTweenUtils> New() { return std::make_shared<CSTweenUtils>(); }

}  // namespace

void Kiv_CSTweenUtilsWrap::Register(lunex::LuaState& L) {
    using T = CSTweenUtils;
    engine::RegisterType<T>();
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("TwixelMovePath", lunex::Overloads<T, "TwixelMovePath", &MovePath5, &MovePath6, &MovePath7>);
    L.AddFunction("TwixelPathLoop", lunex::Overloads<T, "TwixelPathLoop", &PathLoop4, &PathLoop5, &PathLoop6, &PathLoop7>);
    L.AddFunction("TwixelRotate", lunex::Overloads<T, "TwixelRotate", &Rotate5, &Rotate6, &Rotate7, &Rotate8>);
    // Each of the counts 4, 5 and 6 occurs twice, so the count alone does not settle the overload;
    // the type of the first argument has to separate a scene object from a component.
    L.AddFunction("TwixelFade", lunex::Overloads<T, "TwixelFade", &Fade4, &Fade5, &Fade6, &FadeC4, &FadeC5, &FadeC6>);
    L.AddFunction("TwixelScale", lunex::Overloads<T, "TwixelScale", &Scale4, &Scale5, &Scale6>);
    L.AddFunction("TwixelSlider", lunex::Overloads<T, "TwixelSlider", &Slider6, &Slider7, &Slider8>);
    L.AddFunction("TwixelNumber", lunex::Overloads<T, "TwixelNumber", &Number6, &Number7, &Number8>);
    L.AddFunction("TwixelSizeDelta", lunex::Overloads<T, "TwixelSizeDelta", &Size4, &Size5, &Size6>);
    L.AddFunction("TwixelShake", lunex::Overloads<T, "TwixelShake", &Shake8, &Shake9>);
    L.AddFunction("TwixelText", lunex::Overloads<T, "TwixelText", &Text5, &Text6>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
