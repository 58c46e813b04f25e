// One-call animations for scripts: each helper builds a tween sequence holding its animation,
// appends a completion call to a script function, starts it and returns the sequence (none when
// its first argument is missing), which scripts may keep to kill or control it. The helpers keep
// no state; completion calls run in the tween manager's step on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"
#include "middleware/tween/Tween.h"

namespace engine {
class Component;
class RectTransform;
class SceneObject;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace Kiv {

class CSTweenUtils : public engine::Typed {
    KIV_TYPE(CSTweenUtils, engine::Typed, "Kiv.CSTweenUtils")

    using SequencePtr = std::shared_ptr<mw::tween::Sequence>;
    using Ease = mw::tween::Ease;

    // The script function to call when an animation ends and the table passed to it. Either may
    // be none (or released by the script runtime): without a function nothing is called; without
    // a table the function gets no arguments.
    struct Handler {
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaTarget;
    };

    static SequencePtr TwixelMovePath(engine::Transform* targetTr, bool isWorldPos, std::vector<engine::Vector3> paths,
                                      float duration, Handler handler, Ease easeType = Ease::Linear);
    static SequencePtr TwixelPathLoop(engine::Transform* target, bool isWorldPos, std::vector<engine::Vector3> paths,
                                      float duration, Handler handler = {}, Ease easeType = Ease::Linear);
    static SequencePtr TwixelRotate(engine::Transform* target, bool isWorldPos, engine::Vector3 endValue, float duration,
                                    bool isLoop, Handler handler = {}, Ease easeType = Ease::Linear);
    // Fades the first of the object's image, text, raw image and canvas group.
    static SequencePtr TwixelFade(engine::SceneObject* target, float sAlpha, float eAlpha, float duration,
                                  Handler handler = {});
    static SequencePtr TwixelScale(engine::Transform* targetTr, engine::Vector3 toScale, float duration, Handler handler,
                                   Ease easeType = Ease::Linear);
    // Fills the slider from startValue to endValue, whole laps counted by endValue's integer part.
    static SequencePtr TwixelSlider(engine::Slider* targetTr, float startValue, float endValue, float duration,
                                    bool snapping, Handler handler, Ease easeType = Ease::Linear);
    // numberDesc: none or empty for plain numbers, else a text whose placeholders are all "{0}"
    // ("{{" and "}}" stand for braces); any other is a std::invalid_argument before anything starts.
    static SequencePtr TwixelNumber(engine::Text* targetTr, std::int32_t startValue, std::int32_t endValue,
                                    const std::optional<std::string>& numberDesc, float duration, Handler handler,
                                    Ease easeType = Ease::Linear);
    static SequencePtr TwixelSizeDelta(engine::RectTransform* targetRectTr, engine::Vector2 toSizeDelta, float duration,
                                       Handler handler, Ease easeType = Ease::Linear);
    static SequencePtr TwixelShake(engine::Transform* targetTr, float duration, float strength, std::int32_t vibrato,
                                   float randomness, bool snapping, bool fadeout, Handler handler);
    static SequencePtr TwixelText(engine::Text* target, std::string endValue, float duration, bool richTextEnabled,
                                  Handler handler);

    // The text TwixelNumber writes for a value (numberDesc already checked).
    static std::string FormatNumber(const std::optional<std::string>& numberDesc, std::int32_t value);
};

}  // namespace Kiv
