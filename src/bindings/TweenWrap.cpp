/*
 * Exposes tweens, sequences and eases to scripts through small free functions that Lua can call. A
 * script call reaches one of these functions, which converts the arguments, calls the middleware
 * and hands back a shared pointer that keeps the tween usable for the next chained call. The
 * Register functions bind them by name, and each opens a class or enumeration, adds its members
 * and closes it again. Tween is named as the base of Sequence and Tweener. No state is kept here:
 * the default ease and the running tweens belong to the middleware.
 */
#include "bindings/TweenWrap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "engine/Object.h"
#include "lunex/Wrap.h"
#include "middleware/tween/Tweens.h"

namespace {

using mw::tween::Ease;
using mw::tween::Sequence;
using mw::tween::Tween;
using mw::tween::Tweener;
using mw::tween::Tweens;
using ObjectRef = engine::Ref<engine::Object>;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;
using Callback = Delegates::Tweening_TweenCallback;

// A script function as a tween callback; none stays none.
mw::tween::Callback ToCallback(const Callback& d) {
    // An empty delegate must become a null callback here; wrapped in the lambda below, it would
    // look like a real callback and be called with nothing behind it.
    if (!d) return nullptr;
    // The delegate is captured by value, so the script function it holds stays referenced for as
    // long as the tween keeps the callback.
    return [d] { d(); };
}

// Settings return the tween itself, so that scripts can chain them.
TweenPtr Self(Tween& t) { return t.shared_from_this(); }

// Two functions of different arity stand for one script name, because a default argument is not
// part of a function pointer's type. This one leaves the choice of completing to the middleware.
void Kill0(Tween& t) { t.Kill(); }
void Kill1(Tween& t, bool complete) { t.Kill(complete); }
void Complete(Tween& t) { t.Complete(); }
void Pause(Tween& t) { t.Pause(); }
void Play(Tween& t) { t.Play(); }
bool IsActive(Tween& t) { return t.IsActive(); }
bool IsPlaying(Tween& t) { return t.IsPlaying(); }
bool IsComplete(Tween& t) { return t.IsComplete(); }
// The setter below answers a plain reference, which Self turns back into a shared pointer. That
// works only for a tween already owned by a shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr.
TweenPtr SetEase1(Tween& t, Ease e) { return Self(t.SetEase(e)); }
// The forms with extra parameters pass them on unchanged; where a script leaves them out, the
// shorter form lets the middleware use its own.
TweenPtr SetEase2(Tween& t, Ease e, double p1) { return Self(t.SetEase(e, p1)); }
TweenPtr SetEase3(Tween& t, Ease e, double p1, double p2) { return Self(t.SetEase(e, p1, p2)); }
TweenPtr SetLoops(Tween& t, int loops) { return Self(t.SetLoops(loops)); }
TweenPtr SetAutoKill(Tween& t, bool on) { return Self(t.SetAutoKill(on)); }
TweenPtr SetIgnoreTimeScale(Tween& t, bool on) { return Self(t.SetIgnoreTimeScale(on)); }
TweenPtr SetTarget(Tween& t, ObjectRef target) { return Self(t.SetTarget(std::move(target))); }
TweenPtr SetIdObject(Tween& t, ObjectRef id) {
    // An empty reference sets a default-constructed id, rather than an id that wraps an object
    // reference pointing nowhere.
    if (!id) return Self(t.SetId({}));
    return Self(t.SetId(std::move(id)));
}
TweenPtr SetIdNumber(Tween& t, double id) { return Self(t.SetId(id)); }
TweenPtr SetIdText(Tween& t, std::string id) { return Self(t.SetId(std::move(id))); }
// The four hooks from here on go through ToCallback, so an empty script function reaches the tween
// as a null callback.
TweenPtr OnUpdate(Tween& t, Callback cb) { return Self(t.OnUpdate(ToCallback(cb))); }
TweenPtr OnStepComplete(Tween& t, Callback cb) { return Self(t.OnStepComplete(ToCallback(cb))); }
TweenPtr OnComplete(Tween& t, Callback cb) { return Self(t.OnComplete(ToCallback(cb))); }
TweenPtr OnKill(Tween& t, Callback cb) { return Self(t.OnKill(ToCallback(cb))); }

// shared_from_this answers a pointer to Tween, since it comes from the base. The static cast is
// valid because s is already a Sequence, and it keeps Append and Join available to the next call
// in the chain.
SequencePtr SelfSequence(Sequence& s) { return std::static_pointer_cast<Sequence>(s.shared_from_this()); }
SequencePtr Append(Sequence& s, TweenPtr t) { return SelfSequence(s.Append(t)); }
SequencePtr Join(Sequence& s, TweenPtr t) { return SelfSequence(s.Join(t)); }
SequencePtr AppendCallback(Sequence& s, Callback cb) { return SelfSequence(s.AppendCallback(ToCallback(cb))); }
SequencePtr AppendInterval(Sequence& s, float seconds) { return SelfSequence(s.AppendInterval(seconds)); }

std::shared_ptr<Tweener> To(Delegates::Tweening_Core_Getter_float getter, Delegates::Tweening_Core_Setter_float setter,
                            float endValue, float duration) {
    // Both functions are checked before the tween exists, so the script gets the error at its own
    // call and not later, when the tween first reads or writes the value.
    if (!getter || !setter) throw std::invalid_argument("Tweens.To: the getter and the setter must be functions");
    // The lambdas own copies of both delegates, because the parameters are gone once this function
    // returns while the tween still has to call them.
    return Tweens::To<float>([getter] { return getter(); }, [setter](float v) { setter(v); }, endValue, duration);
}
SequencePtr NewSequence() { return Tweens::NewSequence(); }
// KillAll() or KillAll(complete).
int KillAll(lunex::VarArgs<bool> complete) {
    // The variable argument list accepts any number of booleans, so the upper limit is enforced by
    // hand: none or one passes, while KillAll(true, false) raises an error that carries the count
    // 2.
    if (complete.values.size() > 1) throw lunex::LuaException(lunex::detail::CountMessage(static_cast<int>(complete.values.size())));
    // The emptiness test must come first, as it keeps values[0] from being read on an empty list.
    // KillAll() therefore means false and KillAll(true) means true.
    return Tweens::KillAll(!complete.values.empty() && complete.values[0]);
}
int KillObject1(ObjectRef o) { return Tweens::Kill(o.Get()); }
int KillObject2(ObjectRef o, bool complete) { return Tweens::Kill(o.Get(), complete); }
// Numbers and texts are wrapped in an explicit TweenId, the same kind of key that SetId stores,
// whereas the object forms pass the bare pointer to another form of Kill.
int KillNumber1(double id) { return Tweens::Kill(mw::tween::TweenId(id)); }
int KillNumber2(double id, bool complete) { return Tweens::Kill(mw::tween::TweenId(id), complete); }
int KillText1(std::string id) { return Tweens::Kill(mw::tween::TweenId(std::move(id))); }
int KillText2(std::string id, bool complete) { return Tweens::Kill(mw::tween::TweenId(std::move(id)), complete); }
Ease DefaultEase() { return Tweens::defaultEase(); }
void SetDefaultEase(Ease e) { Tweens::SetDefaultEase(e); }
int ActiveCount() { return Tweens::ActiveCount(); }

}  // namespace

void Tweening_TweenWrap::Register(lunex::LuaState& L) {
    using T = Tween;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    // Overloads chooses between the listed functions by the script's arguments: tween:Kill() runs
    // Kill0 and tween:Kill(true) runs Kill1.
    L.AddFunction("Kill", lunex::Overloads<T, "Kill", &Kill0, &Kill1>);
    L.AddFunction("Complete", lunex::Fn<&Complete>);
    L.AddFunction("Pause", lunex::Fn<&Pause>);
    L.AddFunction("Play", lunex::Fn<&Play>);
    L.AddFunction("IsActive", lunex::Fn<&IsActive>);
    L.AddFunction("IsPlaying", lunex::Fn<&IsPlaying>);
    L.AddFunction("IsComplete", lunex::Fn<&IsComplete>);
    L.AddFunction("SetEase", lunex::Overloads<T, "SetEase", &SetEase1, &SetEase2, &SetEase3>);
    L.AddFunction("SetLoops", lunex::Fn<&SetLoops>);
    L.AddFunction("SetAutoKill", lunex::Fn<&SetAutoKill>);
    L.AddFunction("SetIgnoreTimeScale", lunex::Fn<&SetIgnoreTimeScale>);
    L.AddFunction("SetTarget", lunex::Fn<&SetTarget>);
    // These three take the same number of arguments, so only the type of the id can tell them
    // apart.
    L.AddFunction("SetId", lunex::Overloads<T, "SetId", &SetIdObject, &SetIdNumber, &SetIdText>);
    L.AddFunction("OnUpdate", lunex::Fn<&OnUpdate>);
    L.AddFunction("OnStepComplete", lunex::Fn<&OnStepComplete>);
    L.AddFunction("OnComplete", lunex::Fn<&OnComplete>);
    L.AddFunction("OnKill", lunex::Fn<&OnKill>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.CloseClass();
}

void Tweening_SequenceWrap::Register(lunex::LuaState& L) {
    // Only what a sequence adds is registered here; the shared functions such as Kill and SetEase
    // are left to the base class named in this call.
    L.OpenClass(Sequence::StaticType(), &Tween::StaticType());
    L.AddFunction("Append", lunex::Fn<&Append>);
    L.AddFunction("Join", lunex::Fn<&Join>);
    L.AddFunction("AppendCallback", lunex::Fn<&AppendCallback>);
    L.AddFunction("AppendInterval", lunex::Fn<&AppendInterval>);
    L.CloseClass();
}

void Tweening_EaseWrap::Register(lunex::LuaState& L) {
    using E = Ease;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // The null setter makes the entry read-only. The text is what scripts write and the template
    // argument is the value they get, so the two must be kept in step by hand for a new ease.
    L.AddVariable("Unset", lunex::EnumValue<E::Unset>, nullptr);
    L.AddVariable("Linear", lunex::EnumValue<E::Linear>, nullptr);
    L.AddVariable("InSine", lunex::EnumValue<E::InSine>, nullptr);
    L.AddVariable("OutSine", lunex::EnumValue<E::OutSine>, nullptr);
    L.AddVariable("InOutSine", lunex::EnumValue<E::InOutSine>, nullptr);
    L.AddVariable("InQuad", lunex::EnumValue<E::InQuad>, nullptr);
    L.AddVariable("OutQuad", lunex::EnumValue<E::OutQuad>, nullptr);
    L.AddVariable("InOutQuad", lunex::EnumValue<E::InOutQuad>, nullptr);
    L.AddVariable("InCubic", lunex::EnumValue<E::InCubic>, nullptr);
    L.AddVariable("OutCubic", lunex::EnumValue<E::OutCubic>, nullptr);
    L.AddVariable("InOutCubic", lunex::EnumValue<E::InOutCubic>, nullptr);
    L.AddVariable("InQuart", lunex::EnumValue<E::InQuart>, nullptr);
    L.AddVariable("OutQuart", lunex::EnumValue<E::OutQuart>, nullptr);
    L.AddVariable("InOutQuart", lunex::EnumValue<E::InOutQuart>, nullptr);
    L.AddVariable("InQuint", lunex::EnumValue<E::InQuint>, nullptr);
    L.AddVariable("OutQuint", lunex::EnumValue<E::OutQuint>, nullptr);
    L.AddVariable("InOutQuint", lunex::EnumValue<E::InOutQuint>, nullptr);
    L.AddVariable("InExpo", lunex::EnumValue<E::InExpo>, nullptr);
    L.AddVariable("OutExpo", lunex::EnumValue<E::OutExpo>, nullptr);
    L.AddVariable("InOutExpo", lunex::EnumValue<E::InOutExpo>, nullptr);
    L.AddVariable("InCirc", lunex::EnumValue<E::InCirc>, nullptr);
    L.AddVariable("OutCirc", lunex::EnumValue<E::OutCirc>, nullptr);
    L.AddVariable("InOutCirc", lunex::EnumValue<E::InOutCirc>, nullptr);
    L.AddVariable("InElastic", lunex::EnumValue<E::InElastic>, nullptr);
    L.AddVariable("OutElastic", lunex::EnumValue<E::OutElastic>, nullptr);
    L.AddVariable("InOutElastic", lunex::EnumValue<E::InOutElastic>, nullptr);
    L.AddVariable("InBack", lunex::EnumValue<E::InBack>, nullptr);
    L.AddVariable("OutBack", lunex::EnumValue<E::OutBack>, nullptr);
    L.AddVariable("InOutBack", lunex::EnumValue<E::InOutBack>, nullptr);
    L.AddVariable("InBounce", lunex::EnumValue<E::InBounce>, nullptr);
    L.AddVariable("OutBounce", lunex::EnumValue<E::OutBounce>, nullptr);
    L.AddVariable("InOutBounce", lunex::EnumValue<E::InOutBounce>, nullptr);
    L.AddVariable("Flash", lunex::EnumValue<E::Flash>, nullptr);
    L.AddVariable("InFlash", lunex::EnumValue<E::InFlash>, nullptr);
    L.AddVariable("OutFlash", lunex::EnumValue<E::OutFlash>, nullptr);
    L.AddVariable("InOutFlash", lunex::EnumValue<E::InOutFlash>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Tweening_TweensWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Tweens::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("To", lunex::Fn<&To>);
    // Scripts see this function as Tweens.Sequence, although the C++ function has another name.
    L.AddFunction("Sequence", lunex::Fn<&NewSequence>);
    L.AddFunction("KillAll", lunex::Fn<&KillAll>);
    // The one-argument forms for object, number and text are followed by their two-argument forms.
    // For example, Kill("menu", true) ends in KillText2 and Kill(7) in KillNumber1.
    L.AddFunction("Kill", lunex::Overloads<Tweens, "Kill", &KillObject1, &KillNumber1, &KillText1, &KillObject2,
                                           &KillNumber2, &KillText2>);
    L.AddFunction("ActiveCount", lunex::Fn<&ActiveCount>);
    // Unlike the ease values, this variable has a setter too, so a script assignment changes the
    // default held by the middleware.
    L.AddVariable("defaultEase", lunex::Getter<&DefaultEase>, lunex::Setter<&SetDefaultEase>);
    L.CloseClass();
}

void Tweening_Core_TweenerWrap::Register(lunex::LuaState& L) {
    // No functions are added, but the class must still be registered, since Tweens.To answers a
    // Tweener and scripts need a class for it.
    L.OpenClass(Tweener::StaticType(), &Tween::StaticType());
    L.CloseClass();
}
