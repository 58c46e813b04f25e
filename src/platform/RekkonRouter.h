// The game-recording SDK's own plumbing (namespace RekkonAPI): its lazily created singleton base,
// kept apart from the core one, the ids of the events its answers raise, and the string-keyed
// router that hands each answer to the callbacks registered for its id. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/Singleton.h"
#include "engine/Type.h"
#include "lunex/Delegate.h"

namespace RekkonAPI {

// A single instance of T made with its parameterless constructor on first use, then Init; no
// locking (main thread only). The instance is shared, so a script that still holds it after
// DestroyInstance keeps a live object.
template <class T>
class Singleton : public engine::Typed {
public:
    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info("RekkonAPI." + Framework::detail::ClosedBaseName<T>("Singleton"),
                                           &engine::Typed::StaticType(), nullptr);
        return info;
    }
    const engine::TypeInfo& GetType() const override { return StaticType(); }

    static void CreateInstance() {
        if (s_instance) return;
        s_instance = std::make_shared<T>();
        s_instance->Init();
    }
    static void DestroyInstance() {
        if (!s_instance) return;
        std::shared_ptr<T> gone = std::move(s_instance);
        s_instance.reset();
        gone->UnInit();
    }
    static std::shared_ptr<T> GetInstance() {
        CreateInstance();
        return s_instance;
    }
    static bool HasInstance() { return s_instance != nullptr; }
    static T& instance() {
        CreateInstance();
        return *s_instance;
    }

    virtual void Init() {}
    virtual void UnInit() {}

    static inline std::shared_ptr<T> s_instance;
};

// The ids under which the router carries the SDK's answers. Scripts may rename them.
class EventID : public engine::Typed {
    KIV_TYPE(EventID, engine::Typed, "RekkonAPI.EventID")

    static inline std::string REKKON_SDK_FEATURE_CHECK_RESULT = "RekkonSDKFeatureCheckResult";
    static inline std::string REKKON_STARTRECORDING_RESULT = "RekkonStartRecordingResult";
    static inline std::string REKKON_STOPRECORDING_RESULT = "RekkonStopRecordingResult";
    static inline std::string REKKON_START_JUDGEMENT_RECORDING_RESULT = "RekkonStartJudgementRecordingResult";
    static inline std::string REKKON_SDK_PERMISSION_CHECK_RESULT = "RekkonSDKPermissionCheckResult";
    static inline std::string REKKON_SDK_CLOSED_JUDGEMENT_NOTIFICATION = "RekkonSDKClosedJudgementNotification";
    static inline std::string REKKON_SDK_FORCESTOP_JUDGEMENT_NOTIFICATION = "RekkonSDKForceStopJudgementNotification";
    static inline std::string REKKON_SHOW_VIDEO_PLAYER_NOTIFICATION = "RekkonShowVideoPlayerNotification";
    static inline std::string REKKON_VIDEO_SHARE_NOTIFICATION = "RekkonVideoShareNotification";
};

namespace detail {
template <class Sig>
struct Arity;
template <class R, class... A>
struct Arity<R(A...)> {
    static constexpr std::size_t value = sizeof...(A);
};
}  // namespace detail

// Each id holds one delegate chain (or none). A chain has one exact delegate type: a handler of
// another type is not added or removed, and a broadcast reaches the chain only when its type is
// exactly the one asked for. Handlers run in the order they were added; an exception in one ends
// the broadcast and reaches its caller.
class EventRouter : public Singleton<EventRouter> {
    KIV_TYPE(EventRouter, Singleton<EventRouter>, "RekkonAPI.EventRouter")

    // Delegate types of zero to four arguments.
    template <class D>
    static constexpr bool kRoutable = lunex::DelegateType<D> && detail::Arity<typename D::Signature>::value <= 4;

    template <lunex::DelegateType D>
        requires kRoutable<D>
    void AddEventHandler(const std::string& id, const D& handler) {
        lunex::DelegateBase& chain = m_eventTable[id];
        if (chain && chain.RuntimeType() != &D::StaticType()) return;
        chain = lunex::DelegateBase::Combine(chain, handler);
    }

    template <lunex::DelegateType D>
        requires kRoutable<D>
    void RemoveEventHandler(const std::string& id, const D& handler) {
        auto it = m_eventTable.find(id);
        if (it == m_eventTable.end() || !it->second || it->second.RuntimeType() != &D::StaticType()) return;
        it->second = lunex::RemoveBridgeEntry(it->second, handler);
    }

    // Invokes the chain of id when it is a D; anything else does nothing.
    template <lunex::DelegateType D, class... A>
        requires kRoutable<D>
    void BroadCastEvent(const std::string& id, A&&... args) {
        auto it = m_eventTable.find(id);
        if (it == m_eventTable.end() || !it->second || it->second.RuntimeType() != &D::StaticType()) return;
        // A handler may change the table: the call runs on its own copy of the chain.
        const D chain = D::Cast(it->second);
        chain(std::forward<A>(args)...);
    }

    // Replaces whatever chain id holds (none: the id stays, holding none).
    void SetEventHandler(const std::string& id, lunex::DelegateBase handler) { m_eventTable[id] = std::move(handler); }

    void ClearAllEvents() { m_eventTable.clear(); }

    std::map<std::string, lunex::DelegateBase> m_eventTable;
};

}  // namespace RekkonAPI
