// Forwards the edits of the input field on its object to script functions: one for every text
// change, one for the end of editing, each called with the field's text. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/InputField.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class InputFieldAdapter : public engine::Component {
    KIV_TYPE(InputFieldAdapter, engine::Component, "Framework.InputFieldAdapter")

    // The adapter of an object with an input field (added when missing); null without one.
    static InputFieldAdapter* Get(engine::SceneObject* go);
    static InputFieldAdapter* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Each add replaces its kind's function and table; each forwarder is attached once. Each
    // remove forgets its function and, with the field looked up, detaches every run-time listener
    // of that event.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemoveOnValueChanged();
    void AddOnEndEdit(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemoveOnEndEdit();

    std::string GetText();
    void SetText(std::string str);
    // Only a limit above 0 is applied; 0 or less keeps the field's limit.
    void SetCharacterLimit(int limitNum = 0);

    engine::InputField* input();

    void OnDestroy() override;

private:
    engine::Ref<engine::InputField> input_;
    adapter::ScriptSlot valueChanged_;
    adapter::ScriptSlot endEdit_;
};

}  // namespace Framework
