// Test classes and their wrappers, written the way client wrappers are: a class (engine object),
// a derived class, a plain script-owned class, an enumeration and a static library, registered
// into nested modules.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "lunex/DebugLog.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "lunex/Value.h"
#include "lunex/Wrap.h"
#include "support/ScriptTestSupport.h"

namespace Framework {

// Blue leaves a gap in the numbers, so code that confuses a member's position (2) with its value
// (5) gives a visible error.
enum class TestColor { Red = 0, Green = 1, Blue = 5 };

// The engine object that scripts drive in the tests. Its members cover the shapes a wrapper has to
// handle: mixed number types, overloads, a throwing method, fields, accessor pairs and static
// data.
class TestThing : public engine::Object {
    KIV_TYPE(TestThing, engine::Object, "Framework.TestThing")

    TestThing() = default;
    explicit TestThing(std::string name) : engine::Object(std::move(name)) {}

    double Add(int a, double b) { return a + b; }
    int Twice(int v) const { return v * 2; }
    void Log(const std::string& msg) { lines.push_back(msg); }
    // The colour goes in front, so Log("hi", "red") stores red:hi while the one-argument form
    // stores hi. The stored line shows which overload was chosen.
    void Log(const std::string& msg, const std::string& color) { lines.push_back(color + ":" + msg); }
    // The three Pick overloads put the chosen parameter type into the result, so Pick(3) gives
    // "int 3" and Pick("3") gives "string 3". The pointer form accepts null and answers "thing
    // nil".
    std::string Pick(int v) { return "int " + std::to_string(v); }
    std::string Pick(const std::string& v) { return "string " + v; }
    std::string Pick(TestThing* other) { return other != nullptr ? "thing " + other->GetName() : "thing nil"; }
    // Throws a standard exception from inside a bound method, to exercise how C++ errors reach the
    // calling script.
    void Fail() { throw std::runtime_error("thing failed"); }
    TestColor GetColor() const { return color; }
    void SetColor(TestColor c) { color = c; }
    // Returns the object it was called on, so a test can compare the script value it gets back
    // with the one it started from.
    TestThing* Self() { return this; }
    void Kill() { MarkDestroyed(); }

    int count = 0;
    std::string label;
    TestColor color = TestColor::Red;
    std::vector<std::string> lines;
    // Static data, bound with the same Getter and Setter templates as the fields. The constructors
    // leave it alone, and a value written by one test stays for the next in the same process.
    static inline int instances = 0;
};

class TestChild : public TestThing {
    KIV_TYPE(TestChild, TestThing, "Framework.TestChild")
    using TestThing::TestThing;
    std::string Kind() const { return "child"; }
};

// A class the wrappers do not register: its objects use the nearest registered base.
class TestGrandChild : public TestChild {
    KIV_TYPE(TestGrandChild, TestChild, "Framework.TestGrandChild")
    using TestChild::TestChild;
};

namespace Sub {
// A plain client class that scripts create and hold.
class TestPlain : public engine::Typed {
    KIV_TYPE(TestPlain, engine::Typed, "Framework.Sub.TestPlain")

    TestPlain() { ++alive; }
    explicit TestPlain(int v) : value(v) { ++alive; }
    TestPlain(std::string n, int v) : value(v), name(std::move(n)) { ++alive; }
    // A generated copy constructor would not raise alive, yet the copy's destructor would lower
    // it. Deleting it keeps the count balanced, and also means no move constructor is generated,
    // so objects are handled through pointers.
    TestPlain(const TestPlain&) = delete;
    ~TestPlain() override { --alive; }

    int value = 0;
    std::string name;
    // The number of live objects: each constructor adds one and the destructor takes one away, so
    // a test can tell whether dropping the script's references really destroyed them.
    static inline int alive = 0;
};
}  // namespace Sub

struct TestUtil {
    // Takes any number of values; with none the sum is 0.
    static double Sum(lunex::VarArgs<double> values) {
        double s = 0;
        for (double v : values.values) s += v;
        return s;
    }
    static std::string Join(const std::string& sep, lunex::VarArgs<std::string> parts) {
        std::string out;
        // The separator goes before each part except the first, so "-" with a, b, c gives a-b-c,
        // and no parts give an empty string.
        for (std::size_t i = 0; i < parts.values.size(); ++i) out += (i ? sep : "") + parts.values[i];
        return out;
    }
    static int Divide(int a, int b) {
        // Integer division by zero is undefined in C++, so it has to be turned into an exception
        // before the division. Otherwise the quotient is cut towards zero: -7 by 2 gives -3.
        if (b == 0) throw std::invalid_argument("divide by zero");
        return a / b;
    }
    // Two results through Out parameters. Both start from the first element, not 0, so a list of
    // only positive or only negative numbers works: for 3, 1, 2 lo goes from 3 to 1 and hi stays
    // 3. An empty list gives 0 and 0.
    static void MinMax(const std::vector<double>& v, lunex::Out<double> lo, lunex::Out<double> hi) {
        lo = v.empty() ? 0 : v.front();
        hi = v.empty() ? 0 : v.front();
        for (double d : v) {
            if (d < lo.Get()) lo = d;
            if (d > hi.Get()) hi = d;
        }
    }
    // Has both a return value and a changed reference parameter: with counter 8 and by 3 the
    // counter becomes 11 and the result is true. Exactly 10 still gives false.
    static bool Bump(int& counter, int by) {
        counter += by;
        return counter > 10;
    }
    static std::shared_ptr<Sub::TestPlain> MakePlain(int v) { return std::make_shared<Sub::TestPlain>(v); }
    // Round brackets matter here: they make three elements of value 7, where braces would make the
    // two elements 3 and 7. SharedArray hands out this same vector on each call rather than
    // building a new one.
    static inline std::shared_ptr<std::vector<int>> shared = std::make_shared<std::vector<int>>(3, 7);
    static lunex::ArrayPtr<int> SharedArray() { return shared; }
    // Takes a reference, so there is no null form as there is in the pointer overload of Pick.
    static std::string Name(Framework::TestThing& thing) { return thing.GetName(); }
    static inline int level = 3;
};

}  // namespace Framework

LUNEX_ENUM(Framework::TestColor, "Framework.TestColor");

struct Framework_TestThingWrap {
    // A free function whose first parameter is the object. Registered inside the class, it is
    // called like a method, so a thing named lamp with count 2 describes itself as lamp#2.
    static std::string Describe(Framework::TestThing& self) { return self.GetName() + "#" + std::to_string(self.count); }
    static void Register(lunex::LuaState& L) {
        using T = Framework::TestThing;
        // What is added from here to CloseClass goes into this class; the second argument names
        // its base.
        L.OpenClass(T::StaticType(), &engine::Object::StaticType());
        L.AddFunction("Add", lunex::Fn<&T::Add>);
        L.AddFunction("Twice", lunex::Fn<&T::Twice>);
        // The bare name &T::Log is ambiguous, so Pick selects one signature for each candidate.
        // Overloads joins them into a single script function that chooses by the arguments of the
        // call.
        L.AddFunction("Log", lunex::Overloads<T, "Log", lunex::Pick<void(const std::string&)>(&T::Log),
                                              lunex::Pick<void(const std::string&, const std::string&)>(&T::Log)>);
        L.AddFunction("Pick", lunex::Overloads<T, "Pick", lunex::Pick<std::string(int)>(&T::Pick),
                                               lunex::Pick<std::string(const std::string&)>(&T::Pick),
                                               lunex::Pick<std::string(T*)>(&T::Pick)>);
        L.AddFunction("Fail", lunex::Fn<&T::Fail>);
        L.AddFunction("Self", lunex::Fn<&T::Self>);
        L.AddFunction("Kill", lunex::Fn<&T::Kill>);
        L.AddFunction("Describe", lunex::Fn<&Describe>);
        L.AddFunction("__eq", lunex::ObjectEq);
        L.AddFunction("__tostring", lunex::ToString);
        L.AddConstant("Limit", 0.5);
        L.AddVariable("count", lunex::Getter<&T::count>, lunex::Setter<&T::count>);
        L.AddVariable("label", lunex::Getter<&T::label>, lunex::Setter<&T::label>);
        // The getter and setter templates take accessor methods here and data members in the lines
        // above; a script sees a plain variable either way.
        L.AddVariable("color", lunex::Getter<&T::GetColor>, lunex::Setter<&T::SetColor>);
        // A null setter makes the variable read-only.
        L.AddVariable("name", lunex::Getter<&T::GetName>, nullptr);
        // The opposite case, a null getter, makes it write-only. The value lands in label, so a
        // test can check the write by reading label.
        L.AddVariable("secret", nullptr, lunex::Setter<&T::label>);
        L.AddVariable("instances", lunex::Getter<&T::instances>, lunex::Setter<&T::instances>);
        L.CloseClass();
    }
};

struct Framework_TestChildWrap {
    static void Register(lunex::LuaState& L) {
        using T = Framework::TestChild;
        // The base is named by its type, which is why RegisterAll registers TestThing before this
        // class.
        L.OpenClass(T::StaticType(), &Framework::TestThing::StaticType());
        L.AddFunction("Kind", lunex::Fn<&T::Kind>);
        // Lua looks metamethods up with a raw access, which does not follow an __index chain to a
        // base class, so this class registers its own pair.
        L.AddFunction("__eq", lunex::ObjectEq);
        L.AddFunction("__tostring", lunex::ToString);
        L.CloseClass();
    }
};

struct Framework_Sub_TestPlainWrap {
    static void Register(lunex::LuaState& L) {
        using T = Framework::Sub::TestPlain;
        L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
        // One script function for three constructors, chosen by the arguments: New(), New(1) and
        // New("a", 1).
        L.AddFunction("New", lunex::Ctor<T, lunex::Args<>, lunex::Args<int>, lunex::Args<std::string, int>>);
        L.AddFunction("__tostring", lunex::ToString);
        L.AddVariable("value", lunex::Getter<&T::value>, lunex::Setter<&T::value>);
        L.AddVariable("name", lunex::Getter<&T::name>, lunex::Setter<&T::name>);
        L.CloseClass();
    }
};

struct Framework_TestColorWrap {
    static void Register(lunex::LuaState& L) {
        using E = Framework::TestColor;
        L.OpenEnum(lunex::EnumInfo<E>::Type());
        // Enumeration members are variables with a getter and no setter, so a script can read them
        // but not replace them.
        L.AddVariable("Red", lunex::EnumValue<E::Red>, nullptr);
        L.AddVariable("Green", lunex::EnumValue<E::Green>, nullptr);
        L.AddVariable("Blue", lunex::EnumValue<E::Blue>, nullptr);
        L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
        L.CloseEnum();
        lunex::RegisterEnumTraits<E>();
    }
};

struct Framework_TestUtilWrap {
    static void Register(lunex::LuaState& L) {
        using U = Framework::TestUtil;
        L.OpenStaticLibrary("TestUtil");
        L.AddFunction("Sum", lunex::Fn<&U::Sum>);
        L.AddFunction("Join", lunex::Fn<&U::Join>);
        L.AddFunction("Divide", lunex::Fn<&U::Divide>);
        L.AddFunction("MinMax", lunex::Fn<&U::MinMax>);
        L.AddFunction("Bump", lunex::Fn<&U::Bump>);
        L.AddFunction("MakePlain", lunex::Fn<&U::MakePlain>);
        L.AddFunction("SharedArray", lunex::Fn<&U::SharedArray>);
        L.AddFunction("Name", lunex::Fn<&U::Name>);
        L.CloseStaticLibrary();
    }
};

namespace lunex_test {

// Serves scripts from memory, as the bundle loader will.
class MemoryLoader : public lunex::LuaFileLoader {
public:
    // Keys are full script names with extension, such as main.lua. Files may be added after the
    // loader is installed, since the map is searched at each read.
    std::map<std::string, std::string> files;
    // An absent name gives nullopt, while an empty script gives an empty vector, so the two stay
    // distinct. The bytes are copied, and later changes to the map do not touch a buffer already
    // handed out.
    std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    }
    // The text begins with a line break and a tab because it is appended to the "cannot open"
    // message.
    std::string FindFileError(const std::string& name) override { return "\n\tno file in memory : " + name; }
};

// Registers the test bindings the way the binding registry does:
//   global: DebugLog; Framework: TestThing, TestChild, TestColor; Framework.Sub: TestPlain;
//   Framework.Util: TestUtil.
inline void RegisterAll(lunex::LuaState& L) {
    // Opening a module without a name selects the global table. Opens and closes must pair up like
    // brackets: Sub and Util are opened while Framework is still open, which nests them in it, and
    // the last two closes end Framework and the global level.
    L.OpenModule();
    lunex::DebugLogWrap::Register(L);
    L.OpenModule("Framework");
    Framework_TestThingWrap::Register(L);
    Framework_TestChildWrap::Register(L);
    Framework_TestColorWrap::Register(L);
    L.OpenModule("Sub");
    Framework_Sub_TestPlainWrap::Register(L);
    L.CloseModule();
    L.OpenModule("Util");
    Framework_TestUtilWrap::Register(L);
    L.CloseModule();
    L.CloseModule();
    L.CloseModule();
}

// Captures the runtime's debug log for the life of the object.
class LogCapture {
public:
    LogCapture() {
        // The view is turned into an owned string because it need not outlive the call. The sink
        // holds this object's address, so the object must stay in place while installed. The
        // destructor clears the sink rather than restoring an earlier one, so captures do not
        // nest.
        lunex::DebugLog::SetSink([this](lunex::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { lunex::DebugLog::SetSink(nullptr); }
    std::vector<std::string> lines;
};

class StateTest : public ::testing::Test {
protected:
    // The state is a member and is complete before this body runs, so a derived fixture's
    // constructor finds the bindings already registered.
    StateTest() { RegisterAll(L); }

    // Runs a chunk; returns the error text, or "" when it ran.
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    // Evaluates an expression and returns it as T.
    template <class T>
    T Eval(const std::string& expr) {
        // The expression is wrapped in a global function so that its result can be fetched through
        // a typed Invoke. Each call replaces the previous __eval.
        L.DoString("__eval = function() return " + expr + " end");
        lunex::LuaFunctionPtr fn = L.GetGlobalFunction("__eval");
        T v = fn->Invoke<T>();
        // The result is already a C++ value here, so the function reference can be given up before
        // returning.
        fn->Dispose();
        return v;
    }
    // The text form of an expression's value.
    std::string Text(const std::string& expr) { return Eval<std::string>("tostring(" + expr + ")"); }

    void SetGlobal(const char* name, Framework::TestThing* thing) {
        // The push leaves one value and lua_setglobal takes it off again, so the stack ends as it
        // began.
        lunex::PushObject(L.L(), thing);
        lua_setglobal(L.L(), name);
    }

    lunex::LuaState L;
};

// The runtime's own scripts, from the source tree.
inline std::string RuntimeScriptFolder() { return std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua"; }

// A state started with the runtime's real start script.
class StartedStateTest : public StateTest {
protected:
    StartedStateTest() {
        // The folder must be known before Start, which finds its script through the loader's
        // patterns. The loader member is already constructed and installed when this body runs.
        L.AddSearchFolder(RuntimeScriptFolder());
        L.Start();
    }
    lunex::LuaFileLoader loader;
};

inline ::testing::AssertionResult StartsWith(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned. An empty prefix matches any text.
    if (text.rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << text << "' does not start with '" << prefix << "'";
}

inline ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << text << "' does not contain '" << part << "'";
}

}  // namespace lunex_test
