/*
 * Connects skeleton data and playback state to engine components. Changing the data or the
 * starting clip's name goes through PlayStartingClip, which acts on track 0 of the component's
 * state, and Update then feeds that state the scaled frame time. Drawing in SkeletonRenderer is
 * separate: it reads the data's setup box, not the playing clip, so the quad does not follow the
 * animation.
 */
#include "middleware/skeletal/SkeletonComponents.h"

#include "engine/MeshFilter.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace mw::skeletal {

namespace {

// The object's component of type C, added when it has none.
template <class C>
C* Once(engine::Component& owner) {
    C* c = owner.GetComponent<C>();
    return c != nullptr ? c : owner.AddComponent<C>();
}

// The starting clip on track 0, once the data has it; no name clears the track.
void PlayStartingClip(AnimationState& state, const std::string& name, bool loop) {
    if (name.empty()) {
        state.ClearTrack(0);
        return;
    }
    // Looked up first because SetAnimation throws for an unknown name; here such a name leaves
    // track 0 as it is.
    if (state.Data() && state.Data()->FindAnimation(name)) state.SetAnimation(0, name, loop);
}

}  // namespace

SkeletonRenderer::SkeletonRenderer() : mesh_(std::make_unique<engine::Mesh>("Skeleton Mesh")) {}

SkeletonRenderer::~SkeletonRenderer() = default;

std::vector<engine::Material*> SkeletonRenderer::atlasMaterials() const {
    std::vector<engine::Material*> out;
    for (const auto& m : materials_) out.push_back(m.Get());
    return out;
}

void SkeletonRenderer::SetAtlasMaterials(const std::vector<engine::Material*>& materials) {
    materials_.assign(materials.begin(), materials.end());
}

engine::MeshRenderer* SkeletonRenderer::meshRenderer() const { return meshRenderer_.Get(); }
engine::MeshFilter* SkeletonRenderer::meshFilter() const { return meshFilter_.Get(); }

void SkeletonRenderer::Awake() {
    meshRenderer_ = engine::Ref<engine::MeshRenderer>(Once<engine::MeshRenderer>(*this));
    meshFilter_ = engine::Ref<engine::MeshFilter>(Once<engine::MeshFilter>(*this));
}

void SkeletonRenderer::LateUpdateMesh() {
    // One quad over the setup box, facing the camera.
    mesh_->Clear();
    // Without data the mesh stays empty, yet it is still assigned and OnRebuild still told.
    if (data_) {
        const engine::Bounds b = data_->bounds();
        const engine::Vector3 lo = b.min(), hi = b.max();
        mesh_->vertices = {{lo.x, lo.y, b.center.z}, {lo.x, hi.y, b.center.z}, {hi.x, hi.y, b.center.z},
                           {hi.x, lo.y, b.center.z}};
        // Corners run lower left, upper left, upper right, lower right, so the two triangles share
        // the diagonal from 0 to 2.
        mesh_->triangles = {0, 1, 2, 2, 3, 0};
        mesh_->RecalculateBounds();
    }
    if (meshFilter_) meshFilter_->SetSharedMesh(mesh_.get());
    if (meshRenderer_) meshRenderer_->SetSharedMaterials(atlasMaterials());
    if (OnRebuild) OnRebuild(this);
}

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<SkeletonData> data) {
    // The base needs its copy before the next line moves the pointer away; drawing and playing
    // must hold the same data.
    SkeletonRenderer::SetSkeletonData(data);
    state_->SetData(std::move(data));
    BeginStartingClip();
}

void SkeletonAnimation::SetAnimationName(const std::string& name) {
    animationName_ = name;
    BeginStartingClip();
}

// The loop flag is read here, when the clip begins; a later SetLoop does not change the entry
// already playing.
void SkeletonAnimation::BeginStartingClip() { PlayStartingClip(*state_, animationName_, loop_); }

void SkeletonAnimation::Update() {
    // The component's scale multiplies those of the state and the entry: a frame of 0.02 at scales
    // 2, 0.5 and 1 moves the entry by 0.02.
    state_->Update(engine::Time::deltaTime() * timeScale_);
    if (UpdateLocal) UpdateLocal(this);
}

void SkeletonGraphic::SetSkeletonData(std::shared_ptr<SkeletonData> data) {
    // The state holds the graphic's one pointer to the data, and skeletonData() reads it from
    // there.
    state_->SetData(std::move(data));
    BeginStartingClip();
}

void SkeletonGraphic::SetStartingAnimation(const std::string& name) {
    startingAnimation_ = name;
    BeginStartingClip();
}

void SkeletonGraphic::BeginStartingClip() { PlayStartingClip(*state_, startingAnimation_, startingLoop_); }

void SkeletonGraphic::Update() { state_->Update(engine::Time::deltaTime() * timeScale_); }

}  // namespace mw::skeletal
