// A script function, optionally with a script table that plays the part of `self`, called with
// zero to five arguments (each converted by the runtime's rule for objects). With a table the
// function receives the table first. Each call is one protected call: a script error comes back as
// lunex::ScriptException. Main thread only.
#pragma once

#include <initializer_list>
#include <utility>

#include "lunex/LuaRef.h"
#include "lunex/Value.h"

namespace Framework {

class LuaHandlerEntry {
public:
    LuaHandlerEntry(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget)
        : handler_(std::move(handler)), handlerTarget_(std::move(handlerTarget)) {}

    const lunex::LuaFunctionPtr& handler() const { return handler_; }
    const lunex::LuaTablePtr& handlerTarget() const { return handlerTarget_; }

    // Without a handler function: lunex::NullReferenceError.
    void Call() { Invoke({}); }
    void Call(const lunex::Value& param) { Invoke({&param}); }
    void Call(const lunex::Value& param0, const lunex::Value& param1) { Invoke({&param0, &param1}); }
    void Call(const lunex::Value& param0, const lunex::Value& param1, const lunex::Value& param2) {
        Invoke({&param0, &param1, &param2});
    }
    void Call(const lunex::Value& param0, const lunex::Value& param1, const lunex::Value& param2,
              const lunex::Value& param3) {
        Invoke({&param0, &param1, &param2, &param3});
    }
    void Call(const lunex::Value& param0, const lunex::Value& param1, const lunex::Value& param2,
              const lunex::Value& param3, const lunex::Value& param4) {
        Invoke({&param0, &param1, &param2, &param3, &param4});
    }

private:
    void Invoke(std::initializer_list<const lunex::Value*> params);

    lunex::LuaFunctionPtr handler_;
    lunex::LuaTablePtr handlerTarget_;
};

}  // namespace Framework
