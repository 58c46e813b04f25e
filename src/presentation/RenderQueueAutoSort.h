// Render queues of artists' transparent effects. RenderQueueModifier_ForArtist tags a part of an
// effect with the queue it draws in; RenderQueueAutoSort on the effect's root gives, when it starts
// in the running game, every tagged part's renderer a material copy with its queue, one copy per
// source material and queue. It also holds the artists' editing operations: sort the tagged parts
// by a distance key seen from the main camera, renumber their queues per distance group and write
// the queues into the materials. The editing operations need a main camera and every scanned part
// active below the root. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace Framework {

// Carries the queue of one part; it changes nothing itself. Its start and its save and cancel
// operations only gather the renderers below it, for the editing tool.
class RenderQueueModifier_ForArtist : public engine::Component {
    KIV_TYPE(RenderQueueModifier_ForArtist, engine::Component, "Framework.RenderQueueModifier_ForArtist")

    void Start() override { GatherRenderers(); }
    void Save() { GatherRenderers(); }
    void Cancel() { GatherRenderers(); }
    const std::vector<engine::Ref<engine::Renderer>>& renderers() const { return renderers_; }

    // "renderQueue", "shareID", "currentID" (integers); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    int renderQueue = 3000;
    int shareID = -1;
    int currentID = 0;

private:
    void GatherRenderers();
    std::vector<engine::Ref<engine::Renderer>> renderers_;
};

}  // namespace Framework

class RenderQueueAutoSort : public engine::Component {
    KIV_TYPE(RenderQueueAutoSort, engine::Component, "RenderQueueAutoSort")

    // ScanChild, then, while the game is playing, SetChildRenderMaterial.
    void Start() override;

    // Registers every active modifier on the object or below; a second modifier on one object is
    // skipped with a warning.
    void ScanChild();
    // One material copy per source material and queue for the scanned parts' renderers.
    void SetChildRenderMaterial();
    // The distance key of a world point seen from the main camera (0 without one).
    float getDistance(engine::Vector3 origin, int mode) const;
    void SortQueueByDistance();
    void AdjustQueueGap();
    void UpdateRenderQueue();
    void SaveSetting();
    void CancelSetting();
    void foldList();
    // The first of parent and its active descendants with that name or that object id.
    static engine::Transform* findChild(engine::Transform* parent, const std::string& name);
    static engine::Transform* findChild(engine::Transform* parent, int id);

    // "isEditoring", "startQueue", "gap", "selectedIndex", "queueOrder", "autoGapOder" (the
    // editing tool's settings); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    bool isEditoring = true;
    std::string state = "编辑组件状态中";
    int startQueue = 0;
    int gap = 0;
    int selectedIndex = 4;
    std::map<int, int> locks;
    // Object id → queue, in the order of the last sort.
    std::vector<std::pair<int, int>> renderQueues;
    std::map<int, std::string> nameMaps;
    std::map<int, engine::Ref<engine::SceneObject>> objectMaps;
    // Parts grouped by equal distance key, in sorted order.
    std::vector<std::pair<float, std::vector<std::pair<int, int>>>> displayList;
    std::map<std::string, bool> foldouts;
    bool isGroup = false;
    std::vector<int> selectedIDs;
    int queueOrder = 1;
    int autoGapOder = 1;
    float width = 678;
    float ratio = 1.72f;
    bool isSearched = false;
    // Source shared material id → queue → its copy.
    std::map<int, std::map<int, engine::Ref<engine::Material>>> childShareMaterials;

    // The queue of a scanned part, none when it is not scanned.
    std::optional<int> QueueOf(int id) const;
    // How a distance key reads as a foldout key.
    static std::string KeyText(float key);

private:
    void SetQueue(int id, int queue);
};
