/*
 * Keeps a UTF-8 string that is edited at its end, and mirrors it into a text component and a
 * placeholder. Edits convert the string to UTF-16, change the units and convert back, because the
 * limit, the validator and backspace count in UTF-16 units. Append and Backspace both end in Set,
 * which cuts, compares, stores, refreshes the display and notifies, in that order. The focus flag
 * gates Update and decides whether ending an edit raises its event.
 */
#include "engine/ui/InputField.h"

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {

// The lead byte gives the number of continuation bytes, -1 for an invalid lead. A sequence that is
// cut short, overlong, a surrogate or above U+10FFFF yields one U+FFFD and skips a single byte, so
// decoding resumes at the next one. E2 82 AC contributes 2, 02 and 2C in six-bit steps, which is
// U+20AC.
std::u16string Utf8To16(std::string_view s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra == 0) {
            cp = c;
        } else if (extra > 0 && i + static_cast<std::size_t>(extra) < s.size()) {
            std::uint32_t v = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                if ((cc & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = (v << 6) | (cc & 0x3F);
            }
            if (ok && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF &&
                !(extra == 1 && v < 0x80) && !(extra == 2 && v < 0x800) && !(extra == 3 && v < 0x10000)) {
                cp = v;
                len = static_cast<std::size_t>(extra) + 1;
            }
        }
        i += len;
        // Code points past 16 bits become a pair: 1F600 less 10000 is F600, whose upper bits 3D
        // give D83D and lower ten bits 200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16To8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // A high surrogate joins the low one after it, and the extra ++i skips that second unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {
// The units of the text, cut at the limit without splitting a surrogate pair.
std::u16string CutAt(std::u16string units, int limit) {
    if (limit <= 0 || static_cast<int>(units.size()) <= limit) return units;
    std::size_t n = static_cast<std::size_t>(limit);
    // A high surrogate as the last kept unit has its partner beyond the limit, so it goes too:
    // with limit 3, two letters and a pair keep just the two letters.
    if (units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
    units.resize(n);
    return units;
}
}  // namespace

InputField::InputField()
    : onValueChanged_(std::make_shared<InputFieldEvent>()), onEndEdit_(std::make_shared<InputFieldEvent>()) {}

void InputField::Set(std::string value, bool sendCallback) {
    if (characterLimit_ > 0) value = Utf16To8(CutAt(Utf8To16(value), characterLimit_));
    // Compared after the cut, so text whose extra units were cut away again raises no event.
    if (value == text_) return;
    text_ = std::move(value);
    ShowText();
    if (sendCallback) {
        // The local copy keeps the event alive until Invoke returns, even if a callback makes the
        // member let go of it.
        auto keep = onValueChanged_;
        keep->Invoke(text_);
    }
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    if (characterLimit_ > 0) Set(text_, true);
}

void InputField::SetTextComponent(Text* t) {
    textComponent_ = Ref<Text>(t);
    ShowText();
}

void InputField::SetPlaceholder(Graphic* g) {
    placeholder_ = Ref<Graphic>(g);
    ShowText();
}

void InputField::ShowText() {
    if (Text* t = textComponent_.Get()) t->SetText(text_);
    if (Graphic* p = placeholder_.Get()) p->SetEnabled(text_.empty());
}

void InputField::Append(std::string_view utf8) {
    std::u16string units = Utf8To16(text_);
    const std::u16string added = Utf8To16(utf8);
    for (std::size_t i = 0; i < added.size(); ++i) {
        char16_t c = added[i];
        if (characterLimit_ > 0) {
            // Room is counted anew for each unit because the validator can drop some. Without a
            // validator a pair needs two free units: at limit 5 with 4 held, it ends the loop.
            const int room = characterLimit_ - static_cast<int>(units.size());
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < added.size();
            if (room <= 0 || (pair && room < 2 && !validator_)) break;
        }
        if (validator_) c = validator_(units, static_cast<int>(units.size()), c);
        if (c == 0) continue;
        units.push_back(c);
    }
    // One Set for the whole run, so this call raises onValueChanged at most once however many
    // units were added.
    Set(Utf16To8(units), true);
}

void InputField::Backspace() {
    std::u16string units = Utf8To16(text_);
    if (units.empty()) return;
    units.pop_back();
    // Utf8To16 emits no lone surrogates, so a high one left at the end has just lost its partner
    // and must go with it.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
    Set(Utf16To8(units), true);
}

void InputField::ActivateInputField() {
    if (!IsActive() || !IsInteractable()) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a callback that calls this again returns at the guard above.
    focused_ = false;
    auto keep = onEndEdit_;
    keep->Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::Update() {
    if (!focused_) return;
    const std::string& typed = Input::inputString();
    std::string run;
    // Bytes gather in run and are added before a control character acts, which keeps the typed
    // order: from empty, "ab\bc" ends as "ac". Testing single bytes works on UTF-8 because the
    // bytes of longer sequences are 0x80 or above. Whatever follows a line break in the same frame
    // is dropped.
    for (char ch : typed) {
        if (ch == '\b' || ch == '\n' || ch == '\r') {
            if (!run.empty()) Append(run);
            run.clear();
            if (ch == '\b') {
                Backspace();
            } else {
                DeactivateInputField();
                return;
            }
            continue;
        }
        run.push_back(ch);
    }
    if (!run.empty()) Append(run);
    // Covers a Return press that put no line break into the typed text.
    if (Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    // SetField and SetObjectField write the members without refreshing the display, so it catches
    // up here.
    ShowText();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

bool InputField::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "text") {
        if (!value.is_string()) return false;
        text_ = value.get<std::string>();
        return true;
    }
    if (name == "characterLimit") {
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 1000000) return false;
        characterLimit_ = value.get<int>();
        return true;
    }
    return Selectable::SetField(name, value);
}

bool InputField::SetObjectField(std::string_view name, SceneObject& target) {
    if (name == "textComponent") {
        Text* t = target.GetComponent<Text>();
        // A missing component leaves the earlier reference in place.
        if (t == nullptr) return false;
        textComponent_ = Ref<Text>(t);
        return true;
    }
    if (name == "placeholder") {
        Graphic* g = target.GetComponent<Graphic>();
        if (g == nullptr) return false;
        placeholder_ = Ref<Graphic>(g);
        return true;
    }
    return Selectable::SetObjectField(name, target);
}

}  // namespace engine
