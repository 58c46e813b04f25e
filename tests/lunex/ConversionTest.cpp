// Argument conversions, result pushes, count checks and overload dispatch, seen from scripts.
#include <cstdio>

#include "lunex/TestBindings.h"

namespace {

using Framework::TestColor;
using Framework::TestThing;
using lunex_test::Contains;

// Echo functions, one per parameter kind: each returns what the conversion produced.
struct Probe {
    // Parameter and result share a type, so one call tests both the read from Lua and the push
    // back.
    static int Int(int v) { return v; }
    static unsigned UInt(unsigned v) { return v; }
    static char16_t Char(char16_t v) { return v; }
    static float Float(float v) { return v; }
    static double Double(double v) { return v; }
    static std::int64_t Int64(std::int64_t v) { return v; }
    static std::uint64_t UInt64(std::uint64_t v) { return v; }
    static bool Bool(bool v) { return v; }
    // The brackets tell an empty string apart from missing output.
    static std::string Str(const std::string& v) { return "[" + v + "]"; }
    // Unlike the plain string, this keeps nil distinct from an empty string in both directions.
    static std::optional<std::string> OptStr(std::optional<std::string> v) { return v; }
    static const char* CStr(const char* v) { return v; }
    static std::string Thing(TestThing* t) { return t != nullptr ? t->GetName() : "null"; }
    static std::string ThingRef(engine::Ref<TestThing> r) { return r ? r->GetName() : "none"; }
    // A reference cannot be null, so nil has to be refused before the body runs; the pointer and
    // Ref forms above accept it.
    static std::string ThingNeeded(TestThing& t) { return t.GetName(); }
    static int Color(TestColor c) { return static_cast<int>(c); }
    // Casts whatever number comes in, so a test can make a value that has no name.
    static TestColor ColorBack(int v) { return static_cast<TestColor>(v); }
    // Writes the length and then two hex digits per byte, so zero bytes inside the buffer show up
    // in the text.
    static std::string Bytes(const std::vector<std::uint8_t>& b) {
        std::string out = std::to_string(b.size()) + ":";
        // Two digits and the terminating zero.
        char hex[3];
        for (std::uint8_t c : b) {
            std::snprintf(hex, sizeof hex, "%02x", c);
            out += hex;
        }
        return out;
    }
    // The zero in the middle would cut the result short if it were pushed as a C string.
    static std::vector<std::uint8_t> BytesBack() { return {'a', 0, 'b'}; }
    static double SumList(const std::vector<double>& v) {
        double s = 0;
        for (double d : v) s += d;
        return s;
    }
    static std::string Names(const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += s + ";";
        return out;
    }
    static std::vector<std::string> NamesBack() { return {"x", "y"}; }
    static std::string Func(lunex::LuaFunctionPtr f) {
        if (!f) return "none";
        // Gives the script function up at once, so the probe keeps no reference to it.
        f->Dispose();
        return "function";
    }
    static std::string Table(lunex::LuaTablePtr t) {
        if (!t) return "none";
        t->Dispose();
        return "table";
    }
    static std::string Any(const lunex::Value& v) {
        // Indexed by the numeric value of the kind, so the order must match the Kind enumeration;
        // a kind added there needs its name at the same place here.
        static const char* names[] = {"nil",    "boolean", "number",   "int64", "uint64", "string",
                                      "enum",   "object",  "function", "table", "pointer", "other"};
        std::string kind = names[static_cast<int>(v.GetKind())];
        if (v.GetKind() == lunex::Value::Kind::Object) kind += " " + v.ObjectType()->FullName();
        // The cast drops the fraction, so 3 reads as "number 3" and not in to_string's six-decimal
        // form.
        if (v.GetKind() == lunex::Value::Kind::Number) kind += " " + std::to_string(static_cast<int>(v.AsNumber()));
        return kind;
    }
    static lunex::Value AnyBack(const lunex::Value& v) { return v; }
    static void* Ptr(void* p) { return p; }
};

struct ProbeWrap {
    static void Register(lunex::LuaState& L) {
        L.OpenModule();
        // Puts the functions in a table, so scripts call them as P.Int and so on. The library is
        // closed before the module, in reverse order of opening.
        L.OpenStaticLibrary("P");
        L.AddFunction("Int", lunex::Fn<&Probe::Int>);
        L.AddFunction("UInt", lunex::Fn<&Probe::UInt>);
        L.AddFunction("Char", lunex::Fn<&Probe::Char>);
        L.AddFunction("Float", lunex::Fn<&Probe::Float>);
        L.AddFunction("Double", lunex::Fn<&Probe::Double>);
        L.AddFunction("Int64", lunex::Fn<&Probe::Int64>);
        L.AddFunction("UInt64", lunex::Fn<&Probe::UInt64>);
        L.AddFunction("Bool", lunex::Fn<&Probe::Bool>);
        L.AddFunction("Str", lunex::Fn<&Probe::Str>);
        L.AddFunction("OptStr", lunex::Fn<&Probe::OptStr>);
        L.AddFunction("CStr", lunex::Fn<&Probe::CStr>);
        L.AddFunction("Thing", lunex::Fn<&Probe::Thing>);
        L.AddFunction("ThingRef", lunex::Fn<&Probe::ThingRef>);
        L.AddFunction("ThingNeeded", lunex::Fn<&Probe::ThingNeeded>);
        L.AddFunction("Color", lunex::Fn<&Probe::Color>);
        L.AddFunction("ColorBack", lunex::Fn<&Probe::ColorBack>);
        L.AddFunction("Bytes", lunex::Fn<&Probe::Bytes>);
        L.AddFunction("BytesBack", lunex::Fn<&Probe::BytesBack>);
        L.AddFunction("SumList", lunex::Fn<&Probe::SumList>);
        L.AddFunction("Names", lunex::Fn<&Probe::Names>);
        L.AddFunction("NamesBack", lunex::Fn<&Probe::NamesBack>);
        L.AddFunction("Func", lunex::Fn<&Probe::Func>);
        L.AddFunction("Table", lunex::Fn<&Probe::Table>);
        L.AddFunction("Any", lunex::Fn<&Probe::Any>);
        L.AddFunction("AnyBack", lunex::Fn<&Probe::AnyBack>);
        L.AddFunction("Ptr", lunex::Fn<&Probe::Ptr>);
        L.CloseStaticLibrary();
        L.CloseModule();
    }
};

// One row of a check: a Lua expression, not a statement, since Check places it after 'return' or
// hands it to Text.
struct Case {
    const char* expr;
    const char* expect;  // the value's text form, or "!" and a part of the error
};

class ConversionTest : public lunex_test::StateTest {
protected:
    // Registration comes first, then the globals that the expressions use: a TestThing, a
    // TestChild to test derivation, and short names for a plain object and the enumeration.
    ConversionTest() : alpha("alpha"), beta("beta") {
        ProbeWrap::Register(L);
        SetGlobal("thing", &alpha);
        SetGlobal("child", &beta);
        L.DoString("plain = Framework.Sub.TestPlain.New(1) Color = Framework.TestColor");
    }

    // Runs the rows in order and names the expression in a failure. An error row passes when the
    // message contains the given part; a value row needs the exact text.
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            std::string expect = c.expect;
            // An empty expectation is a real one, used where the result is an empty string.
            if (!expect.empty() && expect[0] == '!') {
                // Errors are raised as they are: read them with pcall to see the raw text.
                std::string err = Eval<std::string>("select(2, pcall(function() return " + std::string(c.expr) + " end))");
                EXPECT_TRUE(Contains(err, expect.substr(1))) << c.expr;
            } else {
                EXPECT_EQ(Text(c.expr), expect) << c.expr;
            }
        }
    }

    TestThing alpha;
    Framework::TestChild beta;
};

// Out-of-range numbers stop at the nearest limit, so 3e10 becomes 2147483647, and NaN becomes 0.
// Float(0.1) prints extra digits because the nearest float is widened back to a double. A numeric
// string is refused as an argument, although a call result accepts one.
TEST_F(ConversionTest, NumbersTruncateTowardZeroAndSaturate) {
    Check({
        {"P.Int(2.9)", "2"},
        {"P.Int(-2.9)", "-2"},
        {"P.Int(3e10)", "2147483647"},
        {"P.Int(-3e10)", "-2147483648"},
        {"P.Int(0/0)", "0"},
        {"P.UInt(-5)", "0"},
        {"P.UInt(5e9)", "4294967295"},
        {"P.UInt(3000000000)", "3000000000"},
        {"P.Char(65.9)", "65"},
        {"P.Float(0.1)", "0.10000000149012"},
        {"P.Float(1e300)", "inf"},
        {"P.Double(0.1)", "0.1"},
        {"P.Int('5')", "!number expected, got string"},
        {"P.Int(nil)", "!number expected, got nil"},
        {"P.Double(true)", "!number expected, got boolean"},
        {"P.Int(thing)", "!number expected, got Framework.TestThing"},
    });
}

// The literal -9007199254740993 is rounded to -9007199254740992 by Lua's double before Int64 sees
// it, so that row shows the limit of the number type and not of the conversion. A plain -1
// saturates to 0 for UInt64, but a negative int64 value is refused. Values of the two kinds
// compare by number.
TEST_F(ConversionTest, SixtyFourBitIntegersStayExact) {
    Check({
        {"P.Int64(2^53)", "9007199254740992"},
        {"P.Int64(-7.9)", "-7"},
        {"P.Int64(P.Int64(-9007199254740993 + 0))", "-9007199254740992"},
        {"P.UInt64(-1)", "0"},
        {"P.UInt64(P.Int64(5))", "5"},
        {"P.Int64(P.Int64(3)) == P.Int64(3)", "true"},
        {"P.Int64(3) == P.UInt64(3)", "true"},
        {"P.Int64('1')", "!int64 expected, got string"},
        {"P.UInt64(P.Int64(-1))", "!uint64 expected, got int64"},
    });
}

// Lua treats 0 as true and nil as false, but neither is accepted for a bool parameter.
TEST_F(ConversionTest, BooleansAreStrict) {
    Check({
        {"P.Bool(true)", "true"},
        {"P.Bool(false)", "false"},
        {"P.Bool(0)", "!boolean expected, got number"},
        {"P.Bool(nil)", "!boolean expected, got nil"},
    });
}

// Lua would turn 5 into "5" by itself; the conversion refuses it, so a wrong argument is reported
// rather than printed. nil gives an empty string, nullopt or a null pointer, depending on the
// parameter type.
TEST_F(ConversionTest, StringsAcceptStringsAndNil) {
    Check({
        {"P.Str('a b')", "[a b]"},
        {"P.Str(nil)", "[]"},
        {"P.OptStr(nil)", "nil"},
        {"P.OptStr('x')", "x"},
        {"P.CStr(nil)", "nil"},
        {"P.Str(5)", "!string expected, got number"},
        {"P.Str(thing)", "!string expected, got Framework.TestThing"},
        {"P.Str({})", "!string expected, got table"},
    });
}

// A derived object passes where its base is expected. Errors name the bound type of a wrong
// object, and the Lua type for other values.
TEST_F(ConversionTest, ObjectsByTypeAndDerivation) {
    Check({
        {"P.Thing(thing)", "alpha"},
        {"P.Thing(child)", "beta"},
        {"P.Thing(nil)", "null"},
        {"P.ThingRef(thing)", "alpha"},
        {"P.ThingRef(nil)", "none"},
        {"P.Thing(plain)", "!Framework.TestThing expected, got Framework.Sub.TestPlain"},
        {"P.Thing(5)", "!Framework.TestThing expected, got number"},
        {"P.Thing(Color.Red)", "!Framework.TestThing expected, got Framework.TestColor"},
        {"P.ThingNeeded(nil)", "!object reference is nil (Framework.TestThing)"},
    });
}

TEST_F(ConversionTest, EnumerationsOnlyFromEnumerationObjects) {
    Check({
        {"P.Color(Color.Blue)", "5"},
        {"P.Color(Color.IntToEnum(7))", "7"},
        {"P.ColorBack(1)", "Green"},
        {"P.ColorBack(3)", "3"},
        {"P.ColorBack(5) == Color.Blue", "true"},
        {"Color.IntToEnum(2.9) == Color.IntToEnum(2)", "true"},
        {"Color.IntToEnum('x') == Color.Red", "true"},
        {"Color.IntToEnum(-1) == Color.Red", "false"},
        {"Color.Red == Color.Green", "false"},
        {"P.Color(5)", "!Framework.TestColor expected, got number"},
        {"P.Color(thing)", "!Framework.TestColor expected, got Framework.TestThing"},
        {"P.Color(nil)", "!enumeration Framework.TestColor is nil"},
    });
}

// Byte buffers travel as Lua strings, which is why Names refuses the result of BytesBack. An array
// parameter takes a Lua table or an array object, and nil counts as empty. Array objects start at
// 0, so [1] is "y", while the error for a table counts from 1 and names element 2.
TEST_F(ConversionTest, ByteBuffersAndArrays) {
    Check({
        {"P.Bytes('ab\\0c')", "4:61620063"},
        {"P.Bytes(nil)", "0:"},
        {"P.BytesBack() == 'a\\0b'", "true"},
        {"P.Bytes(5)", "!byte[] expected, got number"},
        {"P.SumList({1, 2, 3.5})", "6.5"},
        {"P.SumList({})", "0"},
        {"P.SumList(nil)", "0"},
        {"P.Names({'a', 'b'})", "a;b;"},
        {"P.Names(P.NamesBack())", "x;y;"},
        {"P.NamesBack().Length", "2"},
        {"P.NamesBack()[1]", "y"},
        {"P.SumList({1, 'x'})", "!element 2: number expected, got string"},
        {"P.SumList(5)", "!number[] expected, got number"},
        {"P.Names(P.BytesBack())", "!string[] expected, got string"},
    });
}

// The AnyBack rows compare identity: the same object, enumeration value or table must come back,
// not a copy. The table row needs a function called on the spot, because a local variable cannot
// appear in a plain expression. A coroutine has no kind of its own and reads as "other".
TEST_F(ConversionTest, ScriptReferencesAndAnyValue) {
    Check({
        {"P.Func(print)", "function"},
        {"P.Func(nil)", "none"},
        {"P.Table({})", "table"},
        {"P.Table(nil)", "none"},
        {"P.Func(1)", "!function expected, got number"},
        {"P.Table('x')", "!table expected, got string"},
        {"P.Any(nil)", "nil"},
        {"P.Any(3)", "number 3"},
        {"P.Any('s')", "string"},
        {"P.Any(thing)", "object Framework.TestThing"},
        {"P.Any(Color.Red)", "enum"},
        {"P.Any(P.Int64(1))", "int64"},
        {"P.Any({})", "table"},
        {"P.Any(print)", "function"},
        {"P.Any(coroutine.create(function() end))", "other"},
        {"P.AnyBack(thing) == thing", "true"},
        {"P.AnyBack(Color.Blue) == Color.Blue", "true"},
        {"P.AnyBack(P.UInt64(7))", "7"},
        {"(function() local t = {} return P.AnyBack(t) == t end)()", "true"},
        {"P.AnyBack(nil)", "nil"},
        {"P.Ptr(nil)", "nil"},
        {"P.Ptr(1)", "!lightuserdata expected, got number"},
    });
}

// The functions are handed to pcall directly, so the positions are those of the bound function's
// own arguments.
TEST_F(ConversionTest, ArgumentErrorsNameThePosition) {
    std::string err = Eval<std::string>("select(2, pcall(P.Str, 1))");
    EXPECT_TRUE(Contains(err, "bad argument #1")) << err;
    err = Eval<std::string>("select(2, pcall(Framework.Util.TestUtil.Divide, 1, 'x'))");
    EXPECT_TRUE(Contains(err, "bad argument #2")) << err;
}

// A colon call passes the object as the first argument, so thing:Add(1) counts as 2 and
// thing:Twice() as 1. P.Int has no object, so an empty call counts as 0. With the right count, the
// object itself is checked next, which is why a nil in its place gets its own message.
TEST_F(ConversionTest, CountChecksCountTheObject) {
    Check({
        {"thing:Add(1, 2.5)", "3.5"},
        {"thing:Add(1)", "!no overload for method takes '2' arguments"},
        {"thing:Twice()", "!no overload for method takes '1' arguments"},
        {"P.Int()", "!no overload for method takes '0' arguments"},
        {"P.Int(1, 2)", "!no overload for method takes '2' arguments"},
        {"Framework.TestThing.Add(nil, 1, 2)", "!object reference is nil (Framework.TestThing)"},
        {"Framework.TestThing.Add(plain, 1, 2)", "!Framework.TestThing expected, got Framework.Sub.TestPlain"},
    });
}

// The candidate is picked by testing argument types, without converting first. A boolean fits none
// of them, and neither does an extra argument; both give the same message, which names the method.
TEST_F(ConversionTest, OverloadsTriedInOrderByTypeTests) {
    Check({
        {"thing:Pick(1)", "int 1"},
        {"thing:Pick('x')", "string x"},
        {"thing:Pick(thing)", "thing alpha"},
        {"thing:Pick(child)", "thing beta"},
        {"thing:Pick(nil)", "string "},  // nil passes the first non-value candidate
        {"thing:Pick(true)", "!invalid arguments to method: Framework.TestThing.Pick"},
        {"thing:Pick(1, 2)", "!invalid arguments to method: Framework.TestThing.Pick"},
    });
    // Emptied first, so the comparison sees just the lines of the next script. The two forms of
    // Log store different text: the one with a color puts it in front.
    alpha.lines.clear();
    L.DoString("thing:Log('x') thing:Log('y', '#ff0000')");
    EXPECT_EQ(alpha.lines, (std::vector<std::string>{"x", "#ff0000:y"}));
    std::string err = Error("thing:Log()");
    EXPECT_TRUE(Contains(err, "invalid arguments to method: Framework.TestThing.Log")) << err;
    EXPECT_TRUE(Contains(err, "stack traceback:")) << err;
    EXPECT_TRUE(Contains(Error("thing:Log('x', 'y', 'z')"), "invalid arguments to method: Framework.TestThing.Log"));
}

// Constructors are told apart by argument count and by type: New(3) sets the value, while New('n',
// 4) also sets the name. Three arguments match none, so the message names the constructor method.
TEST_F(ConversionTest, ConstructorsDispatchByArgumentsAndTypes) {
    Check({
        {"Framework.Sub.TestPlain.New().value", "0"},
        {"Framework.Sub.TestPlain.New(3).value", "3"},
        {"Framework.Sub.TestPlain.New('n', 4).name", "n"},
        {"tostring(Framework.Sub.TestPlain.New())", "Framework.Sub.TestPlain"},
        {"Framework.Sub.TestPlain.New(1, 2, 3)", "!invalid arguments to ctor method: Framework.Sub.TestPlain.New"},
        // One constructor of that length: it runs and its conversion reports the argument.
        {"Framework.Sub.TestPlain.New(true)", "!number expected, got boolean"},
    });
}

// Output parameters still take a place in the call, so MinMax needs two nils after its list and
// refuses a call with one argument. Their values follow the result: MinMax gives 1 and 3, and
// Bump(5, 7) gives its own true and then the updated 12.
TEST_F(ConversionTest, OutputAndByReferenceParametersFollowTheResult) {
    L.DoString("lo, hi = Framework.Util.TestUtil.MinMax({3, 1, 2}, nil, nil)");
    EXPECT_EQ(Eval<double>("lo"), 1);
    EXPECT_EQ(Eval<double>("hi"), 3);
    L.DoString("big, counter = Framework.Util.TestUtil.Bump(5, 7)");
    EXPECT_EQ(Text("big"), "true");
    EXPECT_EQ(Eval<int>("counter"), 12);
    Check({
        {"Framework.Util.TestUtil.MinMax({1})", "!no overload for method takes '1' arguments"},
        {"Framework.Util.TestUtil.Bump(nil, 1)", "!number expected, got nil"},
    });
}

// The tail may be empty: Sum() is 0 and Join with just a separator is an empty string. Tail values
// are converted like fixed parameters, so a string among numbers is refused.
TEST_F(ConversionTest, VariableArgumentTail) {
    Check({
        {"Framework.Util.TestUtil.Sum()", "0"},
        {"Framework.Util.TestUtil.Sum(1, 2, 3.5)", "6.5"},
        {"Framework.Util.TestUtil.Join(',', 'a', 'b', 'c')", "a,b,c"},
        {"Framework.Util.TestUtil.Join(',')", ""},
        {"Framework.Util.TestUtil.Sum(1, 'x')", "!number expected, got string"},
    });
}

TEST_F(ConversionTest, ArrayObjectsShareTheClientVector) {
    // A reference to the vector that the script's array object also uses; a copy here would miss
    // the script's writes.
    auto& shared = *Framework::TestUtil::shared;
    shared.assign(3, 7);
    // Starting from {7, 7, 7}, index 0 becomes 9 and index 2 becomes 7 + 1 = 8.
    L.DoString("a = Framework.Util.TestUtil.SharedArray() a[0] = 9 a[2] = a[1] + 1");
    EXPECT_EQ(shared, (std::vector<int>{9, 7, 8}));
    // A write from C++ must show through the array object the script already holds, without
    // fetching it again.
    shared[1] = 4;
    EXPECT_EQ(Eval<int>("a[1]"), 4);
    EXPECT_EQ(Eval<int>("a.Length"), 3);
    // Valid indexes run from 0 to 2. A write beyond the end raises an error rather than growing
    // the vector. The assignments sit inside functions because an assignment is a statement in Lua
    // and cannot follow 'return'.
    Check({
        {"a[3]", "!out of range"},
        {"a[-1]", "!out of range"},
        {"(function() a[0] = 'x' end)()", "!number expected, got string"},
        {"(function() a[5] = 1 end)()", "!out of range"},
        {"tostring(a)", "number[]"},
    });
}

}  // namespace
