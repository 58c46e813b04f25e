/*
 * Turns a rectangle, a colour and a material into data on a CanvasRenderer. Setters only mark what
 * is stale and queue the graphic; CanvasUpdate later calls Rebuild, which fills a vertex buffer,
 * passes it through the object's mesh modifiers and hands mesh and material over. Cross-fades
 * bypass this path by changing the renderer's tint, so they need no rebuild. Raycasts and clip
 * rectangles are worked out on request by walking up the parents.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/FieldValues.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"

namespace engine {

namespace {

// Tags a registered callback with the dirty event it waits for, which lets the three events share
// one list and one id sequence.
enum Kind { kVertices = 0, kMaterial = 1, kLayout = 2 };

}  // namespace

// Adapter for callers that hold a mesh: it is unpacked into a buffer, changed by the buffer
// overload and written back.
void IMeshModifier::ModifyMesh(Mesh& mesh) {
    VertexBuffer buffer(mesh);
    ModifyMesh(buffer);
    buffer.FillMesh(mesh);
}

void AddQuad(VertexBuffer& buffer, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax) {
    // Indices are relative to what the buffer already holds: with 4 vertices present the triangles
    // are 4, 5, 6 and 6, 7, 4, which share the diagonal from posMin to posMax.
    const int start = buffer.currentVertCount();
    buffer.AddVert({posMin.x, posMin.y, 0}, color, {uvMin.x, uvMin.y, 0, 0});
    buffer.AddVert({posMin.x, posMax.y, 0}, color, {uvMin.x, uvMax.y, 0, 0});
    buffer.AddVert({posMax.x, posMax.y, 0}, color, {uvMax.x, uvMax.y, 0, 0});
    buffer.AddVert({posMax.x, posMin.y, 0}, color, {uvMax.x, uvMin.y, 0, 0});
    buffer.AddTriangle(start, start + 1, start + 2);
    buffer.AddTriangle(start + 2, start + 3, start);
}

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

void Graphic::SetColor(Color c) {
    // An equal colour is ignored, which saves a mesh rebuild.
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

// Falls back to the shared default when no material is set, so SetMaterial(nullptr) returns the
// graphic to it.
Material* Graphic::material() const { return material_ ? material_.Get() : defaultGraphicMaterial(); }

void Graphic::SetMaterial(Material* m) {
    if (material_.Get() == m) return;
    material_ = Ref<Material>(m);
    SetMaterialDirty();
}

Texture* Graphic::mainTexture() const { return whiteTexture(); }

Material* Graphic::defaultGraphicMaterial() {
    // Lives for the whole process; made again should someone destroy it.
    static std::unique_ptr<Material> material;
    if (!material || material->IsDestroyed()) {
        material = std::make_unique<Material>("UI/Default");
        material->SetName("Default UI Material");
    }
    return material.get();
}

Texture2D* Graphic::whiteTexture() {
    static std::unique_ptr<Texture2D> texture;
    // Shared by its callers and owned by the static pointer, so callers must not delete it; like
    // the default material it is made again after being destroyed.
    if (!texture || texture->IsDestroyed()) {
        texture = std::make_unique<Texture2D>(4, 4);
        texture->SetName("White");
        // One colour for each of the 4 x 4 pixels.
        std::vector<Color> white(16, Color::White());
        texture->SetPixels(white);
    }
    return texture.get();
}

Canvas* Graphic::canvas() const { return Canvas::Of(*this); }

CanvasRenderer* Graphic::canvasRenderer() {
    // Added on first use, so a graphic works on an object that was set up without a renderer.
    auto* r = GetComponent<CanvasRenderer>();
    if (r == nullptr) r = AddComponent<CanvasRenderer>();
    return r;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    // Marks on an inactive graphic are lost, callbacks included; OnEnable makes up for it by
    // marking everything.
    if (!IsActive()) return;
    vertsDirty_ = true;
    CanvasUpdate::QueueGraphicRebuild(*this);
    RunCallbacks(kVertices);
}

void Graphic::SetMaterialDirty() {
    if (!IsActive()) return;
    materialDirty_ = true;
    CanvasUpdate::QueueGraphicRebuild(*this);
    RunCallbacks(kMaterial);
}

void Graphic::SetLayoutDirty() {
    if (!IsActive()) return;
    // Layout goes through the LayoutRebuilder and not through this graphic's own queue entry, so
    // Rebuild has no flag for it.
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
    RunCallbacks(kLayout);
}

void Graphic::Rebuild() {
    if (!IsActive()) return;
    if (vertsDirty_) {
        // Cleared before the work, so that a mark set while the geometry is being built survives
        // for the next phase.
        vertsDirty_ = false;
        UpdateGeometry();
    }
    if (materialDirty_) {
        materialDirty_ = false;
        UpdateMaterial();
    }
}

void Graphic::UpdateGeometry() {
    // The buffer is a member used again for each rebuild, so the previous geometry has to go
    // first.
    buffer_.Clear();
    if (rectTransform() != nullptr) {
        const Rect r = rectTransform()->rect();
        // A rectangle of negative size yields no geometry of its own, whereas one of zero size is
        // still populated. The modifiers run in either case.
        if (r.width >= 0 && r.height >= 0) OnPopulateMesh(buffer_);
    }
    SceneObject& o = sceneObject();
    // Modifiers run in component order, each seeing the result of the one before, so reordering
    // components can change the mesh.
    for (int i = 0; i < o.componentCount(); ++i) {
        auto* modifier = dynamic_cast<IMeshModifier*>(o.GetComponentAtIndex(i));
        if (modifier != nullptr && modifier->IsModifierActive()) modifier->ModifyMesh(buffer_);
    }
    buffer_.FillMesh(mesh_);
    canvasRenderer()->SetMesh(mesh_);
}

void Graphic::UpdateMaterial() { canvasRenderer()->SetMaterial(materialForRendering(), mainTexture()); }

void Graphic::OnPopulateMesh(VertexBuffer& buffer) {
    buffer.Clear();
    const Rect r = GetPixelAdjustedRect();
    AddQuad(buffer, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, vertexColor(), {0, 0}, {1, 1});
}

int Graphic::RegisterDirtyVerticesCallback(DirtyCallback fn) {
    // Ids come from one counter for all three kinds, which is why UnregisterDirtyCallback needs no
    // kind.
    callbacks_.push_back({nextCallbackId_, kVertices, std::move(fn)});
    return nextCallbackId_++;
}
int Graphic::RegisterDirtyMaterialCallback(DirtyCallback fn) {
    callbacks_.push_back({nextCallbackId_, kMaterial, std::move(fn)});
    return nextCallbackId_++;
}
int Graphic::RegisterDirtyLayoutCallback(DirtyCallback fn) {
    callbacks_.push_back({nextCallbackId_, kLayout, std::move(fn)});
    return nextCallbackId_++;
}
void Graphic::UnregisterDirtyCallback(int id) {
    std::erase_if(callbacks_, [id](const Callback& c) { return c.id == id; });
}

void Graphic::RunCallbacks(int kind) {
    if (callbacks_.empty()) return;
    // Copies: a callback may register or unregister others.
    std::vector<DirtyCallback> due;
    for (const Callback& c : callbacks_) {
        if (c.kind == kind && c.fn) due.push_back(c.fn);
    }
    // A callback may also destroy this graphic. The loop therefore uses only locals and stops once
    // the reference is empty.
    Ref<Graphic> self(this);
    for (auto& fn : due) {
        if (!self) return;
        fn();
    }
}

// Snaps a local point to whole pixels: into world or screen space, round, and back. Without a
// canvas, without pixelPerfect on the root canvas, or in world space the point comes back
// unchanged.
Vector2 Graphic::PixelAdjustPoint(Vector2 point) const {
    const RectTransform* rt = rectTransform();
    const Canvas* c = canvas();
    if (rt == nullptr || c == nullptr || !c->rootCanvas()->pixelPerfect() || c->renderMode() == RenderMode::WorldSpace) {
        return point;
    }
    // Overlay: world units are pixels; in front of a camera, through its projection.
    Vector3 world = rt->TransformPoint({point.x, point.y, 0});
    if (const Camera* cam = c->eventCamera()) {
        // The depth from the projection is left unrounded, because ScreenToWorldPoint needs it to
        // return to the same distance from the camera.
        Vector3 screen = cam->WorldToScreenPoint(world);
        screen.x = std::round(screen.x);
        screen.y = std::round(screen.y);
        world = cam->ScreenToWorldPoint(screen);
    } else {
        world.x = std::round(world.x);
        world.y = std::round(world.y);
    }
    const Vector3 back = rt->InverseTransformPoint(world);
    return {back.x, back.y};
}

Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return {};
    const Rect r = rt->rect();
    // The corners are snapped separately, so the size can change: on an unscaled overlay, edges at
    // 10.4 and 20.6 become 10 and 21, a width of 11 instead of 10.2.
    const Vector2 a = PixelAdjustPoint({r.xMin(), r.yMin()});
    const Vector2 b = PixelAdjustPoint({r.xMax(), r.yMax()});
    return Rect::MinMax(a.x, a.y, b.x, b.y);
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    if (!IsActive() || !raycastTarget_) return false;
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return false;
    // The tests on the graphic itself come before the walk over the parents' components, as any
    // one of them settles the answer.
    if (!CanvasGroup::BlocksRaycasts(*this)) return false;
    if (!RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
    const Canvas* own = canvas();
    // Without a canvas there is no stop, and the walk runs to the top of the hierarchy.
    const Transform* stop = own != nullptr ? &own->rootCanvas()->transform() : nullptr;
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        const SceneObject& o = t->sceneObject();
        for (int i = 0; i < o.componentCount(); ++i) {
            Component* c = o.GetComponentAtIndex(i);
            // Filters are found by interface among all components, and a single active one that
            // refuses the point is enough to reject the hit.
            auto* filter = dynamic_cast<IRaycastFilter*>(c);
            if (filter == nullptr || !c->isActiveAndEnabled()) continue;
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        // Tested after the filters, so those on the root canvas's own object still have a say.
        if (t == stop) break;
    }
    return true;
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    CanvasRenderer* r = canvasRenderer();
    const Color from = r->GetColor();
    Color to = target;
    // Channels that do not take part keep their present value: fading only alpha to 0 from a tint
    // of (1, 0, 0, 1) aims at (1, 0, 0, 0).
    if (!useRGB) to = {from.r, from.g, from.b, target.a};
    if (!useAlpha) to.a = from.a;
    // Written as a negation so that NaN also counts as no duration. A running fade thus has a
    // duration above 0, which AdvanceCrossFade divides by.
    if (!(duration > 0) || to == from) {
        fade_.running = false;
        r->SetColor(to);
        return;
    }
    // Replaces a fade in progress and starts from the tint reached so far, so the colour does not
    // jump.
    fade_ = {true, from, to, duration, 0, ignoreTimeScale, useAlpha, useRGB};
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::AdvanceCrossFade(float scaledDelta, float unscaledDelta) {
    if (!fade_.running) return;
    fade_.elapsed += fade_.ignoreTimeScale ? unscaledDelta : scaledDelta;
    // With a duration of 2 and 0.5 elapsed, t is 0.25. The clamp makes an overlong last step end
    // exactly on the target colour.
    const float t = std::clamp(fade_.elapsed / fade_.duration, 0.0f, 1.0f);
    canvasRenderer()->SetColor(Color::Lerp(fade_.from, fade_.to, t));
    if (t >= 1.0f) fade_.running = false;
}

void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDisable() {
    // Uses GetComponent and not canvasRenderer(), which would add a renderer just to clear it.
    if (auto* r = GetComponent<CanvasRenderer>()) r->Clear();
    // Marked directly, because SetLayoutDirty does nothing on an inactive graphic.
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

void Graphic::OnDestroy() { callbacks_.clear(); }

// A new size affects only the mesh; layout and material are not marked.
void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

bool Graphic::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "color") {
        Color c;
        if (!fields::Colour(value, c)) return false;
        SetColor(c);
        return true;
    }
    if (name == "raycastTarget") {
        if (!value.is_boolean()) return false;
        raycastTarget_ = value.get<bool>();
        return true;
    }
    if (name == "material") {
        if (!value.is_string()) return false;
        // The first asset with the given name wins. An unknown name is refused and leaves the
        // current material in place.
        for (const auto& m : AssetStore::FindAll<Material>()) {
            if (m && m->GetName() == value.get<std::string>()) {
                SetMaterial(m.Get());
                return true;
            }
        }
        return false;
    }
    return UIBehaviour::SetField(name, value);
}

// Intersects the rectangles of the active masks above the object. The walk starts at the parent,
// so a mask does not clip a graphic on its own object. When none is found the result is false and
// `clip` is left untouched.
bool MaskableGraphic::ComputeClipRect(Rect& clip) const {
    bool any = false;
    for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
        for (MaskBase* m : t->sceneObject().GetComponents<MaskBase>()) {
            if (!m->isActiveAndEnabled()) continue;
            const Rect r = m->CanvasRect();
            if (!any) {
                clip = r;
                any = true;
            } else {
                // Spans of 0 to 100 and 50 to 150 leave 50 to 100.
                clip = Rect::MinMax(std::max(clip.xMin(), r.xMin()), std::max(clip.yMin(), r.yMin()),
                                    std::min(clip.xMax(), r.xMax()), std::min(clip.yMax(), r.yMax()));
                // Disjoint masks would give a negative size; an empty rectangle takes its place,
                // so that later intersections stay empty.
                if (clip.width < 0 || clip.height < 0) clip = {clip.x, clip.y, 0, 0};
            }
        }
        // Checked after the masks on the same object, so a mask on the root canvas counts while
        // those above it do not.
        const Canvas* c = t->sceneObject().GetComponent<Canvas>();
        if (c != nullptr && c->enabled() && c->isRootCanvas()) break;
    }
    return any;
}

bool MaskableGraphic::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "maskable") {
        if (!value.is_boolean()) return false;
        maskable_ = value.get<bool>();
        return true;
    }
    return Graphic::SetField(name, value);
}

}  // namespace engine
