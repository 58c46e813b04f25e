/*
 * Connects SDK objects to the native libraries: objects register under a numeric id, and native
 * callbacks find them again by that id and call a handler by name and kind. One manager component
 * owns the registry, which holds objects weakly, so registration never keeps one alive. An object
 * joins through init, once a shared_ptr owns it, and leaves when the manager finds it removable or
 * when it is destroyed. The manager also forwards frame, pause, disable and quit events to the
 * objects in its update list.
 */
#include "cloud/DrovelObject.h"

#include <algorithm>
#include <exception>

#include "cloud/NativeLibrary.h"
#include "core/CLogger.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane {

namespace {

using Framework::CLogger;

// The base library's object registry and callback registrations, and the cloud library's quit.
const NativeEntry<decltype(addPlatformObject)> kAddPlatformObject{NativeLibrary::Ostrel, "addPlatformObject"};
// decltype takes only the signature from the header, so these entries add no link-time reference
// to the function. The string is what names the export, and it has to match the native name
// exactly.
const NativeEntry<decltype(removePlatformObject)> kRemovePlatformObject{NativeLibrary::Ostrel, "removePlatformObject"};
const NativeEntry<decltype(setDrovelSendMessageCallback)> kSetSendMessage{NativeLibrary::Ostrel,
                                                                          "setDrovelSendMessageCallback"};
const NativeEntry<decltype(setDrovelSendStructCallback)> kSetSendStruct{NativeLibrary::Ostrel,
                                                                        "setDrovelSendStructCallback"};
const NativeEntry<decltype(setDrovelSendResultCallback)> kSetSendResult{NativeLibrary::Ostrel,
                                                                        "setDrovelSendResultCallback"};
const NativeEntry<decltype(setDrovelSendResultStructCallback)> kSetSendResultStruct{
    NativeLibrary::Ostrel, "setDrovelSendResultStructCallback"};
const NativeEntry<decltype(setDrovelSendBufferCallback)> kSetSendBuffer{NativeLibrary::Ostrel,
                                                                        "setDrovelSendBufferCallback"};
const NativeEntry<decltype(setDrovelSendResultBufferCallback)> kSetSendResultBuffer{
    NativeLibrary::Ostrel, "setDrovelSendResultBufferCallback"};
const NativeEntry<decltype(setDrovelSendResultStructBufferCallback)> kSetSendResultStructBuffer{
    NativeLibrary::Ostrel, "setDrovelSendResultStructBufferCallback"};
const NativeEntry<decltype(setDrovelSendVoidMethodCallback)> kSetSendVoidMethod{NativeLibrary::Ostrel,
                                                                                "setDrovelSendVoidMethodCallback"};
const NativeEntry<decltype(halvane_quit)> kQuit{NativeLibrary::Halvane, "halvane_quit"};

// A function-local static is built on first use, so the order in which source files initialise
// their globals does not matter.
engine::Ref<DrovelObjectManager>& InstanceRef() {
    static engine::Ref<DrovelObjectManager> instance;
    return instance;
}

// Native bytes as a new array: none for a null pointer or a length ≤ 0.
std::vector<std::uint8_t> Copy(const std::uint8_t* bytes, std::int32_t length) {
    // The length is signed, so the test also stops a negative value: -1 would otherwise put the
    // end pointer before the start.
    if (bytes == nullptr || length <= 0) return {};
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

// A result decoded from native bytes; no bytes leave the default (Success).
Result DecodeResult(const std::uint8_t* bytes, std::int32_t length) {
    Result result;
    if (bytes != nullptr && length > 0) result.Decode(bytes, static_cast<std::size_t>(length));
    return result;
}

// Runs a step of the object protocol; an error is logged and goes no further.
template <class F>
void Guarded(const std::string& what, F&& f) {
    // Used around native calls and object hooks so that one failure does not stop the loop or
    // shutdown step around it. The second catch takes thrown values that do not derive from
    // std::exception and so carry no text.
    try {
        f();
    } catch (const std::exception& e) {
        CLogger::LogError(what + " failed: " + e.what());
    } catch (...) {
        CLogger::LogError(what + " failed");
    }
}

template <class E>
void EraseEntry(E& list, const DrovelObject* object) {
    // Expired entries are dropped along with the requested one, so each removal also tidies the
    // list. Passing a null object matches no registered pointer and leaves only the tidying.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const detail::DrovelRegistry::Entry& e) { return e.raw == object || e.ref.expired(); }),
               list.end());
}

}  // namespace

// --- DrovelMethodTable --------------------------------------------------------------------------

const DrovelMethodTable::Handler* DrovelMethodTable::Find(std::string_view name, DrovelCallKind kind) const {
    // The search goes from the most derived table to its bases, so a derived entry wins over a
    // base entry with the same name and kind. Kind is part of the key: a derived Message handler
    // does not hide a base Buffer handler of the same name.
    for (const DrovelMethodTable* t = this; t != nullptr; t = t->base_) {
        auto it = t->methods_.find(std::pair<std::string, DrovelCallKind>(std::string(name), kind));
        if (it != t->methods_.end()) return &it->second;
    }
    return nullptr;
}

// --- DrovelObject -------------------------------------------------------------------------------

DrovelObject::DrovelObject() : DrovelObject(true, false) {}

// Only the flags are stored here. Registration needs shared_from_this, which has no owner to
// return during construction, so it waits for init.
DrovelObject::DrovelObject(bool reflectible, bool acceptScenelet)
    : acceptScenelet_(acceptScenelet), reflectible_(reflectible) {}

DrovelObject::~DrovelObject() {
    // Stands in for finalisation: the object leaves the manager's tables at once.
    std::shared_ptr<detail::DrovelRegistry> registry = registry_.lock();
    // The registry is held weakly, so an object that outlives the manager, or never registered,
    // has nothing to undo.
    if (!registry) return;
    auto it = registry->objects.find(objectId_);
    // The pointer comparison makes sure the entry is this object's own and not that of another
    // object under the same id. If the manager has already removed the entry, the lookup fails and
    // the native side is not told a second time.
    if (objectId_ != 0 && it != registry->objects.end() && it->second.raw == this) {
        registry->objects.erase(it);
        DrovelObjectManager::TellRemoved(objectId_);
    }
    EraseEntry(registry->updated, this);
}

// An empty table that ends the lookup: an object with no handlers of its own finds nothing here
// and the call is dropped.
const DrovelMethodTable& DrovelObject::MethodTable() {
    static const DrovelMethodTable table;
    return table;
}

// Must run while a shared_ptr owns the object, because both registrations call shared_from_this.
// With neither flag set, no manager is created and registry_ stays empty.
void DrovelObject::init() {
    DrovelObjectManager* manager = nullptr;
    if (reflectible_) {
        objectId_ = s_objectId++;
        // Id 0 means unregistered, as the destructor's test shows, so a counter that wraps around
        // continues at 1.
        if (s_objectId == 0) s_objectId = 1;
        manager = DrovelObjectManager::Instance();
        if (manager != nullptr) manager->AddObject(shared_from_this());
    }
    if (acceptScenelet_) {
        if (manager == nullptr) manager = DrovelObjectManager::Instance();
        if (manager != nullptr) manager->AddAcceptUpdatedObject(shared_from_this());
    }
    if (manager != nullptr) registry_ = manager->Registry();
}

void DrovelObject::Initialize(bool reflectible, bool acceptScenelet) {
    // A negative time means no timeout is running; Update counts down only from a value above
    // zero.
    updateTimeLeft_ = -1.0f;
    reflectible_ = reflectible;
    acceptScenelet_ = acceptScenelet;
    init();
}

// OnUpdate runs before the countdown, so a timeout it sets already loses this frame's time. With
// 0.05 left and steps of 0.02 the value goes to 0.03, 0.01 and -0.01, and OnTimeOut fires on the
// third step. It fires once, because the outer test then fails until a new time is set.
void DrovelObject::Update(float deltaTime) {
    OnUpdate(deltaTime);
    if (updateTimeLeft_ > 0) {
        updateTimeLeft_ -= deltaTime;
        if (updateTimeLeft_ <= 0) OnTimeOut();
    }
}

// --- DrovelObjectManager ------------------------------------------------------------------------

DrovelObjectManager::DrovelObjectManager() : registry_(std::make_shared<detail::DrovelRegistry>()) {}

// Creates the manager on demand, on its own scene object that survives scene loads. Code that must
// not bring a manager into being uses Existing, which can return null.
DrovelObjectManager* DrovelObjectManager::Instance() {
    if (DrovelObjectManager* m = InstanceRef().Get()) return m;
    engine::SceneObject* container = engine::SceneObject::Create();
    engine::SceneObject::DontDestroyOnLoad(container);
    InstanceRef() = engine::Ref<DrovelObjectManager>(container->AddComponent<DrovelObjectManager>());
    return InstanceRef().Get();
}

DrovelObjectManager* DrovelObjectManager::Existing() { return InstanceRef().Get(); }

void DrovelObjectManager::Awake() {
    // A manager that was not made through Instance becomes the shared one here, provided none is
    // set yet.
    if (!InstanceRef()) InstanceRef() = engine::Ref<DrovelObjectManager>(this);
    // The registrations share one guard, so if one throws, those after it are skipped and the
    // error is logged.
    Guarded("registering the SDK object callbacks", [] {
        kSetSendMessage(&onSendMessage);
        kSetSendStruct(&onSendStruct);
        kSetSendResult(&onSendResult);
        kSetSendResultStruct(&onSendResultStruct);
        kSetSendBuffer(&onSendBuffer);
        kSetSendResultBuffer(&onSendResultBuffer);
        kSetSendResultStructBuffer(&onSendResultStructBuffer);
        kSetSendVoidMethod(&onSendVoidMethod);
    });
}

void DrovelObjectManager::AddObject(const std::shared_ptr<DrovelObject>& object) {
    // An id that is already taken keeps its first entry, and the native side is not told again.
    if (!object || registry_->objects.contains(object->ObjectId())) return;
    registry_->objects[object->ObjectId()] = {object.get(), object};
    const std::uint64_t id = object->ObjectId();
    // The name is kept in a local so that the pointer from c_str stays valid for the whole native
    // call.
    const std::string name = object->GetType().FullName();
    kAddPlatformObject(id, name.c_str());
}

void DrovelObjectManager::RemoveObject(const std::shared_ptr<DrovelObject>& object) {
    if (!object) return;
    auto it = registry_->objects.find(object->ObjectId());
    if (it == registry_->objects.end()) return;
    registry_->objects.erase(it);
    kRemovePlatformObject(object->ObjectId());
}

void DrovelObjectManager::AddAcceptUpdatedObject(const std::shared_ptr<DrovelObject>& object) {
    if (!object) return;
    // A second entry for the same object would update it twice per frame. Comparing raw pointers
    // avoids locking each weak reference.
    for (const auto& e : registry_->updated) {
        if (e.raw == object.get()) return;
    }
    registry_->updated.push_back({object.get(), object});
}

void DrovelObjectManager::RemoveAcceptUpdatedObject(const std::shared_ptr<DrovelObject>& object) {
    if (object) EraseEntry(registry_->updated, object.get());
}

void DrovelObjectManager::ClearObjects() {
    // The table is emptied before the native calls start, so a callback arriving during them finds
    // no object. Looping over the moved copy also keeps the iteration independent of changes to
    // the registry.
    auto objects = std::move(registry_->objects);
    registry_->objects.clear();
    for (const auto& [id, entry] : objects) TellRemoved(id);
}

std::shared_ptr<DrovelObject> DrovelObjectManager::Find(std::uint64_t objectId) const {
    auto it = registry_->objects.find(objectId);
    // Returns null both for an unknown id and for an object whose last owner is gone. The returned
    // pointer keeps the object alive while the caller uses it.
    return it == registry_->objects.end() ? nullptr : it->second.ref.lock();
}

void DrovelObjectManager::TellRemoved(std::uint64_t objectId) {
    // Runs inside the destructor of DrovelObject, from which an exception would end the program,
    // so errors are caught here.
    Guarded("removing SDK object " + std::to_string(objectId), [objectId] { kRemovePlatformObject(objectId); });
}

// Works in two passes: first the update list, then the id table. The second pass also reaches
// removable objects that never asked for updates.
void DrovelObjectManager::Update() {
    const float dt = engine::Time::deltaTime();
    // Objects updated this frame, in order; one that goes away meanwhile is skipped.
    std::vector<std::shared_ptr<DrovelObject>> removed;
    // Hooks may add or remove objects, which would invalidate iterators of the live list. With the
    // copy, an object added during this frame gets its first update in the next one.
    const auto updated = registry_->updated;
    for (const auto& entry : updated) {
        std::shared_ptr<DrovelObject> object = entry.ref.lock();
        if (!object) continue;
        if (object->Removable()) {
            // A removable object gets no further update. The strong reference keeps it alive until
            // its entry has been taken out.
            removed.push_back(object);
            continue;
        }
        Guarded("updating " + object->GetType().FullName(), [&] { object->Update(dt); });
    }
    for (const auto& object : removed) RemoveAcceptUpdatedObject(object);
    EraseEntry(registry_->updated, nullptr);  // entries whose object went away
    removed.clear();

    // Removable objects are collected first and removed afterwards, because RemoveObject erases
    // from the same map this loop walks.
    for (const auto& [id, entry] : registry_->objects) {
        std::shared_ptr<DrovelObject> object = entry.ref.lock();
        if (object && object->Removable()) removed.push_back(object);
    }
    for (const auto& object : removed) {
        // Each removal has its own guard, so a failing native call does not keep the remaining
        // objects registered.
        Guarded("removing SDK object " + std::to_string(object->ObjectId()), [&] { RemoveObject(object); });
    }
}

void DrovelObjectManager::OnApplicationPause(bool paused) {
    // A copy rather than a move: pausing leaves the objects in the update list, so they go on
    // receiving updates and the matching resume call.
    const auto updated = registry_->updated;
    for (const auto& entry : updated) {
        if (auto object = entry.ref.lock()) {
            Guarded("pausing " + object->GetType().FullName(), [&] { object->OnApplicationPause(paused); });
        }
    }
}

void DrovelObjectManager::OnDisable() {
    // The list is moved out before the hooks run, so anything a hook adds goes into the fresh list
    // and is not visited here. Objects handled here do not get the quit hook later unless they are
    // added again.
    const auto updated = std::move(registry_->updated);
    registry_->updated.clear();
    for (const auto& entry : updated) {
        if (auto object = entry.ref.lock()) {
            Guarded("disabling " + object->GetType().FullName(), [&] { object->OnDisable(); });
        }
    }
}

void DrovelObjectManager::OnApplicationQuit() {
    const auto updated = std::move(registry_->updated);
    registry_->updated.clear();
    for (const auto& entry : updated) {
        if (auto object = entry.ref.lock()) {
            Guarded("quitting " + object->GetType().FullName(), [&] { object->OnApplicationQuit(); });
        }
    }
    // Order matters: the objects get their quit hook first, then their ids are withdrawn, and the
    // cloud library is shut down last.
    ClearObjects();
    Guarded("shutting the cloud SDK down", [] { kQuit(); });
}

void DrovelObjectManager::OnDestroy() {
    // Another manager may hold the shared reference, and destroying this one must not clear it.
    if (InstanceRef().Get() == this) InstanceRef().Reset();
    // The tables are dropped without native removal calls or object hooks; ClearObjects is the
    // path that reports removals.
    registry_->objects.clear();
    registry_->updated.clear();
}

// --- Native callbacks ---------------------------------------------------------------------------

void DrovelObjectManager::Dispatch(std::uint64_t id, const char* functionName, DrovelCallKind kind,
                                   DrovelCallArgs args) {
    // An unknown id, a missing name or a name without a handler of this kind is ignored silently,
    // so a late callback for a removed object does no harm to the caller. The local shared_ptr
    // keeps the object alive even if its handler releases the last outside owner.
    if (functionName == nullptr) return;
    DrovelObjectManager* manager = Instance();
    if (manager == nullptr) return;
    std::shared_ptr<DrovelObject> object = manager->Find(id);
    if (!object) return;
    const DrovelMethodTable::Handler* method = object->Methods().Find(functionName, kind);
    if (method == nullptr) return;
    // This inner guard puts the type and method into the log; the guard in each callback covers
    // the lookup and the preparation of arguments.
    Guarded(object->GetType().FullName() + "." + functionName, [&] { (*method)(*object, args); });
}

void DrovelObjectManager::onSendMessage(std::uint64_t id, const char* functionName, const char* text) {
    // The caller is native code, which a C++ exception must not unwind through, so the whole body
    // is guarded. A null text leaves args.text at its default, and the handler still runs.
    Guarded("SDK message callback", [&] {
        DrovelCallArgs args;
        if (text != nullptr) args.text = text;
        Dispatch(id, functionName, DrovelCallKind::Message, std::move(args));
    });
}

void DrovelObjectManager::onSendStruct(std::uint64_t id, const char* functionName, void* pointer) {
    Guarded("SDK struct callback", [&] {
        DrovelCallArgs args;
        // The pointer is handed on without a copy, so the handler reads the caller's own memory
        // and has to know its layout.
        args.pointer = pointer;
        Dispatch(id, functionName, DrovelCallKind::Struct, std::move(args));
    });
}

void DrovelObjectManager::onSendResult(std::uint64_t id, const char* functionName, std::int32_t result) {
    Guarded("SDK result callback", [&] {
        DrovelCallArgs args;
        args.result = result;
        Dispatch(id, functionName, DrovelCallKind::Result, std::move(args));
    });
}

void DrovelObjectManager::onSendResultStruct(std::uint64_t id, const char* functionName,
                                             const std::uint8_t* resultBytes, std::int32_t resultLength) {
    Guarded("SDK result record callback", [&] {
        DrovelCallArgs args;
        // Decoding happens before the object lookup, so an error in it is logged and no handler
        // runs.
        args.resultRecord = DecodeResult(resultBytes, resultLength);
        Dispatch(id, functionName, DrovelCallKind::ResultStruct, std::move(args));
    });
}

void DrovelObjectManager::onSendBuffer(std::uint64_t id, const char* functionName, const std::uint8_t* bytes,
                                       std::int32_t length) {
    Guarded("SDK buffer callback", [&] {
        DrovelCallArgs args;
        // The handler receives its own copy, so it does not depend on how long the native buffer
        // lives. A null or empty buffer still leads to a call, with no bytes.
        args.bytes = Copy(bytes, length);
        Dispatch(id, functionName, DrovelCallKind::Buffer, std::move(args));
    });
}

void DrovelObjectManager::onSendResultBuffer(std::uint64_t id, const char* functionName, std::int32_t result,
                                             const std::uint8_t* bytes, std::int32_t length) {
    Guarded("SDK result and buffer callback", [&] {
        DrovelCallArgs args;
        // The plain result code goes into args.result, while the callbacks with an encoded result
        // fill args.resultRecord; a handler reads the one that belongs to its kind.
        args.result = result;
        args.bytes = Copy(bytes, length);
        Dispatch(id, functionName, DrovelCallKind::ResultBuffer, std::move(args));
    });
}

void DrovelObjectManager::onSendResultStructBuffer(std::uint64_t id, const char* functionName,
                                                   const std::uint8_t* resultBytes, std::int32_t resultLength,
                                                   const std::uint8_t* bytes, std::int32_t length) {
    Guarded("SDK result record and buffer callback", [&] {
        DrovelCallArgs args;
        // Two separate byte ranges arrive here: the first is decoded into the result record, the
        // second is passed on as raw bytes.
        args.resultRecord = DecodeResult(resultBytes, resultLength);
        args.bytes = Copy(bytes, length);
        Dispatch(id, functionName, DrovelCallKind::ResultStructBuffer, std::move(args));
    });
}

// Carries a number instead of a name, so it skips Dispatch and the method tables and lets the
// object itself choose by methodId.
void DrovelObjectManager::onSendVoidMethod(std::uint64_t id, std::int32_t methodId) {
    Guarded("SDK void method callback", [&] {
        DrovelObjectManager* manager = Instance();
        if (manager == nullptr) return;
        std::shared_ptr<DrovelObject> object = manager->Find(id);
        if (!object) return;
        Guarded(object->GetType().FullName() + ".PerformVoidMethodWithId(" + std::to_string(methodId) + ")",
                [&] { object->PerformVoidMethodWithId(methodId); });
    });
}

}  // namespace Halvane
