// Off-screen camera rigs that render a few target objects into a render texture for a UI image.
// Every rig stands at its own point of a far grid, 2000 units apart, so the cameras (which see
// no farther than 1000 units and only the reserved layer) never see each other's targets. Idle
// rigs are pooled by texture size. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Camera.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/RenderTexture.h"
#include "engine/SceneObject.h"
#include "engine/Type.h"

namespace Framework {

// Numbering and grid placement of new rigs.
class PhotoProducerCounter {
public:
    static constexpr int MaxDiemensionLength = 30;
    static constexpr int CameraDistance = 2000;
    static constexpr int Diemension1 = 30;
    static constexpr int Diemension2 = 900;
    static constexpr int Diemension3 = 27000;

    static int GetCounter() { return counter_; }
    // The grid point of the current number, then the number advances (wrapping past 27000 to
    // -27000, so positions repeat only after a full cycle).
    static engine::Vector3 GenPosition();
    static void SetCounterForTesting(int value) { counter_ = value; }

private:
    static inline std::int32_t counter_ = 1;
};

class PhotoProducer : public engine::Typed {
    KIV_TYPE(PhotoProducer, engine::Typed, "Framework.PhotoProducer")

    PhotoProducer(int width, int height, int cullingMask, int rtDepth, engine::RenderTextureFormat rtFormat,
                  int antiAliasing);
    PhotoProducer(const PhotoProducer&) = delete;
    PhotoProducer& operator=(const PhotoProducer&) = delete;

    engine::SceneObject* producerContainer() const { return _rtContainer.Get(); }
    engine::SceneObject* targetContainer() const { return _targetContainer.Get(); }
    engine::Camera* rtCamera() const { return _rtCamera.Get(); }
    engine::RenderTexture* renderTexture() const { return _rt.Get(); }

    // Detaches and destroys the texture, then the root with everything below it. Parts already
    // destroyed are skipped.
    void Dispose();

    std::string ToString() const;

private:
    engine::Ref<engine::SceneObject> _rtContainer;
    engine::Ref<engine::SceneObject> _targetContainer;
    engine::Ref<engine::Camera> _rtCamera;
    engine::Ref<engine::RenderTexture> _rt;
};

// Settings of new rigs and the pool of idle ones. The settings are read when a rig is made;
// rigs already made keep their texture and mask.
class PhotoProducerCache : public Singleton<PhotoProducerCache> {
    KIV_TYPE(PhotoProducerCache, Singleton<PhotoProducerCache>, "Framework.PhotoProducerCache")

    PhotoProducerCache() = default;

    // The argument is a layer number; the culling mask of new cameras becomes 1 << (layer & 31).
    void SetCullingLayer(int layer);
    int GetCullingLayer() const { return _photoCullingLayer; }
    int cullingMask() const { return _photoCullingMask; }
    void SetRenderTextureDepth(int depth) { _rtDepth = depth; }
    void SetRenderTextureFormat(engine::RenderTextureFormat format) { _rtFormat = format; }
    // Applied to new textures only when greater than 0.
    void SetAALevel(int aaLevel) { _antiAliasing = aaLevel; }
    void SetPhotoMaterial(engine::Material* material) { _photoMat = engine::Ref<engine::Material>(material); }
    engine::Material* GetPhotoMaterial() const { return _photoMat.Get(); }
    void SetCapacity(int width, int height, int capacity);

    // A pooled rig of that size (the last returned first) or a new one; null for a size of 0 or
    // less.
    std::shared_ptr<PhotoProducer> Fetch(int width, int height);
    // Pools the rig while its size has room, disposes it otherwise. Null is ignored.
    void Return(const std::shared_ptr<PhotoProducer>& producer);

    // Idle rigs of that size.
    int PooledCount(int width, int height) const;

    // Pools are keyed by the size pair: the packed (w << 16) + h would let wide sizes collide.
    using SizeKey = std::pair<int, int>;

    std::string ToString() const { return GetType().FullName(); }

private:
    int _photoCullingLayer = 0;
    int _photoCullingMask = 0;
    int _rtDepth = 32;
    engine::RenderTextureFormat _rtFormat = engine::RenderTextureFormat::ARGB32;
    int _antiAliasing = 2;
    engine::Ref<engine::Material> _photoMat;
    std::map<SizeKey, std::vector<std::shared_ptr<PhotoProducer>>> _cache;
    std::map<SizeKey, int> _capacityDict;
};

}  // namespace Framework
