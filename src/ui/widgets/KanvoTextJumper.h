// KanvoTextJumper shows a short string one character per slot (each slot a text element of its
// own), replays its animator's current clip on every jump and tells the script when the jump is
// over. KanvoInputFieldValidate keeps characters outside the basic plane out of an input field by
// turning each UTF-16 surrogate into "*". Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"

namespace engine {
class Animator;
class InputField;
class SceneObject;
class Text;
}  // namespace engine

namespace Kiv {

class KanvoTextJumper : public engine::Component {
    KIV_TYPE(KanvoTextJumper, engine::Component, "Kiv.KanvoTextJumper")

    // Writes the string's characters into the slots (the rest emptied) and starts a jump; an
    // empty string does nothing.
    void JumpByTextValue(const std::string& text);
    // Replaces the finish listener; it is called with the table, and only when both are given.
    void AddJumpFinishListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table);
    void RemoveJumpFinishListener();
    // For the scene's animation events: sets the running flag and restarts the elapsed time.
    void SetIsPlaying(bool playing);
    bool isPlaying() const { return _isPlaying; }

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Set in the scene (or by the host before the component starts).
    engine::Ref<engine::Animator> animators;
    int TextElementCount = 7;
    // Both present: the slots as the scene gave them; otherwise looked up when the component starts.
    std::optional<std::vector<engine::Ref<engine::SceneObject>>> TextElementGOs;
    std::optional<std::vector<engine::Ref<engine::Text>>> TextElements;
    float Duration = 1.1f;
    bool IsDisableForFinish = false;

private:
    void Replay();
    void Finish();

    float _elapsedSeconds = 0;
    bool _isPlaying = false;
    bool _hasInit = false;
    lunex::LuaFunctionPtr finishCallbackFunc;
    lunex::LuaTablePtr finishListener;
    std::optional<std::string> _cachedClipName;
};

class KanvoInputFieldValidate : public engine::Component {
    KIV_TYPE(KanvoInputFieldValidate, engine::Component, "Kiv.KanvoInputFieldValidate")

    void Start() override;

    // The field to guard; the one on the same object when none is set.
    engine::Ref<engine::InputField> InputField;
};

}  // namespace Kiv
