/*
 * Moves transform values between separate floats and the engine's vector and quaternion types.
 * Setters pack their arguments into a static scratch value and pass that to the engine; getters
 * store the engine's answer there and unpack it. The scratch values are shared by all callers, so
 * calls must not overlap, and nothing may rely on their contents between calls.
 */
#include "core/TransformUtil.h"

#include <string>

#include "lunex/Exceptions.h"

namespace Framework {

namespace {

// Turns the pointer into a reference or throws with the operation's name in the message, so each
// caller can chain the engine call directly.
template <class T>
T& Require(T* t, const char* operation) {
    if (t == nullptr) throw lunex::NullReferenceError(std::string("TransformUtil.") + operation + ": the transform is null");
    return *t;
}

}  // namespace

void TransformUtil::SetPos(engine::Transform* trs, float x, float y, float z) {
    tempVec3 = {x, y, z};
    Require(trs, "SetPos").SetPosition(tempVec3);
}

// A null transform throws before the assignment, so x, y and z keep their old values. The other
// getters behave the same way.
void TransformUtil::GetPos(engine::Transform* trs, float& x, float& y, float& z) {
    tempVec3 = Require(trs, "GetPos").position();
    x = tempVec3.x, y = tempVec3.y, z = tempVec3.z;
}

void TransformUtil::SetLocalPos(engine::Transform* trs, float x, float y, float z) {
    tempVec3 = {x, y, z};
    Require(trs, "SetLocalPos").SetLocalPosition(tempVec3);
}

void TransformUtil::GetLocalPos(engine::Transform* trs, float& x, float& y, float& z) {
    tempVec3 = Require(trs, "GetLocalPos").localPosition();
    x = tempVec3.x, y = tempVec3.y, z = tempVec3.z;
}

void TransformUtil::SetAnchoredPos(engine::RectTransform* rect, float x, float y) {
    tempVec2 = {x, y};
    Require(rect, "SetAnchoredPos").SetAnchoredPosition(tempVec2);
}

void TransformUtil::GetAnchoredPos(engine::RectTransform* rect, float& x, float& y) {
    tempVec2 = Require(rect, "GetAnchoredPos").anchoredPosition();
    x = tempVec2.x, y = tempVec2.y;
}

void TransformUtil::SetLocalScale(engine::Transform* trs, float x, float y, float z) {
    tempVec3 = {x, y, z};
    Require(trs, "SetLocalScale").SetLocalScale(tempVec3);
}

void TransformUtil::GetLocalScale(engine::Transform* trs, float& x, float& y, float& z) {
    tempVec3 = Require(trs, "GetLocalScale").localScale();
    x = tempVec3.x, y = tempVec3.y, z = tempVec3.z;
}

void TransformUtil::SetLocalRotation(engine::Transform* trs, float x, float y, float z) {
    // These are Euler angles sharing the position scratch, not a quaternion; SetRotation uses
    // tempQua instead.
    tempVec3 = {x, y, z};
    Require(trs, "SetLocalRotation").SetLocalEulerAngles(tempVec3);
}

void TransformUtil::GetLocalRotation(engine::Transform* trs, float& x, float& y, float& z) {
    tempVec3 = Require(trs, "GetLocalRotation").localEulerAngles();
    x = tempVec3.x, y = tempVec3.y, z = tempVec3.z;
}

void TransformUtil::SetRotation(engine::Transform* trs, float x, float y, float z, float w) {
    tempQua = {x, y, z, w};
    Require(trs, "SetRotation").SetRotation(tempQua);
}

}  // namespace Framework
