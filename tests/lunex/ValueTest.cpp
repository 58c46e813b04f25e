// Value types defined by the start script, boxed records, 64-bit integers and the generic list.
#include <cmath>

#include "lunex/List.h"
#include "lunex/TestBindings.h"
#include "lunex/ValueTypes.h"

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using lunex_test::Contains;

// Static functions that take and return value types by value, so a single call tests both
// directions: script value to C++ argument, and C++ result to script value.
struct Geo {
    static Vector3 Scale(Vector3 v, float s) { return v * s; }
    // Swapping the fields shows a mix-up that a symmetric function would hide: (1, 2) must come
    // back as (2, 1).
    static Vector2 Swap(Vector2 v) { return {v.y, v.x}; }
    // Returns its argument unchanged, so a difference seen by the script comes from the conversion
    // alone.
    static engine::Vector4 Four(engine::Vector4 v) { return v; }
    static Quaternion Euler(float x, float y, float z) { return Quaternion::Euler(x, y, z); }
    static Vector3 Rotate(Quaternion q, Vector3 v) { return q * v; }
    static Vector3 EulerOf(Quaternion q) { return q.EulerAngles(); }
    // The factor applies to alpha as well, so opaque white becomes 0.5 in all four channels.
    static Color Dim(Color c) { return c * 0.5f; }
    static float Width(Rect r) { return r.width; }
    // Moves the origin out by the margin and adds it twice to each size, which keeps the centre:
    // (0, 0, 2, 2) grown by 1 becomes (-1, -1, 4, 4). Growing by 0 simply yields an equal copy.
    static Rect Grow(Rect r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }
};

struct Engine_RectWrap {
    // Wraps the member call in a function taking the rectangle, so that a computed value can be
    // registered as a variable.
    static float XMax(Rect& r) { return r.xMax(); }
    static void Register(lunex::LuaState& L) {
        // Rect is a record, so its type comes from RecordInfo instead of StaticType, and null says
        // that it has no base.
        L.OpenClass(lunex::RecordInfo<Rect>::Type(), nullptr);
        // The one listed form takes four floats. The tests also expect New() to give a zero
        // rectangle and New(1, 2) to be refused.
        L.AddFunction("New", lunex::Ctor<Rect, lunex::Args<float, float, float, float>>);
        L.AddFunction("Contains", lunex::Fn<&Rect::Contains>);
        L.AddFunction("__tostring", lunex::ToString);
        L.AddVariable("x", lunex::Getter<&Rect::x>, lunex::Setter<&Rect::x>);
        L.AddVariable("width", lunex::Getter<&Rect::width>, lunex::Setter<&Rect::width>);
        // Computed from other fields and therefore read-only: x 1 and width 3 give 4.
        L.AddVariable("xMax", lunex::Getter<&XMax>, nullptr);
        L.CloseClass();
    }
};

using IntList = lunex::List<int>;
using PlainList = lunex::List<std::shared_ptr<Framework::Sub::TestPlain>>;

class ValueTest : public lunex_test::StartedStateTest {
protected:
    // The base fixtures have already registered the common bindings and run the start script, so
    // the script-side value types exist before these functions are added.
    ValueTest() {
        // The global module is opened again to add to it; the tests go on using the names
        // registered earlier, such as Framework.Sub.TestPlain.
        L.OpenModule();
        L.OpenStaticLibrary("Geo");
        L.AddFunction("Scale", lunex::Fn<&Geo::Scale>);
        L.AddFunction("Swap", lunex::Fn<&Geo::Swap>);
        L.AddFunction("Four", lunex::Fn<&Geo::Four>);
        L.AddFunction("Euler", lunex::Fn<&Geo::Euler>);
        L.AddFunction("Rotate", lunex::Fn<&Geo::Rotate>);
        L.AddFunction("EulerOf", lunex::Fn<&Geo::EulerOf>);
        L.AddFunction("Dim", lunex::Fn<&Geo::Dim>);
        L.AddFunction("Width", lunex::Fn<&Geo::Width>);
        L.AddFunction("Grow", lunex::Fn<&Geo::Grow>);
        L.CloseStaticLibrary();
        L.OpenModule("Engine");
        Engine_RectWrap::Register(L);
        L.CloseModule();
        L.OpenModule("System");
        // Each element type needs its own registration and its own script name, here
        // System.List_int.
        lunex::ListWrap<int>::Register(L, "List_int");
        lunex::ListWrap<std::shared_ptr<Framework::Sub::TestPlain>>::Register(L, "List_TestPlain");
        L.CloseModule();
        L.CloseModule();
    }
    std::string ScriptError(const std::string& code) {
        // pcall returns false and the message on failure, and select(2, ...) keeps the message.
        // When the code succeeds, its own return value takes that place, so "return 1" gives 1 and
        // a check for an error text fails.
        return Eval<std::string>("select(2, pcall(function() " + code + " end))");
    }
    void Check(const std::vector<std::pair<const char*, const char*>>& cases) {
        for (const auto& [expr, expect] : cases) {
            // A leading exclamation mark means that the expression must raise an error containing
            // the rest of the text; expect + 1 skips the mark. Other rows must match the tostring
            // form exactly. The expression is added to the failure message, since all rows share
            // these two checks.
            if (expect[0] == '!') {
                EXPECT_TRUE(Contains(ScriptError(std::string("return ") + expr), expect + 1)) << expr;
            } else {
                EXPECT_EQ(Text(expr), expect) << expr;
            }
        }
    }
};

TEST_F(ValueTest, VectorsCrossAsScriptValues) {
    // The metatable decides what counts as a Vector3: a plain table with x, y and z is refused
    // even though it has the right fields, and a Vector2 is named in the error by its own type.
    Check({
        {"Geo.Scale(Vector3.New(1, 2, 3), 2)", "(2.00, 4.00, 6.00)"},
        {"getmetatable(Geo.Scale(Vector3.one, 1)) == Vector3", "true"},
        {"Geo.Scale(Vector3.up, 3).y", "3"},
        {"Geo.Swap(Vector2.New(1, 2))", "(2.00, 1.00)"},
        {"Geo.Four(Vector4.New(1, 2, 3, 4)).w", "4"},
        {"Geo.Dim(Color.white)", "RGBA(0.500, 0.500, 0.500, 0.500)"},
        {"Geo.Dim(Color.New(1, 0, 0)).a", "0.5"},
        {"Geo.Rotate(Geo.Euler(0, 90, 0), Vector3.forward) == Vector3.right", "true"},
        {"Geo.Scale({x = 1, y = 2, z = 3}, 1)", "!Vector3 expected, got table"},
        {"Geo.Scale(Vector2.New(1, 2), 1)", "!Vector3 expected, got Vector2"},
        {"Geo.Scale(nil, 1)", "!Vector3 expected, got nil"},
    });
    // C++ and script maths agree.
    for (const char* angles : {"10, 20, 30", "0, 270, 45", "80, 5, 190"}) {
        // The same three angles are pasted into the script's call and the C++ one, so both sides
        // work from identical input.
        std::string a = angles;
        EXPECT_EQ(Text("Quaternion.Euler(" + a + ") == Geo.Euler(" + a + ")"), "true") << a;
        // Single against double precision: degrees agree to well below a thousandth.
        EXPECT_LT(Eval<double>("Vector3.Distance(Geo.EulerOf(Quaternion.Euler(" + a + ")), Quaternion.Euler(" + a +
                               ").eulerAngles)"),
                  1e-3)
            << a;
    }
}

TEST_F(ValueTest, ScriptValueTypeArithmetic) {
    // Some rows fix less obvious rules. Lerp limits its factor, so 2 ends at the target.
    // Vector3.zero gives a new table at each read, equal by == but not by rawequal, so changing
    // one does not spoil the constant. Adding colours does not clamp: two alphas of 1 make 2.
    Check({
        {"Vector3.New(1, 2, 3) + Vector3.New(1, 1, 1)", "(2.00, 3.00, 4.00)"},
        {"Vector3.New(1, 2, 3) - Vector3.one", "(0.00, 1.00, 2.00)"},
        {"2 * Vector3.New(1, 2, 3) / 4", "(0.50, 1.00, 1.50)"},
        {"-Vector3.up", "(0.00, -1.00, 0.00)"},
        {"Vector3.New(3, 4, 0).magnitude", "5"},
        {"Vector3.New(3, 4, 0).normalized", "(0.60, 0.80, 0.00)"},
        {"Vector3.Dot(Vector3.right, Vector3.up)", "0"},
        {"Vector3.Cross(Vector3.right, Vector3.up)", "(0.00, 0.00, 1.00)"},
        {"Vector3.Lerp(Vector3.zero, Vector3.one, 2)", "(1.00, 1.00, 1.00)"},
        {"Vector3.Distance(Vector3.zero, Vector3.New(0, 0, 2))", "2"},
        {"Vector3.Angle(Vector3.right, Vector3.up)", "90"},
        {"Vector3.zero == Vector3.zero", "true"},
        {"rawequal(Vector3.zero, Vector3.zero)", "false"},
        {"Vector2.New(1, 1) * 2", "(2.00, 2.00)"},
        {"Quaternion.identity * Vector3.New(1, 2, 3)", "(1.00, 2.00, 3.00)"},
        {"Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 90, 0))", "90"},
        {"Quaternion.AngleAxis(90, Vector3.up) == Quaternion.Euler(0, 90, 0)", "true"},
        {"Quaternion.Euler(0, 90, 0) * Quaternion.Inverse(Quaternion.Euler(0, 90, 0)) == Quaternion.identity", "true"},
        {"Color.red + Color.blue", "RGBA(1.000, 0.000, 1.000, 2.000)"},
        {"Color.Lerp(Color.black, Color.white, 0.5).g", "0.5"},
        {"Vector3.New(1, 2, 3) * Vector3.one", "!can only be multiplied by a number"},
    });
}

TEST_F(ValueTest, BoxedRecordsWriteChangesIntoTheScriptCopy) {
    Check({
        {"Engine.Rect.New(1, 2, 3, 4).width", "3"},
        {"Engine.Rect.New().width", "0"},
        {"Engine.Rect.New(1, 2, 3, 4).xMax", "4"},
        {"Geo.Width(Engine.Rect.New(0, 0, 7, 1))", "7"},
        {"Geo.Grow(Engine.Rect.New(0, 0, 2, 2), 1).width", "4"},
        {"tostring(Engine.Rect.New())", "Engine.Rect"},
        {"Engine.Rect.New(0, 0, 2, 2):Contains(Vector2.New(1, 1))", "true"},
        {"Geo.Width(Vector3.zero)", "!Engine.Rect expected, got Vector3"},
        {"Engine.Rect.New(1, 2)", "!invalid arguments to ctor method: Engine.Rect.New"},
    });
    // A setter changes the copy held by that script value only.
    L.DoString("a = Engine.Rect.New(0, 0, 1, 1) b = Geo.Grow(a, 0) a.width = 5");
    // b was made by Grow before the write to a, so it keeps width 1. The last check passes a back
    // to C++, which shows that the setter changed the data C++ reads and not a script-side shadow.
    EXPECT_EQ(Eval<double>("a.width"), 5);
    EXPECT_EQ(Eval<double>("b.width"), 1);
    EXPECT_EQ(Eval<double>("Geo.Width(a)"), 5);
}

TEST_F(ValueTest, SixtyFourBitArithmeticIsExact) {
    // Large numbers are given as text because a double cannot hold them: 9007199254740993 is 2^53
    // + 1 and would be rounded. Overflow wraps around in both types. Division and remainder cut
    // towards zero, so -7 % 3 is -1 where Lua's own operator gives 2. Mixed signed and unsigned
    // comparison goes by numeric value, so -1 is below an unsigned 0.
    Check({
        {"int64.new('9007199254740993') + 1", "9007199254740994"},
        {"int64.new('9223372036854775807') + 1", "-9223372036854775808"},
        {"uint64.new('18446744073709551615')", "18446744073709551615"},
        {"uint64.new(0) - 1", "18446744073709551615"},
        {"int64.new(-7) / 2", "-3"},
        {"int64.new(-7) % 3", "-1"},
        {"int64.new('-9223372036854775808') / -1", "-9223372036854775808"},
        {"int64.new(6) * int64.new('0x10')", "96"},
        {"-int64.new(5)", "-5"},
        {"int64.new(1) < int64.new(2)", "true"},
        {"int64.new(-1) < uint64.new(0)", "true"},
        {"uint64.new('18446744073709551615') > int64.new(1)", "true"},
        {"int64.new(2) <= int64.new(2)", "true"},
        {"int64.new(3) == uint64.new(3)", "true"},
        {"int64.tonumber(int64.new(42)) + 1", "43"},
        {"int64.new(1) / 0", "!int64 division by zero"},
        {"int64.new('12x')", "!invalid int64 text: 12x"},
        {"int64.new('9223372036854775808')", "!invalid int64 text"},
        {"uint64.new('-1')", "!invalid uint64 text"},
        {"int64.new(1) + {}", "!attempt to perform arithmetic on a table value"},
    });
}

TEST_F(ValueTest, GenericListWithScriptCallbacks) {
    // Filled in descending order, 5 to 1, so that index and value differ and the later sort has
    // work to do.
    L.DoString("l = System.List_int.New() for i = 5, 1, -1 do l:Add(i) end");
    // The rows share one list and run in order, so they cannot be rearranged freely. After the
    // sort, l[0] and l[4] are 1 and 5, joined as 15; then l[1] becomes 20. A search without a
    // match gives 0, the default int. The ForEach that adds to the list gets one element in before
    // the change is noticed, which is why the count is 6 afterwards.
    Check({
        {"l.Count", "5"},
        {"l[0]", "5"},
        {"l:IndexOf(3)", "2"},
        {"l:Contains(9)", "false"},
        {"l:Find(function(v) return v < 3 end)", "2"},
        {"l:Find(function(v) return v > 10 end)", "0"},
        {"l:Exists(function(v) return v == 4 end)", "true"},
        {"l:FindAll(function(v) return v % 2 == 1 end).Count", "3"},
        {"(function() local s = 0 l:ForEach(function(v) s = s + v end) return s end)()", "15"},
        {"(function() l:Sort(function(a, b) return a - b end) return l[0] .. l[4] end)()", "15"},
        {"(function() l[1] = 20 return l[1] end)()", "20"},
        {"l[5]", "!index 5 is out of range (Count 5)"},
        {"l:Find(nil)", "!Find needs a function"},
        {"l:ForEach(function(v) l:Add(v) end)", "!the list was changed during ForEach"},
        {"l:Sort(function(a, b) error('bad compare') end)", "!bad compare"},
        {"l:Find(function(v) return 'yes' end)", "!boolean expected, got string"},
    });
    // The failed walks and sorts lost nothing.
    EXPECT_EQ(Eval<int>("l.Count"), 6);
    L.DoString("l:Clear() l.Capacity = 32");
    EXPECT_EQ(Eval<int>("l.Count"), 0);
    // The check asks for at least 32 because a capacity request sets a lower bound, not an exact
    // size.
    EXPECT_GE(Eval<int>("l.Capacity"), 32);
    // The list is empty here, so Count is 0 and -1 is still below it.
    EXPECT_TRUE(Contains(ScriptError("l.Capacity = -1"), "less than Count"));

    // A list of objects hands the same script objects back.
    L.DoString("p = System.List_TestPlain.New() a = Framework.Sub.TestPlain.New(1) p:Add(a) p:Add(Framework.Sub.TestPlain.New(2))");
    // rawequal bypasses __eq, so this holds only if the list returns the very same script object
    // and not a second wrapper for it.
    EXPECT_EQ(Text("rawequal(p[0], a)"), "true");
    EXPECT_EQ(Eval<int>("p:Find(function(x) return x.value == 2 end).value"), 2);
    // A search without a match gives nil for a list of objects, where the int list gave 0.
    EXPECT_EQ(Text("p:Find(function(x) return false end)"), "nil");
    // Removing a leaves the other object, the one with value 2, so the count drops from 2 to 1.
    EXPECT_EQ(Text("p:Remove(a)"), "true");
    EXPECT_EQ(Eval<int>("p.Count"), 1);
}

}  // namespace
