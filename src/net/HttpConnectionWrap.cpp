/*
 * Exposes the HTTP component to scripts. RequestWithForm is a raw Lua function that checks the
 * count and types of its arguments before converting them, then forwards to the native method and
 * returns no values. The Register functions declare the class and its singleton base, and the
 * Exists and Instance getters belong to the base.
 */
#include "net/HttpConnectionWrap.h"

#include <string>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Delegate.h"
#include "lunex/Wrap.h"
#include "net/HttpConnection.h"

namespace {

using Framework::HttpConnection;
using Base = Framework::SingletonScenelet<HttpConnection>;
using CallbackDelegate = Delegates::Framework_HttpConnCallback;

// RequestWithForm(url, form or nil [, callback or nil [, timeout]]): the callback is a function,
// made into a Framework.HttpConnCallback by the delegate factory and called as fn(success, text),
// or a delegate made by that type's constructor; without a time-out it is 10 seconds.
int RequestWithForm(lua_State* L) {
    const int n = lua_gettop(L);
    const auto invalid = [L] { lunex::Throw(L, "invalid arguments to method: Framework.HttpConnection.RequestWithForm"); };
    // The count includes the object itself, so the form must be passed even when it is nil:
    // object, url and nil make 3.
    if (n < 3 || n > 5) invalid();
    // The type test is strict: a number is refused as the url, although lua_tostring would convert
    // it.
    if (!lunex::Stack<HttpConnection*>::Test(L, 1) || lua_type(L, 2) != LUA_TSTRING) invalid();
    if (!lua_isnil(L, 3) && !lunex::Stack<engine::WebForm*>::Test(L, 3)) invalid();
    if (n >= 4 && !lua_isnil(L, 4) && !lua_isfunction(L, 4) && !lunex::TypeTraits<CallbackDelegate>::Check(L, 4)) {
        invalid();
    }
    if (n == 5 && lua_type(L, 5) != LUA_TNUMBER) invalid();

    HttpConnection* self = lunex::Stack<HttpConnection*>::Get(L, 1);
    if (self == nullptr) lunex::Throw(L, "attempt to index RequestWithForm on a nil value");
    // Copied into a string, so the url no longer depends on the Lua stack.
    const std::string url = lua_tostring(L, 2);
    engine::WebForm* form = lua_isnil(L, 3) ? nullptr : lunex::Stack<engine::WebForm*>::Get(L, 3);
    Framework::HttpConnCallback callback;
    if (n >= 4) {
        // An empty delegate leaves the callback empty, and the request's final step then skips the
        // call.
        if (CallbackDelegate d = lunex::Stack<CallbackDelegate>::Get(L, 4)) {
            // The closure owns the delegate, which keeps it alive until the request has ended.
            callback = [d = std::move(d)](bool ok, const std::string& text) { d(ok, text); };
        }
    }
    const float timeout = n == 5 ? static_cast<float>(lua_tonumber(L, 5)) : HttpConnection::kDefaultTimeout;
    self->RequestWithForm(url, form, std::move(callback), timeout);
    return 0;
}

HttpConnection* Instance() { return HttpConnection::Instance(); }
bool Exists() { return HttpConnection::Exists(); }

}  // namespace

void Framework_HttpConnectionWrap::Register(lunex::LuaState& L) {
    L.OpenClass(HttpConnection::StaticType(), &Base::StaticType());
    L.AddFunction("RequestWithForm", lunex::RawFn<&RequestWithForm>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void SingletonScenelet_Framework_HttpConnectionWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Framework_HttpConnection");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Neither variable is given a setter, so scripts can only read them.
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
