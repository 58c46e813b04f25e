/*
 * Builds tween sequences that animate one object and then call a script function. Most helpers
 * make a single tween and pass it to Wrap, which sets the ease and appends the call made by
 * Completion; the path move, the fade and the slider put their sequences together themselves. A
 * null target gives a null sequence, and the script function is then not called. Objects that
 * callbacks touch later are held through engine::Ref and checked or fetched when the callback
 * runs, since they may be destroyed while the animation is under way.
 */
#include "ui/widgets/CSTweenUtils.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lunex/Stack.h"
#include "middleware/tween/Kinds.h"
#include "middleware/tween/Tweens.h"

namespace Kiv {

namespace {

using mw::tween::Tweens;

// The completion call: the table first when there is one. The references are held by the tween
// until it is released.
mw::tween::Callback Completion(const CSTweenUtils::Handler& h) {
    return [fn = h.luaHandler, table = h.luaTarget] {
        // Checked when the animation ends and not when it is built, because the script runtime may
        // release the function or the table in between. A released table does not stop the call;
        // the function then runs without arguments.
        if (!fn || !fn->IsAlive()) return;
        if (table && table->IsAlive()) {
            fn->Invoke<void>(table);
        } else {
            fn->Invoke<void>();
        }
    };
}

// A sequence holding `tween` with the ease, then the completion call.
CSTweenUtils::SequencePtr Wrap(const std::shared_ptr<mw::tween::Tweener>& tween, CSTweenUtils::Ease ease,
                               const CSTweenUtils::Handler& handler) {
    auto seq = Tweens::NewSequence();
    // The ease belongs to the inner tween, not to the sequence around it.
    tween->SetEase(ease);
    seq->Append(tween);
    seq->AppendCallback(Completion(handler));
    return seq;
}

// numberDesc split at its "{0}" placeholders; throws for any other placeholder or a stray brace.
std::vector<std::string> SplitNumberDesc(const std::string& desc) {
    // Starts with one empty part, so parts.back() is valid from the first character. Each
    // placeholder opens a new part, so n placeholders give n + 1 parts: "Lv {0}/{0}" becomes "Lv
    // ", "/" and "".
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < desc.size(); ++i) {
        const char c = desc[i];
        if (c == '{') {
            // Doubled braces are tested before the placeholder, so "{{{0}}}" is read as a brace,
            // the placeholder and a brace, and 7 is shown as "{7}".
            if (i + 1 < desc.size() && desc[i + 1] == '{') {
                parts.back() += '{';
                ++i;
            } else if (desc.compare(i, 3, "{0}") == 0) {
                parts.emplace_back();
                // Together with the loop's own step this passes the three characters of the
                // placeholder.
                i += 2;
            } else {
                throw std::invalid_argument("TwixelNumber: numberDesc \"" + desc +
                                            "\" may hold only the placeholder {0} (and {{ or }} for braces)");
            }
        } else if (c == '}') {
            if (i + 1 < desc.size() && desc[i + 1] == '}') {
                parts.back() += '}';
                ++i;
            } else {
                throw std::invalid_argument("TwixelNumber: numberDesc \"" + desc + "\" has a '}' without its '{'");
            }
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

CSTweenUtils::SequencePtr CSTweenUtils::TwixelMovePath(engine::Transform* targetTr, bool isWorldPos,
                                                       std::vector<engine::Vector3> paths, float duration, Handler handler,
                                                       Ease easeType) {
    if (targetTr == nullptr) return nullptr;
    auto seq = Tweens::NewSequence();
    auto path = mw::tween::MovePath(targetTr, std::move(paths), duration, isWorldPos);
    path->SetEase(easeType);
    seq->Append(path);
    // The moved object goes to the function after the table; without a table, nothing does.
    engine::Ref<engine::SceneObject> moved(&targetTr->sceneObject());
    // Set as the sequence's completion handler, unlike the other helpers, which append their call
    // as an element of the sequence.
    seq->OnComplete([fn = handler.luaHandler, table = handler.luaTarget, moved] {
        if (!fn || !fn->IsAlive()) return;
        if (table && table->IsAlive()) {
            fn->Invoke<void>(table, moved.Get());
        } else {
            fn->Invoke<void>();
        }
    });
    return seq;
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelPathLoop(engine::Transform* target, bool isWorldPos,
                                                       std::vector<engine::Vector3> paths, float duration, Handler handler,
                                                       Ease easeType) {
    if (target == nullptr) return nullptr;
    // The completion call is an element of the sequence that loops, so it belongs to the repeated
    // part.
    auto seq = Wrap(mw::tween::MovePath(target, std::move(paths), duration, isWorldPos), easeType, handler);
    seq->SetLoops(-1);
    return seq;
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelRotate(engine::Transform* target, bool isWorldPos, engine::Vector3 endValue,
                                                     float duration, bool isLoop, Handler handler, Ease easeType) {
    if (target == nullptr) return nullptr;
    auto seq = Wrap(mw::tween::RotateBeyond360(target, endValue, duration, isWorldPos), easeType, handler);
    // As in TwixelPathLoop, the looped sequence includes the completion call.
    if (isLoop) seq->SetLoops(-1);
    return seq;
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelFade(engine::SceneObject* target, float sAlpha, float eAlpha, float duration,
                                                   Handler handler) {
    if (target == nullptr) return nullptr;
    auto seq = Tweens::NewSequence();
    std::shared_ptr<mw::tween::Tweener> fade;
    // The first kind found wins, and the canvas group is tried only when the object has none of
    // the three graphics. An object with both an image and a canvas group therefore fades only the
    // image.
    engine::Graphic* graphic = target->GetComponent<engine::Image>();
    if (graphic == nullptr) graphic = target->GetComponent<engine::Text>();
    if (graphic == nullptr) graphic = target->GetComponent<engine::RawImage>();
    if (graphic != nullptr) {
        engine::Color c = graphic->color();
        // The start alpha is written at once, before the sequence takes its first step; the other
        // colour channels keep their values.
        c.a = sAlpha;
        graphic->SetColor(c);
        fade = mw::tween::FadeAlpha(engine::Ref<engine::Graphic>(graphic), eAlpha, duration);
    } else if (auto* group = target->GetComponent<engine::CanvasGroup>()) {
        group->SetAlpha(sAlpha);
        fade = mw::tween::FadeAlpha(engine::Ref<engine::CanvasGroup>(group), eAlpha, duration);
    }
    // The library's default ease, which the tween took when it was made.
    if (fade) seq->Append(fade);
    // Appended even when nothing on the object can fade, so the script still gets its call from a
    // sequence that holds nothing else.
    seq->AppendCallback(Completion(handler));
    return seq;
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelScale(engine::Transform* targetTr, engine::Vector3 toScale, float duration,
                                                    Handler handler, Ease easeType) {
    if (targetTr == nullptr) return nullptr;
    return Wrap(mw::tween::LocalScale(targetTr, toScale, duration), easeType, handler);
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelSlider(engine::Slider* targetTr, float startValue, float endValue,
                                                     float duration, bool, Handler handler, Ease easeType) {
    if (targetTr == nullptr) return nullptr;
    // There is nothing to fill, so the script function is called at once, before this method
    // returns, and the caller gets no sequence.
    if (startValue >= endValue) {
        Completion(handler)();
        return nullptr;
    }
    targetTr->SetValue(startValue);
    // The integer part of endValue is the number of full laps and the rest is where the last stage
    // stops: 2.5 gives two laps and then a stage to 0.5.
    const double a = std::floor(static_cast<double>(endValue));
    if (a < 0) return nullptr;
    const double b = std::max(0.0, static_cast<double>(endValue) - a);
    // The cap bounds the number of stages and keeps the conversion to int in range.
    const int laps = static_cast<int>(std::min(a, 1.0e6));
    const double span = static_cast<double>(endValue) - static_cast<double>(startValue);
    engine::Ref<engine::Slider> slider(targetTr);
    auto seq = Tweens::NewSequence();
    // One stage per full lap plus a last one. From 0.25 to 2.5 in 4.5 seconds each unit takes 2
    // seconds, so the stages are 0.25 to 1 in 1.5 seconds, 0 to 1 in 2 and 0 to 0.5 in 1, which
    // adds up to 4.5.
    for (int k = 0; k <= laps; ++k) {
        const bool last = k == laps;
        // The first stage starts from the value the slider reports after SetValue; later ones
        // start at 0, where the callback after each lap puts it.
        const double v = k == 0 ? targetTr->value() : 0.0;
        // For a whole endValue nothing remains after the laps, so the last stage is a token move
        // to 0.001 in 0.01 seconds.
        const double end = last ? (b == 0 ? 0.001 : b) : 1.0;
        // Time is shared out by distance, which keeps the average speed equal across stages. The
        // max prevents a negative duration when the slider already stands past the end of the
        // stage.
        const double stageDuration = last && b == 0 ? 0.01 : duration / span * std::max(0.0, end - v);
        auto stage = mw::tween::SliderValue(slider, static_cast<float>(end), stageDuration);
        // Full laps run linearly and only the last stage takes the caller's ease.
        stage->SetEase(last ? easeType : Ease::Linear);
        seq->Append(stage);
        if (last) {
            seq->AppendCallback(Completion(handler));
        } else {
            // Empties the slider between laps, and does nothing if it has been destroyed by then.
            seq->AppendCallback([slider] {
                if (slider) slider->SetValue(0);
            });
        }
    }
    return seq;
}

std::string CSTweenUtils::FormatNumber(const std::optional<std::string>& numberDesc, std::int32_t value) {
    const std::string number = std::to_string(value);
    if (!numberDesc || numberDesc->empty()) return number;
    const std::vector<std::string> parts = SplitNumberDesc(*numberDesc);
    std::string out = parts.front();
    // The number goes before every part but the first, once per placeholder: "Lv {0}/{0}" with 7
    // gives "Lv 7/7".
    for (std::size_t i = 1; i < parts.size(); ++i) out += number + parts[i];
    return out;
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelNumber(engine::Text* targetTr, std::int32_t startValue, std::int32_t endValue,
                                                     const std::optional<std::string>& numberDesc, float duration,
                                                     Handler handler, Ease easeType) {
    if (targetTr == nullptr) return nullptr;
    // The result is thrown away; the call is made for its exception, which would otherwise first
    // come out of the setter during a tween step.
    if (numberDesc && !numberDesc->empty()) (void)SplitNumberDesc(*numberDesc);  // fails before anything starts
    engine::Ref<engine::Text> text(targetTr);
    // The getter returns the given start and does not parse the text now shown. The setter formats
    // each value and skips the write once the text is gone.
    auto number = Tweens::To<std::int32_t>([startValue] { return startValue; },
                                           [text, numberDesc](std::int32_t v) {
                                               if (text) text->SetText(FormatNumber(numberDesc, v));
                                           },
                                           endValue, duration);
    // The tween works through two functions that do not name an object, so the text is given as
    // its target explicitly.
    number->SetTarget(engine::Ref<engine::Object>(targetTr));
    return Wrap(number, easeType, handler);
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelSizeDelta(engine::RectTransform* targetRectTr, engine::Vector2 toSizeDelta,
                                                        float duration, Handler handler, Ease easeType) {
    if (targetRectTr == nullptr) return nullptr;
    return Wrap(mw::tween::SizeDelta(targetRectTr, toSizeDelta, duration), easeType, handler);
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelShake(engine::Transform* targetTr, float duration, float strength,
                                                    std::int32_t vibrato, float randomness, bool snapping, bool fadeout,
                                                    Handler handler) {
    if (targetTr == nullptr) return nullptr;
    // The caller has no ease to choose here, so the tween runs with Linear, as in TwixelText.
    return Wrap(mw::tween::ShakePosition(targetTr, duration, strength, vibrato, randomness, snapping, fadeout), Ease::Linear,
                handler);
}

CSTweenUtils::SequencePtr CSTweenUtils::TwixelText(engine::Text* target, std::string endValue, float duration,
                                                   bool richTextEnabled, Handler handler) {
    if (target == nullptr) return nullptr;
    return Wrap(mw::tween::TypeText(target, std::move(endValue), duration, richTextEnabled), Ease::Linear, handler);
}

}  // namespace Kiv
