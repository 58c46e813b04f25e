// Render targets: a texture that cameras render and blits write into, with a depth buffer of 0, 16
// or 24 bits (kept as a number; nothing is drawn), a colour format, anti-aliasing samples and
// colour pixels in a PixelBuffer. The storage is made by Create or on first use and freed by
// Release. One render target is the active one, which pixel reads come from and blits write to;
// with none active it is the screen's frame buffer. Changes of the active target go into the
// render log.
//
// Temporaries: GetTemporary hands out a pooled target of the asked size and format, made when no
// free one matches; ReleaseTemporary gives it back for reuse. One still held at the end of a frame
// is reported once as a leak (a warning and a render-log entry). Pooled targets unused for
// kTemporaryIdleFrames frames are destroyed. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/PixelBuffer.h"
#include "engine/Texture.h"

namespace engine {

// Colour formats by code. Default is the device's usual colour format (8-bit ARGB here).
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7 };

struct RenderTextureDescriptor {
    int width = 0;
    int height = 0;
    int depthBufferBits = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::ARGB32;
    int antiAliasing = 1;
    friend bool operator==(const RenderTextureDescriptor&, const RenderTextureDescriptor&) = default;
};

class RenderTexture : public Texture {
    KIV_TYPE(RenderTexture, Texture, "Engine.RenderTexture")

    static constexpr int kTemporaryIdleFrames = 30;

    // Not created yet. A size outside 1..Texture2D::kMaxSize gives an empty 0 x 0 target and an
    // error line; a depth other than 0, 16 or 24 is taken as the next one up (32 and more as 24);
    // Default becomes ARGB32 and an unknown format code ARGB32 with an error line.
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);

    int depth() const { return descriptor_.depthBufferBits; }
    RenderTextureFormat format() const { return descriptor_.colorFormat; }
    // 1, 2, 4 or 8 samples; other counts are taken as the next lower one (below 1 as 1).
    int antiAliasing() const { return descriptor_.antiAliasing; }
    void SetAntiAliasing(int samples);
    const RenderTextureDescriptor& descriptor() const { return descriptor_; }

    // Makes the storage (opaque black); true when it exists afterwards (false for an empty size).
    bool Create();
    // Frees the storage and forgets the content; the next use makes it again.
    void Release();
    bool IsCreated() const { return created_; }
    // Tells that the content is no longer needed (counted; the content tag is cleared).
    void DiscardContents();
    int discardCount() const { return discardCount_; }
    // Made by GetTemporary.
    bool isTemporary() const { return temporary_; }

    // The storage; the non-const form makes it first when needed.
    const PixelBuffer& pixels() const { return pixels_; }
    PixelBuffer& pixels();

    // The active target, or null (the screen). A destroyed target reads as null.
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    // A free pooled target of that size, depth and format, or a new one ("TempBuffer <n> <w>x<h>").
    // Null, with an error line, for a size outside 1..Texture2D::kMaxSize.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default, int antiAliasing = 1);
    static RenderTexture* GetTemporary(const RenderTextureDescriptor& descriptor);
    // Gives a temporary back. Null is ignored; a target that is no temporary, or one already
    // given back, gets an error line and stays as it is.
    static void ReleaseTemporary(RenderTexture* temporary);
    // Temporaries handed out and not given back; all pooled ones.
    static int liveTemporaryCount();
    static int pooledTemporaryCount();

private:
    friend struct RenderTemporaries;
    RenderTextureDescriptor descriptor_;
    bool created_ = false;
    bool temporary_ = false;
    int discardCount_ = 0;
    PixelBuffer pixels_;
};

namespace detail {
// End of frame: reports temporaries still held and drops those idle too long.
void EndRenderTextureFrame(long frame);
// Forgets the pool (destroying its targets) and the active target.
void ResetRenderTextures();
}  // namespace detail

}  // namespace engine
