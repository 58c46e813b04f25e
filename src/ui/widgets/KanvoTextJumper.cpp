/*
 * Spreads a string over text slots and times the animation that goes with it. Start finds the
 * slots, JumpByTextValue fills them, clears the clock and replays the clip, and Update counts the
 * time until Finish calls the script listener. The _isPlaying flag ties these together: Update,
 * OnEnable and OnDisable act only while it is set. A separate component at the end installs a
 * character filter on an input field.
 */
#include "ui/widgets/KanvoTextJumper.h"

#include <exception>
#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Animator.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "lunex/Stack.h"

namespace Kiv {

namespace {

// The UTF-16 units of the string's characters, each as a string of its own (a code point beyond
// the basic plane is one character here too).
std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with their lead
        // byte: the bytes C3 A9 37 give two entries, C3 A9 and 37.
        std::size_t next = i + 1;
        while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
        out.push_back(s.substr(i, next - i));
        i = next;
    }
    return out;
}

engine::Transform* ChildNamed(const engine::Transform& parent, const std::string& name) {
    for (int i = 0; i < parent.childCount(); ++i) {
        engine::Transform* child = parent.GetChild(i);
        if (child->sceneObject().GetName() == name) return child;
    }
    return nullptr;
}

}  // namespace

void KanvoTextJumper::Start() {
    _hasInit = true;
    // Both lists must be present to be kept; if just one is set, both are rebuilt from the
    // children.
    if (TextElementGOs && TextElements) return;
    TextElementGOs.emplace();
    TextElements.emplace();
    for (int i = 1; i <= TextElementCount; ++i) {
        engine::Transform* slot = ChildNamed(transform(), "gotxtNum" + std::to_string(i));
        // A missing child is skipped without leaving a gap: if gotxtNum3 is absent, the text of
        // gotxtNum4 moves up to index 2 and shows the third character.
        if (slot == nullptr) continue;
        TextElementGOs->emplace_back(&slot->sceneObject());
        engine::Transform* label = ChildNamed(*slot, "txtNum");
        if (label == nullptr) continue;
        if (auto* text = label->sceneObject().GetComponent<engine::Text>()) TextElements->emplace_back(text);
    }
}

void KanvoTextJumper::JumpByTextValue(const std::string& text) {
    if (text.empty()) return;
    const std::vector<std::string> chars = Characters(text);
    if (TextElements) {
        for (std::size_t c = 0; c < TextElements->size(); ++c) {
            engine::Text* slot = (*TextElements)[c].Get();
            // Characters beyond the last slot are dropped, and slots beyond the last character are
            // emptied, so nothing of a longer earlier text remains.
            if (slot != nullptr) slot->SetText(c < chars.size() ? chars[c] : std::string());
        }
    }
    _isPlaying = true;
    _elapsedSeconds = 0;
    Replay();
}

void KanvoTextJumper::AddJumpFinishListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    finishCallbackFunc = std::move(fn);
    finishListener = std::move(table);
}

void KanvoTextJumper::RemoveJumpFinishListener() {
    finishCallbackFunc.reset();
    finishListener.reset();
}

void KanvoTextJumper::SetIsPlaying(bool playing) {
    _isPlaying = playing;
    _elapsedSeconds = 0;
}

void KanvoTextJumper::Replay() {
    engine::Animator* animator = animators.Get();
    // The jump still runs its time without an active animator; OnEnable tries the replay again if
    // the jump is unfinished by then.
    if (animator == nullptr || !animator->isActiveAndEnabled()) return;
    if (!_cachedClipName) {
        const auto clips = animator->GetCurrentAnimatorClipInfo(0);
        _cachedClipName = clips.empty() ? std::string() : clips.front().clipName;
    }
    if (_cachedClipName->empty()) return;
    animator->Play(*_cachedClipName, 0, 0);
    if (animator->isInitialized()) {
        try {
            // A zero-length step applies the clip's first pose now without moving the animation
            // on.
            animator->Update(0.0f);
        } catch (const std::exception&) {
            // An evaluation that fails only costs this jump its first pose.
        }
    }
}

void KanvoTextJumper::Finish() {
    // The state is cleared before the call, so a listener that starts a new jump isn't undone
    // here.
    _isPlaying = false;
    _elapsedSeconds = 0;
    if (finishCallbackFunc && finishCallbackFunc->IsAlive() && finishListener && finishListener->IsAlive()) {
        // The copy keeps the function referenced while it runs, even if the listener removes or
        // replaces itself.
        const lunex::LuaFunctionPtr fn = finishCallbackFunc;
        fn->Invoke<void>(finishListener);
    }
}

void KanvoTextJumper::Update() {
    if (!_isPlaying) return;
    // The test comes before the addition, so the jump ends one update after the time is reached.
    // With Duration 1.1 and steps of 0.5, the third update brings the clock to 1.5 and the fourth
    // calls Finish.
    if (_elapsedSeconds < Duration) {
        _elapsedSeconds += engine::Time::deltaTime();
    } else {
        Finish();
    }
}

void KanvoTextJumper::OnEnable() {
    if (_hasInit && _isPlaying) Replay();
}

void KanvoTextJumper::OnDisable() {
    // With the option off, the flag and the elapsed time survive the disabling, and the jump goes
    // on from there once updates resume.
    if (IsDisableForFinish && _isPlaying) Finish();
}

void KanvoTextJumper::OnDestroy() {
    _isPlaying = false;
    if (finishCallbackFunc && finishCallbackFunc->IsAlive()) {
        Framework::UIEventUtil::LogErrorGOPath("KanvoTextJumper.JumpFinishListener", &sceneObject());
    }
    RemoveJumpFinishListener();
}

namespace {
// One validator for every guarded field: either half of a surrogate pair becomes "*".
char16_t MaskSurrogates(const std::u16string&, int, char16_t added) {
    // The range covers high and low halves alike: U+1F600 arrives as D83D and DE00 and becomes
    // "**".
    return added >= 0xD800 && added <= 0xDFFF ? u'*' : added;
}
}  // namespace

void KanvoInputFieldValidate::Start() {
    if (!InputField) InputField = engine::Ref<engine::InputField>(sceneObject().GetComponent<engine::InputField>());
    if (!InputField) return;
    InputField->SetOnValidateInput(&MaskSurrogates);
}

}  // namespace Kiv
