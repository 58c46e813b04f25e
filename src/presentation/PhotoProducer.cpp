/*
 * Builds the camera rigs and keeps idle ones for reuse. A new rig takes its number and grid point
 * from PhotoProducerCounter, then gets a root, a target container, a camera and a texture.
 * PhotoProducerCache hands rigs out through Fetch and takes them back through Return, which pools
 * a rig under its texture size or disposes it. The counter is static and shared by all rigs.
 */
#include "presentation/PhotoProducer.h"

#include "core/SceneNodeUtil.h"
#include "engine/AssetStore.h"
#include "engine/Transform.h"

namespace Framework {

engine::Vector3 PhotoProducerCounter::GenPosition() {
    const std::int32_t n = counter_;
    // C++ division truncates toward zero and % keeps the sign of n, which is what places the
    // negative half of the cycle at non-positive coordinates.
    const std::int32_t x = n % Diemension1;
    // The number is read as base-30 digits, x first. For n = 905, x is 5, y is 30 % 30 = 0 and z
    // is 1, which gives the point (10000, 0, 2000).
    const std::int32_t y = (n / Diemension1) % MaxDiemensionLength;
    const std::int32_t z = n / Diemension2;
    const auto d = static_cast<float>(CameraDistance);
    counter_ = n + 1;
    if (counter_ > Diemension3) counter_ = -Diemension3;
    return {static_cast<float>(x) * d, static_cast<float>(y) * d, static_cast<float>(z) * d};
}

PhotoProducer::PhotoProducer(int width, int height, int cullingMask, int rtDepth,
                             engine::RenderTextureFormat rtFormat, int antiAliasing) {
    // Read before GenPosition advances the counter, so the number in the name is the one that
    // gives the grid point.
    const std::int32_t n = PhotoProducerCounter::GetCounter();
    engine::SceneObject* root = engine::SceneObject::Create("PhotoProducer_" + std::to_string(n));
    _rtContainer = engine::Ref<engine::SceneObject>(root);

    engine::SceneObject* targets = engine::SceneObject::Create("TargetContainer");
    targets->transform().SetParent(&root->transform(), false);
    _targetContainer = engine::Ref<engine::SceneObject>(targets);

    // The children are parented without keeping their world pose, so they move along with the root
    // to its grid point.
    root->transform().SetPosition(PhotoProducerCounter::GenPosition());
    engine::SceneObject::DontDestroyOnLoad(root);

    engine::SceneObject* cameraObject = engine::SceneObject::Create("Camera");
    cameraObject->transform().SetParent(&root->transform(), false);
    engine::Camera* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetUseOcclusionCulling(false);
    camera->SetEnabled(true);
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    // With an alpha of 0, the parts of the texture that no target covers stay transparent.
    camera->SetBackgroundColor(engine::Color{0.0f, 0.0f, 0.0f, 0.0f});
    camera->SetCullingMask(cullingMask);
    camera->SetFarClipPlane(1000.0f);
    _rtCamera = engine::Ref<engine::Camera>(camera);

    _rt = engine::AssetStore::Add(std::make_unique<engine::RenderTexture>(width, height, rtDepth, rtFormat));
    if (antiAliasing > 0) _rt->SetAntiAliasing(antiAliasing);
    camera->SetTargetTexture(_rt.Get());
}

void PhotoProducer::Dispose() {
    // The camera lets go of the texture first, so it never has a destroyed texture as its target.
    if (engine::Camera* camera = _rtCamera.Get()) camera->SetTargetTexture(nullptr);
    if (engine::RenderTexture* rt = _rt.Get()) engine::Object::Destroy(rt);
    SceneNodeUtil::Destroy(_rtContainer.Get());
}

std::string PhotoProducer::ToString() const {
    const engine::SceneObject* root = _rtContainer.Get();
    return root != nullptr ? root->GetName() : GetType().FullName();
}

void PhotoProducerCache::SetCullingLayer(int layer) {
    _photoCullingLayer = layer;
    // Layer 8 gives 256, and layer 33 wraps to 1 and gives 2. The shift is unsigned because layer
    // 31 sets the top bit.
    _photoCullingMask = static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
}

void PhotoProducerCache::SetCapacity(int width, int height, int capacity) { _capacityDict[{width, height}] = capacity; }

std::shared_ptr<PhotoProducer> PhotoProducerCache::Fetch(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto pooled = _cache.find({width, height});
    if (pooled != _cache.end() && !pooled->second.empty()) {
        // Takes the rig from the end of the vector, where Return appends, so no other element has
        // to move.
        std::shared_ptr<PhotoProducer> producer = std::move(pooled->second.back());
        pooled->second.pop_back();
        // The root stays inactive here; the borrower switches it on, as PhotoBase does in
        // ApplyRootActive.
        if (engine::SceneObject* targets = producer->targetContainer()) targets->SetActive(true);
        return producer;
    }
    return std::make_shared<PhotoProducer>(width, height, _photoCullingMask, _rtDepth, _rtFormat, _antiAliasing);
}

void PhotoProducerCache::Return(const std::shared_ptr<PhotoProducer>& producer) {
    if (!producer) return;
    // The pool key comes from the texture itself, so a rig whose texture is gone cannot be pooled
    // and is disposed.
    const engine::RenderTexture* rt = producer->renderTexture();
    if (rt != nullptr) {
        const SizeKey key{rt->width(), rt->height()};
        auto capacity = _capacityDict.find(key);
        // Pooling has to be enabled per size: without a positive capacity, every returned rig is
        // disposed. With a capacity of 2, a third idle rig of that size is disposed too.
        if (capacity != _capacityDict.end() && capacity->second > 0) {
            auto& list = _cache[key];
            if (static_cast<int>(list.size()) < capacity->second) {
                // An inactive root keeps the camera from rendering while the rig waits in the
                // pool.
                if (engine::SceneObject* root = producer->producerContainer()) root->SetActive(false);
                list.push_back(producer);
                return;
            }
        }
    }
    producer->Dispose();
}

int PhotoProducerCache::PooledCount(int width, int height) const {
    // Uses find because operator[] would insert an empty pool for a size that was just asked
    // about.
    auto pooled = _cache.find({width, height});
    return pooled == _cache.end() ? 0 : static_cast<int>(pooled->second.size());
}

}  // namespace Framework
