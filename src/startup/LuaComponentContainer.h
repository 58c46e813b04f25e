// The one engine component that carries the script components of a scene object: script tables
// made from script classes (a class table has "__cname" and "New"; instances lead to their parent
// class through "super"). It keeps them in the order added, finds them by class name along their
// class ancestry, removes them, and forwards the engine's per-object events to every component
// that defines a function of the event's name. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "lunex/LuaRef.h"

namespace Framework {

class LuaComponentContainer;

// The events a script component may receive, in the order of the entry's function references.
enum class LuaComponentEvent {
    Awake, OnEnable, Update, OnDisable, OnDestroy,
    OnCollisionEnter, OnCollisionExit, OnCollisionStay,
    OnTriggerEnter, OnTriggerExit, OnTriggerStay,
    OnCollisionEnter2D, OnCollisionExit2D, OnCollisionStay2D,
    OnTriggerEnter2D, OnTriggerExit2D, OnTriggerStay2D,
};
inline constexpr int kLuaComponentEventCount = 17;

class LuaComponentEntry : public engine::Typed {
    KIV_TYPE(LuaComponentEntry, engine::Typed, "Framework.LuaComponentContainer.LuaComponentEntry")

    // Looks every event function up once, by name, in the table (functions added later are not
    // seen).
    LuaComponentEntry(engine::Ref<LuaComponentContainer> container, std::string compName, lunex::LuaTablePtr compTarget);
    ~LuaComponentEntry() override;

    // Drops the name, the table and every function; a disposed entry is skipped by every pass.
    void Dispose();

    engine::Ref<LuaComponentContainer> container;
    std::string compName;
    lunex::LuaTablePtr compTarget;
    std::array<lunex::LuaFunctionPtr, kLuaComponentEventCount> funcs;

    const lunex::LuaFunctionPtr& Func(LuaComponentEvent e) const { return funcs[static_cast<int>(e)]; }
};

class LuaComponentContainer : public engine::Component {
    KIV_TYPE(LuaComponentContainer, engine::Component, "Framework.LuaComponentContainer")

    using EntryPtr = std::shared_ptr<LuaComponentEntry>;

    // The component of class tableClass on go, created when missing (after adding a container
    // when there is none); null when go is null, the class has no "New" or "New" gives nothing.
    static lunex::LuaTablePtr Add(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass);
    // go's container, added when missing.
    static LuaComponentContainer* Get(engine::SceneObject* go);
    // The component of that class on go, or null; never adds a container.
    static lunex::LuaTablePtr Get(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass);
    static void Remove(engine::SceneObject* go, const lunex::LuaTablePtr& tableClass);

    // The first component whose class or an ancestor has tableClass's "__cname". A cycle in the
    // "super" chain that does not lead back to the component itself raises lunex::LuaException.
    lunex::LuaTablePtr GetLuaComponent(const lunex::LuaTablePtr& tableClass);
    // Its name, or none.
    std::optional<std::string> GetLuaComponentName(const lunex::LuaTablePtr& tableClass);
    // Attaches an existing table under a name, calling nothing; null when the name is attached.
    EntryPtr AddEntry(const std::string& compName, const lunex::LuaTablePtr& compTarget);
    // Detaches that component: OnDisable (on an active object with the container enabled), then
    // OnDestroy. A name that is not attached does nothing.
    void RemoveEntry(const std::string& compName);

    bool IsAwakeInvoked() const { return isAwakeInvoked_; }
    bool CanLuaAwakeInvoked() const { return canLuaAwakeInvoked_; }
    void SetCanLuaAwakeInvoked(bool value) { canLuaAwakeInvoked_ = value; }

    // Names of the attached components in the order added (scripts may rewrite the list).
    std::vector<std::string> compNames;

    // Engine events.
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Physics events, raised by whatever simulates contacts: the collision record or the other
    // collider reaches the functions as their second argument.
    void OnCollisionEnter(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionEnter, collision, true); }
    void OnCollisionExit(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionExit, collision, true); }
    void OnCollisionStay(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionStay, collision, true); }
    void OnTriggerEnter(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerEnter, other, true); }
    void OnTriggerExit(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerExit, other, true); }
    void OnTriggerStay(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerStay, other, true); }
    void OnCollisionEnter2D(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionEnter2D, collision, true); }
    void OnCollisionExit2D(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionExit2D, collision, true); }
    void OnCollisionStay2D(engine::Object* collision) { Pass(LuaComponentEvent::OnCollisionStay2D, collision, true); }
    void OnTriggerEnter2D(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerEnter2D, other, true); }
    void OnTriggerExit2D(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerExit2D, other, true); }
    void OnTriggerStay2D(engine::Object* other) { Pass(LuaComponentEvent::OnTriggerStay2D, other, true); }

    // The attached entries, in order.
    const std::vector<EntryPtr>& Entries() const { return entries_; }

private:
    // One pass of an event over a snapshot of the entries (see the .cpp).
    void Pass(LuaComponentEvent event, engine::Object* arg = nullptr, bool withArg = false, bool disposeAfter = false);
    const EntryPtr* FindMatching(const lunex::LuaTablePtr& tableClass);
    bool Live() const;

    std::vector<EntryPtr> entries_;
    std::vector<EntryPtr> tempList_;
    bool isAwakeInvoked_ = false;
    bool canLuaAwakeInvoked_ = true;
    bool destroyed_ = false;
};

}  // namespace Framework
