// A single-line input field. It edits while it has focus: a press on it selects it (the event
// system's selected object) and gives it focus; a press elsewhere, Return, or
// DeactivateInputField ends the edit, which raises onEndEdit with the text. While focused, the
// frame's typed text (Input::inputString) is appended: "\b" removes the last character, "\n" or
// "\r" ends the edit. Every UTF-16 unit added goes through the validator, which may replace it or
// drop it (by returning 0), and stops at the character limit (a pair of surrogates is never split
// by it). Setting the text raises onValueChanged when it changed. The text component shows the
// text, the placeholder shows while it is empty. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public IPointerClickHandler {
    KIV_TYPE(InputField, Selectable, "Engine.UI.InputField")

    InputField();

    const std::string& text() const { return text_; }
    // Raises onValueChanged when the text changed. Longer text is cut at the character limit.
    void SetText(std::string value) { Set(std::move(value), true); }
    void SetTextWithoutNotify(std::string value) { Set(std::move(value), false); }

    // UTF-16 units the text may hold; 0 for no limit.
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);

    // Called for every UTF-16 unit about to be added, with the text so far (UTF-16) and the index
    // where it goes; returns the unit to add, or 0 to drop it.
    using Validator = std::function<char16_t(const std::u16string& text, int charIndex, char16_t added)>;
    void SetOnValidateInput(Validator v) { validator_ = std::move(v); }
    bool hasValidator() const { return static_cast<bool>(validator_); }

    Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t);
    Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    // Ends the edit: raises onEndEdit when it had focus.
    void DeactivateInputField();
    // Adds text as typing would (through the validator and the limit), focused or not.
    void Append(std::string_view utf8);

    InputFieldEvent& onValueChanged() { return *onValueChanged_; }
    InputFieldEvent& onEndEdit() { return *onEndEdit_; }
    const std::shared_ptr<InputFieldEvent>& onValueChangedShared() const { return onValueChanged_; }
    const std::shared_ptr<InputFieldEvent>& onEndEditShared() const { return onEndEdit_; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // "text" (string), "characterLimit" (integer, 0 or more); the rest goes to Selectable.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "textComponent": the text on the named object; "placeholder": the graphic on it.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

protected:
    virtual void Set(std::string value, bool sendCallback);

private:
    void Backspace();
    void ShowText();

    std::string text_;
    int characterLimit_ = 0;
    Validator validator_;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    bool focused_ = false;
    std::shared_ptr<InputFieldEvent> onValueChanged_;
    std::shared_ptr<InputFieldEvent> onEndEdit_;
};

// UTF-8 to UTF-16 and back; malformed bytes and lone surrogates become U+FFFD.
std::u16string Utf8To16(std::string_view text);
std::string Utf16To8(std::u16string_view text);

}  // namespace engine
