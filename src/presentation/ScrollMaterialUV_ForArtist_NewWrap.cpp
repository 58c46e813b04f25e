/*
 * Publishes the scroller component to scripts as a class derived from the engine's Component.
 * Register opens the class, adds equality, text conversion and the properties, then closes it, so
 * each addition must stay between OpenClass and CloseClass. Most properties go through Get and
 * Set, which reach the fields by member pointer.
 */
#include "presentation/ScrollMaterialUV_ForArtist_NewWrap.h"

#include <type_traits>
#include <utility>

#include "lunex/Wrap.h"
#include "presentation/MaterialAnimators.h"

namespace {

using T = Kiv::ScrollMaterialUV_ForArtist_New;
using Framework::ScrollMaterialUVBase;

// The shared fields live in the scrollers' common base, which scripts do not know.
template <auto M>
auto Get(T& self) {
    // A T converts to its base here, so a pointer to a ScrollMaterialUVBase member works on it.
    return self.*M;
}
// The member access yields a reference type; stripping it turns float& into float, so value
// arrives as a copy.
template <auto M>
void Set(T& self, std::remove_reference_t<decltype(std::declval<T&>().*M)> value) {
    self.*M = value;
}

}  // namespace

void Kiv_ScrollMaterialUV_ForArtist_NewWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("scrollSpeed_X", lunex::Getter<&Get<&ScrollMaterialUVBase::scrollSpeed_X>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::scrollSpeed_X>>);
    L.AddVariable("Random_X", lunex::Getter<&Get<&ScrollMaterialUVBase::Random_X>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::Random_X>>);
    L.AddVariable("scrollSpeed_Y", lunex::Getter<&Get<&ScrollMaterialUVBase::scrollSpeed_Y>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::scrollSpeed_Y>>);
    L.AddVariable("Random_Y", lunex::Getter<&Get<&ScrollMaterialUVBase::Random_Y>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::Random_Y>>);
    L.AddVariable("isOffsetXRandom", lunex::Getter<&Get<&ScrollMaterialUVBase::isOffsetXRandom>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::isOffsetXRandom>>);
    L.AddVariable("isOffsetYRandom", lunex::Getter<&Get<&ScrollMaterialUVBase::isOffsetYRandom>>,
                  lunex::Setter<&Set<&ScrollMaterialUVBase::isOffsetYRandom>>);
    // Named through T itself, so it needs no Get or Set.
    L.AddVariable("isResetPosition", lunex::Getter<&T::isResetPosition>, lunex::Setter<&T::isResetPosition>);
    L.CloseClass();
}
