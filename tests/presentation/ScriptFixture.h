// The fixture of the presentation script tests: an engine player on a manual clock and a state
// with every binding registered.
#pragma once

#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace presentation_test {

class ScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        EngineTest::TearDown();
    }
    // The value of a script expression, as text.
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Runs a chunk; the error text, or "" when it ran.
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }

    std::unique_ptr<lunex::LuaState> L;
};

}  // namespace presentation_test
