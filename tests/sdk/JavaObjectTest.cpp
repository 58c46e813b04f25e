// Objects of named Java classes: construction with arguments, boolean instance methods, and the
// Java exceptions of each way they can fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/JavaClass.h"

namespace {

using sdk::JavaArgs;
using sdk::JavaClass;
using sdk::JavaException;
using sdk::JavaKind;
using sdk::JavaObject;
using sdk::JavaResult;

constexpr const char* kWidget = "com.example.game.Widget";

class JavaObjectTest : public ::testing::Test {
protected:
    // The class definitions and the call log are reached through static functions and outlive a
    // test, so both ends of each test clear them.
    void SetUp() override { JavaClass::Reset(); }
    void TearDown() override { JavaClass::Reset(); }
};

TEST_F(JavaObjectTest, AConstructedObjectAnswersItsInstanceMethodsAndEveryCallIsLogged) {
    std::vector<std::string> built;
    JavaClass::DefineConstructor(kWidget, [&](const JavaObject& self, const JavaArgs& args) {
        built.push_back(self.className + "@" + std::to_string(self.id) + " " + JavaClass::Text(args.at(0)));
    });
    JavaClass::DefineMethod(kWidget, "isReady", JavaKind::Bool, [](const JavaObject& self, const JavaArgs&) {
        // The answer depends on the object's id, which proves that each call reaches its own
        // object: ids 1 and 2, for example, give true and false. The comparison below needs the
        // two ids to differ in parity.
        return JavaResult(self.id % 2 == 1);
    });
    const JavaObject a = JavaClass(kWidget).NewObject({std::string("first")});
    const JavaObject b = JavaClass(kWidget).NewObject({std::string("second")});
    EXPECT_NE(a, b);
    EXPECT_EQ(built.size(), 2u);
    EXPECT_NE(JavaClass::CallBoolMethod(a, "isReady"), JavaClass::CallBoolMethod(b, "isReady"));

    const auto calls = JavaClass::Calls();
    // Two constructions and two method calls. C++ does not fix which argument of EXPECT_NE is
    // evaluated first, so calls[2] may belong to either object; only its class and method are
    // checked.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "<init>");
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"\"first\""});
    EXPECT_EQ(calls[2].clazz, kWidget);
    EXPECT_EQ(calls[2].method, "isReady");
}

TEST_F(JavaObjectTest, EachFailureIsTheJavaExceptionItWouldBe) {
    JavaClass::Define(kWidget);
    JavaClass::DefineMethod(kWidget, "count", JavaKind::Int, [](const JavaObject&, const JavaArgs&) {
        return JavaResult(std::int32_t{1});
    });
    // No constructor ran for this id. The case below asks it for a Bool although count is an Int,
    // so the NullPointerException also shows that the object is checked before the method's kind.
    const JavaObject stranger{kWidget, 999};
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* javaClass;
    };
    // The order matters because the cases share one class. "no constructor" must run before a
    // later case defines one, and "failing method" builds its object with the constructor left by
    // the case before it.
    const Case cases[] = {
        {"unknown class", [] { JavaClass("com.example.Missing").NewObject(); }, "java.lang.ClassNotFoundException"},
        {"no constructor", [] { JavaClass(kWidget).NewObject(); }, "java.lang.NoSuchMethodError"},
        {"never constructed", [&] { JavaClass::CallBoolMethod(stranger, "count"); }, "java.lang.NullPointerException"},
        {"throwing constructor",
         [] {
             JavaClass::DefineConstructor(kWidget, [](const JavaObject&, const JavaArgs&) {
                 throw JavaException("java.lang.IllegalStateException", "not now");
             });
             JavaClass(kWidget).NewObject();
         },
         "java.lang.IllegalStateException"},
        {"other kind of method",
         [] {
             JavaClass::DefineConstructor(kWidget, [](const JavaObject&, const JavaArgs&) {});
             JavaClass::CallBoolMethod(JavaClass(kWidget).NewObject(), "count");
         },
         "java.lang.NoSuchMethodError"},
        {"failing method",
         [] {
             // The return type is written out because a body that only throws would be deduced as
             // void and not as JavaResult.
             JavaClass::DefineMethod(kWidget, "check", JavaKind::Bool, [](const JavaObject&, const JavaArgs&) -> JavaResult {
                 throw std::runtime_error("broken");
             });
             JavaClass::CallBoolMethod(JavaClass(kWidget).NewObject(), "check");
         },
         "java.lang.RuntimeException"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.JavaClass(), c.javaClass) << c.what;
        }
    }
}

}  // namespace
