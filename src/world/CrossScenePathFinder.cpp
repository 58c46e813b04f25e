/*
 * Finds a chain of teleports from one scene to another. SetConnection fills two maps, teleport to
 * scene pair and scene to outgoing teleports, and these stay from search to search. Find walks
 * them with pooled nodes, one per scene in _nodesDict, linked by raw parent pointers. Queue and
 * nodes last for one search: ReturnNodes empties both before Find returns.
 */
#include "world/CrossScenePathFinder.h"

#include "core/CLogger.h"

namespace Framework {

void CrossScenePathNode::Reset() {
    visitFlag = NodeFlag::Unvisited;
    parent = nullptr;
    parentTeleportId = 0;
    sceneId = 0;
}

int CrossScenePathResult::GetTeleport(int index) const {
    // For an empty list the upper bound is -1, so no index passes and the answer is 0.
    if (index < 0 || index > Length() - 1) return 0;
    return (*_teleportList)[static_cast<std::size_t>(index)];
}

std::string CrossScenePathResult::ToString() const {
    std::string text = GetType().FullName() + "[";
    for (std::size_t i = 0; i < _teleportList->size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string((*_teleportList)[i]);
    }
    return text + "]";
}

CrossScenePathFinder::CrossScenePathFinder() { ObjectPool<CrossScenePathNode>::Instance().SetCapacity(10); }

CrossScenePathFinder::~CrossScenePathFinder() { ReturnNodes(); }

void CrossScenePathFinder::SetConnection(int teleportId, int inSceneId, int outSceneId) {
    _teleportScenes[teleportId] = {inSceneId, outSceneId};
    _sceneTeleports[inSceneId].push_back(teleportId);
}

CrossScenePathNode* CrossScenePathFinder::TakeNode(int sceneId) {
    auto node = ObjectPool<CrossScenePathNode>::Instance().GetObject();
    node->sceneId = sceneId;
    auto& slot = _nodesDict[sceneId];
    // Happens when srcId equals destId. The first node must stay alive, because Find still holds
    // its raw pointer and queues it.
    if (slot) _replacedSource = std::move(slot);
    slot = std::move(node);
    return slot.get();
}

void CrossScenePathFinder::ReturnNodes() {
    // The queue holds raw pointers into the map's nodes, so it is emptied before they are handed
    // back.
    _openTable.clear();
    auto& pool = ObjectPool<CrossScenePathNode>::Instance();
    for (auto& [scene, node] : _nodesDict) pool.DisposeObject(std::move(node));
    _nodesDict.clear();
    _replacedSource.reset();  // discarded, as it never was in the map after the replacement
}

bool CrossScenePathFinder::Find(int srcId, int destId, CrossScenePathResult& pathResult) {
    CrossScenePathNode* source = TakeNode(srcId);
    CrossScenePathNode* dest = TakeNode(destId);
    // The destination's node exists before any link to it is followed. Left unvisited, it would
    // fail the open test below and never be queued.
    dest->visitFlag = NodeFlag::Open;
    _openTable.push_back(source);
    source->visitFlag = NodeFlag::Open;

    bool found = false;
    while (!_openTable.empty()) {
        CrossScenePathNode* node = _openTable.front();
        _openTable.pop_front();
        node->visitFlag = NodeFlag::Closed;
        // With source and destination equal this matches on the first pass, and the route is empty
        // but found.
        if (node->sceneId == destId) {
            std::vector<int> route;
            // Walks back over the parents. With teleport 10 from scene 1 to 2 and 20 from 2 to 3,
            // Find(1, 3) collects 20, then 10, and stops at scene 1.
            for (CrossScenePathNode* at = dest; at != nullptr && at->sceneId != srcId; at = at->parent) {
                route.push_back(at->parentTeleportId);
            }
            pathResult.GetTeleports()->insert(pathResult.GetTeleports()->end(), route.begin(), route.end());
            found = true;
            break;
        }
        auto teleports = _sceneTeleports.find(node->sceneId);
        if (teleports == _sceneTeleports.end()) continue;
        bool overflow = false;
        for (int teleportId : teleports->second) {
            // SetConnection writes both maps, so an id listed under a scene has its pair here;
            // index 1 is the out-scene.
            const int out = _teleportScenes[teleportId][1];
            auto it = _nodesDict.find(out);
            CrossScenePathNode* next = nullptr;
            if (it == _nodesDict.end()) {
                next = TakeNode(out);
                next->visitFlag = NodeFlag::Open;
            } else {
                next = it->second.get();
            }
            // A parent is already closed when it is assigned, and closed nodes get no new parent,
            // so the parent chain cannot form a loop.
            if (next->visitFlag == NodeFlag::Open) {
                if (_openTable.size() >= kMaxQueueEntries) {
                    // The break leaves only the teleport loop; the flag carries the stop to the
                    // outer one.
                    overflow = true;
                    break;
                }
                next->parent = node;
                next->parentTeleportId = teleportId;
                _openTable.push_back(next);
            }
        }
        if (overflow) {
            CLogger::LogError("CrossScenePathFinder.Find: the search from scene " + std::to_string(srcId) + " to scene " +
                              std::to_string(destId) + " gave up after " + std::to_string(kMaxQueueEntries) +
                              " queued scenes");
            break;
        }
    }
    ReturnNodes();
    return found;
}

}  // namespace Framework
