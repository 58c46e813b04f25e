#include "sdk/NativeStandIns.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace sdk {

namespace {

struct Entry {
    const char* library;
    const char* name;
    void* address;
};

template <class F>
void* Address(F* f) {
    return reinterpret_cast<void*>(f);
}

// Every entry of the three stand-ins, by library.
const Entry kEntries[] = {
    {"halvane", "halvane_init", Address(&halvane_init)},
    {"halvane", "halvane_setDrovelLogger", Address(&halvane_setDrovelLogger)},
    {"halvane", "halvane_switchplugin", Address(&halvane_switchplugin)},
    {"halvane", "halvane_get_connector_factory_instance", Address(&halvane_get_connector_factory_instance)},
    {"halvane", "halvane_setUserInfo", Address(&halvane_setUserInfo)},
    {"halvane", "halvane_utils_get_res_id", Address(&halvane_utils_get_res_id)},
    {"halvane", "halvane_quit", Address(&halvane_quit)},
    {"halvane", "halvane_qdir_initialize", Address(&halvane_qdir_initialize)},
    {"halvane", "halvane_qdir_update", Address(&halvane_qdir_update)},
    {"halvane", "halvane_qdir_isconnected", Address(&halvane_qdir_isconnected)},
    {"halvane", "halvane_qdir_queryall", Address(&halvane_qdir_queryall)},
    {"halvane", "halvane_qdir_querytree", Address(&halvane_qdir_querytree)},
    {"halvane", "halvane_qdir_queryleaf", Address(&halvane_qdir_queryleaf)},
    {"ostrel", "ostrel_target_vantor_enable_ui_update", Address(&ostrel_target_vantor_enable_ui_update)},
    {"ostrel", "ostrel_target_vantor_update", Address(&ostrel_target_vantor_update)},
    {"ostrel", "ostrel_network_GetNetworkState", Address(&ostrel_network_GetNetworkState)},
    {"ostrel", "ostrel_network_SetNetworkChangedCallback", Address(&ostrel_network_SetNetworkChangedCallback)},
    {"ostrel", "addPlatformObject", Address(&addPlatformObject)},
    {"ostrel", "removePlatformObject", Address(&removePlatformObject)},
    {"ostrel", "setDrovelSendMessageCallback", Address(&setDrovelSendMessageCallback)},
    {"ostrel", "setDrovelSendStructCallback", Address(&setDrovelSendStructCallback)},
    {"ostrel", "setDrovelSendResultCallback", Address(&setDrovelSendResultCallback)},
    {"ostrel", "setDrovelSendResultStructCallback", Address(&setDrovelSendResultStructCallback)},
    {"ostrel", "setDrovelSendBufferCallback", Address(&setDrovelSendBufferCallback)},
    {"ostrel", "setDrovelSendResultBufferCallback", Address(&setDrovelSendResultBufferCallback)},
    {"ostrel", "setDrovelSendResultStructBufferCallback", Address(&setDrovelSendResultStructBufferCallback)},
    {"ostrel", "setDrovelSendVoidMethodCallback", Address(&setDrovelSendVoidMethodCallback)},
    {"hrobot", "HRobot_Show", Address(&HRobot_Show)},
    {"hrobot", "HRobot_Close", Address(&HRobot_Close)},
    {"hrobot", "HRobot_SetURLCallback", Address(&HRobot_SetURLCallback)},
    {"hrobot", "HRobot_SetHRobotShowCallback", Address(&HRobot_SetHRobotShowCallback)},
    {"hrobot", "HRobot_SetHRobotCloseCallback", Address(&HRobot_SetHRobotCloseCallback)},
};

struct State {
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>, std::less<>> removed;
    std::vector<NativeCall> calls;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void* NativeStandIns::Find(std::string_view library, std::string_view entry) {
    {
        std::lock_guard lock(S().mutex);
        if (S().removed.contains(std::pair<std::string, std::string>(library, entry))) return nullptr;
    }
    for (const Entry& e : kEntries) {
        if (library == e.library && entry == e.name) return e.address;
    }
    return nullptr;
}

std::vector<std::string> NativeStandIns::Entries(std::string_view library) {
    std::vector<std::string> names;
    for (const Entry& e : kEntries) {
        if (library == e.library) names.emplace_back(e.name);
    }
    return names;
}

void NativeStandIns::Remove(std::string_view library, std::string_view entry) {
    std::lock_guard lock(S().mutex);
    S().removed.emplace(library, entry);
}

std::vector<NativeCall> NativeStandIns::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

std::vector<NativeCall> NativeStandIns::Calls(std::string_view entry) {
    std::lock_guard lock(S().mutex);
    std::vector<NativeCall> out;
    std::copy_if(S().calls.begin(), S().calls.end(), std::back_inserter(out),
                 [&](const NativeCall& c) { return c.entry == entry; });
    return out;
}

void NativeStandIns::ClearCalls() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
}

void NativeStandIns::Record(std::string library, std::string entry, std::string detail) {
    std::lock_guard lock(S().mutex);
    S().calls.push_back({std::move(library), std::move(entry), std::move(detail)});
}

void NativeStandIns::Reset() {
    {
        std::lock_guard lock(S().mutex);
        S().removed.clear();
        S().calls.clear();
    }
    HalvaneStandIn::Reset();
    QdirStandIn::Reset();
    OstrelStandIn::Reset();
    HRobotStandIn::Reset();
}

}  // namespace sdk
