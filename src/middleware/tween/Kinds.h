// Ready-made tweens of engine objects: paths, Euler rotations that may pass 360°, opacity fades,
// scale, slider values, rectangle sizes, position shakes and typed text.
//
// Each returns a running value tween (Tweens::To) whose target is the object, so a destroyed object
// is never written to again; scripts control it like any other tween. A null object is a
// std::invalid_argument. The start state is read at the tween's first step, and every lap of a
// looping tween starts again from the first lap's start state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "middleware/tween/Tween.h"

namespace engine {
class CanvasGroup;
class Graphic;
class RectTransform;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace mw::tween {

// Through the points in straight segments from where the transform is at the start, in world or
// local coordinates; the eased fraction runs along the whole length at an even speed.
std::shared_ptr<Tweener> MovePath(const engine::Ref<engine::Transform>& transform, std::vector<engine::Vector3> points,
                                  double duration, bool world);

// To the Euler angles in degrees, world or local, turning through every degree in between (720
// about z turns twice) instead of taking the shortest way.
std::shared_ptr<Tweener> RotateBeyond360(const engine::Ref<engine::Transform>& transform, engine::Vector3 endAngles,
                                         double duration, bool world);

// The colour's alpha only; red, green and blue stay as they are at every step.
std::shared_ptr<Tweener> FadeAlpha(const engine::Ref<engine::Graphic>& graphic, float endAlpha, double duration);
std::shared_ptr<Tweener> FadeAlpha(const engine::Ref<engine::CanvasGroup>& group, float endAlpha, double duration);

std::shared_ptr<Tweener> LocalScale(const engine::Ref<engine::Transform>& transform, engine::Vector3 endScale,
                                    double duration);

// The slider's value (through SetValue, so its listeners hear every step). Snapping is accepted
// and changes nothing.
std::shared_ptr<Tweener> SliderValue(const engine::Ref<engine::Slider>& slider, float endValue, double duration,
                                     bool snapping = false);

// The rectangle's size delta. Snapping is accepted and changes nothing.
std::shared_ptr<Tweener> SizeDelta(const engine::Ref<engine::RectTransform>& rect, engine::Vector2 endSize,
                                   double duration, bool snapping = false);

// Shakes the position (local) about where it is at the start: `vibrato` swings a second (at least
// two in all), each towards a new direction that turns by about half a circle, give or take a
// random `randomness` degrees (0 to 180); every axis stays within `strength` of the start; with
// `fadeOut` the swings shrink towards the end; with `snapping` positions are whole units. The last
// step is back at the start. Draws from the shake generator below.
std::shared_ptr<Tweener> ShakePosition(const engine::Ref<engine::Transform>& transform, double duration, float strength,
                                       int vibrato, float randomness, bool snapping, bool fadeOut);
// Reseeds the shake generator, so that shakes made afterwards repeat (tests).
void SeedShakeRandom(std::uint32_t seed);

// Types `endText` into the text element over the duration: at an eased fraction e the first
// floor(e × n) of its n code points are shown, followed by the start text's own code points from
// there on (never other characters). With `richText`, markup tags ("<b>", "</color>") count as no
// characters and are shown whole, never in part.
std::shared_ptr<Tweener> TypeText(const engine::Ref<engine::Text>& text, std::string endText, double duration,
                                  bool richText);

// The text shown at eased fraction e by TypeText (exposed for tests).
std::string TypedText(const std::string& start, const std::string& end, double e, bool richText);

}  // namespace mw::tween
