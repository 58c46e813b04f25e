// The six read-only layout properties of a text element, for script wrappers of text subclasses
// whose measuring first loads a run-time font.
#pragma once

#include "lunex/Wrap.h"

namespace Kiv::detail {

template <class T>
struct LayoutGetters {
    static float PreferredWidth(const T& self) { return self.preferredWidth(); }
    static float PreferredHeight(const T& self) { return self.preferredHeight(); }
    static float FlexibleWidth(const T& self) { return self.flexibleWidth(); }
    static float FlexibleHeight(const T& self) { return self.flexibleHeight(); }
    static float MinWidth(const T& self) { return self.minWidth(); }
    static float MinHeight(const T& self) { return self.minHeight(); }
};

template <class T>
void AddLayoutProperties(lunex::LuaState& L) {
    using P = LayoutGetters<T>;
    L.AddVariable("preferredWidth", lunex::Getter<&P::PreferredWidth>, nullptr);
    L.AddVariable("preferredHeight", lunex::Getter<&P::PreferredHeight>, nullptr);
    L.AddVariable("flexibleWidth", lunex::Getter<&P::FlexibleWidth>, nullptr);
    L.AddVariable("flexibleHeight", lunex::Getter<&P::FlexibleHeight>, nullptr);
    L.AddVariable("minWidth", lunex::Getter<&P::MinWidth>, nullptr);
    L.AddVariable("minHeight", lunex::Getter<&P::MinHeight>, nullptr);
}

}  // namespace Kiv::detail
