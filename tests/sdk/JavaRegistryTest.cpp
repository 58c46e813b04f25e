/*
 * Registers C++ functions as static Java methods of one class and calls them by class name, method
 * name and result kind. The registry is shared static state, so the fixture resets it around each
 * test. The tests follow a call from lookup through the function to the typed result, or to the
 * JavaException that replaces it, and read the call log to see what was recorded. They also cover
 * replacing and removing a method, and a method that calls the registry again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/JavaRegistry.h"

namespace {

using sdk::JavaException;
using sdk::JavaKind;
using sdk::JavaRegistry;

constexpr const char* kTools = "com.example.game.Tools";

class JavaRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { JavaRegistry::Reset(); }
    void TearDown() override { JavaRegistry::Reset(); }
};

TEST_F(JavaRegistryTest, EachResultKindRoundTripsTheArgument) {
    std::string seen;
    JavaRegistry::Register(kTools, "log", [&](const std::string& p) { seen = p; });
    JavaRegistry::Register(kTools, "echo", [](const std::string& p) { return p; });
    // An unset StringResult stands for Java's null and comes back as nullopt.
    JavaRegistry::Register(kTools, "nothing", [](const std::string&) { return JavaRegistry::StringResult{}; });
    // The lambda's return type decides the kind the method is registered under. The cast makes it
    // an int32_t, where size() alone would give a size_t.
    JavaRegistry::Register(kTools, "length", [](const std::string& p) { return static_cast<int32_t>(p.size()); });
    JavaRegistry::Register(kTools, "isEmpty", [](const std::string& p) { return p.empty(); });
    // 1 << 40 does not fit in 32 bits, so a result squeezed through an int on the way would not
    // compare equal.
    JavaRegistry::Register(kTools, "freeBytes", [](const std::string&) { return int64_t{1} << 40; });
    JavaRegistry::Register(kTools, "scale", [](const std::string&) { return 1.5f; });

    JavaRegistry::CallStatic(kTools, "log", "{}");
    EXPECT_EQ(seen, "{}");
    EXPECT_EQ(JavaRegistry::CallStaticString(kTools, "echo", "{\"key\":\"channel\"}"), "{\"key\":\"channel\"}");
    EXPECT_EQ(JavaRegistry::CallStaticString(kTools, "echo", ""), "");  // empty, not null
    EXPECT_EQ(JavaRegistry::CallStaticString(kTools, "nothing", "{}"), std::nullopt);
    EXPECT_EQ(JavaRegistry::CallStaticInt(kTools, "length", "abc"), 3);
    EXPECT_TRUE(JavaRegistry::CallStaticBool(kTools, "isEmpty", ""));
    EXPECT_FALSE(JavaRegistry::CallStaticBool(kTools, "isEmpty", "x"));
    EXPECT_EQ(JavaRegistry::CallStaticLong(kTools, "freeBytes", "{}"), int64_t{1} << 40);
    EXPECT_FLOAT_EQ(JavaRegistry::CallStaticFloat(kTools, "scale", "{}"), 1.5f);

    auto calls = JavaRegistry::Calls();
    // One entry for each CallStatic call above, in calling order: index 0 is log, and index 2 is
    // the second echo.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].method, "log");
    EXPECT_EQ(calls[0].kind, JavaKind::Void);
    EXPECT_EQ(calls[2].param, "");
}

// The Java class and message of the exception for each way a call can fail.
TEST_F(JavaRegistryTest, FailuresReachTheCallerAsJavaExceptions) {
    JavaRegistry::Register(kTools, "length", [](const std::string& p) { return static_cast<int32_t>(p.size()); });
    // A body that only throws would be deduced as void, so the result type is spelled out here and
    // for crash to register them as Bool and Float.
    JavaRegistry::Register(kTools, "reject", [](const std::string&) -> bool {
        throw JavaException("java.lang.IllegalArgumentException", "bad json");
    });
    JavaRegistry::Register(kTools, "crash", [](const std::string&) -> float { throw std::out_of_range("index 3"); });

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* javaClass;
        const char* what;
    };
    const Case cases[] = {
        {"unknown class", [] { JavaRegistry::CallStatic("com.example.Missing", "length", "{}"); },
         "java.lang.ClassNotFoundException", "java.lang.ClassNotFoundException: com.example.Missing"},
        {"unknown method", [] { JavaRegistry::CallStaticInt(kTools, "size", "{}"); }, "java.lang.NoSuchMethodError",
         "java.lang.NoSuchMethodError: no static method \"Lcom/example/game/Tools;.size(Ljava/lang/String;)I\""},
        {"kind mismatch", [] { JavaRegistry::CallStaticLong(kTools, "length", "{}"); }, "java.lang.NoSuchMethodError",
         "java.lang.NoSuchMethodError: no static method \"Lcom/example/game/Tools;.length(Ljava/lang/String;)J\""},
        {"method throws a Java exception", [] { JavaRegistry::CallStaticBool(kTools, "reject", "{"); },
         "java.lang.IllegalArgumentException", "java.lang.IllegalArgumentException: bad json"},
        {"method throws anything else", [] { JavaRegistry::CallStaticFloat(kTools, "crash", "{}"); },
         "java.lang.RuntimeException", "java.lang.RuntimeException: index 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.JavaClass(), c.javaClass);
            EXPECT_STREQ(e.what(), c.what);
        }
    }
    // Failed calls are logged too, even when the class or method was not found: five cases, five
    // entries.
    EXPECT_EQ(JavaRegistry::Calls().size(), std::size(cases));
}

TEST_F(JavaRegistryTest, ReRegisteringReplacesAndUnregisteringRemovesTheClassWithItsLastMethod) {
    JavaRegistry::Register(kTools, "mode", [](const std::string&) { return int32_t{1}; });
    // The second registration has another kind and still replaces the first, so the Int lookup
    // further down throws instead of finding the old function.
    JavaRegistry::Register(kTools, "mode", [](const std::string&) { return std::string("debug"); });
    EXPECT_EQ(JavaRegistry::CallStaticString(kTools, "mode", ""), "debug");
    EXPECT_THROW(JavaRegistry::CallStaticInt(kTools, "mode", ""), JavaException);

    JavaRegistry::Unregister(kTools, "mode");
    try {
        JavaRegistry::CallStaticString(kTools, "mode", "");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.ClassNotFoundException");
    }
}

// The inner call runs while the outer one is still in progress, so the registry must not hold a
// lock that the inner call would wait for.
TEST_F(JavaRegistryTest, AMethodMayCallTheRegistryItself) {
    JavaRegistry::Register(kTools, "inner", [](const std::string& p) { return p + "!"; });
    JavaRegistry::Register(kTools, "outer", [](const std::string& p) {
        return *JavaRegistry::CallStaticString(kTools, "inner", p);
    });
    EXPECT_EQ(JavaRegistry::CallStaticString(kTools, "outer", "hi"), "hi!");
}

}  // namespace
