/*
 * Answers questions about scenes and changes them through the one World. A Scene holds only a
 * number, so each question looks it up again, and a handle whose scene is gone gets an empty
 * answer or -1. LoadScene and LoadSceneAsync only queue a build index in World, while CreateScene
 * and UnloadScene call it directly. The survivors' scene is left out of counting and of the
 * lookups by position, name and build index, and it cannot be made active.
 */
#include "engine/SceneManager.h"

#include "engine/Debug.h"
#include "engine/World.h"

namespace engine {

using detail::World;

namespace {
// name() returns a reference, so the empty name needs an object that outlives the call.
const std::string kEmpty;
}

bool Scene::IsValid() const { return World::Get().FindScene(handle_) != nullptr; }
bool Scene::isLoaded() const { return IsValid(); }

const std::string& Scene::name() const {
    auto* s = World::Get().FindScene(handle_);
    return s != nullptr ? s->name : kEmpty;
}

int Scene::buildIndex() const {
    auto* s = World::Get().FindScene(handle_);
    return s != nullptr ? s->buildIndex : -1;
}

int Scene::rootCount() const {
    auto* s = World::Get().FindScene(handle_);
    return s != nullptr ? static_cast<int>(s->roots.size()) : 0;
}

std::vector<SceneObject*> Scene::GetRootObjects() const {
    auto* s = World::Get().FindScene(handle_);
    // The caller gets a copy of the list and may reparent roots while walking it; the pointers in
    // it own nothing.
    return s != nullptr ? s->roots : std::vector<SceneObject*>{};
}

int SceneManager::AddBuildScene(std::string name, std::function<void()> build) {
    auto& w = World::Get();
    w.buildScenes.push_back({std::move(name), std::move(build)});
    // The new entry's position is its build index: the third scene added gets 2.
    return static_cast<int>(w.buildScenes.size()) - 1;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(World::Get().buildScenes.size()); }

Scene SceneManager::CreateScene(std::string name) {
    auto& w = World::Get();
    // Looks at existing scenes only, so a name from the build list is free here until that scene
    // is loaded.
    if (name.empty() || GetSceneByName(name).IsValid()) {
        Debug::LogError("CreateScene: the name '" + name + "' is empty or already in use");
        return {};
    }
    return Scene(w.CreateSceneData(std::move(name), -1));
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto& w = World::Get();
    for (size_t i = 0; i < w.buildScenes.size(); ++i) {
        // The first entry with this name wins; a later one of the same name can be reached only by
        // index.
        if (w.buildScenes[i].name == name) return LoadScene(static_cast<int>(i), mode);
    }
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list");
    return false;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    auto& w = World::Get();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(w.buildScenes.size())) {
        Debug::LogError("Cannot load scene: invalid build index " + std::to_string(buildIndex));
        return false;
    }
    // True means queued, not loaded: this call builds nothing itself.
    w.loadRequests.push_back({buildIndex, mode});
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto& w = World::Get();
    for (size_t i = 0; i < w.buildScenes.size(); ++i) {
        if (w.buildScenes[i].name == name) return LoadSceneAsync(static_cast<int>(i), mode);
    }
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list");
    return nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    auto& w = World::Get();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(w.buildScenes.size())) {
        Debug::LogError("Cannot load scene: invalid build index " + std::to_string(buildIndex));
        return nullptr;
    }
    auto op = std::make_shared<World::SceneLoad>(buildIndex, mode);
    // World and the caller share the operation, so it stays alive when the caller drops its
    // pointer.
    w.asyncLoads.push_back(op);
    return op;
}

bool SceneManager::UnloadScene(Scene scene) {
    auto& w = World::Get();
    auto* s = w.FindScene(scene.handle());
    // sceneCount() leaves out the survivors' scene: with one ordinary scene beside it the count is
    // 1 and the unload is refused.
    if (s == nullptr || s->survivors || sceneCount() <= 1) {
        Debug::LogError("UnloadScene: the scene cannot be unloaded (invalid, the survivors' scene, or the last one)");
        return false;
    }
    w.UnloadSceneNow(scene.handle());
    return true;
}

Scene SceneManager::GetActiveScene() {
    auto& w = World::Get();
    // A stored handle whose scene no longer exists gives an invalid Scene.
    return w.FindScene(w.activeScene) != nullptr ? Scene(w.activeScene) : Scene();
}

bool SceneManager::SetActiveScene(Scene scene) {
    auto& w = World::Get();
    auto* s = w.FindScene(scene.handle());
    if (s == nullptr || s->survivors) return false;
    w.activeScene = scene.handle();
    return true;
}

int SceneManager::sceneCount() {
    int n = 0;
    for (auto& s : World::Get().scenes) n += s.survivors ? 0 : 1;
    return n;
}

Scene SceneManager::GetSceneAt(int index) {
    int i = 0;
    for (auto& s : World::Get().scenes) {
        if (s.survivors) continue;
        // The counter moves only on ordinary scenes: with A, the survivors' scene and B in the
        // list, index 1 is B. A negative or too large index matches nothing.
        if (i++ == index) return Scene(s.handle);
    }
    return {};
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : World::Get().scenes) {
        if (!s.survivors && s.name == name) return Scene(s.handle);
    }
    return {};
}

Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    for (auto& s : World::Get().scenes) {
        // Scenes created at run time carry -1, so without the test for >= 0 a request for -1 would
        // return one of them.
        if (!s.survivors && s.buildIndex == buildIndex && buildIndex >= 0) return Scene(s.handle);
    }
    return {};
}

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return World::Get().sceneLoaded; }
Event<Scene>& SceneManager::sceneUnloaded() { return World::Get().sceneUnloaded; }

}  // namespace engine
