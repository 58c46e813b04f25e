// How the native cloud libraries talk back: every SDK object that the native side may address
// carries a 64-bit id, and the native side asks, through one of eight registered callbacks, for a
// named method of an object to be called with an argument. DrovelObjectManager keeps the id table,
// tells the base library which ids exist, dispatches the callbacks, updates objects each frame
// (with an optional time-out) and forwards pause and quit; at quit it shuts the cloud library down.
//
// Objects are shared: create them with DrovelObject::Create<T>(...), which registers them. The
// manager does not keep them alive; an object leaves the id table when it is marked Removable (at
// the next frame) or when its last owner lets it go (at once, from its destructor).
//
// A class makes methods reachable by name through its method table, which stands in for run-time
// reflection:
//   const DrovelMethodTable& Methods() const override {
//       static const DrovelMethodTable table = DrovelMethodTable(&DrovelObject::MethodTable())
//           .Add("OnQueryTreeProc", &Qdir::OnQueryTreeProc);
//       return table;
//   }
// An error thrown by a dispatched method is logged (CLogger.LogError) and never reaches the native
// caller. Main thread only: the callbacks arrive inside the base library's frame pump or inside a
// native entry that the main thread called.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloud/HalvaneTypes.h"
#include "engine/Component.h"
#include "engine/Type.h"

namespace Halvane {

class DrovelObject;

// The argument lists of the named callbacks.
enum class DrovelCallKind { Message, Result, ResultStruct, Struct, Buffer, ResultBuffer, ResultStructBuffer };

struct DrovelCallArgs {
    std::string text;
    std::int32_t result = 0;
    Result resultRecord;
    void* pointer = nullptr;
    std::vector<std::uint8_t> bytes;
};

// A class's methods by name and argument list; a table may extend its base class's table.
class DrovelMethodTable {
public:
    using Handler = std::function<void(DrovelObject&, const DrovelCallArgs&)>;

    explicit DrovelMethodTable(const DrovelMethodTable* base = nullptr) : base_(base) {}

    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(const std::string&)) {
        return Put<T>(std::move(name), DrovelCallKind::Message, [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.text); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(std::int32_t)) {
        return Put<T>(std::move(name), DrovelCallKind::Result, [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.result); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(const Result&)) {
        return Put<T>(std::move(name), DrovelCallKind::ResultStruct,
                      [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.resultRecord); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(void*)) {
        return Put<T>(std::move(name), DrovelCallKind::Struct, [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.pointer); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(const std::vector<std::uint8_t>&)) {
        return Put<T>(std::move(name), DrovelCallKind::Buffer, [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.bytes); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(std::int32_t, const std::vector<std::uint8_t>&)) {
        return Put<T>(std::move(name), DrovelCallKind::ResultBuffer,
                      [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.result, a.bytes); });
    }
    template <class T>
    DrovelMethodTable& Add(std::string name, void (T::*m)(const Result&, const std::vector<std::uint8_t>&)) {
        return Put<T>(std::move(name), DrovelCallKind::ResultStructBuffer,
                      [m](T& o, const DrovelCallArgs& a) { (o.*m)(a.resultRecord, a.bytes); });
    }

    // The method of that name and argument list, here or in a base table; null when none.
    const Handler* Find(std::string_view name, DrovelCallKind kind) const;

private:
    template <class T, class F>
    DrovelMethodTable& Put(std::string name, DrovelCallKind kind, F f) {
        methods_[{std::move(name), kind}] = [f](DrovelObject& o, const DrovelCallArgs& a) {
            if (T* self = dynamic_cast<T*>(&o)) f(*self, a);
        };
        return *this;
    }

    const DrovelMethodTable* base_;
    std::map<std::pair<std::string, DrovelCallKind>, Handler> methods_;
};

namespace detail {
// The manager's tables. Objects reach them through a weak reference, so an object that outlives
// the manager (a process-wide instance at exit) finds them gone instead of dangling.
struct DrovelRegistry {
    struct Entry {
        const DrovelObject* raw;  // identity only, never dereferenced
        std::weak_ptr<DrovelObject> ref;
    };
    std::map<std::uint64_t, Entry> objects;  // the addressable objects by id
    std::vector<Entry> updated;             // objects that receive frame updates, in order
};
}  // namespace detail

class DrovelObject : public engine::Typed, public std::enable_shared_from_this<DrovelObject> {
    KIV_TYPE(DrovelObject, engine::Typed, "Halvane.DrovelObject")

    // Creates and registers an object: reflectible objects get the next id and enter the id table
    // (and the base library learns of them), updated ones join the frame updates.
    template <class T, class... A>
    static std::shared_ptr<T> Create(A&&... args) {
        auto object = std::make_shared<T>(std::forward<A>(args)...);
        object->init();
        return object;
    }

    // Addressable by id, no frame updates.
    DrovelObject();
    DrovelObject(bool reflectible, bool acceptScenelet);
    ~DrovelObject() override;
    DrovelObject(const DrovelObject&) = delete;
    DrovelObject& operator=(const DrovelObject&) = delete;

    std::uint64_t ObjectId() const { return objectId_; }
    bool Reflectible() const { return reflectible_; }
    bool AcceptScenelet() const { return acceptScenelet_; }
    // Seconds until OnTimeOut; any value ≤ 0 means none is running.
    float UpdateTimeLeft() const { return updateTimeLeft_; }
    void SetUpdateTimeLeft(float seconds) { updateTimeLeft_ = seconds; }
    bool Removable() const { return removable_; }

    // Sets the flags again and registers once more (a reflectible object takes a new id).
    void Initialize(bool reflectible, bool acceptScenelet);
    // The manager drops the object at its next frame.
    void Destroy() { removable_ = true; }

    // The manager's frame call: OnUpdate, then the time-out countdown, OnTimeOut once when it runs out.
    void Update(float deltaTime);

    virtual void OnUpdate(float /*deltaTime*/) {}
    virtual void OnTimeOut() {}
    virtual void PerformVoidMethodWithId(std::int32_t /*methodId*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDisable() {}

    // The methods that the named callbacks reach; none in the base.
    static const DrovelMethodTable& MethodTable();
    virtual const DrovelMethodTable& Methods() const { return MethodTable(); }

    // The next id to hand out (tests).
    static std::uint64_t NextObjectId() { return s_objectId; }

private:
    void init();

    static inline std::uint64_t s_objectId = 1;

    std::uint64_t objectId_ = 0;
    bool acceptScenelet_ = false;
    bool reflectible_ = true;
    float updateTimeLeft_ = -1.0f;
    bool removable_ = false;
    std::weak_ptr<detail::DrovelRegistry> registry_;
};

class DrovelObjectManager : public engine::Component {
    KIV_TYPE(DrovelObjectManager, engine::Component, "Halvane.DrovelObjectManager")

    DrovelObjectManager();

    // The manager; created on first use on a scene object of its own that survives scene loads.
    static DrovelObjectManager* Instance();
    // The manager if one lives, else null; never creates one.
    static DrovelObjectManager* Existing();

    void AddObject(const std::shared_ptr<DrovelObject>& object);
    void RemoveObject(const std::shared_ptr<DrovelObject>& object);
    void AddAcceptUpdatedObject(const std::shared_ptr<DrovelObject>& object);
    void RemoveAcceptUpdatedObject(const std::shared_ptr<DrovelObject>& object);
    // Tells the base library to forget every id, then empties the table.
    void ClearObjects();

    // The live object of an id, or null.
    std::shared_ptr<DrovelObject> Find(std::uint64_t objectId) const;
    std::size_t ObjectCount() const { return registry_->objects.size(); }
    std::size_t UpdatedCount() const { return registry_->updated.size(); }

    const std::shared_ptr<detail::DrovelRegistry>& Registry() const { return registry_; }

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The native callbacks, as the base library calls them.
    static void onSendMessage(std::uint64_t id, const char* functionName, const char* text);
    static void onSendStruct(std::uint64_t id, const char* functionName, void* pointer);
    static void onSendResult(std::uint64_t id, const char* functionName, std::int32_t result);
    static void onSendResultStruct(std::uint64_t id, const char* functionName, const std::uint8_t* resultBytes,
                                   std::int32_t resultLength);
    static void onSendBuffer(std::uint64_t id, const char* functionName, const std::uint8_t* bytes,
                             std::int32_t length);
    static void onSendResultBuffer(std::uint64_t id, const char* functionName, std::int32_t result,
                                   const std::uint8_t* bytes, std::int32_t length);
    static void onSendResultStructBuffer(std::uint64_t id, const char* functionName, const std::uint8_t* resultBytes,
                                         std::int32_t resultLength, const std::uint8_t* bytes, std::int32_t length);
    static void onSendVoidMethod(std::uint64_t id, std::int32_t methodId);

private:
    // Tells the base library that an id is gone; a failure is logged.
    static void TellRemoved(std::uint64_t objectId);
    static void Dispatch(std::uint64_t id, const char* functionName, DrovelCallKind kind, DrovelCallArgs args);

    std::shared_ptr<detail::DrovelRegistry> registry_;

    friend class DrovelObject;
};

}  // namespace Halvane
