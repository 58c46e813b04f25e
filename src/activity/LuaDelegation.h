// The callback types that members bound for the module's scripts take, each read from a script
// with lunex::CheckDelegate (a function sets, {"+=", f} adds, {other, f} removes, nil is none, a
// callback object is itself; anything else is "expect valid Delegate"). One reporting callback per
// script function; a call runs protected and its errors go to the module state's error hook.
#pragma once

#include <string_view>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "lunex/CheckedDelegate.h"
#include "lunex/Delegate.h"
#include "lunex/EventBridge.h"

namespace com::quorrel::tessaly::LuaDelegation {

LUNEX_DELEGATE(StringAction, "System.Action`1[string]", void(std::string_view));
// The logger's hook: message, stack trace, level.
LUNEX_DELEGATE(LogHandler, "System.Action`3[string,string,int]", void(std::string_view, std::string_view, int));
LUNEX_DELEGATE(StringComparison, "System.Comparison`1[string]", int(std::string_view, std::string_view));
LUNEX_DELEGATE(StringPredicate, "System.Predicate`1[string]", bool(std::string_view));
// Identifier, tracking enabled, error text.
LUNEX_DELEGATE(AdvertisingIdentifierCallback, "Engine.Application.AdvertisingIdentifierCallback",
               void(std::string_view, bool, std::string_view));
// Text, stack trace, log type.
LUNEX_DELEGATE(LogCallback, "Engine.Application.LogCallback", void(std::string_view, std::string_view, int));
LUNEX_DELEGATE(LowMemoryCallback, "Engine.Application.LowMemoryCallback", void());
LUNEX_DELEGATE(WillRenderCanvases, "Engine.Canvas.WillRenderCanvases", void());
// The parameterless user-interface action: the listener type of the typed event bridges.
using UIAction = lunex::EventAction<>;
LUNEX_DELEGATE(ReapplyDrivenProperties, "Engine.RectTransform.ReapplyDrivenProperties", void(engine::RectTransform*));
// Text so far, character index, the character added -> the character to add (0 drops it).
LUNEX_DELEGATE(OnValidateInput, "Engine.UI.InputField.OnValidateInput", char16_t(std::string_view, int, char16_t));
// A layout element (its component) -> a length.
LUNEX_DELEGATE(LayoutElementFloat, "System.Func`2[Engine.UI.ILayoutElement,float]", float(engine::Component*));

}  // namespace com::quorrel::tessaly::LuaDelegation
