/*
 * Collects the tagged parts below the root into renderQueues, a list of object id and queue, and
 * works from that list afterwards. ScanChild has to run first, because sorting, renumbering and
 * writing materials reach only the ids it recorded. Sorting and renumbering change the list alone;
 * the materials follow when UpdateRenderQueue writes the queues into them. At start in the running
 * game, SetChildRenderMaterial does that job with material copies shared between parts.
 */
#include "presentation/RenderQueueAutoSort.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/Camera.h"

namespace {

// Calls `visit` for `t` and every descendant on an active object, depth first.
void ForActive(engine::Transform& t, const std::function<void(engine::Transform&)>& visit) {
    // An inactive object ends its whole branch, which loses nothing because everything below it is
    // inactive in the hierarchy too.
    if (!t.sceneObject().activeInHierarchy()) return;
    visit(t);
    for (int i = 0; i < t.childCount(); ++i) {
        if (engine::Transform* child = t.GetChild(i)) ForActive(*child, visit);
    }
}

template <class T>
std::vector<T*> ActiveInTree(engine::Transform& root) {
    std::vector<T*> out;
    ForActive(root, [&out](engine::Transform& t) {
        for (T* c : t.sceneObject().GetComponents<T>()) {
            // A disabled component is left out even though its object is active.
            if (c->enabled()) out.push_back(c);
        }
    });
    return out;
}

bool SetIntField(const nlohmann::json& value, int& field) {
    // A number written as 3000.0 is a float in JSON and is refused; the field then keeps its old
    // value.
    if (!value.is_number_integer()) return false;
    field = value.get<int>();
    return true;
}

}  // namespace

namespace Framework {

void RenderQueueModifier_ForArtist::GatherRenderers() {
    // Start, Save and Cancel all come through here, so the list is emptied first to keep repeated
    // calls from piling up entries.
    renderers_.clear();
    for (engine::Renderer* r : ActiveInTree<engine::Renderer>(transform())) renderers_.emplace_back(r);
}

bool RenderQueueModifier_ForArtist::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "renderQueue") return SetIntField(value, renderQueue);
    if (name == "shareID") return SetIntField(value, shareID);
    if (name == "currentID") return SetIntField(value, currentID);
    return Component::SetField(name, value);
}

}  // namespace Framework

using Framework::RenderQueueModifier_ForArtist;

void RenderQueueAutoSort::Start() {
    ScanChild();
    if (engine::Application::isPlaying()) SetChildRenderMaterial();
}

void RenderQueueAutoSort::ScanChild() {
    isGroup = false;
    isSearched = false;
    // foldouts and childShareMaterials are not cleared, so fold states and material copies outlive
    // a new scan.
    renderQueues.clear();
    locks.clear();
    displayList.clear();
    nameMaps.clear();
    objectMaps.clear();
    selectedIDs.clear();
    for (RenderQueueModifier_ForArtist* modifier : ActiveInTree<RenderQueueModifier_ForArtist>(transform())) {
        engine::SceneObject& go = modifier->sceneObject();
        const int id = go.GetInstanceID();
        // The first modifier on an object wins. Ids stay unique in renderQueues, which QueueOf
        // relies on when it returns the first match.
        if (QueueOf(id)) {
            // Letting the scan stop here would leave every later part without its queue.
            Framework::CLogger::LogWarn("RenderQueueAutoSort: " + go.GetName() +
                                        " carries a second RenderQueueModifier_ForArtist; it is skipped");
            continue;
        }
        nameMaps[id] = go.GetName();
        objectMaps[id] = engine::Ref<engine::SceneObject>(&go);
        renderQueues.emplace_back(id, modifier->renderQueue);
        // Zero means unlocked; AdjustQueueGap leaves parts with another value alone.
        locks[id] = 0;
    }
}

void RenderQueueAutoSort::SetChildRenderMaterial() {
    for (const auto& [id, queue] : renderQueues) {
        const auto found = objectMaps.find(id);
        // The object may have been destroyed since the scan, so each link down to the material is
        // checked and a part lacking one is skipped.
        engine::SceneObject* go = found != objectMaps.end() ? found->second.Get() : nullptr;
        engine::Renderer* renderer = go != nullptr ? go->GetComponent<engine::Renderer>() : nullptr;
        engine::Material* source = renderer != nullptr ? renderer->sharedMaterial() : nullptr;
        if (source == nullptr) continue;
        // With one source material, two parts at queue 3000 and one at 3001 end up with two
        // copies: the first part makes the 3000 copy, the second reuses it, and the third makes
        // its own.
        auto& copies = childShareMaterials[source->GetInstanceID()];
        if (engine::Material* copy = copies[queue].Get()) {
            renderer->SetSharedMaterial(copy);
            continue;
        }
        engine::Material* own = renderer->material();
        own->SetRenderQueue(queue);
        copies[queue] = engine::Ref<engine::Material>(own);
    }
}

float RenderQueueAutoSort::getDistance(engine::Vector3 origin, int mode) const {
    const engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return 0;
    const engine::Transform& eye = camera->transform();
    const engine::Vector3 cam = eye.position();
    // The camera's view space: +z forward, +y up.
    const engine::Vector3 view = eye.InverseTransformPoint(origin);
    // For a camera at (0, 0, -10) with no rotation or scale and a point at (3, 4, 2), mode 1 gives
    // 12, mode 2 gives 4, mode 3 gives 13, mode 4 gives 12 and other modes give 4. Modes 1 and 2
    // turn with the camera, while mode 4 and the default compare world coordinates.
    switch (mode) {
        case 1:
            return view.z;
        case 2:
            return view.y;
        case 3:
            return engine::Vector3::Distance(origin, cam);
        case 4:
            return origin.z - cam.z;
        default:
            return origin.y - cam.y;
    }
}

void RenderQueueAutoSort::SortQueueByDistance() {
    isGroup = true;
    isSearched = false;
    selectedIDs.clear();
    struct Part {
        float key;
        int id;
        int queue;
    };
    std::vector<Part> parts;
    for (const auto& [id, queue] : renderQueues) {
        const engine::Transform* t = findChild(&transform(), id);
        // A part no longer found among the active descendants keeps its queue and sorts with key
        // 0.
        parts.push_back({t != nullptr ? getDistance(t->position(), selectedIndex) : 0.0f, id, queue});
    }
    const bool ascending = queueOrder == 1;
    // Equal keys are ordered by queue, and equal queues keep their earlier order. With queueOrder
    // 1, the parts (5, 3000), (2, 3001), (5, 2999), written as key and queue, become (2, 3001),
    // (5, 2999), (5, 3000).
    std::stable_sort(parts.begin(), parts.end(), [ascending](const Part& a, const Part& b) {
        if (a.key != b.key) return a.key < b.key;
        return ascending ? a.queue < b.queue : a.queue > b.queue;
    });
    // The reversal also turns the order inside a group: the example above becomes (5, 3000), (5,
    // 2999), (2, 3001).
    if (selectedIndex == 1 || selectedIndex == 2) std::reverse(parts.begin(), parts.end());

    renderQueues.clear();
    displayList.clear();
    for (const Part& p : parts) {
        renderQueues.emplace_back(p.id, p.queue);
        // Keys are compared exactly, so only parts with the very same distance share a group.
        auto group = std::find_if(displayList.begin(), displayList.end(), [&p](const auto& g) { return g.first == p.key; });
        if (group == displayList.end()) {
            displayList.emplace_back(p.key, std::vector<std::pair<int, int>>{});
            group = displayList.end() - 1;
        }
        group->second.emplace_back(p.id, p.queue);
        foldouts[KeyText(p.key)] = true;
    }
}

void RenderQueueAutoSort::AdjustQueueGap() {
    SortQueueByDistance();
    std::vector<int> ids;
    for (const auto& [id, queue] : renderQueues) {
        const auto lock = locks.find(id);
        // Locked parts keep their queue and take no step in the numbering.
        if (lock == locks.end() || lock->second == 0) ids.push_back(id);
    }
    if (ids.empty()) return;
    if (autoGapOder == 1) std::reverse(ids.begin(), ids.end());
    // The start lies one gap off because the first new key moves q before it is used. With
    // startQueue 3000, gap 10 and sorted keys 2, 5, 9, order 1 gives key 9 queue 3000, key 5 3010
    // and key 2 3020; order 2 gives key 2 3000, key 5 2990 and key 9 2980.
    int q = autoGapOder == 1 ? startQueue - gap : startQueue + gap;
    float previous = -1;
    for (int id : ids) {
        const engine::Transform* t = findChild(&transform(), id);
        const float key = t != nullptr ? getDistance(t->position(), selectedIndex) : 0.0f;
        if (key != previous) q = autoGapOder == 2 ? q - gap : q + gap;
        SetQueue(id, q);
        previous = key;
    }
    // Queues break ties in the sort and are copied into displayList, so both lists are rebuilt
    // with the new numbers.
    SortQueueByDistance();
}

void RenderQueueAutoSort::UpdateRenderQueue() {
    for (engine::Renderer* renderer : ActiveInTree<engine::Renderer>(transform())) {
        // Renderers on objects that were not scanned keep the queue they have.
        if (const auto queue = QueueOf(renderer->sceneObject().GetInstanceID())) renderer->material()->SetRenderQueue(*queue);
    }
}

void RenderQueueAutoSort::SaveSetting() {
    for (RenderQueueModifier_ForArtist* m : ActiveInTree<RenderQueueModifier_ForArtist>(transform())) m->Save();
}

void RenderQueueAutoSort::CancelSetting() {
    for (RenderQueueModifier_ForArtist* m : ActiveInTree<RenderQueueModifier_ForArtist>(transform())) m->Cancel();
}

void RenderQueueAutoSort::foldList() {
    // The entries stay and only close; the next sort opens the groups it finds again.
    for (auto& [key, open] : foldouts) open = false;
}

engine::Transform* RenderQueueAutoSort::findChild(engine::Transform* parent, const std::string& name) {
    engine::Transform* found = nullptr;
    if (parent == nullptr) return nullptr;
    ForActive(*parent, [&](engine::Transform& t) {
        // The walk cannot be stopped early, so the null check is what keeps the first match in
        // depth-first order.
        if (found == nullptr && t.sceneObject().GetName() == name) found = &t;
    });
    return found;
}

engine::Transform* RenderQueueAutoSort::findChild(engine::Transform* parent, int id) {
    engine::Transform* found = nullptr;
    if (parent == nullptr) return nullptr;
    ForActive(*parent, [&](engine::Transform& t) {
        if (found == nullptr && t.sceneObject().GetInstanceID() == id) found = &t;
    });
    return found;
}

std::optional<int> RenderQueueAutoSort::QueueOf(int id) const {
    for (const auto& [partId, queue] : renderQueues) {
        if (partId == id) return queue;
    }
    return std::nullopt;
}

void RenderQueueAutoSort::SetQueue(int id, int queue) {
    // An unknown id changes nothing.
    for (auto& [partId, q] : renderQueues) {
        if (partId == id) q = queue;
    }
}

std::string RenderQueueAutoSort::KeyText(float key) {
    std::ostringstream out;
    // The stream prints six significant digits by default: 12.34567 reads as 12.3457, and keys
    // closer than that share one foldout.
    out << key;
    return out.str();
}

bool RenderQueueAutoSort::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "isEditoring") {
        if (!value.is_boolean()) return false;
        isEditoring = value.get<bool>();
        return true;
    }
    if (name == "startQueue") return SetIntField(value, startQueue);
    if (name == "gap") return SetIntField(value, gap);
    if (name == "selectedIndex") return SetIntField(value, selectedIndex);
    if (name == "queueOrder") return SetIntField(value, queueOrder);
    if (name == "autoGapOder") return SetIntField(value, autoGapOder);
    return Component::SetField(name, value);
}
