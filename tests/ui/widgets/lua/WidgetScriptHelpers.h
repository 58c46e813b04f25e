// Script helpers of the widget script tests: calls (a log), note(text), expect(condition, what),
// ui(name, size, position), which adds an object with a rectangle and an image under canvas, and
// expectReplacedReleased(add, second), which checks that a replaced listener is released at once;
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
-- add(f) sets a listener; a second add must release the first function at once.
function expectReplacedReleased(add, second)
    local weak = setmetatable({}, {__mode = "v"})
    do
        local first = function() note("first") end
        weak[1] = first
        add(first)
    end
    add(second)
    collectgarbage() collectgarbage()
    expect(weak[1] == nil, "first released")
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
