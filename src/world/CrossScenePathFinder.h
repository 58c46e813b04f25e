// Routes across scenes linked by one-way teleports: a breadth-first search over scenes whose
// queue re-parents a waiting scene from every later expanded scene that links to it, so routes
// are the ones the game's other clients compute. The result lists teleport ids from the last one
// (into the destination) back to the first (out of the source). Main thread only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ObjectPool.h"
#include "engine/Type.h"

namespace Framework {

enum class NodeFlag { Unvisited = 0, Open = 1, Closed = 2 };

class CrossScenePathNode : public IPoolableObject {
public:
    CrossScenePathNode* parent = nullptr;  // another node of the same search
    int parentTeleportId = 0;
    int sceneId = 0;
    NodeFlag visitFlag = NodeFlag::Unvisited;

    void Reset() override;
};

class CrossScenePathResult : public engine::Typed {
    KIV_TYPE(CrossScenePathResult, engine::Typed, "Framework.CrossScenePathResult")

    static std::shared_ptr<CrossScenePathResult> New() { return std::make_shared<CrossScenePathResult>(); }

    // The live list.
    const std::shared_ptr<std::vector<int>>& GetTeleports() const { return _teleportList; }
    // The id at index, or 0 outside 0..Length-1.
    int GetTeleport(int index) const;
    int Length() const { return static_cast<int>(_teleportList->size()); }
    void Clear() { _teleportList->clear(); }

    std::string ToString() const;

private:
    std::shared_ptr<std::vector<int>> _teleportList = std::make_shared<std::vector<int>>();
};

class CrossScenePathFinder : public engine::Typed {
    KIV_TYPE(CrossScenePathFinder, engine::Typed, "Framework.CrossScenePathFinder")

    // A scene may be queued again each time a scene linking to it is expanded, so densely linked
    // graphs grow the queue geometrically; past this many entries the search gives up.
    static constexpr std::size_t kMaxQueueEntries = 1u << 20;

    CrossScenePathFinder();
    ~CrossScenePathFinder() override;
    CrossScenePathFinder(const CrossScenePathFinder&) = delete;
    CrossScenePathFinder& operator=(const CrossScenePathFinder&) = delete;

    static std::shared_ptr<CrossScenePathFinder> New() { return std::make_shared<CrossScenePathFinder>(); }

    // teleportId leads from inSceneId to outSceneId; a repeated id takes the new scenes, and the
    // old in-scene keeps listing it.
    void SetConnection(int teleportId, int inSceneId, int outSceneId);
    // Appends the route to pathResult; false, with the result untouched, when destId cannot be
    // reached (or the queue limit is hit, with an error line).
    bool Find(int srcId, int destId, CrossScenePathResult& pathResult);

    std::string ToString() const { return GetType().FullName(); }

private:
    CrossScenePathNode* TakeNode(int sceneId);
    void ReturnNodes();

    std::unordered_map<int, std::vector<int>> _teleportScenes;
    std::unordered_map<int, std::vector<int>> _sceneTeleports;
    std::deque<CrossScenePathNode*> _openTable;
    std::unordered_map<int, std::unique_ptr<CrossScenePathNode>> _nodesDict;
    // The source's node when source and destination are one scene (its map entry is replaced).
    std::unique_ptr<CrossScenePathNode> _replacedSource;
};

}  // namespace Framework
