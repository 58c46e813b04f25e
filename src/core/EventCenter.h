// Process-wide event bus keyed by integer event ids. Each id holds one chain of listeners of a
// single Callback type; a broadcast calls the chain synchronously. A listener or a broadcast of
// another type than the chain's is a wiring mistake and throws at once. Main thread only.
#pragma once

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Callback.h"
#include "engine/Type.h"

namespace Framework {

// A bag of named values sent as one event (EventCenter::SendEvent).
class Event : public engine::Typed {
    KIV_TYPE(Event, engine::Typed, "Framework.Event")

    Event() = default;
    explicit Event(int id) : eventId_(id) {}

    int GetEventId() const { return eventId_; }
    // Sets the value of `name`, replacing an earlier one.
    void AddParam(const std::string& name, std::any value) { paramList_[name] = std::move(value); }
    // The value of `name`; an empty std::any when the name is absent.
    std::any GetParam(const std::string& name) const;
    bool HasParam(const std::string& name) const { return paramList_.contains(name); }
    int GetParamCount() const { return static_cast<int>(paramList_.size()); }
    // The map itself, not a copy.
    std::unordered_map<std::string, std::any>& GetParamList() { return paramList_; }

private:
    int eventId_ = 0;
    std::unordered_map<std::string, std::any> paramList_;
};

class EventCenter {
public:
    class ListenerException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class BroadcastException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Appends `handler` to the chain of `eventType`; the same handler may be added several times
    // and is then called as often. ListenerException when the chain holds another callback type.
    template <class... Args>
    static void AddListener(int eventType, const Callback<Args...>& handler);

    // Removes the last listener equal to `handler`; an id whose last listener goes loses its
    // entry. ListenerException for an id without an entry or a chain of another type; a handler
    // that is not in the chain changes nothing.
    template <class... Args>
    static void RemoveListener(int eventType, const Callback<Args...>& handler);

    // Calls every listener of the chain as it stood when the broadcast began, in the order they
    // were added. Nothing for an id without an entry; BroadcastException when the chain's
    // callback type differs from the arguments' types. The argument types are deduced (an int
    // literal is an int) or given: Broadcast<long, std::string>(id, 5, "text").
    template <class... Args>
    static void Broadcast(int eventType, const Args&... args);

    // Broadcasts `evt` to the Callback<Event&> listeners of its id.
    static void SendEvent(Event& evt);

    // Ids that Cleanup keeps.
    static void MarkAsPermanent(int eventType);
    // Drops the entry of every id that is not permanent.
    static void Cleanup();

private:
    struct Chain {
        virtual ~Chain() = default;
        virtual std::type_index Type() const = 0;
        virtual std::string TypeName() const = 0;
    };
    template <class... Args>
    struct TypedChain final : Chain {
        std::vector<Callback<Args...>> listeners;
        std::type_index Type() const override { return typeid(Callback<Args...>); }
        std::string TypeName() const override { return Callback<Args...>::TypeName(); }
    };
    // Chains are immutable once stored: a broadcast keeps the one it started with alive while
    // listeners replace it.
    using ChainPtr = std::shared_ptr<const Chain>;

    static std::unordered_map<int, ChainPtr>& Table();

    [[noreturn]] static void ThrowInconsistentAdd(int eventType, const Chain& chain, const std::string& handlerType);
    [[noreturn]] static void ThrowUnknownRemove(int eventType);
    [[noreturn]] static void ThrowNullRemove(int eventType);
    [[noreturn]] static void ThrowInconsistentRemove(int eventType, const Chain& chain, const std::string& handlerType);
    [[noreturn]] static void ThrowBroadcast(int eventType);
};

template <class... Args>
void EventCenter::AddListener(int eventType, const Callback<Args...>& handler) {
    using Typed = TypedChain<Args...>;
    auto& table = Table();
    auto it = table.find(eventType);
    const Chain* current = it != table.end() ? it->second.get() : nullptr;
    if (current != nullptr && current->Type() != typeid(Callback<Args...>)) {
        ThrowInconsistentAdd(eventType, *current, Callback<Args...>::TypeName());
    }
    auto next = std::make_shared<Typed>();
    if (current != nullptr) {
        const auto& old = static_cast<const Typed&>(*current).listeners;
        next->listeners.reserve(old.size() + 1);
        next->listeners.insert(next->listeners.end(), old.begin(), old.end());
    }
    next->listeners.push_back(handler);
    table[eventType] = std::move(next);
}

template <class... Args>
void EventCenter::RemoveListener(int eventType, const Callback<Args...>& handler) {
    using Typed = TypedChain<Args...>;
    auto& table = Table();
    auto it = table.find(eventType);
    if (it == table.end()) ThrowUnknownRemove(eventType);
    if (!it->second) ThrowNullRemove(eventType);
    const Chain& current = *it->second;
    if (current.Type() != typeid(Callback<Args...>)) {
        ThrowInconsistentRemove(eventType, current, Callback<Args...>::TypeName());
    }
    const auto& old = static_cast<const Typed&>(current).listeners;
    size_t found = old.size();
    for (size_t i = old.size(); i-- > 0;) {
        if (old[i] == handler) {
            found = i;
            break;
        }
    }
    if (found == old.size()) return;
    if (old.size() == 1) {
        table.erase(it);
        return;
    }
    auto next = std::make_shared<Typed>();
    next->listeners.reserve(old.size() - 1);
    for (size_t i = 0; i < old.size(); ++i) {
        if (i != found) next->listeners.push_back(old[i]);
    }
    it->second = std::move(next);
}

template <class... Args>
void EventCenter::Broadcast(int eventType, const Args&... args) {
    auto& table = Table();
    auto it = table.find(eventType);
    if (it == table.end()) return;
    ChainPtr chain = it->second;
    if (!chain || chain->Type() != typeid(Callback<Args...>)) ThrowBroadcast(eventType);
    for (const auto& listener : static_cast<const TypedChain<Args...>&>(*chain).listeners) {
        listener(args...);
    }
}

}  // namespace Framework
