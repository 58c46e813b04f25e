/*
 * Keeps render targets as plain state: a descriptor, pixels made on demand and a few flags. The
 * constructor and GetTemporary both pass descriptors through Normal, so the pool can match a
 * request to a free target by comparing values. The pool and the active target are function-local
 * statics shared by all callers. A temporary goes from GetTemporary through ReleaseTemporary back
 * to a free slot, and EndRenderTextureFrame has to run each frame for leaks to be reported and
 * idle targets destroyed.
 */
#include "engine/RenderTexture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/RenderLog.h"
#include "engine/Time.h"

namespace engine {

namespace {

// Held as a Ref, so a target destroyed while active reads as null, which means the screen.
Ref<RenderTexture>& Active() {
    static Ref<RenderTexture> active;
    return active;
}

// Rounds up to a supported depth: 1 becomes 16, 20 becomes 24, and 32 is capped at 24.
int NormalDepth(int depth) { return depth <= 0 ? 0 : depth <= 16 ? 16 : 24; }

int NormalSamples(int samples) {
    if (samples >= 8) return 8;
    if (samples >= 4) return 4;
    if (samples >= 2) return 2;
    return 1;
}

// The switch has no default label, so a code cast from an unlisted number falls through to the
// error line. Turning Default into ARGB32 lets requests for either share a pooled target.
RenderTextureFormat NormalFormat(RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::ARGB32:
        case RenderTextureFormat::Depth:
        case RenderTextureFormat::ARGBHalf: return format;
        case RenderTextureFormat::Default: return RenderTextureFormat::ARGB32;
    }
    Debug::LogError("RenderTexture: unknown format code " + std::to_string(static_cast<int>(format)) +
                    ", using 8-bit ARGB");
    return RenderTextureFormat::ARGB32;
}

bool SizeOk(int width, int height) {
    return width >= 1 && height >= 1 && width <= Texture2D::kMaxSize && height <= Texture2D::kMaxSize;
}

RenderTextureDescriptor Normal(RenderTextureDescriptor d) {
    d.depthBufferBits = NormalDepth(d.depthBufferBits);
    d.colorFormat = NormalFormat(d.colorFormat);
    d.antiAliasing = NormalSamples(d.antiAliasing);
    if (!SizeOk(d.width, d.height)) d.width = d.height = 0;
    return d;
}

void LogTemporary(RenderLogEntry::Kind kind, const RenderTexture& t) {
    RenderLogEntry e;
    e.kind = kind;
    e.texture = RenderLog::Describe(&t);
    RenderLog::Add(std::move(e));
}

}  // namespace

// Stands outside the unnamed namespace because RenderTexture names it as a friend, which
// MarkTemporary needs to set the private flag.
struct RenderTemporaries {
    struct Slot {
        Ref<RenderTexture> texture;
        bool live = false;
        bool leakReported = false;
        long lastUsed = 0;
    };
    std::vector<Slot> slots;
    int made = 0;

    static RenderTemporaries& Get() {
        static RenderTemporaries pool;
        return pool;
    }
    // Slots whose texture was destroyed elsewhere must go before code dereferences slot.texture.
    void DropDead() {
        std::erase_if(slots, [](const Slot& s) { return !s.texture; });
    }
    static void MarkTemporary(RenderTexture& t) { t.temporary_ = true; }
};

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, depth, format, 1}) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor) {
    // Checked on the raw descriptor, because Normal replaces a bad size with 0 x 0 and the message
    // would lose the numbers.
    if (!SizeOk(descriptor.width, descriptor.height)) {
        Debug::LogError("RenderTexture: invalid size " + std::to_string(descriptor.width) + "x" +
                        std::to_string(descriptor.height));
    }
    descriptor_ = Normal(descriptor);
    width_ = descriptor_.width;
    height_ = descriptor_.height;
}

void RenderTexture::SetAntiAliasing(int samples) { descriptor_.antiAliasing = NormalSamples(samples); }

bool RenderTexture::Create() {
    if (created_) return true;
    if (width_ < 1 || height_ < 1) return false;
    pixels_.Resize(width_, height_, Color::Black());
    created_ = true;
    return true;
}

// Size and descriptor stay, which lets a later Create rebuild the same storage.
void RenderTexture::Release() {
    pixels_.Clear();
    created_ = false;
    contentTag_.clear();
}

void RenderTexture::DiscardContents() {
    ++discardCount_;
    contentTag_.clear();
}

PixelBuffer& RenderTexture::pixels() {
    Create();
    return pixels_;
}

RenderTexture* RenderTexture::active() { return Active().Get(); }

void RenderTexture::SetActive(RenderTexture* target) {
    if (target != nullptr && target->IsDestroyed()) target = nullptr;
    // Setting the same target again adds no log entry. A destroyed active target already reads as
    // null, so going from it to the screen is not logged either.
    if (Active().Get() == target) return;
    Active() = Ref<RenderTexture>(target);
    if (target != nullptr) target->Create();
    RenderLogEntry e;
    e.kind = RenderLogEntry::Kind::Target;
    e.destination = RenderLog::Describe(target);
    RenderLog::Add(std::move(e));
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format, int antiAliasing) {
    return GetTemporary(RenderTextureDescriptor{width, height, depth, format, antiAliasing});
}

RenderTexture* RenderTexture::GetTemporary(const RenderTextureDescriptor& descriptor) {
    if (!SizeOk(descriptor.width, descriptor.height)) {
        Debug::LogError("RenderTexture.GetTemporary: invalid size " + std::to_string(descriptor.width) + "x" +
                        std::to_string(descriptor.height));
        return nullptr;
    }
    // Pooled targets hold normalized descriptors, so the request must be normalized too: asking
    // for depth 10 matches a free 16-bit target that is otherwise equal.
    const RenderTextureDescriptor wanted = Normal(descriptor);
    auto& pool = RenderTemporaries::Get();
    pool.DropDead();
    for (auto& slot : pool.slots) {
        if (slot.live || slot.texture->descriptor() != wanted) continue;
        // Nothing is cleared on reuse, so the caller may find pixels left by the last user.
        // Resetting leakReported gives the new holder its own leak report.
        slot.live = true;
        slot.leakReported = false;
        slot.lastUsed = Time::frameCount();
        LogTemporary(RenderLogEntry::Kind::TemporaryGet, *slot.texture);
        return slot.texture.Get();
    }
    auto made = std::make_unique<RenderTexture>(wanted);
    made->SetName("TempBuffer " + std::to_string(++pool.made) + " " + std::to_string(wanted.width) + "x" +
                  std::to_string(wanted.height));
    RenderTemporaries::MarkTemporary(*made);
    made->Create();
    // The store takes ownership here, so everything done through made comes first; the pool keeps
    // just a Ref.
    Ref<RenderTexture> texture = AssetStore::Add(std::move(made));
    pool.slots.push_back({texture, true, false, Time::frameCount()});
    LogTemporary(RenderLogEntry::Kind::TemporaryGet, *texture);
    return texture.Get();
}

void RenderTexture::ReleaseTemporary(RenderTexture* temporary) {
    if (temporary == nullptr || temporary->IsDestroyed()) return;
    auto& pool = RenderTemporaries::Get();
    for (auto& slot : pool.slots) {
        if (slot.texture.Get() != temporary) continue;
        if (!slot.live) {
            Debug::LogError("RenderTexture.ReleaseTemporary: " + RenderLog::Describe(temporary) + " was already released");
            return;
        }
        slot.live = false;
        slot.lastUsed = Time::frameCount();
        LogTemporary(RenderLogEntry::Kind::TemporaryRelease, *temporary);
        return;
    }
    Debug::LogError("RenderTexture.ReleaseTemporary: " + RenderLog::Describe(temporary) + " is no temporary");
}

int RenderTexture::liveTemporaryCount() {
    int n = 0;
    // A destroyed target can sit in its slot until the next DropDead, so it is left out of the
    // count.
    for (const auto& slot : RenderTemporaries::Get().slots) n += slot.live && slot.texture ? 1 : 0;
    return n;
}

int RenderTexture::pooledTemporaryCount() {
    int n = 0;
    for (const auto& slot : RenderTemporaries::Get().slots) n += slot.texture ? 1 : 0;
    return n;
}

namespace detail {

void EndRenderTextureFrame(long frame) {
    auto& pool = RenderTemporaries::Get();
    pool.DropDead();
    std::vector<Ref<RenderTexture>> idle;
    for (auto& slot : pool.slots) {
        if (slot.live && !slot.leakReported) {
            slot.leakReported = true;
            Debug::LogWarning("RenderTexture: the temporary " + RenderLog::Describe(slot.texture.Get()) +
                              " is still held at the end of frame " + std::to_string(frame) +
                              " (ReleaseTemporary gives it back)");
            LogTemporary(RenderLogEntry::Kind::Leak, *slot.texture);
        }
        // A target given back in frame 100 goes at the end of frame 130, when 130 - 100 reaches
        // 30. Live ones stay however long they are held.
        if (!slot.live && frame - slot.lastUsed >= RenderTexture::kTemporaryIdleFrames) idle.push_back(slot.texture);
    }
    for (auto& t : idle) Object::Destroy(t.Get());
    pool.DropDead();
}

void ResetRenderTextures() {
    auto& pool = RenderTemporaries::Get();
    // Temporaries still handed out are destroyed too, so no holder may use its pointer after this.
    // Numbering starts again at 1.
    for (auto& slot : pool.slots) Object::Destroy(slot.texture.Get());
    pool.slots.clear();
    pool.made = 0;
    Active().Reset();
}

}  // namespace detail

}  // namespace engine
