/*
 * Implements separate scene components that share no state: combining skinned meshes, fog, rings
 * of copied objects, scaling lights, flipping a pose for water reflections and a background
 * snapshot for distortion materials. Their settings arrive by name through SetField and
 * SetObjectField, which answer false to a value they refuse. Two of them depend on call order. The
 * reflection adjuster records both poses in Awake before its render callbacks switch between them,
 * and the snapshot component hides its renderers in one routine step and draws the background in
 * the next.
 */
#include "presentation/SceneTools.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ColorUtil.h"
#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/RenderSettings.h"
#include "engine/Screen.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace {

// The type test comes first because reading a string or null as a double throws.
bool Finite(const nlohmann::json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// The transform and all its descendants, inactive ones too, parents before children.
void CollectTree(engine::Transform& t, std::vector<engine::Transform*>& out) {
    out.push_back(&t);
    for (int i = 0; i < t.childCount(); ++i) CollectTree(*t.GetChild(i), out);
}

}  // namespace

namespace Framework {

// ---- SkinnedMeshCombiner ----

void SkinnedMeshCombiner::CombineObject(engine::SceneObject* skeleton,
                                        const std::vector<engine::SkinnedMeshRenderer*>& meshes, bool mergeMeterials) {
    // The exits of this method all come before the old renderer is destroyed, so a refused combine
    // leaves the skeleton with the renderer it had.
    if (skeleton == nullptr || skeleton->IsDestroyed()) return;
    engine::SkinnedMeshRenderer* old = skeleton->GetComponent<engine::SkinnedMeshRenderer>();
    // The skeleton must already carry a skinned renderer: it is the one replaced, and a merge
    // takes its shader from it.
    if (old == nullptr) return;

    std::vector<engine::Transform*> pool;
    CollectTree(skeleton->transform(), pool);

    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> sources;
    for (engine::SkinnedMeshRenderer* r : meshes) {
        // A missing renderer is logged and left out, and the remaining ones are still combined.
        if (r == nullptr || r->IsDestroyed()) {
            engine::Debug::LogError("SkinnedMeshCombiner: a renderer to combine is missing; it is left out");
            continue;
        }
        sources.emplace_back(r);
    }
    if (mergeMeterials) {
        // One texture per piece only lines up when every renderer draws one sub-mesh with one
        // material.
        for (const auto& r : sources) {
            const engine::Mesh* m = r->sharedMesh();
            const std::size_t materials = r->sharedMaterials().size();
            if (m == nullptr || m->subMeshCount() != 1 || materials != 1) {
                engine::Debug::LogError("SkinnedMeshCombiner: '" + r->sceneObject().GetName() +
                                        "' cannot be merged into one material: it needs one mesh with one sub-mesh "
                                        "and one material (it has " +
                                        std::to_string(m == nullptr ? 0 : m->subMeshCount()) + " sub-meshes and " +
                                        std::to_string(materials) + " materials); nothing was combined");
                return;
            }
        }
    }

    std::vector<engine::Material*> materials;
    std::vector<engine::CombineInstance> entries;
    std::vector<engine::Transform*> bones;
    for (const auto& r : sources) {
        // In a merge the checks above leave one material and one entry per source, so materials,
        // entries and later rects share an index. Without a merge the entries become sub-meshes in
        // this same order, next to the materials in theirs.
        for (engine::Material* m : r->materials()) materials.push_back(m);
        if (engine::Mesh* mesh = r->sharedMesh()) {
            for (int i = 0; i < mesh->subMeshCount(); ++i) entries.push_back({mesh, i, {}});
        }
        // Each source bone is replaced by the first transform in the skeleton's tree with the same
        // name, so the result follows this skeleton and not the sources' own. Repeats stay in the
        // list: two pieces with 30 matched bones each give 60 entries.
        for (engine::Transform* bone : r->bones()) {
            if (bone == nullptr) continue;
            for (engine::Transform* t : pool) {
                if (t->sceneObject().GetName() == bone->sceneObject().GetName()) {
                    bones.push_back(t);
                    break;
                }
            }
        }
    }

    engine::Ref<engine::Material> merged;
    std::vector<engine::Rect> rects;
    if (mergeMeterials) {
        // The shader name has to be read now, while the old renderer still exists.
        const engine::Material* shared = old->sharedMaterial();
        merged = engine::AssetStore::Add(std::make_unique<engine::Material>(shared != nullptr ? shared->shaderName() : std::string()));
        std::vector<engine::Texture2D*> textures;
        for (engine::Material* m : materials) {
            // A missing texture still takes a place as null, which keeps the textures in step with
            // the materials.
            textures.push_back(m == nullptr ? nullptr : m->mainTexture().As<engine::Texture2D>().Get());
        }
        engine::Ref<engine::Texture2D> atlas = engine::AssetStore::Add(
            std::make_unique<engine::Texture2D>(kAtlasSize, kAtlasSize, engine::TextureFormat::RGBA32, true));
        rects = atlas->PackTextures(textures, 0, kAtlasMaxSize);
        if (rects.size() != textures.size()) {
            engine::Debug::LogError("SkinnedMeshCombiner: the textures of '" + skeleton->GetName() +
                                    "' do not fit in one atlas; nothing was combined");
            // Nothing else uses the new atlas and material yet, so they are destroyed here before
            // giving up.
            engine::Object::Destroy(atlas.Get());
            engine::Object::Destroy(merged.Get());
            return;
        }
        merged->SetMainTexture(engine::Ref<engine::Texture>(atlas.Get()));
    }

    // The old renderer must be gone before another of the same type is added to the object. It may
    // also be one of the sources, and none of those is read after this point.
    engine::Object::DestroyImmediate(old);
    auto* renderer = skeleton->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Ref<engine::Mesh> combined = engine::AssetStore::Add(std::make_unique<engine::Mesh>());
    combined->CombineMeshes(entries, mergeMeterials, false);
    if (mergeMeterials) {
        // Each piece brought all of its mesh's vertices, in entry order; their coordinates move into
        // the piece's atlas rectangle in the combined mesh only, so the source meshes never change
        // (two renderers may share one mesh).
        std::size_t at = 0;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const std::size_t n = entries[k].mesh->vertices.size();
            const engine::Rect& r = rects[k];
            // The second bound covers a combined mesh that has fewer texture coordinates than
            // vertices.
            for (std::size_t v = at; v < at + n && v < combined->uv0.size(); ++v) {
                engine::Vector4& uv = combined->uv0[v];
                // In a rectangle at x 0.5, y 0 with width 0.5 and height 0.25, the coordinate
                // (0.4, 0.8) becomes (0.7, 0.2).
                uv.x = uv.x * r.width + r.x;
                uv.y = uv.y * r.height + r.y;
            }
            // The offset advances by the full vertex count, so the next piece starts at its own
            // first vertex.
            at += n;
        }
    }
    renderer->SetSharedMesh(combined.Get());
    renderer->SetBones(bones);
    if (mergeMeterials) {
        renderer->SetSharedMaterial(merged.Get());
    } else {
        renderer->SetSharedMaterials(materials);
    }
}

// ---- FogSetter ----

void FogSetter::SetFog(int mode, std::string_view colorStr, float param1, float param2) {
    using engine::RenderSettings;
    // Zero or a negative mode only switches fog off; the mode, distances, density and colour set
    // earlier stay.
    if (mode <= 0) {
        RenderSettings::SetFog(false);
        return;
    }
    RenderSettings::SetFog(true);
    RenderSettings::SetFogMode(static_cast<engine::FogMode>(mode));
    // Mode 1 with 10 and 50 starts the fog at 10 and ends it at 50. Another positive mode takes
    // param1 as the density and ignores param2.
    if (mode == 1) {
        RenderSettings::SetFogStartDistance(param1);
        RenderSettings::SetFogEndDistance(param2);
    } else {
        RenderSettings::SetFogDensity(param1);
    }
    engine::Color color;
    // A colour that cannot be parsed leaves the old fog colour, while the mode and its parameters
    // have already been applied.
    if (ColorUtil::TryParseHtmlString(colorStr, color)) RenderSettings::SetFogColor(color);
}

// ---- SceneObjectGenerateor_ForArtist ----

bool SceneObjectGenerateor_ForArtist::judge() {
    if (!toCopy) {
        engine::Debug::LogError("toCopy物理无效");
        return false;
    }
    // Generate divides by both side and clip, so each must be at least 1 before it goes on.
    if (side < 1) {
        engine::Debug::LogError("side边数不能小于1");
        return false;
    }
    if (clip < 1) {
        engine::Debug::LogError("Clip不能小于1");
        return false;
    }
    return true;
}

void SceneObjectGenerateor_ForArtist::Generate() {
    if (!judge()) return;
    engine::SceneObject* container = engine::SceneObject::Create("New" + std::to_string(GenCount));
    ++GenCount;
    // Parenting comes first because the rotation and position set next are relative to the parent;
    // together they put the container at this object's origin.
    container->transform().SetParent(&transform(), true);
    container->transform().SetLocalRotation({});
    container->transform().SetLocalPosition({});

    const float fullTurn = static_cast<float>(2.0 * std::numbers::pi);
    std::vector<engine::Vector3> ring;
    for (int i = 0; i < side; ++i) {
        // The points are evenly spaced around the y axis: side 4 and radius 2 give about (2, 0,
        // 0), (0, 0, 2), (-2, 0, 0) and (0, 0, -2).
        const float angle = static_cast<float>(i) * (fullTurn / static_cast<float>(side));
        ring.push_back({radius * std::cos(angle), 0.0f, radius * std::sin(angle)});
    }
    std::vector<engine::Vector3> positions;
    for (int j = 0; j < clip; ++j) {
        for (const engine::Vector3& p : ring) {
            // The first layer lies at 0 and the last one step below height: height 6 with clip 3
            // gives layers at 0, 2 and 4.
            positions.push_back(p + engine::Vector3{0.0f, height / static_cast<float>(clip) * static_cast<float>(j), 0.0f});
        }
    }
    engine::Ref<engine::Transform> into(&container->transform());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        engine::SceneObject* original = toCopy.Get();
        if (original == nullptr || !into) return;  // a copy's wake-up may destroy either
        auto* copy = dynamic_cast<engine::SceneObject*>(engine::Object::Instantiate(original));
        if (copy == nullptr) continue;
        // The integer division yields the layer number, so the copies of a layer share a name:
        // with side 4, indices 0 to 3 end in 0 and 4 to 7 end in 1.
        copy->SetName(original->GetName() + std::to_string(static_cast<int>(k) / side));
        copy->transform().SetParent(into.Get(), true);
        copy->transform().SetLocalPosition(positions[k]);
        copy->transform().SetLocalRotation(original->transform().localRotation());
    }
}

void SceneObjectGenerateor_ForArtist::Modify() {
    engine::Transform& t = transform();
    // Going backwards keeps the remaining indices valid while children are destroyed at once.
    // Every child goes, whether generated or not, so toCopy must be kept outside this object.
    for (int i = t.childCount() - 1; i >= 0; --i) {
        if (engine::Transform* child = t.GetChild(i)) engine::Object::DestroyImmediate(&child->sceneObject());
    }
    // Numbering restarts, so the container made next is named New0.
    GenCount = 0;
    Generate();
}

bool SceneObjectGenerateor_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "radius" || name == "height") {
        if (!Finite(value)) return false;
        (name == "radius" ? radius : height) = value.get<float>();
        return true;
    }
    if (name == "side" || name == "clip" || name == "GenCount") {
        // Any integer is accepted here, even 0; judge checks side and clip when Generate runs.
        if (!value.is_number_integer()) return false;
        (name == "side" ? side : name == "clip" ? clip : GenCount) = value.get<int>();
        return true;
    }
    return Component::SetField(name, value);
}

bool SceneObjectGenerateor_ForArtist::SetObjectField(std::string_view name, engine::SceneObject& target) {
    if (name != "toCopy") return false;
    toCopy = engine::Ref<engine::SceneObject>(&target);
    return true;
}

// ---- LightTool_ForArtist ----

void LightTool_ForArtist::Apply(bool revert) {
    // Lights that no longer exist are removed first, so the loop below can use each entry and the
    // counts logged by Go and Revert cover living lights only.
    std::erase_if(lights, [](const engine::Ref<engine::Light>& l) { return !l; });
    const float factors[4] = {IntensityPercent, ColorHPercent, ColorSPercent, ColorVPercent};
    if (revert) {
        for (float f : factors) {
            if (f == 0.0f) engine::Debug::LogWarning("LightTool_ForArtist: a factor of 0 cannot be undone; it is left as it is");
        }
    }
    // With a factor of 0.5, an intensity of 2 becomes 1, and reverting divides it back to 2.
    // Applying twice scales twice, to 0.5, and a revert undoes one application, provided the
    // factors have not been changed in between.
    auto scale = [revert](float v, float f) { return revert ? (f == 0.0f ? v : v / f) : v * f; };
    for (const auto& l : lights) {
        l->SetIntensity(scale(l->intensity(), IntensityPercent));
        float h = 0, s = 0, v = 0;
        engine::Color::RGBToHSV(l->color(), h, s, v);
        l->SetColor(engine::Color::HSVToRGB(scale(h, ColorHPercent), scale(s, ColorSPercent), scale(v, ColorVPercent), true));
    }
}

void LightTool_ForArtist::Go() {
    Apply(false);
    engine::Debug::Log("对" + std::to_string(lights.size()) + "个灯操作成功！");
}

void LightTool_ForArtist::Revert() {
    Apply(true);
    engine::Debug::Log("还原了" + std::to_string(lights.size()) + "个灯！");
}

bool LightTool_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    // Picking the field by address lets the four factors share one check; an unknown name goes on
    // to Component.
    float* field = name == "IntensityPercent" ? &IntensityPercent
                   : name == "ColorHPercent"  ? &ColorHPercent
                   : name == "ColorSPercent"  ? &ColorSPercent
                   : name == "ColorVPercent"  ? &ColorVPercent
                                              : nullptr;
    if (field == nullptr) return Component::SetField(name, value);
    if (!Finite(value)) return false;
    *field = value.get<float>();
    return true;
}

}  // namespace Framework

// ---- WaterReflectionAdjuster ----

bool WaterReflectionAdjuster::IsReflectionCamera(const engine::Camera* camera) {
    // The null and destroyed tests must precede the others, which read the camera. The name test
    // is case-sensitive: "Water4" passes and "water4" does not.
    return camera != nullptr && !camera->IsDestroyed() && camera->hideFlags() == engine::HideFlags::HideAndDontSave &&
           camera->sceneObject().GetName().starts_with("Water");
}

void WaterReflectionAdjuster::Awake() {
    engine::Transform& t = transform();
    // The normal pose has to be stored before the rotation below changes the transform.
    _localPosition = t.localPosition();
    _localRotation = t.localRotation();
    _localScale = t.localScale();
    engine::Transform* pivot = t.Find(kPivotPath);
    const engine::Vector3 at = (pivot != nullptr ? pivot : &t)->position();
    // Turning by minus twice the pitch mirrors it: with no other rotation, 30 degrees turned by
    // -60 ends at -30. The turn goes around the pivot child, or around the object's own position
    // when there is no such child.
    t.RotateAround(at, {1, 0, 0}, -2.0f * t.localEulerAngles().x);
    _localPositionFlipped = t.localPosition();
    _localRotationFlipped = t.localRotation();
    _localScaleFlipped = t.localScale();
    // The rotation served only to measure the flipped pose, so the normal one is put back before
    // anything is drawn.
    ApplyPose(false);
}

void WaterReflectionAdjuster::ApplyPose(bool flipped) {
    engine::Transform& t = transform();
    t.SetLocalPosition(flipped ? _localPositionFlipped : _localPosition);
    t.SetLocalRotation(flipped ? _localRotationFlipped : _localRotation);
    t.SetLocalScale(flipped ? _localScaleFlipped : _localScale);
    // The flag lets OnRenderObject undo a flip only when one is in effect.
    flipped_ = flipped;
}

void WaterReflectionAdjuster::OnWillRenderObject() {
    // The flipped pose lasts for the reflection camera's drawing alone; OnRenderObject restores
    // the normal pose afterwards.
    if (IsReflectionCamera(engine::Camera::current())) ApplyPose(true);
}

void WaterReflectionAdjuster::OnRenderObject() {
    if (flipped_ && IsReflectionCamera(engine::Camera::current())) ApplyPose(false);
}

// ---- Distort_BG_CameraRT_ForArtist ----

void Distort_BG_CameraRT_ForArtist::Start() {
    // Step is entered afresh on each resume, so step_ remembers the stage: 0 prepares and hides, 1
    // takes the snapshot.
    step_ = 0;
    StartRoutine([this] { return Step(); });
}

engine::Wait Distort_BG_CameraRT_ForArtist::Step() {
    if (step_ == 0) {
        // Without a camera or renderers the routine ends before anything has been hidden.
        if (!NewBgCamera || DistortObjects.empty()) return engine::Wait::Done();
        // Settings are copied from the tagged camera only when no scene camera was assigned. A
        // tagged object without a camera component leaves NewBgCamera with its own settings, and
        // the snapshot still goes ahead.
        if (!SceneMainCameraForCopy) {
            const auto tagged = engine::SceneObject::FindGameObjectsWithTag("MainCamera");
            if (tagged.empty()) return engine::Wait::Done();
            if (const engine::Camera* main = tagged.front()->GetComponent<engine::Camera>()) {
                engine::Camera& to = *NewBgCamera;
                to.SetOrthographic(main->orthographic());
                to.SetFieldOfView(main->fieldOfView());
                to.SetOrthographicSize(main->orthographicSize());
                to.SetFarClipPlane(main->farClipPlane());
                to.SetNearClipPlane(main->nearClipPlane());
                to.SetRect(main->rect());
            }
        }
        // The distortion objects are hidden before the background is drawn, so they do not appear
        // in their own snapshot.
        ShowAll(false, nullptr);
        step_ = 1;
        return engine::Wait::EndOfFrame();
    }
    // The camera may have been destroyed during the wait, so it is checked again.
    if (!NewBgCamera) return engine::Wait::Done();
    BgSize = {static_cast<float>(engine::Screen::width()) * BgSizePer, static_cast<float>(engine::Screen::height()) * BgSizePer};
    // The fraction is cut off: a 1366 x 768 screen at 0.25 gives 341.5 x 192 and a texture of 341
    // x 192.
    const int w = static_cast<int>(BgSize.x), h = static_cast<int>(BgSize.y);
    if (w < 1 || h < 1) {
        engine::Debug::LogError("Distort_BG_CameraRT_ForArtist: a snapshot of " + std::to_string(w) + " x " +
                                std::to_string(h) + " pixels cannot be taken; the renderers stay hidden");
        return engine::Wait::Done();
    }
    auto texture = std::make_unique<engine::RenderTexture>(w, h, 16);
    texture->SetName("Bg_Snapshot");
    _Bg_Snapshot = engine::AssetStore::Add(std::move(texture));
    engine::Camera& camera = *NewBgCamera;
    // The camera is enabled just for this one explicit render, then released from the texture so
    // that it no longer draws into the snapshot.
    camera.SetEnabled(true);
    camera.SetTargetTexture(_Bg_Snapshot.Get());
    camera.Render();
    camera.SetEnabled(false);
    camera.SetTargetTexture(nullptr);
    ShowAll(true, _Bg_Snapshot.Get());
    return engine::Wait::Done();
}

void Distort_BG_CameraRT_ForArtist::ShowAll(bool hideOrNot, engine::Texture* tex) {
    for (const auto& r : DistortObjects) {
        if (!r) continue;
        engine::Material* m = r->material();
        // Only materials whose shader name contains kShaderMark receive the texture; other
        // renderers are merely switched.
        if (m != nullptr && m->shaderName().find(kShaderMark) != std::string::npos) {
            m->SetTexture(kTextureName, engine::Ref<engine::Texture>(tex));
        }
        // The flag goes straight to SetEnabled, so true shows the renderers and false hides them.
        r->SetEnabled(hideOrNot);
    }
}

void Distort_BG_CameraRT_ForArtist::OnDestroy() {
    // The snapshot was created by this component, which must therefore free it; the reference is
    // empty when none was taken.
    if (engine::RenderTexture* t = _Bg_Snapshot.Get()) {
        t->DiscardContents();
        t->Release();
        engine::Object::Destroy(t);
    }
    _Bg_Snapshot.Reset();
}

bool Distort_BG_CameraRT_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "BgSizePer") {
        // The range is not checked here; a value that gives less than one pixel is caught when the
        // snapshot size is computed.
        if (!Finite(value)) return false;
        BgSizePer = value.get<float>();
        return true;
    }
    return Component::SetField(name, value);
}

bool Distort_BG_CameraRT_ForArtist::SetObjectField(std::string_view name, engine::SceneObject& target) {
    if (name == "NewBgCamera" || name == "SceneMainCameraForCopy") {
        auto* camera = target.GetComponent<engine::Camera>();
        // The target must carry a camera itself; otherwise the earlier reference stays.
        if (camera == nullptr) return false;
        (name == "NewBgCamera" ? NewBgCamera : SceneMainCameraForCopy) = engine::Ref<engine::Camera>(camera);
        return true;
    }
    return false;
}
