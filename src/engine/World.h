// Internal: the engine's scene-graph state (objects, scenes, update lists, pending starts and
// destroys) and the lifecycle rules that drive components. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace engine::detail {

// Runs engine-called user code: an exception is logged and the engine goes on.
template <class F>
void SafeCall(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException("unknown exception");
    }
}

bool IsTransform(const Component& c);

struct SceneData {
    int handle = 0;
    std::string name;
    int buildIndex = -1;
    bool survivors = false;             // the "DontDestroyOnLoad" scene
    std::vector<SceneObject*> roots;    // non-owning, in order
};

struct BuildScene {
    std::string name;
    std::function<void()> build;
};

class World {
public:
    static World& Get();

    // Objects.
    SceneObject* CreateObject(std::string name);
    void Attach(SceneObject& owner, std::unique_ptr<Component> component, Component*& result);

    // Lifecycle.
    void RefreshActive(SceneObject& root);     // after activeSelf or the parent changed
    void SetEnabled(Component& c, bool enabled);
    void RequestDestroy(Object& object);        // deferred to the end of the frame
    void DestroyObjectNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void DestroyAll();                          // every object of every scene, at once
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

    // Frame passes.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunGUI();
    void RunDestroys();  // also compacts the update list
    void CompactUpdateList();
    void ProcessSceneLoads();
    void LoadSceneNow(int buildIndex, LoadSceneMode mode);
    // Every awake component on an active object, scene by scene, depth first.
    void ForEachAwakeActive(const std::function<void(Component&)>& fn);

    // Scenes.
    SceneData* FindScene(int handle);
    int SceneForNewObject();
    int SurvivorsScene();
    void AddRoot(SceneObject& o, int sceneHandle, int index = -1);
    void RemoveRoot(SceneObject& o);
    void MoveToScene(SceneObject& o, int sceneHandle);  // the object and its descendants
    int CreateSceneData(std::string name, int buildIndex);
    void UnloadSceneNow(int handle);

    void Reset();  // destroys everything (with callbacks) and forgets scenes and the build list

    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<SceneData> scenes;  // loaded, in load order
    std::vector<BuildScene> buildScenes;
    struct LoadRequest {
        int buildIndex;
        LoadSceneMode mode;
    };
    std::vector<LoadRequest> loadRequests;
    // Scene loads spread over frames (SceneManager::LoadSceneAsync).
    class SceneLoad : public AsyncOperation {
    public:
        SceneLoad(int index, LoadSceneMode m) : buildIndex(index), mode(m) {}
        int buildIndex;
        LoadSceneMode mode;
        using AsyncOperation::Complete;
        using AsyncOperation::SetProgress;
    };
    std::vector<std::shared_ptr<SceneLoad>> asyncLoads;
    int activeScene = 0;
    int buildTarget = 0;  // scene receiving new objects while a scene builds
    int nextSceneHandle = 1;
    Event<Scene, LoadSceneMode> sceneLoaded;
    Event<Scene> sceneUnloaded;

private:
    void Wake(SceneObject& o);
    void CallEnable(Component& c);
    void CallDisable(Component& c);
    void AddToUpdate(Component& c);
    void RemoveFromUpdate(Component& c);
    void QueueStart(Component& c);
    void QueueWake(SceneObject& o);
    void Free(SceneObject& o);
    void CollectSubtree(SceneObject& o, std::vector<Ref<SceneObject>>& out);

    std::vector<Component*> update_;  // enabled, active, started; null holes after removals
    int updateHoles_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;
    int batchDepth_ = 0;
    std::vector<Ref<SceneObject>> wakeQueue_;
};

}  // namespace engine::detail
