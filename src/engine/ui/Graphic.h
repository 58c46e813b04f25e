// Graphics: the user-interface elements that draw. A graphic builds its mesh into a vertex
// buffer (OnPopulateMesh), lets the mesh modifiers of its object rewrite it in component order
// (inactive ones are skipped), and hands mesh, material and texture to the canvas renderer of
// its object. Changes only mark the graphic dirty; the user-interface phase of the frame rebuilds
// it (engine/ui/CanvasUpdate.h). Rendering is data: nothing is drawn. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/VertexBuffer.h"

namespace engine {

class Camera;
class Canvas;
class CanvasRenderer;

// Rewrites a graphic's mesh after the graphic built it. Components implement it next to a graphic.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    // Whether the modifier takes part now (enabled on an active object).
    virtual bool IsModifierActive() const = 0;
    virtual void ModifyMesh(VertexBuffer& buffer) = 0;
    // The same for paths that hand over a finished mesh; the default goes through a buffer.
    virtual void ModifyMesh(Mesh& mesh);
};

// Decides whether a pointer at a screen point may hit the graphics of its object (and, for masks,
// the graphics below it).
class IRaycastFilter {
public:
    virtual ~IRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

class Graphic : public UIBehaviour {
    KIV_TYPE(Graphic, UIBehaviour, "Engine.UI.Graphic")

    Graphic();
    ~Graphic() override;

    Color color() const { return color_; }
    void SetColor(Color c);
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    // The material set on the graphic, or the default material when none is.
    Material* material() const;
    void SetMaterial(Material* m);
    // The material handed to the renderer (the graphic's own material, unless a subclass adds
    // something to it).
    virtual Material* materialForRendering() const { return material(); }
    // The texture drawn: white unless a subclass has one.
    virtual Texture* mainTexture() const;

    static Material* defaultGraphicMaterial();
    static Texture2D* whiteTexture();

    // The closest enabled canvas at or above the object.
    Canvas* canvas() const;
    // The renderer of the object, added when missing.
    CanvasRenderer* canvasRenderer();

    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetLayoutDirty();
    bool verticesDirty() const { return vertsDirty_; }
    bool materialDirty() const { return materialDirty_; }

    // Called by the user-interface phase: rebuilds what is dirty.
    virtual void Rebuild();

    // Callbacks run when the graphic is marked dirty (after the mark); the id unregisters.
    using DirtyCallback = std::function<void()>;
    int RegisterDirtyVerticesCallback(DirtyCallback fn);
    int RegisterDirtyMaterialCallback(DirtyCallback fn);
    int RegisterDirtyLayoutCallback(DirtyCallback fn);
    void UnregisterDirtyCallback(int id);

    // A local point moved onto the screen's pixel grid when the canvas is pixel-perfect (and
    // not in world space), else the point itself.
    Vector2 PixelAdjustPoint(Vector2 point) const;
    // The rectangle snapped to whole screen pixels when the canvas is pixel-perfect, else rect().
    Rect GetPixelAdjustedRect() const;

    // Whether a pointer at the screen point hits this graphic: active, a raycast target, inside
    // its rectangle, allowed by the canvas groups above it and by every raycast filter (masks
    // included) on its object and above it up to the canvas.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    // Fades the renderer's colour (which tints the mesh) to `target` over `duration` seconds of
    // game time, or of real time with ignoreTimeScale. useAlpha / useRGB choose the channels.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // Advances a running fade (called by the user-interface phase).
    void AdvanceCrossFade(float scaledDelta, float unscaledDelta);

    // Sizes the rectangle to the graphic's natural size; nothing for a plain graphic.
    virtual void SetNativeSize() {}

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;

    // "color" ([r, g, b, a]), "raycastTarget" (boolean), "material" (name of a loaded material);
    // the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    // Builds the mesh into the buffer: the default is one quad over the pixel-adjusted rectangle
    // in the graphic's colour.
    virtual void OnPopulateMesh(VertexBuffer& buffer);
    virtual void UpdateGeometry();
    virtual void UpdateMaterial();

    // Colour of the vertices: the graphic's colour as 8-bit channels.
    Color32 vertexColor() const { return Color32::From(color_); }

private:
    void RunCallbacks(int kind);

    Color color_ = Color::White();
    bool raycastTarget_ = true;
    Ref<Material> material_;
    bool vertsDirty_ = false;
    bool materialDirty_ = false;
    VertexBuffer buffer_;
    Mesh mesh_;
    struct Callback {
        int id;
        int kind;  // 0 vertices, 1 material, 2 layout
        DirtyCallback fn;
    };
    std::vector<Callback> callbacks_;
    int nextCallbackId_ = 1;
    struct Fade {
        bool running = false;
        Color from{}, to{};
        float duration = 0, elapsed = 0;
        bool ignoreTimeScale = false, useAlpha = false, useRGB = true;
    } fade_;
};

// A graphic that masks clip: it records the clip rectangle of the masks above it.
class MaskableGraphic : public Graphic {
    KIV_TYPE(MaskableGraphic, Graphic, "Engine.UI.MaskableGraphic")

    bool maskable() const { return maskable_; }
    void SetMaskable(bool v) { maskable_ = v; }

    // The clip rectangle in the root canvas's space of every enabled mask and rect mask on the
    // object's ancestors (intersected); false when none clips it.
    bool ComputeClipRect(Rect& clip) const;

    // "maskable" (boolean); the rest goes to Graphic.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    bool maskable_ = true;
};

// The four corners of a rectangle's quad (lower-left, upper-left, upper-right, lower-right) with
// the uv corners given, appended to the buffer.
void AddQuad(VertexBuffer& buffer, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax);

}  // namespace engine
