// The components that play and draw skeletons.
//
// SkeletonRenderer draws a skeleton through the mesh renderer and mesh holder of its object
// (added when it wakes): each LateUpdate it rebuilds its own mesh over the skeleton's setup box
// and assigns its atlas materials to the mesh renderer, replacing whatever was set there during
// the frame. SkeletonAnimation is a renderer that also plays clips: its animation state advances
// each Update by the frame time, and a starting clip (AnimationName, looping with `loop`) begins
// once it has skeleton data. SkeletonGraphic plays a skeleton inside the user interface the same
// way, its starting clip named by startingAnimation and looping with startingLoop. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "middleware/skeletal/AnimationState.h"

namespace engine {
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace mw::skeletal {

class SkeletonRenderer : public engine::Component {
    KIV_TYPE(SkeletonRenderer, engine::Component, "Skelta.Runtime.SkeletonRenderer")

    using SkeletonRendererDelegate = Delegates::Skelta_Runtime_SkeletonRenderer_RendererHandler;

    SkeletonRenderer();
    ~SkeletonRenderer() override;

    const std::shared_ptr<SkeletonData>& skeletonData() const { return data_; }
    virtual void SetSkeletonData(std::shared_ptr<SkeletonData> data) { data_ = std::move(data); }
    // The materials of the skeleton's atlas pages, assigned to the mesh renderer every frame.
    std::vector<engine::Material*> atlasMaterials() const;
    void SetAtlasMaterials(const std::vector<engine::Material*>& materials);

    engine::MeshRenderer* meshRenderer() const;
    engine::MeshFilter* meshFilter() const;
    engine::Mesh* mesh() const { return mesh_.get(); }

    // Rebuilds the mesh and assigns the materials now (LateUpdate does it every frame), then
    // tells OnRebuild.
    void LateUpdateMesh();

    // After every rebuild.
    SkeletonRendererDelegate OnRebuild;

    void Awake() override;
    void LateUpdate() override { LateUpdateMesh(); }

private:
    std::shared_ptr<SkeletonData> data_;
    std::vector<engine::Ref<engine::Material>> materials_;
    std::unique_ptr<engine::Mesh> mesh_;
    engine::Ref<engine::MeshRenderer> meshRenderer_;
    engine::Ref<engine::MeshFilter> meshFilter_;
};

class SkeletonAnimation : public SkeletonRenderer {
    KIV_TYPE(SkeletonAnimation, SkeletonRenderer, "Skelta.Runtime.SkeletonAnimation")

    using UpdateBonesDelegate = Delegates::Skelta_Runtime_BoneUpdateHandler;

    const std::shared_ptr<mw::skeletal::AnimationState>& AnimationState() const { return state_; }
    // New data empties the tracks and begins the starting clip.
    void SetSkeletonData(std::shared_ptr<SkeletonData> data) override;
    // The starting clip: setting a name the data has plays it on track 0 (looping with `loop`);
    // an empty name clears track 0.
    const std::string& AnimationName() const { return animationName_; }
    void SetAnimationName(const std::string& name);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }

    // After the state advanced each Update.
    UpdateBonesDelegate UpdateLocal;

    void Update() override;

private:
    void BeginStartingClip();

    std::shared_ptr<mw::skeletal::AnimationState> state_ = std::make_shared<mw::skeletal::AnimationState>();
    std::string animationName_;
    bool loop_ = false;
    float timeScale_ = 1;
};

class SkeletonGraphic : public engine::MaskableGraphic {
    KIV_TYPE(SkeletonGraphic, engine::MaskableGraphic, "Skelta.Runtime.SkeletonGraphic")

    const std::shared_ptr<mw::skeletal::AnimationState>& AnimationState() const { return state_; }
    const std::shared_ptr<SkeletonData>& skeletonData() const { return state_->Data(); }
    // New data empties the tracks and begins the starting clip.
    void SetSkeletonData(std::shared_ptr<SkeletonData> data);
    const std::string& startingAnimation() const { return startingAnimation_; }
    void SetStartingAnimation(const std::string& name);
    bool startingLoop() const { return startingLoop_; }
    void SetStartingLoop(bool loop) { startingLoop_ = loop; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }

    void Update() override;

private:
    void BeginStartingClip();

    std::shared_ptr<mw::skeletal::AnimationState> state_ = std::make_shared<mw::skeletal::AnimationState>();
    std::string startingAnimation_;
    bool startingLoop_ = false;
    float timeScale_ = 1;
};

}  // namespace mw::skeletal
