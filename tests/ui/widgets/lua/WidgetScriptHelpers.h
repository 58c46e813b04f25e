// Script helpers of the widget script tests: calls (a log), note(text), expect(condition, what)
// and ui(name, size, position), which adds an object with a rectangle and an image under canvas;
// ExpectErrors checks a table of calls that must fail.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/UiScriptScenario.h"

namespace {

constexpr const char* kHelpers = R"LUA(
TestInput = Engine.TestInput
calls = {}
function note(s) calls[#calls + 1] = s end
function expect(cond, what) if not cond then error(what .. ": " .. table.concat(calls, ","), 2) end end
function ui(name, size, pos)
    local o = Engine.SceneObject.New(name)
    o.transform:SetParent(canvas.transform, false)
    local r = o:AddComponent("Engine.RectTransform")
    r.sizeDelta = size
    r.anchoredPosition = pos or Vector2.zero
    o:AddComponent("Engine.UI.Image")
    return o, r
end
)LUA";

// Runs each call and expects its error to contain the message.
struct CallAndError {
    const char* call;
    const char* message;
};
inline void ExpectErrors(kivtest::UiScriptScenario& ui, std::initializer_list<CallAndError> cases) {
    for (const CallAndError& c : cases) {
        const std::string error = ui.Run(c.call);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << ": " << error;
    }
}

}  // namespace
