// Components that change how graphic elements are coloured or what their shaders receive; placed
// on objects when the user interface is authored, not reachable from scripts:
//   UIGradient                 colours every quad of its graphic from a top to a bottom colour;
//   UITextGray                 turns a text, its outline and its gradient grey and back;
//   UIGray                     greys a graphic, or a subtree, with copies of one grey material
//                              (texts go to UITextGray);
//   KanvoGradientComponent     hands the sprite's texture rectangle to a gradient shader;
//   KanvoUIMaskBlendComponent  writes each vertex's place within the texture rectangle into the
//                              second texture coordinates, for a mask-blend shader.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/Text.h"
#include "resources/Resource.h"

namespace Framework {

class UIGradient : public engine::BaseMeshEffect {
    KIV_TYPE(UIGradient, engine::BaseMeshEffect, "Framework.UIGradient")

    static UIGradient* Get(engine::SceneObject* go);
    static UIGradient* Get(engine::Graphic* graphic);

    // New colours show at the graphic's next mesh rebuild.
    engine::Color32 TopColor() const { return topColor; }
    void SetTopColor(engine::Color32 c) { topColor = c; }
    engine::Color32 BottomColor() const { return bottomColor; }
    void SetBottomColor(engine::Color32 c) { bottomColor = c; }
    void SetColor(engine::Color32 top, engine::Color32 bottom) {
        topColor = top;
        bottomColor = bottom;
    }

    // The finished-mesh form (IMeshModifier) runs the same colouring over the mesh's vertices.
    void ModifyMesh(engine::VertexBuffer& buffer) override;
    using IMeshModifier::ModifyMesh;

    bool useGraphicAlpha = true;

private:
    void Colour(std::vector<engine::UIVertex>& verts) const;
    void SetVertexColor(engine::UIVertex& v, engine::Color32 c) const;

    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{255, 153, 0, 255};
};

class UITextGray : public engine::Component {
    KIV_TYPE(UITextGray, engine::Component, "Framework.UITextGray")

    // Keys of the saved colours.
    static constexpr int Text_Color = 0;
    static constexpr int Outline_Color = 1;
    static constexpr int Gradient_Top_Color = 2;
    static constexpr int Gradient_Bottom_Color = 3;

    // The text's UITextGray, added when missing; null for a missing text.
    static UITextGray* Get(engine::Text* text);
    // Opaque grey of the colour's luminance.
    static engine::Color GetGrayColor(engine::Color c);

    // Repeated calls with the same value do nothing more.
    void SetGray(bool enable);
    void ApplyGray();
    void ClearGray();
    bool isGrayNow() const { return isGrayNow_; }

    engine::Text* Txt();
    engine::Outline* mOutline();
    UIGradient* mGrapdient();

    void OnDestroy() override;

private:
    bool isGrayNow_ = false;
    engine::Ref<engine::Text> m_txt;
    engine::Ref<engine::Outline> m_outline;
    engine::Ref<UIGradient> m_gradient;
    std::map<int, engine::Color> originColorDict;
};

class UIGray : public engine::Component {
    KIV_TYPE(UIGray, engine::Component, "Framework.UIGray")

    using Names = std::vector<std::string>;

    // Keeps the resource's material (retained once) as the grey material of every element.
    static void SetupMaterial(const std::shared_ptr<Resource>& res);
    static engine::Material* grayMaterial() { return grayMaterial_.Get(); }
    // Forgets the grey material and every copy handed out (between in-process runs).
    static void ResetForTesting();

    static UIGray* Get(engine::SceneObject* go);
    static UIGray* Get(engine::Graphic* graphic);

    void SetGrayWithMaterial(bool enable, float grayScale);
    void SetGray(bool enable, bool recursive, float grayScale, const Names& ignoreGONames);
    void ApplyGray(float grayScale, bool recursive, const Names& ignoreGONames);
    void ApplyGray(bool recursive, const Names& ignoreGONames) { ApplyGray(0.2f, recursive, ignoreGONames); }
    void ClearGray(bool recursive, const Names& ignoreGONames);
    static void ApplyGray(engine::SceneObject* go, bool recursive, float grayScale, const Names& ignoreGONames);
    static void ClearGray(engine::SceneObject* go, bool recursive, const Names& ignoreGONames);
    static bool ContainName(const Names& ignoreGONames, const std::string& name);

private:
    // Gives the graphic a new grey copy, destroying the copy it had from here.
    static bool GiveGreyCopy(engine::Graphic& graphic, float grayScale);
    // Back to the default material; the copy it had from here is destroyed.
    static void TakeGreyCopy(engine::Graphic& graphic);

    static inline engine::Ref<engine::Material> grayMaterial_;
    static inline std::shared_ptr<Resource> grayMatRes_;
    // The grey copy each element holds, by the element's instance id.
    static inline std::unordered_map<int, engine::Ref<engine::Material>> copies_;
};

}  // namespace Framework

namespace Kiv {

class KanvoGradientComponent : public engine::Component {
    KIV_TYPE(KanvoGradientComponent, engine::Component, "Kiv.KanvoGradientComponent")

    void Awake() override;
    void Start() override { Refresh(); }
    void OnDestroy() override;

private:
    void Refresh();

    engine::Ref<engine::Image> img;
    int registration_ = -1;
};

class KanvoUIMaskBlendComponent : public engine::BaseMeshEffect {
    KIV_TYPE(KanvoUIMaskBlendComponent, engine::BaseMeshEffect, "Kiv.KanvoUIMaskBlendComponent")

    void Awake() override;
    void ModifyMesh(engine::VertexBuffer& buffer) override;
    using IMeshModifier::ModifyMesh;

private:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::RawImage> rawimage;
};

}  // namespace Kiv
