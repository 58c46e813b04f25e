// Scenes at run time: the build list (scenes the player knows by name and index), loading in
// single or additive mode, unloading, the active scene, and the scene-loaded notification.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/AsyncOperation.h"
#include "engine/Event.h"
#include "engine/Scene.h"

namespace engine {

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneManager {
public:
    // Adds a scene to the build list; `build` creates its objects when the scene loads (inside an
    // activation batch, so every component of the scene wakes after all exist). Returns the
    // scene's build index.
    static int AddBuildScene(std::string name, std::function<void()> build);
    static int sceneCountInBuildSettings();

    // A new empty scene, loaded, not active. An empty name or the name of a loaded scene is refused
    // (error log, invalid scene).
    static Scene CreateScene(std::string name);

    // Requests a load of a build scene; it happens at the start of the next frame: in Single mode
    // every loaded scene but the survivors' one is unloaded first (its objects destroyed), then the
    // new scene is built and becomes active, then sceneLoaded is raised; the scene's Start calls
    // follow in that frame. Returns false (error log) for an unknown name or index.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // The same load spread over frames: from the next frame on the operation's progress rises
    // by 0.3 a frame up to 0.9; it stays there while allowSceneActivation is false, and in the
    // first frame that finds it true the scene loads as LoadScene would (at the start of that
    // frame), then the operation completes (isDone, progress 1). Null (error log) for an unknown
    // name or index.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

    // Destroys the scene's objects at once and unloads it (sceneUnloaded is raised). Refused for
    // the last loaded scene apart from the survivors' scene, and for the survivors' scene.
    static bool UnloadScene(Scene scene);
    static bool UnloadScene(std::string_view name) { return UnloadScene(GetSceneByName(name)); }
    static bool UnloadScene(int buildIndex) { return UnloadScene(GetSceneByBuildIndex(buildIndex)); }

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    // Loaded scenes in load order (the survivors' scene, once it exists, not counted).
    static int sceneCount();
    static Scene GetSceneAt(int index);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneByBuildIndex(int buildIndex);

    // Raised after a scene was loaded and its objects woke.
    static Event<Scene, LoadSceneMode>& sceneLoaded();
    static Event<Scene>& sceneUnloaded();
};

}  // namespace engine
