// The "halvane" directory-service stand-in: the client's directory record and connected flag, the
// three queries and the pump that delivers their answers through the object protocol.
#include <deque>
#include <mutex>
#include <utility>

#include "sdk/NativeStandIns.h"
#include "sdk/StandInWire.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";
// The class name under which the client announces its directory client.
constexpr const char* kQdirClass = "Halvane.Qdir";

// One queued callback: the function name, error code and payload that halvane_qdir_update passes
// on.
struct Answer {
    std::string function;
    std::int32_t error;
    std::vector<std::uint8_t> bytes;
};

// An unset treeAnswer means the fixture, and errorAnswer 0 means success. All fields are guarded
// by mutex, which is not recursive, so no helper that locks may be called while holding it.
struct State {
    std::mutex mutex;
    std::optional<std::vector<std::uint8_t>> treeAnswer;
    std::int32_t errorAnswer = 0;
    bool neverAnswer = false;
    bool connected = false;
    std::optional<std::vector<std::uint8_t>> initBytes;
    int updates = 0;
    std::deque<Answer> answers;
};

State& S() {
    static State state;
    return state;
}

// --- The fixture, written field by field in the record format ---------------------------------

void Custom(StandInWriter& w, std::int32_t attr1, std::int32_t attr2, const std::string& userData) {
    w.I32(attr1).I32(attr2).Str(userData);
}

// A node's common part: its type, id, parent, name, tag and custom data.
void NodeHead(StandInWriter& w, std::int32_t type, std::int32_t id, std::int32_t parent, const std::string& name,
              std::int32_t tag) {
    // Stops after the tag; the caller must write Custom next to complete the common part.
    w.I32(type).I32(id).I32(parent).Str(name).I32(tag);
}

void Category(StandInWriter& w, std::int32_t id, std::int32_t parent, const std::string& name, std::int32_t tag) {
    w.I32(0);  // the wrapper's type
    NodeHead(w, 0, id, parent, name, tag);
    // The attributes repeat the id and parent, so a client that swaps fields or nodes shows it in
    // the decoded values.
    Custom(w, id, parent, "region " + name);
}

void Role(StandInWriter& w, std::int32_t treeId, std::int32_t leafId, std::uint64_t roleId, const std::string& name) {
    w.Str("player-1").I32(treeId).I32(leafId).U64(1700000000123ULL).U64(roleId).I32(42).Str(name).Str("seat=3");
}

void Leaf(StandInWriter& w, std::int32_t treeId, std::int32_t id, std::int32_t parent, const std::string& name,
          std::int32_t tag, std::int32_t flag, bool withRoles) {
    w.I32(1);  // the wrapper's type
    NodeHead(w, 1, id, parent, name, tag);
    Custom(w, 0, 0, "");
    // The port follows from the id, so leaves 701 and 702 get 7701 and 7702 and can be told apart.
    w.I32(flag).Str("tcp://127.0.0.1:" + std::to_string(7000 + id % 1000));
    if (withRoles) {
        w.I32(2);
        // Neither id survives a trip through a double, and the second turns negative if read as
        // signed 64-bit, so they expose a client that narrows role ids.
        Role(w, treeId, id, 9007199254740993ULL, "Aster");   // 2^53 + 1
        Role(w, treeId, id, 18446744073709551557ULL, "Bram");  // near 2^64
    } else {
        // The role count is written even when there are none, because the reader expects it in
        // every leaf.
        w.I32(0);
    }
}

// Tree 7: root category 7 "Mainland" (recommended), region 70 "East", the hot and new crowned
// leaf 701 with two roles, the unavailable leaf 702 without any.
std::vector<std::uint8_t> Fixture() {
    StandInWriter w;
    // The node count must equal the number of Category and Leaf calls below. Each parent is
    // written before its children.
    w.I32(4);
    Category(w, 7, -1, "Mainland", 2);
    Category(w, 70, 7, "East", 0);
    Leaf(w, 7, 701, 70, "Server One", 1 | 4, 32 | 64, true);
    Leaf(w, 7, 702, 70, "Server Two", 0, 128, false);
    return w.Data();
}

// Queues an answer unless the stand-in is told never to answer; an error answer carries no bytes.
std::int32_t Take(std::string function, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(S().mutex);
    // Silence takes precedence over a scripted error. The return value is 0 in every case, so the
    // caller cannot tell from it whether an answer will come.
    if (S().neverAnswer) return 0;
    if (S().errorAnswer != 0) {
        S().answers.push_back({std::move(function), S().errorAnswer, {}});
    } else {
        S().answers.push_back({std::move(function), 0, std::move(bytes)});
    }
    return 0;
}

// Takes the lock itself, so it has to finish before Take locks; the queries get the bytes first
// and then queue them.
std::vector<std::uint8_t> Tree() {
    std::lock_guard lock(S().mutex);
    return S().treeAnswer ? *S().treeAnswer : Fixture();
}

}  // namespace

// The bytes are not checked, so a test can script a malformed tree. An empty vector still counts
// as set and does not bring the fixture back.
void QdirStandIn::SetTreeAnswer(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(S().mutex);
    S().treeAnswer = std::move(bytes);
}

std::vector<std::uint8_t> QdirStandIn::TreeAnswer() { return Tree(); }

std::vector<std::uint8_t> QdirStandIn::FixtureTree() { return Fixture(); }

// Applies to queries made from now on; answers already queued keep the code they were given.
void QdirStandIn::SetErrorAnswer(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().errorAnswer = code;
}

void QdirStandIn::SetNeverAnswer(bool never) {
    std::lock_guard lock(S().mutex);
    S().neverAnswer = never;
}

bool QdirStandIn::Connected() {
    std::lock_guard lock(S().mutex);
    return S().connected;
}

// Holds no value until initialize is called, and an empty vector after a call with a null record.
std::optional<std::vector<std::uint8_t>> QdirStandIn::LastInitBytes() {
    std::lock_guard lock(S().mutex);
    return S().initBytes;
}

int QdirStandIn::UpdateCount() {
    std::lock_guard lock(S().mutex);
    return S().updates;
}

int QdirStandIn::PendingAnswers() {
    std::lock_guard lock(S().mutex);
    return static_cast<int>(S().answers.size());
}

// Queued answers are dropped undelivered.
void QdirStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().treeAnswer.reset();
    S().errorAnswer = 0;
    S().neverAnswer = false;
    S().connected = false;
    S().initBytes.reset();
    S().updates = 0;
    S().answers.clear();
}

}  // namespace sdk

using sdk::NativeStandIns;

extern "C" {

bool halvane_qdir_initialize(const std::uint8_t* info, std::int32_t length) {
    // The record is OpenID, Url, EnableManualUpdate.
    const std::size_t n = info == nullptr || length < 0 ? 0 : static_cast<std::size_t>(length);
    // A null record or negative length gives an empty reader, so the first field already fails.
    sdk::StandInReader r(info, n);
    const std::string openId = r.Str();
    const std::string url = r.Str();
    const bool manual = r.Bool();
    // One check after the three reads is enough, because a reader that has failed once stays bad.
    // Bytes left over after the flag are not rejected.
    NativeStandIns::Record(sdk::kLib, "halvane_qdir_initialize",
                           r.Ok() ? "OpenID=\"" + openId + "\" Url=\"" + url + "\" EnableManualUpdate=" +
                                        (manual ? "true" : "false")
                                  : "undecodable record of " + std::to_string(length) + " bytes");
    std::lock_guard lock(sdk::S().mutex);
    // The bytes are kept even when they could not be decoded. A failed call also clears a
    // connection that an earlier one had set.
    sdk::S().initBytes = info == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(info, info + n);
    sdk::S().connected = r.Ok();
    return r.Ok();
}

// Delivers the answers queued before it began, in order, on the calling thread.
void halvane_qdir_update() {
    std::deque<sdk::Answer> due;
    {
        std::lock_guard lock(sdk::S().mutex);
        ++sdk::S().updates;
        // Swapping the queue out lets the callbacks run without the lock, so a callback may start
        // another query without deadlock. Its answer lands in the new queue and waits for the next
        // update.
        due.swap(sdk::S().answers);
    }
    if (due.empty()) return;
    DrovelSendResultBufferCallback cb = sdk::OstrelStandIn::SendResultBuffer();
    std::uint64_t id = 0;
    for (const auto& [objectId, name] : sdk::OstrelStandIn::PlatformObjects()) {
        if (name == sdk::kQdirClass) id = objectId;
    }
    // Without a callback or an announced directory client, the answers taken above are lost, not
    // put back. If several objects carry the class name, the last one listed receives them.
    if (cb == nullptr || id == 0) return;
    for (const sdk::Answer& a : due) {
        // The name and bytes belong to due and die when this function returns, so the receiver
        // must copy what it keeps. An empty payload arrives as a null pointer with length 0.
        cb(id, a.function.c_str(), a.error, a.bytes.empty() ? nullptr : a.bytes.data(),
           static_cast<std::int32_t>(a.bytes.size()));
    }
}

bool halvane_qdir_isconnected() {
    NativeStandIns::Record(sdk::kLib, "halvane_qdir_isconnected");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().connected;
}

std::int32_t halvane_qdir_queryall() {
    NativeStandIns::Record(sdk::kLib, "halvane_qdir_queryall");
    sdk::StandInWriter w;
    // The full answer is a count of trees, here 1, followed by the same bytes a single tree query
    // delivers.
    w.I32(1);
    std::vector<std::uint8_t> bytes = w.Data();
    const std::vector<std::uint8_t> tree = sdk::Tree();
    bytes.insert(bytes.end(), tree.begin(), tree.end());
    return sdk::Take("OnQueryAllProc", std::move(bytes));
}

std::int32_t halvane_qdir_querytree(std::int32_t treeId) {
    NativeStandIns::Record(sdk::kLib, "halvane_qdir_querytree", std::to_string(treeId));
    // treeId is only logged; every id gets the same tree.
    return sdk::Take("OnQueryTreeProc", sdk::Tree());
}

std::int32_t halvane_qdir_queryleaf(std::int32_t treeId, std::int32_t leafId) {
    NativeStandIns::Record(sdk::kLib, "halvane_qdir_queryleaf", std::to_string(treeId) + " " + std::to_string(leafId));
    sdk::StandInWriter w;
    // Built from the ids asked for, independent of SetTreeAnswer. The leaf hangs directly under
    // the tree's root id, not under a region as in the fixture.
    sdk::Leaf(w, treeId, leafId, treeId, "Server " + std::to_string(leafId), 0, 0, true);
    return sdk::Take("OnQueryLeafProc", w.Data());
}

}  // extern "C"
