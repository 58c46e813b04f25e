// A script state as the script host prepares it: the binding registry found by name and run, the
// delegate factory initialised through its access point, the runtime's start script run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/NamedEntries.h"
#include "lunex/DebugLog.h"
#include "lunex/Delegate.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "startup/DelegateFactoryUtil.h"

namespace bindings_test {

inline std::string RuntimeScriptFolder() { return std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua"; }

// Keeps the runtime's debug log for the life of the object.
class LogCapture {
public:
    LogCapture() {
        lunex::DebugLog::SetSink([this](lunex::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { lunex::DebugLog::SetSink(nullptr); }
    std::vector<std::string> lines;
};

inline void BindState(lunex::LuaState& L) {
    Framework::NamedEntries::Require<void(lunex::LuaState&)>("LuaBinder", "Bind")(L);
    Framework::DelegateFactoryUtil::Init();
}

// A new state, bound quietly and started with the runtime's own scripts.
inline std::unique_ptr<lunex::LuaState> NewBoundState() {
    auto L = std::make_unique<lunex::LuaState>();
    L->AddSearchFolder(RuntimeScriptFolder());
    {
        LogCapture quiet;
        BindState(*L);
    }
    L->Start();
    return L;
}

class BoundStateTest : public ::testing::Test {
protected:
    BoundStateTest() {
        L.AddSearchFolder(RuntimeScriptFolder());
        {
            LogCapture quiet;
            BindState(L);
        }
        L.Start();
    }

    // Runs a chunk; returns the error text, or "" when it ran.
    std::string Error(const std::string& code) {
        try {
            L.DoString(code);
            return "";
        } catch (const lunex::LuaException& e) {
            return e.what();
        }
    }
    template <class T>
    T Eval(const std::string& expr) {
        L.DoString("__eval = function() return " + expr + " end");
        lunex::LuaFunctionPtr fn = L.GetGlobalFunction("__eval");
        T v = fn->Invoke<T>();
        fn->Dispose();
        return v;
    }
    // The value of a global as T (a delegate, an object, ...).
    template <class T>
    T Global(const char* name) {
        lua_getglobal(L.L(), name);
        T v = lunex::Stack<T>::Get(L.L(), -1);
        lua_pop(L.L(), 1);
        return v;
    }
    lunex::LuaFunctionPtr Function(const std::string& body) {
        L.DoString("__fn = function(...) " + body + " end");
        return L.GetGlobalFunction("__fn");
    }

    lunex::LuaFileLoader loader;
    lunex::LuaState L;
};

inline ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << text << "' does not contain '" << part << "'";
}

}  // namespace bindings_test
