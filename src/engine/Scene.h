// A scene: a named set of root scene objects, loaded from the build list or created at run time.
// Scene is a value handle; a handle whose scene was unloaded reads as invalid.
#pragma once

#include <string>
#include <vector>

namespace engine {

class SceneObject;
namespace detail {
class World;
}

class Scene {
public:
    Scene() = default;

    bool IsValid() const;
    bool isLoaded() const;
    // "" for an invalid handle.
    const std::string& name() const;
    // Position in the build list, -1 for scenes created at run time (and the survivors' scene).
    int buildIndex() const;
    int handle() const { return handle_; }
    int rootCount() const;
    // Root objects in order.
    std::vector<SceneObject*> GetRootObjects() const;

    bool operator==(const Scene& other) const { return handle_ == other.handle_; }

private:
    friend class SceneManager;
    friend class SceneObject;
    friend class Transform;
    friend class detail::World;
    explicit Scene(int handle) : handle_(handle) {}
    int handle_ = 0;
};

}  // namespace engine
