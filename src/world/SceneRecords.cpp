/*
 * Fills scene components from JSON values by field name, and measures the combined bounds of an
 * object's renderers. A SetField picks the reader for the name; the reader checks the value and
 * returns false when it does not fit, while a name the component does not know goes to the base
 * class. Records under `instance` are read key by key into a copy, which replaces the content only
 * when every key was accepted. The bounds part stands apart and runs in Awake over the transform
 * tree.
 */
#include "world/SceneRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

std::string PointModel::GetName(PointType pt) {
    switch (pt) {
    case PointType::npc: return "conf_npc";
    case PointType::bornPos: return "conf_bornPos";
    case PointType::fightPos: return "conf_fightPos";
    }
    return "conf_";
}

namespace {

// Takes integers as well as fractions, so 3 and 3.0 give the same result; a refused value leaves
// out untouched.
bool ReadNumber(const nlohmann::json& v, float& out) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return false;
    out = v.get<float>();
    return true;
}

bool ReadText(const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool ReadVector(const nlohmann::json& v, engine::Vector3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    // Collected here first, so [1, 2, "x"] is refused without changing out.
    float f[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!ReadNumber(v[i], f[i])) return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

// Both limits are inclusive, and the test is enough only while the enumerators run without gaps
// from lo to hi. A fraction is refused even when whole, so 2 passes and 2.0 does not.
template <class E>
bool ReadEnum(const nlohmann::json& v, int lo, int hi, E& out) {
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi) return false;
    out = static_cast<E>(v.get<int>());
    return true;
}

bool ReadInt(const nlohmann::json& v, int& out) {
    // Compared as long long before narrowing, so 3000000000 is refused instead of wrapping to a
    // negative int.
    if (!v.is_number_integer() || v.get<long long>() < std::numeric_limits<int>::min() ||
        v.get<long long>() > std::numeric_limits<int>::max()) {
        return false;
    }
    out = v.get<int>();
    return true;
}

// One unknown key or unsuitable value fails the whole record, while a key that is absent keeps
// what p already held. Fields read before the failure stay changed in p, so callers pass a copy,
// as ReadInstance does.
bool ReadPoint(const nlohmann::json& o, PointModel& p) {
    for (const auto& [key, v] : o.items()) {
        const bool ok = key == "id"          ? ReadText(v, p.id)
                        : key == "bornPos"   ? ReadVector(v, p.bornPos)
                        : key == "pointType" ? ReadEnum(v, 1, 3, p.pointType)
                        : key == "ext1"      ? ReadText(v, p.ext1)
                        : key == "ext2"      ? ReadText(v, p.ext2)
                        : key == "ext3"      ? ReadText(v, p.ext3)
                                             : false;
        if (!ok) return false;
    }
    return true;
}

bool ReadFightPoint(const nlohmann::json& o, FightPointModel& p) {
    for (const auto& [key, v] : o.items()) {
        // The chain runs only the reader of the matching key; a new record field needs its own
        // branch here, or scenes that name it are refused.
        const bool ok = key == "id"                     ? ReadText(v, p.id)
                        : key == "sceneid"              ? ReadText(v, p.sceneid)
                        : key == "waveId"               ? ReadInt(v, p.waveId)
                        : key == "standPosition"        ? ReadVector(v, p.standPosition)
                        : key == "heroLocalPosition"    ? ReadVector(v, p.heroLocalPosition)
                        : key == "monsterLocalPosition" ? ReadVector(v, p.monsterLocalPosition)
                        : key == "heroWorldPosition"    ? ReadVector(v, p.heroWorldPosition)
                        : key == "monsterWorldPosition" ? ReadVector(v, p.monsterWorldPosition)
                                                        : false;
        if (!ok) return false;
    }
    return true;
}

// Reads into a copy, so that a bad field leaves the record as it was.
template <class Model, class Read>
bool ReadInstance(const nlohmann::json& value, std::shared_ptr<Model>& instance, Read read) {
    if (!value.is_object()) return false;
    // Needs a non-null instance. Starting from the current content keeps the fields that the JSON
    // does not name, and the later assignment goes into the same object, so other holders of the
    // pointer see the new values.
    Model copy = *instance;
    if (!read(value, copy)) return false;
    *instance = std::move(copy);
    return true;
}

}  // namespace

bool PointInfo::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "instance") return ReadInstance(value, instance, ReadPoint);
    return Component::SetField(name, value);
}

bool FightPointInfo::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "instance") return ReadInstance(value, instance, ReadFightPoint);
    return Component::SetField(name, value);
}

bool TriggerInfo::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "numberParam") return ReadNumber(value, numberParam);
    if (name == "stringParam") return ReadText(value, stringParam);
    // The limits repeat the first and last TriggerType values and have to move with them, as do
    // those of dirTo below.
    if (name == "triggerType") return ReadEnum(value, 1, 5, triggerType);
    if (name == "TriggerTxType") return ReadText(value, TriggerTxType);
    if (name == "dirTo") return ReadEnum(value, 1, 4, dirTo);
    if (name == "senceId") return ReadText(value, senceId);
    if (name == "bornId") return ReadText(value, bornId);
    if (name == "dirToPoint") return ReadText(value, dirToPoint);
    if (name == "cameraId") return ReadInt(value, cameraId);
    if (name == "triggerStandPosition") return ReadVector(value, triggerStandPosition);
    if (name == "triggerStandScale") return ReadVector(value, triggerStandScale);
    return Component::SetField(name, value);
}

namespace Framework {

bool TriggerParam::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "numberParam") return ReadNumber(value, numberParam);
    if (name == "stringParam") return ReadText(value, stringParam);
    return Component::SetField(name, value);
}

}  // namespace Framework

namespace {

// Walks depth first, the object before its children, and recurses once per level of the hierarchy.
void Gather(const engine::Transform& t, std::vector<engine::Renderer*>& out) {
    for (engine::Renderer* r : t.sceneObject().GetComponents<engine::Renderer>()) out.push_back(r);
    for (int i = 0; i < t.childCount(); ++i) Gather(*t.GetChild(i), out);
}

}  // namespace

void BoundsInspector::Awake() {
    std::vector<engine::Renderer*> renderers;
    Gather(transform(), renderers);
    // Without this exit the inverted starting values below would remain as the result.
    if (renderers.empty()) {
        min = max = engine::Vector3{};
        return;
    }
    // Starts inverted, so the first renderer replaces both corners. Renderers spanning x from 1 to
    // 3 and from -2 to 0 end with min.x = -2 and max.x = 3.
    min = {kMax, kMax, kMax};
    max = {-kMax, -kMax, -kMax};
    for (const engine::Renderer* r : renderers) {
        const engine::Bounds b = r->bounds();
        const engine::Vector3 lo = b.min(), hi = b.max();
        min = {std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z)};
        max = {std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z)};
    }
}
