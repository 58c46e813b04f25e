// Components: behaviour attached to a scene object. The engine calls the lifecycle callbacks in
// this order:
//   Awake       once, when the component is added to an active object or when its object is
//               first activated (a scene or prefab being built wakes all its components after
//               all of them exist and their fields are set, before any Start);
//   OnEnable    each time it becomes enabled on an active object (right after Awake the first time);
//   Start       once, at the start of the first frame in which it is enabled on an active object,
//               before its first FixedUpdate/Update;
//   FixedUpdate each fixed step, Update and LateUpdate each frame, while enabled and active;
//   OnGUI       each frame after the user-interface phase, while enabled and active;
//   OnDisable   each time it stops being enabled or active, and before OnDestroy;
//   OnDestroy   once, when it is destroyed (at the end of the frame of Object::Destroy, at once with
//               DestroyImmediate), if it was ever awake.
// OnApplicationPause/Focus/Quit reach every awake component of an active object. An exception
// thrown from a callback is logged (Debug::LogException) and the engine goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class RenderTexture;
class SceneObject;
class Transform;

namespace detail {
class World;
}

class Component : public Object {
    KIV_TYPE(Component, Object, "Engine.Component")

    Component();
    ~Component() override;

    // The object this component is attached to. A component always is (it is created only through
    // AddComponent); calling these on a detached one throws std::logic_error.
    SceneObject& sceneObject() const;
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled on an object that is active in the hierarchy, and awake.
    bool isActiveAndEnabled() const;

    // Look-ups on the same scene object, derived types included; null when there is none.
    template <class T>
    T* GetComponent() const;
    Component* GetComponent(const TypeInfo& type) const;
    Component* GetComponent(std::string_view typeName) const;
    template <class T>
    T* AddComponent();
    Component* AddComponent(const TypeInfo& type);

    // Routines run while the component lives and its object is active. Starting one on an
    // inactive object logs an error and returns a stopped handle.
    RoutineHandle StartRoutine(std::unique_ptr<Routine> routine);
    RoutineHandle StartRoutine(std::function<Wait()> step);
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();

    // Handlers for SceneObject::SendMessage, by method name. A second handler for the same name
    // replaces the first.
    using MessageHandler = std::function<void(const std::string& arg)>;
    void RegisterMessage(std::string method, MessageHandler handler);
    void UnregisterMessage(std::string_view method);
    // The handler for `method`, or null.
    const MessageHandler* FindMessageHandler(std::string_view method) const;

    // Delayed self-calls: the message handler registered under `method` (RegisterMessage) runs
    // once `delay` seconds of scaled game time have passed (at the earliest in the next frame,
    // after Update), and with InvokeRepeating again every `repeatRate` seconds (more than 0) until
    // cancelled. The handler is looked up when the call is due; a name without a handler then logs
    // an error. Unlike routines, the calls go on (and may be made) while the object is inactive, so
    // a component can hide its object and bring it back later; they stop when the component is
    // destroyed. CancelInvoke(method) cancels every pending call of that name, CancelInvoke() all.
    void Invoke(const std::string& method, float delay);
    void InvokeRepeating(const std::string& method, float delay, float repeatRate);
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;
    bool IsInvoking() const;

    // Sets a field by name from a scene description or prefab value. Returns false for an unknown
    // field or a value of the wrong kind. Overrides handle their own fields and pass the rest to
    // their base; the base handles "enabled" and "hideFlags" (an integer).
    virtual bool SetField(std::string_view name, const nlohmann::json& value);
    // Sets a field that names another object of the tree (a scene or prefab field written as
    // {"path": "Viewport/Content"}, resolved against the component's own object once the whole
    // tree exists and before anything wakes). False for an unknown field or a wrong target.
    virtual bool SetObjectField(std::string_view /*name*/, SceneObject& /*target*/) { return false; }

    // Whether Object::Instantiate can copy this component: true only for a type that declares
    // how it copies (KIV_COPYABLE below). The copy is a new component of the same type made
    // through the type registry; CopyFrom then hands it the source's own fields (the enabled flag
    // is copied for every type). Both return false for any other type.
    virtual bool CanCopy() const { return false; }
    virtual bool CopyFrom(const Component& /*source*/) { return false; }

    // Lifecycle callbacks (see the top of this file); public so that wrappers and tests can name
    // them, called only by the engine.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // The immediate-mode interface pass, once a frame after the user-interface phase
    // (engine/gui/Gui.h).
    virtual void OnGUI() {}
    // Whether the component asks for the automatic GUI layout; the headless pass lays out and
    // records in one go, so the switch is only kept.
    bool useGUILayout() const { return useGUILayout_; }
    void SetUseGUILayout(bool value) { useGUILayout_ = value; }
    // Render hooks, run by camera renders (engine/RenderPhase.h). A component receives only the
    // hooks it names in renderHooks(), so the render log lists the components that take part:
    //   OnWillRenderObject  before a camera renders the component's object (an enabled renderer on
    //                       it, its layer in the camera's culling mask);
    //   OnRenderObject      after a camera rendered the scene, to every active, enabled component;
    //   OnRenderImage       an image effect on the camera's object: reads `source` (the camera's
    //                       image or the previous effect's output) and writes `destination` (the
    //                       next effect's input, the camera's target, or null for the screen).
    enum RenderHook : unsigned { kWillRenderObject = 1, kRenderObject = 2, kRenderImage = 4 };
    virtual unsigned renderHooks() const { return 0; }
    virtual void OnWillRenderObject() {}
    virtual void OnRenderObject() {}
    virtual void OnRenderImage(RenderTexture* /*source*/, RenderTexture* /*destination*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    void DestroyRequested(bool immediate) override;

private:
    friend class SceneObject;
    friend class Transform;
    friend class detail::World;
    friend class detail::RoutineRunner;

    SceneObject* owner_ = nullptr;  // the owning object; it outlives its components
    bool enabled_ = true;
    bool useGUILayout_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // between OnEnable and OnDisable
    bool destroyPending_ = false;
    bool queuedForStart_ = false;
    bool dying_ = false;   // its destruction has begun
    int routineCount_ = 0;  // routines running on it
    int updateSlot_ = -1;  // index in the world's update list, -1 when not in it
    std::vector<std::pair<std::string, MessageHandler>> messages_;
    std::vector<std::pair<std::string, RoutineHandle>> invokes_;
};

}  // namespace engine

// Place in the class body, after KIV_TYPE, of a component type that Instantiate may copy; the
// class defines `void CopyFields(const Self& source)`, copying its own fields after its base's
// (calling Base::CopyFields first where the base is copyable too). A type derived from it copies
// only when it declares KIV_COPYABLE itself.
#define KIV_COPYABLE(Self)                                                                         \
public:                                                                                            \
    bool CanCopy() const override { return &GetType() == &Self::StaticType(); }                    \
    bool CopyFrom(const ::engine::Component& source) override {                                    \
        if (!CanCopy() || &source.GetType() != &Self::StaticType()) return false;                  \
        CopyFields(static_cast<const Self&>(source));                                              \
        return true;                                                                               \
    }

// The look-up templates need SceneObject; they are defined there.
#include "engine/SceneObject.h"
