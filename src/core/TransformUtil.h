// A transform's position, rotation and scale as separate float components, so that scripts move,
// turn and scale objects with plain numbers and no vector objects on either side. Getters return
// through their reference parameters. Each operation copies through a scratch value. A null
// transform raises lunex::NullReferenceError. Main thread only.
#pragma once

#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "engine/Type.h"

namespace Framework {

class TransformUtil : public engine::Typed {
    KIV_TYPE(TransformUtil, engine::Typed, "Framework.TransformUtil")

    static void SetPos(engine::Transform* trs, float x, float y, float z);
    static void GetPos(engine::Transform* trs, float& x, float& y, float& z);
    static void SetLocalPos(engine::Transform* trs, float x, float y, float z);
    static void GetLocalPos(engine::Transform* trs, float& x, float& y, float& z);
    static void SetAnchoredPos(engine::RectTransform* rect, float x, float y);
    static void GetAnchoredPos(engine::RectTransform* rect, float& x, float& y);
    static void SetLocalScale(engine::Transform* trs, float x, float y, float z);
    static void GetLocalScale(engine::Transform* trs, float& x, float& y, float& z);
    // Euler angles in degrees, in the engine's order.
    static void SetLocalRotation(engine::Transform* trs, float x, float y, float z);
    static void GetLocalRotation(engine::Transform* trs, float& x, float& y, float& z);
    // World rotation from the quaternion components, used unchanged.
    static void SetRotation(engine::Transform* trs, float x, float y, float z, float w);

private:
    static inline engine::Vector3 tempVec3{};
    static inline engine::Vector2 tempVec2{};
    static inline engine::Quaternion tempQua{};
};

}  // namespace Framework
