// The plain records that describe scenes (scenes, zones, camera presets, points, fight points)
// and the marker components that scenes place on objects (points, fight points, triggers, trigger
// parameters, bounds). Records are created empty; Clone makes a shallow copy, whose lists are the
// source's own lists. The `_csv` texts carry the same lists as comma-separated numbers in the
// invariant form ("1,2,3", "0.5,-2"); the tools that fill records keep them in step.
// Main thread only.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Type.h"

using IntList = std::shared_ptr<std::vector<int>>;
using FloatList = std::shared_ptr<std::vector<float>>;

class SceneModel {
public:
    int id = 0;
    std::string name;
    IntList zones = std::make_shared<std::vector<int>>();
    std::string zones_csv;
    engine::Vector3 bornPoint{};
    std::string fogConf;
    std::string detail;
    int walkMode = 0;

    std::shared_ptr<SceneModel> Clone() const { return std::make_shared<SceneModel>(*this); }
};

class ZoneModel {
public:
    int id = 0;
    int scene = 0;
    IntList neighbors = std::make_shared<std::vector<int>>();
    std::string neighbors_csv;
    std::string name;
    FloatList min = std::make_shared<std::vector<float>>();
    std::string min_csv;
    FloatList max = std::make_shared<std::vector<float>>();
    std::string max_csv;
    float boundLeft = 0;
    float boundRight = 0;
    std::string detail;

    std::shared_ptr<ZoneModel> Clone() const { return std::make_shared<ZoneModel>(*this); }
};

class SceneCameraModel {
public:
    int id = 0;
    float fov = 0;
    float cameraDist = 0;
    float pitch = 0;
    float yaw = 0;
    float focusX = 0;
    float focusY = 0;
    float focusZ = 0;

    std::shared_ptr<SceneCameraModel> Clone() const { return std::make_shared<SceneCameraModel>(*this); }
};

enum class PointType { npc = 1, bornPos = 2, fightPos = 3 };

class PointModel {
public:
    std::string id;  // none at creation: empty
    engine::Vector3 bornPos{};
    PointType pointType = PointType::npc;
    std::string ext1;
    std::string ext2;
    std::string ext3;

    std::shared_ptr<PointModel> Clone() const { return std::make_shared<PointModel>(*this); }
    // "conf_" and the value's name ("conf_bornPos"); "conf_" alone for a value outside the enum.
    static std::string GetName(PointType pt);
};

class FightPointModel {
public:
    std::string id;
    std::string sceneid;
    int waveId = 0;
    engine::Vector3 standPosition{};
    engine::Vector3 heroLocalPosition{};
    engine::Vector3 monsterLocalPosition{};
    engine::Vector3 heroWorldPosition{};
    engine::Vector3 monsterWorldPosition{};

    std::shared_ptr<FightPointModel> Clone() const { return std::make_shared<FightPointModel>(*this); }
};

class PointInfo : public engine::Component {
    KIV_TYPE(PointInfo, engine::Component, "PointInfo")

    std::shared_ptr<PointModel> instance = std::make_shared<PointModel>();

    // "instance": an object of the record's fields (texts, [x, y, z], the point type's number);
    // nothing changes when one of them is wrong. The rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

class FightPointInfo : public engine::Component {
    KIV_TYPE(FightPointInfo, engine::Component, "FightPointInfo")

    std::shared_ptr<FightPointModel> instance = std::make_shared<FightPointModel>();

    // "instance", as for PointInfo.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

enum class TriggerType { TriggerCamera = 1, TriggerTeleport = 2, TriggerVRoad = 3, TriggerHRoad = 4, TriggerBorder = 5 };
enum class DirTo { Up = 1, Down = 2, Left = 3, Right = 4 };

class TriggerInfo : public engine::Component {
    KIV_TYPE(TriggerInfo, engine::Component, "TriggerInfo")

    float numberParam = 0;
    std::string stringParam;
    TriggerType triggerType = TriggerType::TriggerCamera;
    std::string TriggerTxType;  // none at creation: empty
    DirTo dirTo = DirTo::Up;
    std::string senceId;
    std::string bornId;
    std::string dirToPoint;
    int cameraId = 0;
    engine::Vector3 triggerStandPosition{0, 0, 0};
    engine::Vector3 triggerStandScale{1, 1, 1};

    // The fields above by name, from a scene: numbers, texts, [x, y, z] and the enumerations'
    // numbers; the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

namespace Framework {

class TriggerParam : public engine::Component {
    KIV_TYPE(TriggerParam, engine::Component, "Framework.TriggerParam")

    float numberParam = 0;
    std::string stringParam;

    // "numberParam" (a number), "stringParam" (a text); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
};

}  // namespace Framework

class BoundsInspector : public engine::Component {
    KIV_TYPE(BoundsInspector, engine::Component, "BoundsInspector")

    static constexpr float kMax = std::numeric_limits<float>::max();
    engine::Vector3 min{kMax, kMax, kMax};
    engine::Vector3 max{-kMax, -kMax, -kMax};

    // Gathers the world bounds of every renderer on the object and its descendants, inactive ones
    // included; with none, min and max are zero.
    void Awake() override;
};
