/*
 * Exposes the rich-text element to scripts. Script functions are packed into closures that the
 * element stores as its listeners; these closures check at call time that the function and its
 * table are still alive, so a dead function is skipped without an error. Colours pass through
 * setters that also rebuild the text.
 */
#include "ui/widgets/UIGraphicTextWrap.h"

#include "lunex/Wrap.h"
#include "ui/widgets/LayoutPropertiesWrap.h"
#include "ui/widgets/UIGraphicText.h"

namespace {

using T = Kiv::UIGraphicText;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;

// The script listener is always called with two arguments: its table (nil without one) and the value.
T::ClickListener Bind(Fn fn, Table target) {
    // A nil function becomes an empty listener, so hasClickListener stays false instead of
    // reporting a closure that does nothing.
    if (!fn) return nullptr;
    return [fn = std::move(fn), target = std::move(target)](const std::string& value) {
        if (!fn->IsAlive()) return;
        // A table that has died since binding is passed as nil, which keeps the value in second
        // place.
        fn->Invoke<void>(target && target->IsAlive() ? target : Table{}, value);
    };
}

void AddClick1(T& self, Fn fn) { self.AddClickListener(Bind(std::move(fn), nullptr)); }
void AddClick2(T& self, Fn fn, Table target) { self.AddClickListener(Bind(std::move(fn), std::move(target))); }
// With a table the listener gets (table, centres, sizes), without one (centres, sizes).
void AddDraw2(T& self, Fn fn, Table target) {
    if (!fn) {
        self.AddDrawSpriteListener(nullptr);
        return;
    }
    self.AddDrawSpriteListener([fn = std::move(fn), target = std::move(target)](const std::vector<engine::Vector2>& centres,
                                                                                const std::vector<engine::Vector2>& sizes) {
        if (!fn->IsAlive()) return;
        // The argument count is settled at call time: if the table dies later, a listener bound
        // with one gets (centres, sizes) and finds the centres in first place.
        if (target && target->IsAlive()) {
            fn->Invoke<void>(target, centres, sizes);
        } else {
            fn->Invoke<void>(centres, sizes);
        }
    });
}
void AddDraw1(T& self, Fn fn) { AddDraw2(self, std::move(fn), nullptr); }
void Click(T& self, engine::PointerEventData* e) {
    // The element takes the event by reference, so nil has to end here as a script error.
    if (e == nullptr) throw lunex::NullReferenceError("OnPointerClick needs a pointer event");
    self.OnPointerClick(*e);
}

std::string LinkColor(const T& self) { return self.HyperLinkTextColor; }
void SetLinkColor(T& self, std::string v) {
    self.HyperLinkTextColor = std::move(v);
    // The link colour is written into the output text's markup, so a new colour shows once the
    // passes have run again.
    self.SetVerticesDirty();
}
std::string LineColor(const T& self) { return self.UnderlineColor; }
void SetLineColor(T& self, std::string v) {
    self.UnderlineColor = std::move(v);
    self.SetVerticesDirty();
}
float Interval(const T& self) { return self.DynamicTagSwitchInterval; }
void SetInterval(T& self, float v) { self.DynamicTagSwitchInterval = v; }

}  // namespace

void UIGraphicTextWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<T>();
    L.OpenClass(T::StaticType(), &engine::Text::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The two forms differ by the optional table: (function) or (function, table).
    L.AddFunction("AddClickListener", lunex::Overloads<T, "AddClickListener", &AddClick1, &AddClick2>);
    L.AddFunction("RemoveClickListener", lunex::Fn<&T::RemoveClickListener>);
    L.AddFunction("AddDrawSpriteListener", lunex::Overloads<T, "AddDrawSpriteListener", &AddDraw1, &AddDraw2>);
    L.AddFunction("RemoveDrawSpriteListener", lunex::Fn<&T::RemoveDrawSpriteListener>);
    L.AddFunction("SetVerticesDirty", lunex::Fn<&T::SetVerticesDirty>);
    L.AddFunction("OnPointerClick", lunex::Fn<&Click>);
    L.AddVariable("HyperLinkTextColor", lunex::Getter<&LinkColor>, lunex::Setter<&SetLinkColor>);
    L.AddVariable("UnderlineColor", lunex::Getter<&LineColor>, lunex::Setter<&SetLineColor>);
    L.AddVariable("DynamicTagSwitchInterval", lunex::Getter<&Interval>, lunex::Setter<&SetInterval>);
    // Has to come before CloseClass, as it adds to the class still open.
    Kiv::detail::AddLayoutProperties<T>(L);
    L.CloseClass();
}
