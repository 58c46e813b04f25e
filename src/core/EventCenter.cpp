/*
 * Keeps one process-wide table from event id to listener chain, and sends an Event object to the
 * chain of its own id. Cleanup empties the table except for ids marked as permanent. The Throw
 * helpers build the error texts for mismatched or unknown listeners.
 */
#include "core/EventCenter.h"

#include <algorithm>

namespace Framework {

namespace {
// A local static is built on first use, so ids can be marked even while other statics are still
// being initialised.
std::vector<int>& PermanentMessages() {
    static std::vector<int> ids;
    return ids;
}
}  // namespace

// Returns a copy; an empty std::any means the name is absent, so callers should test has_value
// before casting.
std::any Event::GetParam(const std::string& name) const {
    auto it = paramList_.find(name);
    return it != paramList_.end() ? it->second : std::any();
}

std::unordered_map<int, EventCenter::ChainPtr>& EventCenter::Table() {
    static std::unordered_map<int, ChainPtr> table;
    return table;
}

// The explicit Event& makes the broadcast signature a reference, so listeners must be registered
// with that same parameter type.
void EventCenter::SendEvent(Event& evt) { Broadcast<Event&>(evt.GetEventId(), evt); }

// A repeated id is stored twice without effect, since Cleanup only asks whether it is present.
void EventCenter::MarkAsPermanent(int eventType) { PermanentMessages().push_back(eventType); }

void EventCenter::Cleanup() {
    const auto& permanent = PermanentMessages();
    auto& table = Table();
    std::vector<int> drop;
    for (const auto& [id, chain] : table) {
        // Ids are collected first because erasing the current entry would invalidate the iterator
        // of the running loop.
        if (std::find(permanent.begin(), permanent.end(), id) == permanent.end()) drop.push_back(id);
    }
    for (int id : drop) table.erase(id);
}

// Both type names go into the message, so the two signatures can be compared.
void EventCenter::ThrowInconsistentAdd(int eventType, const Chain& chain, const std::string& handlerType) {
    throw ListenerException("Attempting to add listener with inconsistent signature for event type " +
                            std::to_string(eventType) + ". Current listeners have type " + chain.TypeName() +
                            " and listener being added has type " + handlerType);
}

void EventCenter::ThrowUnknownRemove(int eventType) {
    throw ListenerException("Attempting to remove listener for type \"" + std::to_string(eventType) +
                            "\" but Messenger doesn't know about this event type.");
}

void EventCenter::ThrowNullRemove(int eventType) {
    throw ListenerException("Attempting to remove listener with for event type \"" + std::to_string(eventType) +
                            "\" but current listener is null.");
}

void EventCenter::ThrowInconsistentRemove(int eventType, const Chain& chain, const std::string& handlerType) {
    throw ListenerException("Attempting to remove listener with inconsistent signature for event type " +
                            std::to_string(eventType) + ". Current listeners have type " + chain.TypeName() +
                            " and listener being removed has type " + handlerType);
}

// Raises BroadcastException, whereas the add and remove errors raise ListenerException.
void EventCenter::ThrowBroadcast(int eventType) {
    throw BroadcastException("Broadcasting message \"" + std::to_string(eventType) +
                             "\" but listeners have a different signature than the broadcaster.");
}

}  // namespace Framework
