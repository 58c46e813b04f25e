/*
 * Plays sprite-sheet animations by moving a material's texture offset from tile to tile. Start
 * checks the sheet, works out the frame time and tile size, lets the subclass prepare and shows
 * the first frame, at once or after a delay. From then on Update runs the clock and UpdateAnimator
 * draws a frame, counts passes and hides the object when the allowed number is done. Subclasses
 * supply the tile number and its offset: one runs straight through the sheet, the other follows a
 * list of frames and reacts to a changed frame rate.
 */
#include "presentation/FlipbookAnimators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/CLogger.h"
#include "engine/Material.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "presentation/ArtistFields.h"

// A frame rate of 0 gives an endless frame time, as the clock expects.
static_assert(std::numeric_limits<float>::is_iec559);

namespace Framework {

FlipbookBase::FlipbookBase(float defaultFps) : fps(defaultFps) {
    RegisterMessage("DelayFunc", [this](const std::string&) { DelayFunc(); });
}

void FlipbookBase::Start() {
    // Widened before multiplying, since 100000 x 100000 tiles would overflow 32 bits before the
    // limit could be tested.
    const long long tiles = static_cast<long long>(column) * row;
    if (column < 1 || row < 1 || tiles > std::numeric_limits<std::int32_t>::max()) {
        Warn("a sheet of " + std::to_string(column) + " x " + std::to_string(row) + " tiles cannot be played");
        SetEnabled(false);
        return;
    }
    frameTime = 1 / fps;
    totalTile = static_cast<std::int32_t>(tiles);
    // A tile's share of the texture: 4 columns and 2 rows give 0.25 x 0.5.
    uvSize = {1.0f / static_cast<float>(column), 1.0f / static_cast<float>(row)};
    render = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    if (!render) {
        isPlay = false;  // for good: a later activation shows nothing either
        sceneObject().SetActive(false);
        return;
    }
    Prepare();
    // Prepare may have disabled the component, as Init does for too long a range; the object is
    // then neither delayed nor drawn.
    if (!enabled()) return;
    if (delayTime > 0) {
        sceneObject().SetActive(false);
        CancelInvoke("DelayFunc");
        Invoke("DelayFunc", delayTime);
    } else {
        sceneObject().SetActive(true);
        UpdateAnimator();
    }
}

void FlipbookBase::Warn(const std::string& what) const {
    CLogger::LogWarn(GetType().FullName() + " on '" + sceneObject().GetName() + "': " + what + "; disabled");
}

void FlipbookBase::DelayFunc() {
    sceneObject().SetActive(true);
    UpdateAnimator();
}

// Subtracts one frame time instead of clearing the clock, so the surplus carries over. At 0.1 s
// per frame, a 0.25 s update yields one frame and leaves 0.15 s, which makes the next update due
// as well.
bool FlipbookBase::FrameDue() {
    passTime += engine::Time::deltaTime();
    if (passTime < frameTime) return false;
    passTime -= frameTime;
    return true;
}

void FlipbookBase::Update() {
    if (isPlay && FrameDue()) UpdateAnimator();
}

void FlipbookBase::UpdateAnimator() {
    if (!isPlay) return;
    // Tested before drawing, so the last frame keeps its full time: with one pass of 4 frames, the
    // fifth call hides the object.
    if (!isLoop && passCount >= playTimes) {
        isPlay = false;
        sceneObject().SetActive(false);
        return;
    }
    long long tile = 0;
    // No tile to show: playback stops, but the object stays visible.
    if (!Tile(tile)) {
        isPlay = false;
        return;
    }
    engine::Renderer* renderer = render.Get();
    engine::Material* material = renderer != nullptr ? renderer->material() : nullptr;
    if (material != nullptr) {
        // C++ division truncates toward zero, so a tile before the first one lands left of it.
        material->SetMainTextureOffset(Offset(tile % column, tile / column));
        if (SetsScale()) material->SetMainTextureScale(uvSize);
    }
    // Counting goes on even without a material, so the passes still come to an end.
    if (++currentTileIndex >= PassLength()) {
        currentTileIndex = 0;
        ++passCount;
    }
}

bool FlipbookBase::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("column", column)("row", row)("fps", fps)("isLoop", isLoop)("playTimes", playTimes)("delayTime", delayTime);
    f("isPlay", isPlay);
    return f.handled ? f.ok : Component::SetField(name, value);
}

bool FrameAnimator_ForArtist::Tile(long long& tile) const {
    tile = currentTileIndex;
    return true;
}

engine::Vector2 FrameAnimator_ForArtist::Offset(long long c, long long r) const {
    // Rows count from the top while texture coordinates start at the bottom: on a 4 x 2 sheet,
    // column 1 of row 0 gives (0.25, 0.5).
    return {static_cast<float>(c) * uvSize.x, 1 - static_cast<float>(r + 1) * uvSize.y};
}

}  // namespace Framework

void FrameAnimatorEx_ForArtist::Prepare() {
    // Remembers the starting rate, so that the first Update does not take it for a change.
    curFps = fps;
    Init();
}

void FrameAnimatorEx_ForArtist::Init() {
    if (!frameIndexArray) return;
    std::vector<std::int32_t>& list = *frameIndexArray;
    if (list.empty()) {
        // Both ends are included: 3 to 6 gives the four entries 3, 4, 5, 6. An end below the start
        // leaves the list empty, and a list already filled by the template is kept as it is.
        const long long count = static_cast<long long>(endFrame) - startFrame + 1;
        if (count > kMaxFrames) {
            // A range this long can only be a slip in the template; filling it could exhaust memory.
            Warn("a range of " + std::to_string(count) + " frames is more than " + std::to_string(kMaxFrames));
            SetEnabled(false);
            return;
        }
        for (long long i = 0; i < count; ++i) list.push_back(static_cast<std::int32_t>(startFrame + i));
    }
    // A random start shortens the first pass: starting at index 2 of 5 shows three frames before
    // the count wraps to 0.
    if (isRandomStartIndex) currentTileIndex = engine::Random::Range(0, static_cast<int>(list.size()));
}

void FrameAnimatorEx_ForArtist::Update() {
    if (!isPlay) return;
    if (std::abs(curFps - fps) <= EPSINON) {
        if (FrameDue()) UpdateAnimator();
        return;
    }
    // A new frame rate takes effect at once: a fresh clock and a frame now.
    passTime = 0;
    curFps = fps;
    frameTime = 1 / fps;
    UpdateAnimator();
}

bool FrameAnimatorEx_ForArtist::Tile(long long& tile) const {
    if (!frameIndexArray || frameIndexArray->empty()) return false;
    const std::vector<std::int32_t>& list = *frameIndexArray;
    // A negative index turns into a huge unsigned value, so the one range test below catches it
    // too.
    const auto index = static_cast<std::size_t>(currentTileIndex);
    // A start index set out of the list's range by a template plays from its first entry.
    const std::int32_t f = index < list.size() ? list[index] : list.front();
    // Tiles are relative to the list's first entry: in 3, 4, 5, 6 the entry 5 is tile 2. An entry
    // lower than the first gives a negative tile.
    tile = static_cast<long long>(std::max(f, 1)) - list.front();
    return true;
}

engine::Vector2 FrameAnimatorEx_ForArtist::Offset(long long c, long long r) const {
    // The first entry sits at offset (0, 0) and later rows go downwards: on a sheet of 2 rows, row
    // 1 gives -0.5.
    return {static_cast<float>(c) * uvSize.x, -static_cast<float>(r) * uvSize.y};
}

long long FrameAnimatorEx_ForArtist::PassLength() const {
    return frameIndexArray ? static_cast<long long>(frameIndexArray->size()) : 0;
}

void FrameAnimatorEx_ForArtist::OnDestroy() {
    frameIndexArray.reset();
    render = nullptr;
}

bool FrameAnimatorEx_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    Kiv::FieldSetter f{name, value};
    f("startFrame", startFrame)("endFrame", endFrame)("frameIndexArray", frameIndexArray);
    f("isRandomStartIndex", isRandomStartIndex)("isSetTextureScale", isSetTextureScale);
    // Names not matched here go on to the base, which knows the sheet and timing fields.
    return f.handled ? f.ok : FlipbookBase::SetField(name, value);
}
