// The mesh holder of a scene object: the mesh its mesh renderer draws. It holds the mesh by
// handle, so a mesh destroyed by its owner reads as none. Main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/Object.h"

namespace engine {

class MeshFilter : public Component {
    KIV_TYPE(MeshFilter, Component, "Engine.MeshFilter")
    KIV_COPYABLE(MeshFilter)

    Mesh* sharedMesh() const { return mesh_.Get(); }
    void SetSharedMesh(Mesh* mesh) { mesh_ = Ref<Mesh>(mesh); }
    // The same mesh: the headless engine makes no per-object copy of it.
    Mesh* mesh() const { return sharedMesh(); }
    void SetMesh(Mesh* mesh) { SetSharedMesh(mesh); }
    void CopyFields(const MeshFilter& source) { mesh_ = source.mesh_; }

private:
    Ref<Mesh> mesh_;
};

}  // namespace engine
