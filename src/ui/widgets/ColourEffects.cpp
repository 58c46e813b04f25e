/*
 * Recolours interface elements in three ways: by rewriting mesh vertices, by swapping stored
 * colours, and by replacing or feeding materials. Greying starts in UIGray, which walks the
 * objects, sends each text to its UITextGray and gives each other graphic its own copy of the
 * shared grey material. SetupMaterial has to supply that material first, or those graphics stay as
 * they are. UITextGray saves the colours it replaces and puts them back on clearing, whereas
 * UIGray keeps only the copies it made. The two Kanvo components pass texture rectangles on to
 * shaders, one through a material property and one through vertex data.
 */
#include "ui/widgets/ColourEffects.h"

#include "core/CLogger.h"
#include "core/ObjectPool.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "engine/AssetStore.h"
#include "ui/widgets/WidgetFinders.h"

namespace Framework {

namespace {

engine::Color32 Grey32(engine::Color32 c) { return engine::Color32::From(UITextGray::GetGrayColor(c.ToColor())); }

}  // namespace

// ---- gradient ----

UIGradient* UIGradient::Get(engine::SceneObject* go) { return widgets::GetOrAdd<UIGradient>(go); }
UIGradient* UIGradient::Get(engine::Graphic* graphic) { return graphic != nullptr ? Get(&graphic->sceneObject()) : nullptr; }

// With useGraphicAlpha the vertex keeps the alpha it already has, so a faded graphic stays faded;
// otherwise the gradient colour's own alpha replaces it.
void UIGradient::SetVertexColor(engine::UIVertex& v, engine::Color32 c) const {
    if (useGraphicAlpha) {
        v.color = {c.r, c.g, c.b, v.color.a};
    } else {
        v.color = c;
    }
}

void UIGradient::Colour(std::vector<engine::UIVertex>& verts) const {
    // Six list entries a quad (quad vertices 0, 1, 2, 2, 3, 0): 0, 1 and 5 are the quad's
    // vertices 0 and 1, the upper edge of a glyph.
    static constexpr bool kTop[6] = {true, true, false, false, false, true};
    // Twelve entries make two quads, starting at 0 and 6, and in the second one entries 6, 7 and
    // 11 get the top colour. The inner size test keeps a list whose length is no multiple of six
    // from being overrun.
    for (std::size_t start = 0; start < verts.size(); start += 6) {
        for (std::size_t k = 0; k < 6 && start + k < verts.size(); ++k) {
            SetVertexColor(verts[start + k], kTop[k] ? topColor : bottomColor);
        }
    }
}

void UIGradient::ModifyMesh(engine::VertexBuffer& buffer) {
    if (!IsActive()) return;
    // The list is borrowed from a shared pool and returned at the end, which saves an allocation
    // per rebuild.
    ListPool<engine::UIVertex>& pool = ListPool<engine::UIVertex>::Instance();
    std::unique_ptr<std::vector<engine::UIVertex>> verts = pool.Get();
    buffer.GetUIVertexStream(*verts);
    Colour(*verts);
    // The list now holds the whole mesh as plain triangles, so the buffer is emptied before they
    // go back in; otherwise the old geometry would remain beside the recoloured one.
    buffer.Clear();
    buffer.AddUIVertexTriangleStream(*verts);
    pool.Dispose(std::move(verts));
}

// ---- grey text ----

UITextGray* UITextGray::Get(engine::Text* text) { return text != nullptr ? widgets::GetOrAdd<UITextGray>(&text->sceneObject()) : nullptr; }

// The weights add up to 1, so white stays white and black stays black, while pure red becomes
// 0.299 in all three channels. The input's alpha is dropped.
engine::Color UITextGray::GetGrayColor(engine::Color c) {
    const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return {l, l, l, 1};
}

// The three lookups here cache only a component that was found. While the reference is empty each
// call searches again, so an outline or gradient added later is still picked up.
engine::Text* UITextGray::Txt() {
    if (!m_txt) m_txt = engine::Ref<engine::Text>(GetComponent<engine::Text>());
    return m_txt.Get();
}
engine::Outline* UITextGray::mOutline() {
    if (!m_outline) m_outline = engine::Ref<engine::Outline>(GetComponent<engine::Outline>());
    return m_outline.Get();
}
UIGradient* UITextGray::mGrapdient() {
    if (!m_gradient) m_gradient = engine::Ref<UIGradient>(GetComponent<UIGradient>());
    return m_gradient.Get();
}

// Acts only on a change of state. A second ApplyGray in a row would save the grey as the original
// colour, and the real one would be lost. ApplyGray and ClearGray leave the flag alone, so it is
// kept here.
void UITextGray::SetGray(bool enable) {
    if (enable && !isGrayNow_) ApplyGray();
    if (!enable && isGrayNow_) ClearGray();
    isGrayNow_ = enable;
}

void UITextGray::ApplyGray() {
    // Setting the text colour marks its mesh dirty, so the gradient's grey shows in that rebuild.
    if (engine::Text* t = Txt()) {
        // Saved before the setter overwrites it; the outline and gradient below follow the same
        // order.
        originColorDict[Text_Color] = t->color();
        t->SetColor(GetGrayColor(t->color()));
    }
    if (engine::Outline* o = mOutline()) {
        originColorDict[Outline_Color] = o->effectColor();
        o->SetEffectColor(GetGrayColor(o->effectColor()));
    }
    if (UIGradient* g = mGrapdient()) {
        originColorDict[Gradient_Top_Color] = g->TopColor().ToColor();
        originColorDict[Gradient_Bottom_Color] = g->BottomColor().ToColor();
        g->SetColor(Grey32(g->TopColor()), Grey32(g->BottomColor()));
    }
}

void UITextGray::ClearGray() {
    // Restores a colour only if one was saved and then forgets it, so a component that had no
    // saved colour is left untouched.
    auto take = [this](int key, auto&& restore) {
        const auto it = originColorDict.find(key);
        if (it == originColorDict.end()) return;
        restore(it->second);
        originColorDict.erase(it);
    };
    UIGradient* g = mGrapdient();
    engine::Outline* o = mOutline();
    if (g != nullptr) {
        take(Gradient_Top_Color, [g](engine::Color c) { g->SetTopColor(engine::Color32::From(c)); });
        take(Gradient_Bottom_Color, [g](engine::Color c) { g->SetBottomColor(engine::Color32::From(c)); });
    }
    if (o != nullptr) take(Outline_Color, [o](engine::Color c) { o->SetEffectColor(c); });
    if (engine::Text* t = Txt()) take(Text_Color, [t](engine::Color c) { t->SetColor(c); });
}

void UITextGray::OnDestroy() {
    // Gives the text its colours back when only this component is removed and the text lives on.
    if (isGrayNow_) ClearGray();
    isGrayNow_ = false;
}

// ---- grey material ----

void UIGray::SetupMaterial(const std::shared_ptr<Resource>& res) {
    grayMatRes_ = res;
    // A null resource drops the grey material, after which GiveGreyCopy reports an error and
    // changes nothing. Copies already handed out are not touched.
    if (!res) {
        grayMaterial_.Reset();
        return;
    }
    res->Retain();
    grayMaterial_ = res->GetMainAsset().As<engine::Material>();
}

void UIGray::ResetForTesting() {
    grayMaterial_.Reset();
    grayMatRes_.reset();
    copies_.clear();
}

UIGray* UIGray::Get(engine::SceneObject* go) { return widgets::GetOrAdd<UIGray>(go); }
UIGray* UIGray::Get(engine::Graphic* graphic) { return graphic != nullptr ? Get(&graphic->sceneObject()) : nullptr; }

bool UIGray::ContainName(const Names& ignoreGONames, const std::string& name) {
    // Names must match exactly, including case, and an empty list ignores nothing. The backward
    // search doesn't affect the result.
    for (auto it = ignoreGONames.rbegin(); it != ignoreGONames.rend(); ++it) {
        if (*it == name) return true;
    }
    return false;
}

bool UIGray::GiveGreyCopy(engine::Graphic& graphic, float grayScale) {
    const engine::Material* grey = grayMaterial_.Get();
    if (grey == nullptr) {
        CLogger::LogError("UIGray: no grey material set up; " + UIEventUtil::GetGOPath(&graphic.sceneObject()) + " stays as it is");
        return false;
    }
    // The grey scale is a property of the material, so each graphic needs a copy of its own;
    // setting it on the shared one would change every user.
    engine::Ref<engine::Material> copy = engine::AssetStore::Add(engine::Material::CopyOf(*grey));
    copy->SetFloat("_grayScale", grayScale);
    graphic.SetMaterial(copy.Get());
    // A first greying creates an empty entry here, so there is nothing to destroy. On a second
    // one, say 0.5 after 0.2, the graphic already uses the new copy by the time the old one is
    // destroyed, and the map still holds one copy for it.
    engine::Ref<engine::Material>& held = copies_[graphic.GetInstanceID()];
    if (engine::Material* old = held.Get()) SceneNodeUtil::Destroy(old);
    held = copy;
    graphic.SetMaterialDirty();
    return true;
}

void UIGray::TakeGreyCopy(engine::Graphic& graphic) {
    // Detached first, so the graphic no longer refers to the copy when that is destroyed. A
    // graphic without a copy in the map also has its material reset.
    graphic.SetMaterial(nullptr);
    if (const auto it = copies_.find(graphic.GetInstanceID()); it != copies_.end()) {
        if (engine::Material* old = it->second.Get()) SceneNodeUtil::Destroy(old);
        copies_.erase(it);
    }
    graphic.SetMaterialDirty();
}

void UIGray::ApplyGray(engine::SceneObject* go, bool recursive, float grayScale, const Names& ignoreGONames) {
    if (go == nullptr) return;
    // An ignored name spares only that object's own graphic; with recursive set its children are
    // still visited.
    if (auto* graphic = go->GetComponent<engine::Graphic>(); graphic != nullptr && !ContainName(ignoreGONames, go->GetName())) {
        if (auto* text = dynamic_cast<engine::Text*>(graphic)) {
            UITextGray::Get(text)->SetGray(true);
        } else if (!GiveGreyCopy(*graphic, grayScale)) {
            return;  // nothing to grey with: the rest of the walk would fail the same way
        }
    }
    if (!recursive) return;
    for (engine::SceneObject* child : SceneNodeUtil::GetChildren(go)) {
        if (child == nullptr) break;
        ApplyGray(child, true, grayScale, ignoreGONames);
    }
}

void UIGray::ClearGray(engine::SceneObject* go, bool recursive, const Names& ignoreGONames) {
    if (go == nullptr) return;
    if (auto* graphic = go->GetComponent<engine::Graphic>(); graphic != nullptr && !ContainName(ignoreGONames, go->GetName())) {
        if (auto* text = dynamic_cast<engine::Text*>(graphic)) {
            // Get may add the component to a text that was never greyed; SetGray(false) then does
            // nothing, as the new component isn't grey.
            UITextGray::Get(text)->SetGray(false);
        } else {
            TakeGreyCopy(*graphic);
        }
    }
    if (!recursive) return;
    for (engine::SceneObject* child : SceneNodeUtil::GetChildren(go)) {
        if (child == nullptr) break;
        ClearGray(child, true, ignoreGONames);
    }
}

void UIGray::ApplyGray(float grayScale, bool recursive, const Names& ignoreGONames) {
    ApplyGray(&sceneObject(), recursive, grayScale, ignoreGONames);
}

void UIGray::ClearGray(bool recursive, const Names& ignoreGONames) { ClearGray(&sceneObject(), recursive, ignoreGONames); }

void UIGray::SetGray(bool enable, bool recursive, float grayScale, const Names& ignoreGONames) {
    if (enable) {
        ApplyGray(grayScale, recursive, ignoreGONames);
    } else {
        ClearGray(recursive, ignoreGONames);
    }
}

// Handles this object's graphic alone and makes no exception for texts: a text gets a material
// copy here, and its colours are not changed.
void UIGray::SetGrayWithMaterial(bool enable, float grayScale) {
    auto* graphic = GetComponent<engine::Graphic>();
    if (graphic == nullptr) return;
    if (enable) {
        GiveGreyCopy(*graphic, grayScale);
    } else {
        TakeGreyCopy(*graphic);
    }
}

}  // namespace Framework

namespace Kiv {

void KanvoGradientComponent::Awake() {
    img = engine::Ref<engine::Image>(GetComponent<engine::Image>());
    if (engine::Image* image = img.Get()) {
        // The callback holds a reference, not a bare pointer, so a call that comes after this
        // component is gone finds null and does nothing.
        engine::Ref<KanvoGradientComponent> self(this);
        registration_ = image->RegisterDirtyMaterialCallback([self] {
            if (KanvoGradientComponent* c = self.Get()) c->Refresh();
        });
    }
}

void KanvoGradientComponent::Refresh() {
    engine::Image* image = img.Get();
    const engine::Sprite* sprite = image != nullptr ? image->sprite() : nullptr;
    if (sprite == nullptr) return;
    engine::Material* material = image->materialForRendering();
    // Only a material whose shader name contains this text is given the rectangle; other materials
    // are left alone.
    if (material == nullptr || material->shaderName().find("ui_image_gradient") == std::string::npos) return;
    material->SetVector("_UvRect", sprite->outerUV());
}

void KanvoGradientComponent::OnDestroy() {
    // An id of -1 means that no callback was registered, as on an object without an image.
    if (engine::Image* image = img.Get(); image != nullptr && registration_ >= 0) image->UnregisterDirtyCallback(registration_);
    registration_ = -1;
}

void KanvoUIMaskBlendComponent::Awake() {
    image = engine::Ref<engine::Image>(GetComponent<engine::Image>());
    rawimage = engine::Ref<engine::RawImage>(GetComponent<engine::RawImage>());
}

void KanvoUIMaskBlendComponent::ModifyMesh(engine::VertexBuffer& buffer) {
    if (!IsActive()) return;
    engine::Vector4 outer{0, 0, 0, 0};
    if (engine::Image* img = image.Get(); img != nullptr && img->sprite() != nullptr) outer = img->sprite()->outerUV();
    // The sprite's rectangle comes as two corners, so width and height are differences. A raw
    // image's rectangle, when there is one, takes precedence.
    float x0 = outer.x, y0 = outer.y, w = outer.z - outer.x, h = outer.w - outer.y;
    if (engine::RawImage* raw = rawimage.Get()) {
        const engine::Rect r = raw->uvRect();
        x0 = r.x, y0 = r.y, w = r.width, h = r.height;
    }
    // Without a sprite or a raw image the size is 0; leaving here keeps the mesh unchanged and
    // avoids dividing by zero.
    if (w == 0 || h == 0) return;
    for (int i = 0; i < buffer.currentVertCount(); ++i) {
        engine::UIVertex v = buffer.PopulateUIVertex(i);
        // Maps the rectangle onto the range 1 to 2 on each axis. With x0 = 0.25 and w = 0.5, a
        // coordinate of 0.25 gives 1, 0.5 gives 1.5 and 0.75 gives 2.
        v.uv1 = {(v.uv0.x - x0) / w + 1, (v.uv0.y - y0) / h + 1, 0, 0};
        buffer.SetUIVertex(v, i);
    }
}

}  // namespace Kiv
