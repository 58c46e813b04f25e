/*
 * Gives scripts the picture loaders and the sprite animation component DynamicGraphic. The two
 * icon loaders share one template that holds their adapters and adds the common names to whichever
 * class is open; the other two have adapters of their own. Script functions meant as host
 * callbacks arrive as delegates and are wrapped into the std::function types the loaders store.
 * Each Register opens its class, adds the names and closes it again.
 */
#include "ui/widgets/ImageLoadersWrap.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/DynamicGraphic.h"
#include "ui/widgets/ImageLoaders.h"

namespace {

using Framework::IconImageLoader;
using Framework::ImageWWW;
using Kiv::DynamicGraphic;
using Url = std::optional<std::string>;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using Size = Delegates::System_Action_float_float;
using Action = Delegates::System_Action;

// Overloads by argument count alone, so that a plain function reaches the host form:
// (url), (url, function: turned into the host callback) and (url, function, table: kept as the
// script listener).
template <class T>
struct IconForms {
    static void Set1(T& self, const Url& url) { self.SetImage(url); }
    static void Set2(T& self, const Url& url, Size d) {
        IconImageLoader::SizeCallback callback;
        // An empty delegate leaves the callback empty. Wrapped in a lambda it would look like a
        // real callback to the loader's null test, and the empty delegate would then be called.
        if (d) callback = [d = std::move(d)](float w, float h) { d(w, h); };
        self.SetImage(url, std::move(callback));
    }
    static void Set3(T& self, const Url& url, Fn f, Table t) { self.SetImage(url, std::move(f), std::move(t)); }
    static void Clear(T& self) { self.ClearImage(); }
    static Url GetUrl(T& self) { return self.bgUrl; }
    // Changes the stored path without loading anything. Since SetImage compares against it,
    // setting bgUrl to "a" and then calling SetImage("a") does nothing.
    static void SetUrl(T& self, Url url) { self.bgUrl = std::move(url); }
    static engine::Image* GetImage(T& self) { return self.image(); }

    static void Register(lunex::LuaState& L) {
        // Get and GetFrom are static members of the concrete class, each adding its own component
        // type, so T has to declare both.
        L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
        L.AddFunction("GetFrom", lunex::CheckedOverloads<T, "GetFrom", &T::GetFrom>);
        L.AddFunction("SetImage", lunex::Overloads<T, "SetImage", &Set1, &Set2, &Set3>);
        L.AddFunction("ClearImage", lunex::CheckedOverloads<T, "ClearImage", &Clear>);
        L.AddFunction("__eq", lunex::ObjectEq);
        L.AddFunction("__tostring", lunex::ToString);
        L.AddVariable("bgUrl", lunex::Getter<&GetUrl>, lunex::Setter<&SetUrl>);
        // Reading it performs the loader's one-time lookup if that has not happened yet.
        L.AddVariable("image", lunex::Getter<&GetImage>, nullptr);
    }
};

// The engine's texture wrap modes by number: repeat 0, clamp 1, mirror 2, mirror once 3.
void SetWrapMode(Framework::ImageBigBG& self, int mode) {
    // Tested before the cast, which would turn any number into an enum value without complaint: 3
    // passes as mirror once, 4 throws.
    if (mode < 0 || mode > 3) throw std::invalid_argument("ImageBigBG.SetWrapMode: no wrap mode " + std::to_string(mode));
    self.SetWrapMode(static_cast<engine::TextureWrapMode>(mode));
}

void WwwSet1(ImageWWW& self, const Url& url) { self.SetImage(url); }
void WwwSet2(ImageWWW& self, const Url& url, Action d) {
    ImageWWW::Loaded callback;
    // The same guard as in the icon form: without a delegate the loader gets an empty callback and
    // skips the call.
    if (d) callback = [d = std::move(d)] { d(); };
    self.SetImage(url, std::move(callback));
}
void WwwClear(ImageWWW& self) { self.ClearImage(); }
engine::Image* WwwImage(ImageWWW& self) { return self.image(); }

// The only form offered for this component: a path together with a function and its table, both
// handed over by move.
void SetAsset(DynamicGraphic& self, const Url& url, Fn f, Table t) { self.SetSpriteAsset(url, std::move(f), std::move(t)); }
void ClearAsset(DynamicGraphic& self) { self.ClearSpriteAsset(); }
float GetInterval(DynamicGraphic& self) { return self.FrameInterval; }
void SetInterval(DynamicGraphic& self, float v) { self.FrameInterval = v; }
engine::Image* GraphicImage(DynamicGraphic& self) { return self.image(); }

}  // namespace

void Framework_ImageBigBGWrap::Register(lunex::LuaState& L) {
    using T = Framework::ImageBigBG;
    // The base named here is Component, not the shared loader class, which is not registered in
    // this code. That is why the common functions are added to each icon class separately.
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    IconForms<T>::Register(L);
    // Added outside the template because ImageBigBG alone has this method.
    L.AddFunction("SetWrapMode", lunex::CheckedOverloads<T, "SetWrapMode", &SetWrapMode>);
    L.CloseClass();
}

void Framework_ImageDynIconWrap::Register(lunex::LuaState& L) {
    using T = Framework::ImageDynIcon;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    IconForms<T>::Register(L);
    L.CloseClass();
}

// Offers fewer names than the icon loaders: there is no GetFrom, no form with a listener table,
// and the requested URL cannot be read or set.
void Framework_ImageWWWWrap::Register(lunex::LuaState& L) {
    using T = ImageWWW;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("SetImage", lunex::Overloads<T, "SetImage", &WwwSet1, &WwwSet2>);
    L.AddFunction("ClearImage", lunex::CheckedOverloads<T, "ClearImage", &WwwClear>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("image", lunex::Getter<&WwwImage>, nullptr);
    L.CloseClass();
}

void Kiv_DynamicGraphicWrap::Register(lunex::LuaState& L) {
    using T = DynamicGraphic;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("SetSpriteAsset", lunex::CheckedOverloads<T, "SetSpriteAsset", &SetAsset>);
    L.AddFunction("ClearSpriteAsset", lunex::CheckedOverloads<T, "ClearSpriteAsset", &ClearAsset>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Reads and writes the component's field directly, with no further call when the value
    // changes.
    L.AddVariable("FrameInterval", lunex::Getter<&GetInterval>, lunex::Setter<&SetInterval>);
    L.AddVariable("image", lunex::Getter<&GraphicImage>, nullptr);
    L.CloseClass();
}
