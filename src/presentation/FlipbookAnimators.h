// Flipbooks: the main texture of the own renderer's material copy is a sheet of equal tiles in
// rows and columns, and the component steps its "_MainTex" offset from tile to tile at a frame
// rate, a set number of passes or endlessly, after an optional delay during which the object is
// inactive (the delayed start is the timed self-call "DelayFunc", which runs on the inactive
// object). When the passes are done the object is deactivated and stays done.
//
// FrameAnimator_ForArtist walks the sheet row by row from the top-left tile; FrameAnimatorEx_
// ForArtist walks a list of frame numbers counted from the list's first entry and follows changes
// of its frame rate at once. A sheet with fewer than one column or row (or more tiles than an
// int32 counts), or a start and end frame more than kMaxFrames apart, cannot be played: the
// component logs a warning and disables itself. An Ex flipbook with an empty (or no) list writes no
// tile: it stops playing at its first step and leaves the object as it is. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

namespace Framework {

// What both flipbooks share: the sheet, the clock, the passes and the step function.
class FlipbookBase : public engine::Component {
public:
    std::int32_t column = 1;
    std::int32_t row = 1;
    float fps;
    bool isLoop = false;
    std::int32_t playTimes = 1;
    float delayTime = 0;
    bool isPlay = true;
    std::int32_t totalTile = 0;
    std::int32_t currentTileIndex = 0;
    float frameTime = 0;
    float passTime = 0;
    std::int32_t passCount = 0;  // passes completed
    engine::Vector2 uvSize{};
    engine::Ref<engine::Renderer> render;

    // The delayed start: activates the object and shows the next frame.
    void DelayFunc();

    void Start() override;
    void Update() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    explicit FlipbookBase(float defaultFps);
    // Shows one frame and advances (the step function).
    void UpdateAnimator();
    // Advances the clock by one frame; true when a frame is due.
    bool FrameDue();

    // Logs why the flipbook cannot play (the caller disables it).
    void Warn(const std::string& what) const;
    // Start-up of the derived flipbook, after the common part found the renderer.
    virtual void Prepare() {}
    // The tile of the next frame; false when there is none to show.
    virtual bool Tile(long long& tile) const = 0;
    virtual engine::Vector2 Offset(long long column, long long row) const = 0;
    virtual bool SetsScale() const = 0;
    // Frames in one pass.
    virtual long long PassLength() const = 0;
};

class FrameAnimator_ForArtist : public FlipbookBase {
    KIV_TYPE(FrameAnimator_ForArtist, engine::Component, "Framework.FrameAnimator_ForArtist")

    FrameAnimator_ForArtist() : FlipbookBase(60) {}

protected:
    bool Tile(long long& tile) const override;
    engine::Vector2 Offset(long long column, long long row) const override;
    bool SetsScale() const override { return true; }
    long long PassLength() const override { return totalTile; }
};

}  // namespace Framework

class FrameAnimatorEx_ForArtist : public Framework::FlipbookBase {
    KIV_TYPE(FrameAnimatorEx_ForArtist, engine::Component, "FrameAnimatorEx_ForArtist")

    // The tolerance for a changed frame rate.
    static constexpr float EPSINON = 1e-6f;

    // The longest list a start and end frame may fill.
    static constexpr long long kMaxFrames = 1 << 16;

    FrameAnimatorEx_ForArtist() : FlipbookBase(30) {}

    std::int32_t startFrame = 1;
    std::int32_t endFrame = 1;
    // Frame numbers to play in order; filled from startFrame..endFrame when empty. None: no list.
    std::optional<std::vector<std::int32_t>> frameIndexArray = std::vector<std::int32_t>{};
    bool isRandomStartIndex = false;
    bool isSetTextureScale = false;
    float curFps = 0;

    // Prepares the list (and the random start entry).
    void Init();

    void Update() override;
    void OnDestroy() override;
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void Prepare() override;
    bool Tile(long long& tile) const override;
    engine::Vector2 Offset(long long column, long long row) const override;
    bool SetsScale() const override { return isSetTextureScale; }
    long long PassLength() const override;
};

