// A mesh modifier that lets half (or a quarter) of a symmetric picture stand for all of it: the
// graphic's triangles are squeezed into the left half, the bottom half or the bottom-left
// quarter of its rectangle and mirrored copies fill the rest. Tiled and filled images are left
// alone; a sliced image keeps its borders unscaled. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/VertexBuffer.h"
#include "lunex/Stack.h"

namespace Framework {

class UIMirror : public engine::BaseMeshEffect {
    KIV_TYPE(UIMirror, engine::BaseMeshEffect, "Framework.UIMirror")

    enum class MirrorType { Horizontal = 0, Vertical = 1, Quarter = 2 };

    // The object's effect, added when missing; null for a missing object.
    static UIMirror* Get(engine::SceneObject* go);
    // Get on the descendant at the "/"-separated path; null when the path leads nowhere.
    static UIMirror* GetFrom(engine::SceneObject* container, const std::optional<std::string>& path);

    MirrorType mirrorType() const { return m_MirrorType; }
    // A new value rebuilds the graphic's mesh; the same value does nothing.
    void SetMirrorType(MirrorType type);
    engine::RectTransform* rectTransform();

    // Sizes the element to twice its sprite's native size along the mirrored axes.
    void SetNativeSize();

    void ModifyMesh(engine::VertexBuffer& buffer) override;
    using IMeshModifier::ModifyMesh;

    // "mirrorType" (0 to 2).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void DrawSimple(std::vector<engine::UIVertex>& verts, std::size_t count, const engine::Rect& r) const;
    void DrawSliced(std::vector<engine::UIVertex>& verts, const engine::Image& image, const engine::Rect& r) const;
    void Mirror(std::vector<engine::UIVertex>& verts, std::size_t count, const engine::Rect& r) const;

    MirrorType m_MirrorType = MirrorType::Horizontal;
    engine::Ref<engine::RectTransform> m_RectTransform;
};

}  // namespace Framework

LUNEX_ENUM(Framework::UIMirror::MirrorType, "Framework.UIMirror.MirrorType");
