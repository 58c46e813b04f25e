// Every bridged delegate type, built by scripts through its constructor and invoked from C++ with
// typed arguments and results; empty defaults; distinct types.
#include <set>

#include "bindings/BindingsTestSupport.h"
#include "bindings/DelegateCatalogue.h"
#include "bindings/DelegateFactory.h"
#include "engine/AsyncOperation.h"
#include "engine/Font.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "resources/Resource.h"

namespace {

using bindings_test::Contains;

// An argument of each parameter kind, and the script type it must arrive as.
template <class P>
std::remove_cvref_t<P> ArgSample() {
    using D = std::remove_cvref_t<P>;
    // The branches are tested in order and the first match wins. The samples are mostly non-zero
    // so that a lost argument shows up; their script types must agree with ScriptKind below, so a
    // new parameter kind needs a branch in both.
    if constexpr (std::is_same_v<D, std::string_view>) {
        return "s";
    } else if constexpr (std::is_same_v<D, lunex::Value>) {
        return lunex::Value(9.0);
    } else if constexpr (std::is_same_v<D, void*>) {
        // Any non-null address will do: it is passed along and not dereferenced. Null might arrive
        // as nil instead of userdata.
        return reinterpret_cast<void*>(0x10);
    } else if constexpr (lunex::ScriptEnum<D>) {
        return static_cast<D>(2);
    } else if constexpr (requires { typename D::element_type::value_type; }) {  // arrays
        // An array is recognised as a smart pointer whose element type is itself a container; it
        // is passed with one element, since an empty pointer would be a different case.
        return std::make_shared<typename D::element_type>(1);
    } else if constexpr (std::is_same_v<D, Delegates::P::SonraEventInstance>) {
        return D{7};
    } else if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool>) {
        return static_cast<D>(3);
    } else if constexpr (std::is_same_v<D, bool>) {
        return true;
    } else {
        return D{};  // objects: none; vectors, colours, records: zeros
    }
}

template <class P>
std::string ScriptKind() {
    using D = std::remove_cvref_t<P>;
    // The order matters: bool and the 64-bit integers are arithmetic too, so they must be caught
    // before the general test that answers "number". For example, std::int64_t gives "userdata"
    // while int gives "number".
    if constexpr (std::is_same_v<D, std::string_view>) return "string";
    if constexpr (std::is_same_v<D, bool>) return "boolean";
    if constexpr (std::is_same_v<D, lunex::Value>) return "number";
    if constexpr (std::is_same_v<D, std::int64_t> || std::is_same_v<D, std::uint64_t>) return "userdata";
    if constexpr (std::is_arithmetic_v<D>) return "number";
    if constexpr (std::is_same_v<D, engine::Vector2> || std::is_same_v<D, engine::Vector3> ||
                  std::is_same_v<D, engine::Vector4> || std::is_same_v<D, engine::Quaternion> ||
                  std::is_same_v<D, engine::Color>) {
        return "table";
    }
    // Object pointers are sampled as null and so arrive as nil; void* is left out because its
    // sample is 0x10.
    if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, void*>) return "nil";
    if constexpr (requires { typename D::element_type; } && !requires { typename D::element_type::value_type; }) {
        return "nil";  // a null shared object
    }
    return "userdata";  // enumerations, 64-bit values, arrays, records, light pointers
}

// A result of each kind (pushed by the script back to C++) and the zero an empty default gives.
template <class R>
R ResultSample() {
    // Results differ from the zero of their type wherever a plain value can be made, so a bridge
    // that returned a default would be noticed. The fractions are exact in binary, which lets the
    // round trip through the script be compared with ==.
    if constexpr (std::is_same_v<R, std::optional<std::string>>) {
        return std::string("r");
    } else if constexpr (std::is_same_v<R, engine::Vector2>) {
        return {1, 2};
    } else if constexpr (std::is_same_v<R, engine::Vector3>) {
        return {1, 2, 3};
    } else if constexpr (std::is_same_v<R, engine::Vector4>) {
        return {1, 2, 3, 4};
    } else if constexpr (std::is_same_v<R, engine::Quaternion>) {
        return {0.5f, 0.5f, 0.5f, 0.5f};
    } else if constexpr (std::is_same_v<R, engine::Color>) {
        return {0.25f, 0.5f, 0.75f, 1};
    } else if constexpr (std::is_same_v<R, engine::Rect>) {
        return {1, 2, 3, 4};
    } else if constexpr (lunex::ScriptEnum<R>) {
        return static_cast<R>(3);
    } else if constexpr (std::is_same_v<R, bool>) {
        return true;
    } else if constexpr (std::is_arithmetic_v<R>) {
        // 66 fits even a signed 8-bit type, so the cast loses nothing for any arithmetic result.
        return static_cast<R>(66);
    } else {
        return R{};  // objects: none
    }
}

template <class R>
R Zero() {
    // Written out so that the expected zeros do not depend on what the default constructors of
    // these two types produce.
    if constexpr (std::is_same_v<R, engine::Quaternion>) return {0, 0, 0, 0};
    if constexpr (std::is_same_v<R, engine::Color>) return {0, 0, 0, 0};
    return R{};
}

class CatalogueTest : public bindings_test::BoundStateTest {
protected:
    // `probe` is the one script function behind the delegates under test. It records the argument
    // count with select('#'), which also counts trailing nils, the type name of each argument, and
    // the first argument itself, then returns the global `ret`. The extra parentheses around
    // select cut its result to one value.
    CatalogueTest() {
        L.DoString(
            "probe = function(...) "
            "  local n = select('#', ...) rec = {n = n} first = (...) "
            "  for i = 1, n do rec[i] = type((select(i, ...))) end "
            "  return ret "
            "end "
            "self = {}");
    }

    // Declared without a body, so a delegate whose Signature is not a function type fails to
    // compile.
    template <class D, class Sig = typename D::Signature>
    struct Check;

    // Splits the signature into its result R and parameters A, from which the samples and the
    // expected script types are generated.
    template <class D, class R, class... A>
    struct Check<D, R(A...)> {
        // One type's full check. A failing ASSERT returns from this function alone, so the
        // remaining types are still checked; the trace names the type in the message.
        static void Run(CatalogueTest& t, int number, const std::string& module, const char* ctor) {
            SCOPED_TRACE(std::to_string(number) + " " + module + "." + ctor);
            const std::string path = module + "." + ctor;
            ASSERT_EQ(t.Eval<std::string>("type(" + path + ")"), "function");
            if constexpr (!std::is_void_v<R>) {
                // The result goes through the same Stack conversion that scripts' values use, and
                // lua_setglobal pops it, leaving the stack level.
                lunex::Stack<R>::Push(t.L.L(), ResultSample<R>());
                lua_setglobal(t.L.L(), "ret");
            }
            // Each type is built twice, without and with a self table; in the second form the
            // table must arrive ahead of the arguments.
            for (bool withSelf : {false, true}) {
                t.L.DoString("made = " + path + (withSelf ? "(probe, self)" : "(probe)"));
                D d = t.Global<D>("made");
                ASSERT_TRUE(d);
                EXPECT_EQ(d.RuntimeType(), &D::StaticType());
                if constexpr (std::is_void_v<R>) {
                    d(ArgSample<A>()...);
                } else {
                    EXPECT_TRUE(d(ArgSample<A>()...) == ResultSample<R>());
                }
                const int shift = withSelf ? 1 : 0;
                // Two parameters give a count of 2 without self and 3 with it. This stops on
                // failure because the loop below relies on these positions.
                ASSERT_EQ(t.Eval<int>("rec.n"), int(sizeof...(A)) + shift);
                if (withSelf) {
                    EXPECT_TRUE(t.Eval<bool>("rawequal(first, self)"));
                }
                std::vector<std::string> kinds = {ScriptKind<A>()...};
                for (std::size_t i = 0; i < kinds.size(); ++i) {
                    // Script indices start at 1 and self takes the first place: with self,
                    // parameter 0 is found in rec[2].
                    EXPECT_EQ(t.Eval<std::string>("rec[" + std::to_string(i + 1 + shift) + "]"), kinds[i]) << i;
                }
                EXPECT_EQ(t.L.GetTop(), 0);
            }

            // No function: the type's one empty default, whose result is the zero of its type.
            t.L.DoString("e1 = " + path + "(nil) e2 = " + path + "(nil)");
            // Two constructions from nil must give the same object, not merely equal ones.
            EXPECT_TRUE(t.Eval<bool>("rawequal(e1, e2)"));
            D empty = t.Global<D>("e1");
            // The factory called from C++ without a function has to return that same object, so
            // scripts and C++ share one empty default.
            EXPECT_TRUE(empty.IsSameObject(D::Cast(DelegateFactory::CreateDelegate(D::StaticType(), nullptr))));
            if constexpr (std::is_void_v<R>) {
                empty(ArgSample<A>()...);
            } else {
                EXPECT_TRUE(empty(ArgSample<A>()...) == Zero<R>());
            }
        }
    };
};

TEST_F(CatalogueTest, EveryTypeFromAFunctionAndFromAFunctionWithTable) {
    // Collects type records by address; two catalogue entries sharing one record would leave the
    // set smaller than the expected count.
    std::set<const engine::TypeInfo*> seen;
#define KIV_CHECK_TYPE(Number, Key, FullName, Module, Ctor, ...)   \
    Check<Delegates::Key>::Run(*this, Number, Module, Ctor);        \
    seen.insert(&Delegates::Key::StaticType());
    KIV_DELEGATE_CATALOGUE(KIV_CHECK_TYPE)
#undef KIV_CHECK_TYPE
    EXPECT_EQ(seen.size(), 128u);
}

// Many delegate types have the same parameters, so a signature alone cannot tell them apart. Each
// delegate is tried against the check of each type, 128 by 128, and exactly the matching pair may
// pass.
TEST_F(CatalogueTest, TypesOfOneSignatureStayDistinct) {
    // A delegate of each type passes its own type test and no other.
    std::vector<bool (*)(lua_State*, int)> checks;
    // Kept parallel to `checks`: the macro appends to both, so one index stands for the same type
    // in each.
    std::vector<std::string> names;
#define KIV_COLLECT(Number, Key, FullName, Module, Ctor, ...)          \
    checks.push_back(lunex::TypeTraits<Delegates::Key>::Check);        \
    names.push_back(std::string(Module) + "." + Ctor);
    KIV_DELEGATE_CATALOGUE(KIV_COLLECT)
#undef KIV_COLLECT
    lua_State* S = L.L();
    for (std::size_t a = 0; a < names.size(); ++a) {
        L.DoString("made = " + names[a] + "(function() end)");
        lua_getglobal(S, "made");
        for (std::size_t b = 0; b < checks.size(); ++b) {
            EXPECT_EQ(checks[b](S, -1), a == b) << names[a] << " against " << names[b];
        }
        // Pops the delegate so that index -1 refers to the next one in the following round.
        lua_pop(S, 1);
    }
    // nil passes every test, a function none.
    lua_pushnil(S);
    L.DoString("fn = function() end");
    lua_getglobal(S, "fn");
    for (auto check : checks) {
        // nil lies below the function on the stack, hence -2 for nil and -1 for the function.
        EXPECT_TRUE(check(S, -2));
        EXPECT_FALSE(check(S, -1));
    }
    lua_settop(S, 0);
}

// A script error must cross the bridge as a C++ exception to whoever invoked the delegate, and the
// state must stay usable afterwards.
TEST_F(CatalogueTest, ScriptErrorInACallbackReachesTheInvoker) {
    L.DoString("cb = Framework.HttpConnCallback(function(ok, msg) if not ok then error('failed: ' .. msg) end end)");
    auto cb = Global<Delegates::Framework_HttpConnCallback>("cb");
    // The same callback first runs through without an error, which shows that the failure below
    // comes from its argument.
    cb(true, "fine");
    try {
        cb(false, "boom");
        FAIL() << "no exception";
    } catch (const lunex::ScriptException& e) {
        // Looks for a part of the text, because error() puts the chunk position in front of the
        // message.
        EXPECT_TRUE(Contains(e.what(), "failed: boom"));
    }
    EXPECT_EQ(L.GetTop(), 0);
    // A wrong result surfaces the same way.
    L.DoString("pred = System.Predicate_Halvane_NodeWrapper(function() return 1 end)");
    // The number 1 counts as true in a script condition, but the bridge wants a real boolean and
    // throws instead of converting.
    EXPECT_THROW(Global<Delegates::System_Predicate_Halvane_NodeWrapper>("pred")(nullptr), lunex::ScriptException);
}

}  // namespace
