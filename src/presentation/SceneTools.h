// Small tools that shape scenes and characters: merging skinned meshes onto one skeleton (with an
// optional texture atlas), flipping an object for water reflection cameras, a one-time background
// snapshot for distortion materials, the scene fog for scripts, copies laid out on a cylinder, and
// batch scaling of lights. Main thread only; reports go to the engine log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Light.h"
#include "engine/Math.h"
#include "engine/Renderer.h"
#include "engine/RenderTexture.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Type.h"

namespace Framework {

class SkinnedMeshCombiner : public engine::Typed {
    KIV_TYPE(SkinnedMeshCombiner, engine::Typed, "Framework.SkinnedMeshCombiner")

    SkinnedMeshCombiner() = delete;

    // Replaces the skeleton's skinned renderer by one that draws every mesh of `meshes` on the
    // skeleton's bones (matched by exact name). With `mergeMeterials` the textures go into one
    // atlas under one material; that needs each source renderer to have one sub-mesh and as many
    // materials as sub-meshes, and is refused with an error line otherwise (nothing changes). The
    // source meshes keep their texture coordinates. A skeleton without a skinned renderer changes
    // nothing.
    static void CombineObject(engine::SceneObject* skeleton, const std::vector<engine::SkinnedMeshRenderer*>& meshes,
                              bool mergeMeterials);

    static constexpr int kAtlasSize = 512;
    static constexpr int kAtlasMaxSize = 2048;
};

class FogSetter : public engine::Typed {
    KIV_TYPE(FogSetter, engine::Typed, "Framework.FogSetter")

    FogSetter() = delete;

    // mode <= 0 turns fog off and changes nothing else. Otherwise fog goes on in that mode
    // (1 linear: param1 and param2 are the start and end distances; else param1 is the density),
    // and the colour becomes colorStr when it parses as an HTML colour.
    static void SetFog(int mode, std::string_view colorStr, float param1, float param2);
};

// Lays out copies of `toCopy` on a cylinder: `side` copies a ring, `clip` rings up to `height`.
class SceneObjectGenerateor_ForArtist : public engine::Component {
    KIV_TYPE(SceneObjectGenerateor_ForArtist, engine::Component, "Framework.SceneObjectGenerateor_ForArtist")

    // False, with the first failing check's error line, when the inputs are unusable.
    bool judge();
    // Makes the next container "New<GenCount>" under this object with the copies in it.
    void Generate();
    // Destroys every child at once, starts counting again and generates.
    void Modify();

    engine::Ref<engine::SceneObject> toCopy;
    float radius = 0;
    float height = 0;
    int side = 1;
    int clip = 1;
    int GenCount = 0;

    // "radius", "height" (numbers), "side", "clip", "GenCount" (integers), "toCopy" (an object
    // path); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    bool SetObjectField(std::string_view name, engine::SceneObject& target) override;
};

// Scales the intensity and the colour (as hue, saturation and value) of a list of lights, and
// scales them back.
class LightTool_ForArtist : public engine::Component {
    KIV_TYPE(LightTool_ForArtist, engine::Component, "Framework.LightTool_ForArtist")

    void Go();
    // Undoes Go by dividing; a factor of 0 cannot be undone and is skipped with a warning.
    void Revert();

    float IntensityPercent = 1;
    float ColorHPercent = 1;
    float ColorSPercent = 1;
    float ColorVPercent = 1;
    std::vector<engine::Ref<engine::Light>> lights;

    // The four percentages (numbers); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void Apply(bool revert);
};

}  // namespace Framework

// Shows its object flipped about a pivot while a water reflection camera renders it.
class WaterReflectionAdjuster : public engine::Component {
    KIV_TYPE(WaterReflectionAdjuster, engine::Component, "WaterReflectionAdjuster")

    static constexpr const char* kPivotPath = "FlipPivot";

    void Awake() override;
    void OnWillRenderObject() override;
    void OnRenderObject() override;
    unsigned renderHooks() const override { return kWillRenderObject | kRenderObject; }

    // The camera renders water reflections: hidden and never saved, named "Water…".
    static bool IsReflectionCamera(const engine::Camera* camera);

    engine::Vector3 _localPosition{}, _localPositionFlipped{};
    engine::Quaternion _localRotation{}, _localRotationFlipped{};
    engine::Vector3 _localScale{1, 1, 1}, _localScaleFlipped{1, 1, 1};

private:
    void ApplyPose(bool flipped);
    bool flipped_ = false;
};

// Takes one snapshot of the background with a second camera and hands it to the distortion
// materials of its renderers.
class Distort_BG_CameraRT_ForArtist : public engine::Component {
    KIV_TYPE(Distort_BG_CameraRT_ForArtist, engine::Component, "Distort_BG_CameraRT_ForArtist")

    static constexpr const char* kShaderMark = "Distort_BG_Snapshot";
    static constexpr const char* kTextureName = "_GrabTexture_Snapshot";

    void Start() override;
    void OnDestroy() override;

    // Puts tex into the snapshot materials of the renderers and shows (true) or hides them.
    void ShowAll(bool hideOrNot, engine::Texture* tex);

    engine::RenderTexture* snapshot() const { return _Bg_Snapshot.Get(); }

    engine::Ref<engine::RenderTexture> _Bg_Snapshot;
    engine::Ref<engine::Camera> NewBgCamera;
    engine::Ref<engine::Camera> SceneMainCameraForCopy;
    std::vector<engine::Ref<engine::Renderer>> DistortObjects;
    engine::Vector2 BgSize{0, 0};
    float BgSizePer = 0.25f;

    // "BgSizePer" (number), "NewBgCamera" and "SceneMainCameraForCopy" (object paths to cameras);
    // the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    bool SetObjectField(std::string_view name, engine::SceneObject& target) override;

private:
    engine::Wait Step();
    int step_ = 0;
};
