/*
 * Runs a lock-step session on top of the native library. Requests go down as bytes and sizes;
 * answers come back as encoded records to the On...Proc methods, which decode them and call the
 * stored callbacks or raise events. Input and PopFrame take a detour through the buffer strategy,
 * which calls back into Write and ReadFrame of the same object, so a strategy can hold data on the
 * way. Initialize has to succeed first, since it is what sets the strategy. OnUpdate then drives
 * the native side and the strategy. The room-creation calls at the end share no session state with
 * the rest.
 */
#include "cloud/LockStep.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "cloud/Halvane.h"
#include "cloud/NativeLibrary.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane::LockStep {

namespace {

using Framework::CLogger;

// Both the function type and the lookup string come from the one identifier. It must therefore
// match the native header's declaration letter for letter, or decltype does not compile; this
// holds for halvane_loackstep_test_update too.
#define KIV_ENTRY(name) const NativeEntry<decltype(name)> k_##name{NativeLibrary::Halvane, #name};
KIV_ENTRY(halvane_lockstep_init)
KIV_ENTRY(halvane_lockstep_login)
KIV_ENTRY(halvane_lockstep_logout)
KIV_ENTRY(halvane_lockstep_ready)
KIV_ENTRY(halvane_lockstep_input)
KIV_ENTRY(halvane_lockstep_send_broadcast)
KIV_ENTRY(halvane_lockstep_send_to_server)
KIV_ENTRY(halvane_lockstep_popframe)
KIV_ENTRY(halvane_lockstep_seek)
KIV_ENTRY(halvane_lockstep_set_start_point)
KIV_ENTRY(halvane_lockstep_get_current_max_frameId)
KIV_ENTRY(halvane_lockstep_get_speed)
KIV_ENTRY(halvane_lockstep_get_playerID)
KIV_ENTRY(halvane_lockstep_has_logined)
KIV_ENTRY(halvane_lockstep_has_started)
KIV_ENTRY(halvane_lockstep_update)
KIV_ENTRY(halvane_lockstep_test_init_create_room)
KIV_ENTRY(halvane_lockstep_test_is_creating_room)
KIV_ENTRY(halvane_lockstep_test_finished_created_room)
KIV_ENTRY(halvane_lockstep_test_get_room_detail_info)
KIV_ENTRY(halvane_loackstep_test_update)
#undef KIV_ENTRY

std::int32_t Whole(const std::vector<std::uint8_t>& data) {
    // The native calls take 32-bit sizes. Capping before the cast keeps an oversized array from
    // turning into a negative or wrapped length.
    return static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX));
}

const std::uint8_t* Bytes(const std::vector<std::uint8_t>* data) {
    // data() of an empty vector may or may not be null, so the empty case is made null explicitly.
    // SendSize gives 0 in the same cases, which keeps pointer and size in step.
    return data == nullptr || data->empty() ? nullptr : data->data();
}

// The size that a send passes: −1 (and any other negative) means the whole array, never more
// than the array, 0 without one.
std::int32_t SendSize(const std::vector<std::uint8_t>* data, std::int32_t length) {
    if (data == nullptr) return 0;
    const std::int32_t whole = Whole(*data);
    // With an array of 10 bytes, −1 and 50 both give 10, while 4 gives 4 and 0 stays 0.
    return length < 0 || length > whole ? whole : length;
}

// A size that the native side wrote back, kept within the buffer it was given.
std::int32_t Clamped(std::int32_t size, std::int32_t capacity, const char* what) {
    if (size >= 0 && size <= capacity) return size;
    CLogger::LogWarn(std::string(what) + ": the native side reported " + std::to_string(size) +
                     " bytes for a buffer of " + std::to_string(capacity));
    // For a capacity of 1024, a reported 1500 becomes 1024 and −3 becomes 0, so the decoder that
    // gets this size cannot read outside the buffer.
    return std::clamp(size, 0, capacity);
}

}  // namespace

// The text is the enumerator's exact spelling, so renaming one changes the output. A value without
// a case leaves the switch and is printed as its number.
std::string ToString(LockStepErrorCode code) {
    switch (code) {
#define KIV_CASE(name) \
    case LockStepErrorCode::name: return #name;
        KIV_CASE(Success) KIV_CASE(ConnectFailed) KIV_CASE(NetowrkException) KIV_CASE(Timeout) KIV_CASE(Unknown)
        KIV_CASE(SessionStop) KIV_CASE(ServerFull) KIV_CASE(StayInQueue) KIV_CASE(RoomNotFound)
        KIV_CASE(UserNotFound) KIV_CASE(AuthFailed) KIV_CASE(LogoutNotFinished) KIV_CASE(BusinessError)
#undef KIV_CASE
    }
    return std::to_string(static_cast<std::int32_t>(code));
}

// --- Records ------------------------------------------------------------------------------------

void LockStepInitializeInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(MaxBufferSize);
    writer.Write(StartFrameId);
    writer.Write(ManualUpdateOption);
    writer.Write(IsTcpCritical);
}

void LockStepInitializeInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(MaxBufferSize);
    reader.Read(StartFrameId);
    reader.Read(ManualUpdateOption);
    reader.Read(IsTcpCritical);
}

void LockStepResult::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Error);
    writer.Write(Reason);
    writer.Write(ExtCode);
    writer.Write(ExtCode2);
}

void LockStepResult::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Error);
    reader.Read(Reason);
    reader.Read(ExtCode);
    reader.Read(ExtCode2);
}

std::string LockStepResult::ToString() const {
    // The separator before Reason is written even when there is none: a plain timeout gives
    // "Timeout, 0, 0, " with the trailing comma and space.
    return LockStep::ToString(Error) + ", " + std::to_string(ExtCode) + ", " + std::to_string(ExtCode2) + ", " + Reason;
}

// The destination grows when it is too small but never shrinks, so go by the returned count and
// not by dest->size(). With 3 bytes held and a destination of 8, the first 3 are overwritten, the
// other 5 stay and 3 is returned.
std::int32_t RelayData::PeekData(std::vector<std::uint8_t>* dest) const {
    if (dest == nullptr) return 0;
    if (dataLength > 0) {
        if (dest->size() < static_cast<std::size_t>(dataLength)) dest->resize(static_cast<std::size_t>(dataLength));
        std::memcpy(dest->data(), data.data(), static_cast<std::size_t>(dataLength));
    }
    return dataLength;
}

bool RelayData::SetData(const std::uint8_t* bytes, std::int32_t length) {
    // A payload may have at most kDataCapacity − 1 bytes, the same limit that ReadFrom applies.
    // Refused input leaves the old payload and its length as they were; a length of 0 is valid,
    // even with a null pointer, and empties the relay.
    if (length < 0 || length >= kDataCapacity || (length > 0 && bytes == nullptr)) return false;
    if (length > 0) std::memcpy(data.data(), bytes, static_cast<std::size_t>(length));
    dataLength = length;
    return true;
}

void RelayData::CopyTo(RelayData& other) const {
    other.PlayerId = PlayerId;
    other.Flag = Flag;
    other.DelayMS = DelayMS;
    other.SequenceId = SequenceId;
    // The whole fixed buffer is copied, including bytes past dataLength that mean nothing.
    other.data = data;
    other.dataLength = dataLength;
}

std::shared_ptr<RelayData> RelayData::Clone() const {
    auto copy = std::make_shared<RelayData>();
    CopyTo(*copy);
    return copy;
}

void RelayData::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(PlayerId);
    writer.Write(Flag);
    writer.Write(DelayMS);
    if (dataLength > 0) {
        writer.Write(data, dataLength);
    } else {
        // An empty payload goes out as a 32-bit zero, in the place where ReadFrom expects the
        // payload. Leaving it out would shift SequenceId, which comes after it.
        writer.Write(static_cast<std::int32_t>(0));
    }
    writer.Write(SequenceId);
}

void RelayData::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(PlayerId);
    reader.Read(Flag);
    reader.Read(DelayMS);
    std::vector<std::uint8_t> payload;
    if (reader.Read(payload)) {
        // The payload buffer is fixed: a longer payload cannot be kept, and what follows it in
        // the frame cannot be trusted to line up, so the frame does not decode.
        if (payload.size() >= static_cast<std::size_t>(kDataCapacity)) {
            throw DrovelCodecError("relay payload of " + std::to_string(payload.size()) + " bytes exceeds the " +
                                   std::to_string(kDataCapacity - 1) + " bytes that a relay holds");
        }
        // Bytes past the new length keep what an earlier payload left there; dataLength alone says
        // how many are valid.
        std::memcpy(data.data(), payload.data(), payload.size());
        dataLength = static_cast<std::int32_t>(payload.size());
    } else {
        dataLength = 0;
    }
    reader.Read(SequenceId);
}

void FrameInfo::Clear() {
    FrameId = 0;
    RecvTickMS = 0;
    ValidDataCount = 0;
    DataCollection.clear();
}

// A deep copy: each relay is cloned, and null entries stay null so that positions match. Unlike
// CopyTo, it takes the whole collection, including relays past ValidDataCount.
std::shared_ptr<FrameInfo> FrameInfo::Clone() const {
    auto copy = std::make_shared<FrameInfo>();
    copy->FrameId = FrameId;
    copy->RecvTickMS = RecvTickMS;
    copy->ValidDataCount = ValidDataCount;
    for (const auto& relay : DataCollection) copy->DataCollection.push_back(relay ? relay->Clone() : nullptr);
    return copy;
}

void FrameInfo::CopyTo(FrameInfo& other) const {
    other.FrameId = FrameId;
    other.RecvTickMS = RecvTickMS;
    other.ValidDataCount = ValidDataCount;
    // Only the relays in use are copied, and the count is held within the collection so that the
    // loop stays in range. With 5 relays of which 3 are valid, three are copied; a target that
    // already has 8 keeps all 8 objects, and its ValidDataCount of 3 tells which ones count.
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(ValidDataCount, 0,
                                                                         static_cast<std::int32_t>(DataCollection.size())));
    while (other.DataCollection.size() < count) other.DataCollection.push_back(std::make_shared<RelayData>());
    for (std::size_t i = 0; i < count; ++i) {
        if (!other.DataCollection[i]) other.DataCollection[i] = std::make_shared<RelayData>();
        if (DataCollection[i]) DataCollection[i]->CopyTo(*other.DataCollection[i]);
    }
}

void FrameInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(FrameId);
    writer.Write(RecvTickMS);
    // ValidDataCount goes along because the collection can hold more relays than the frame uses.
    writer.Write(&DataCollection, ValidDataCount);
}

void FrameInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(FrameId);
    reader.Read(RecvTickMS);
    std::int32_t count = 0;
    reader.Read(count);
    // Every relay takes bytes on the wire: a count beyond the bytes left is not a frame.
    if (count < 0 || static_cast<std::size_t>(count) > reader.Remaining()) {
        throw DrovelCodecError("frame error: " + std::to_string(count) + " relays in " +
                               std::to_string(reader.Remaining()) + " bytes");
    }
    // This runs only after the count check, so a damaged count, say 1000 with 40 bytes left,
    // throws before a thousand relays are allocated. Relays that already exist are kept for reuse,
    // and a longer collection is not cut down: readers must stop at ValidDataCount.
    while (DataCollection.size() < static_cast<std::size_t>(count)) {
        DataCollection.push_back(std::make_shared<RelayData>());
    }
    ValidDataCount = reader.ReadListItems(DataCollection, count);
}

void FrameCollection::WriteTo(DrovelBufferWriter& writer) const { writer.Write(Frames); }

void FrameCollection::ReadFrom(DrovelBufferReader& reader) { reader.ReadList(Frames); }

void FrameProfile::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(frameID);
    writer.Write(alreadyPeeked);
    writer.Write(inputCount);
    // The fields are grouped by width, and the order within and between these lists is the wire
    // order. ReadFrom repeats it, so a field must be added or moved in both.
    for (std::uint32_t v : {minInputSeqID, maxInputSeqID, lostInputCount, lostFrameCount}) writer.Write(v);
    for (std::int32_t v : {inputIntervalMS, recvIntervalMS, peekIntervalMS}) writer.Write(v);
    for (std::uint16_t v : {recvTimeMS, peekTimeMS, inputQueueLen, inputQueueValidLen, recvQueueLen, recvQueueValidLen,
                            peekQueueLen, peekQueueValidLen, inputSpeedMS, recvSpeedMS}) {
        writer.Write(v);
    }
}

void FrameProfile::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(frameID);
    reader.Read(alreadyPeeked);
    reader.Read(inputCount);
    // The lists hold pointers because an initializer list copies its elements; with plain values,
    // the reads would fill the copies and leave the record unchanged.
    for (std::uint32_t* v : {&minInputSeqID, &maxInputSeqID, &lostInputCount, &lostFrameCount}) reader.Read(*v);
    for (std::int32_t* v : {&inputIntervalMS, &recvIntervalMS, &peekIntervalMS}) reader.Read(*v);
    for (std::uint16_t* v : {&recvTimeMS, &peekTimeMS, &inputQueueLen, &inputQueueValidLen, &recvQueueLen,
                             &recvQueueValidLen, &peekQueueLen, &peekQueueValidLen, &inputSpeedMS, &recvSpeedMS}) {
        reader.Read(*v);
    }
}

void LockStepCreateRoomInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(UserCount);
    writer.Write(FrameIntervalTimeMs);
    writer.Write(WaitTimeMs);
    writer.Write(AutoStartFrame);
    writer.Write(BusinessId);
    writer.Write(BusinessKey);
}

void LockStepCreateRoomInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(UserCount);
    reader.Read(FrameIntervalTimeMs);
    reader.Read(WaitTimeMs);
    reader.Read(AutoStartFrame);
    reader.Read(BusinessId);
    reader.Read(BusinessKey);
}

std::string LockStepCreateRoomInitInfo::ToString() const {
    // BusinessKey is left out of the text on purpose of keeping it unprinted, though WriteTo does
    // encode it.
    return GetType().FullName() + " UserCount=" + std::to_string(UserCount) + " BusinessId=\"" + BusinessId + "\"";
}

void LockStepRoomUserCollection::WriteTo(DrovelBufferWriter& writer) const { writer.Write(RoomUserCollection); }

void LockStepRoomUserCollection::ReadFrom(DrovelBufferReader& reader) { reader.ReadList(RoomUserCollection); }

// --- Strategies ---------------------------------------------------------------------------------

bool IBufferStrategy::OnInput(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                              LockStepInputFlag flag) {
    // Steper is a weak reference, so it must be locked for the length of the call. Once the
    // lock-step object is gone, input is refused with false.
    const std::shared_ptr<ILockStep> steper = Steper.lock();
    return steper && steper->Write(data, length, rawUdp, flag);
}

// The same frame object is handed out each time, and it is cleared before every read, even one
// that fails. A caller that wants to keep a frame past the next pop has to Clone it.
std::shared_ptr<FrameInfo> DefaultBufferStrategy::OnPopFrame() {
    const std::shared_ptr<ILockStep> steper = Steper.lock();
    frame_->Clear();
    if (!steper || !steper->ReadFrame(frame_.get())) return nullptr;
    return frame_;
}

// Each pop makes its own frame, so earlier ones stay intact when the next is read, at the price of
// an allocation per call.
std::shared_ptr<FrameInfo> JitterBufferStrategy::OnPopFrame() {
    const std::shared_ptr<ILockStep> steper = Steper.lock();
    auto frame = std::make_shared<FrameInfo>();
    if (!steper || !steper->ReadFrame(frame.get())) return nullptr;
    return frame;
}

// --- LockSteper ---------------------------------------------------------------------------------

namespace {

// The slot is returned by reference so that Instance can fill it and ResetForTesting can empty it.
// As a function-local static, it exists from the first use, whatever the order of static
// initialisation.
std::shared_ptr<LockSteper>& InstanceSlot() {
    static std::shared_ptr<LockSteper> instance;
    return instance;
}

// The implementations that the entry can be made of, by full name.
std::shared_ptr<DrovelObject> CreateByName(std::string_view name) {
    if (name == LockStepImpl::StaticType().FullName()) return DrovelObject::Create<LockStepImpl>();
    return nullptr;
}

}  // namespace

const std::shared_ptr<LockSteper>& LockSteper::Instance() {
    std::shared_ptr<LockSteper>& slot = InstanceSlot();
    // An unknown name or a type that is not a LockSteper gives null. The slot then stays empty,
    // and the next call tries again.
    if (!slot) slot = std::dynamic_pointer_cast<LockSteper>(CreateByName("Halvane.LockStep.LockStepImpl"));
    return slot;
}

// Only the slot's own reference is dropped: other holders keep the old object alive, while the
// next Instance call creates a new one. The reference that Instance returned earlier refers to
// this slot and reads null until then.
void LockSteper::ResetForTesting() { InstanceSlot().reset(); }

// --- LockStepImpl -------------------------------------------------------------------------------

const DrovelMethodTable& LockStepImpl::Methods() const {
    // Ties each callback's name to its member, with the base class's table as parent. The strings
    // are lookup keys, so renaming a method does not change the name it is found under. The table
    // is built once and shared by all instances.
    static const DrovelMethodTable table = DrovelMethodTable(&DrovelObject::MethodTable())
                                               .Add("OnLoginProc", &LockStepImpl::OnLoginProc)
                                               .Add("OnLogoutProc", &LockStepImpl::OnLogoutProc)
                                               .Add("OnReadyProc", &LockStepImpl::OnReadyProc)
                                               .Add("OnBroadcastProc", &LockStepImpl::OnBroadcastProc)
                                               .Add("OnStateChangedProc", &LockStepImpl::OnStateChangedProc)
                                               .Add("OnRecvedFrameProc", &LockStepImpl::OnRecvedFrameProc);
    return table;
}

bool LockStepImpl::Initialize(const LockStepInitializeInfo& info) {
    // From now on the object is updated every frame; it keeps its id and its entry in the table.
    DrovelObject::Initialize(false, true);
    return Initialize(info, nullptr);
}

bool LockStepImpl::Initialize(const LockStepInitializeInfo& info, std::shared_ptr<IBufferStrategy> strategy) {
    IHalvane::Instance();
    auto stored = std::make_shared<LockStepInitializeInfo>(info);
    initInfo_ = stored;
    std::vector<std::uint8_t> bytes;
    if (!stored->Encode(bytes)) return false;
    // On failure the strategy is not touched. Where none has been set yet, Input then returns
    // false and PopFrame returns null.
    if (!k_halvane_lockstep_init(bytes.data(), static_cast<std::int32_t>(bytes.size()))) return false;
    bufferStrategy_ = strategy ? std::move(strategy) : std::make_shared<DefaultBufferStrategy>();
    // This pointer shares ownership with shared_from_this() but points at the ILockStep part of
    // the object. The object must therefore already be owned by a shared_ptr, as the one from
    // Instance is. Steper keeps only a weak reference, which avoids a cycle between the object and
    // its strategy.
    bufferStrategy_->Steper = std::shared_ptr<ILockStep>(shared_from_this(), static_cast<ILockStep*>(this));
    return true;
}

void LockStepImpl::Login(const std::vector<std::uint8_t>& access, LockStepCallback callback) {
    // The callback is stored before the native call, so an answer that arrives during the call
    // already finds it. Logout and Ready keep the same order. A second Login replaces the callback
    // of the first.
    loginDelegate_ = std::move(callback);
    k_halvane_lockstep_login(access.empty() ? nullptr : access.data(), Whole(access));
}

void LockStepImpl::Logout(LockStepCallback callback) {
    logoutDelegate_ = std::move(callback);
    k_halvane_lockstep_logout();
}

void LockStepImpl::Ready(LockStepCallback callback) {
    readyDelegate_ = std::move(callback);
    k_halvane_lockstep_ready();
}

bool LockStepImpl::Input(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                         LockStepInputFlag flag) {
    return bufferStrategy_ && bufferStrategy_->OnInput(data, length, rawUdp, flag);
}

bool LockStepImpl::Write(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                         LockStepInputFlag flag) {
    // Empty input is refused here, whereas SendBroadcast and SendToServer pass a null pointer and
    // size 0 on to the native side. Those two also bypass the buffer strategy.
    if (data == nullptr || data->empty()) return false;
    return k_halvane_lockstep_input(data->data(), SendSize(data, length), rawUdp, static_cast<std::int32_t>(flag));
}

bool LockStepImpl::SendBroadcast(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                                 LockStepBroadcastFlag flag) {
    return k_halvane_lockstep_send_broadcast(Bytes(data), SendSize(data, length), rawUdp,
                                             static_cast<std::int32_t>(flag));
}

bool LockStepImpl::SendToServer(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp) {
    return k_halvane_lockstep_send_to_server(Bytes(data), SendSize(data, length), rawUdp);
}

std::shared_ptr<FrameInfo> LockStepImpl::PopFrame() { return bufferStrategy_ ? bufferStrategy_->OnPopFrame() : nullptr; }

bool LockStepImpl::ReadFrame(FrameInfo* frame) {
    if (frame == nullptr) return false;
    // The buffer is allocated on the first read and reused while it is not empty, so the size
    // comes from the MaxBufferSize known at that moment. Zero or a negative value selects the
    // default.
    if (recvBuffer_.empty()) {
        const std::int32_t size = initInfo_ && initInfo_->MaxBufferSize > 0 ? initInfo_->MaxBufferSize
                                                                            : LockStepInitializeInfo::kDefaultMaxBufferSize;
        recvBuffer_.assign(static_cast<std::size_t>(size), 0);
    }
    const std::int32_t capacity = Whole(recvBuffer_);
    // Works both ways: the capacity goes in, and the number of bytes written comes out. It is
    // checked by Clamped before the reader relies on it.
    std::int32_t size = capacity;
    if (!k_halvane_lockstep_popframe(recvBuffer_.data(), &size)) return false;
    size = Clamped(size, capacity, "LockStepImpl.ReadFrame");
    DrovelBufferReader reader(recvBuffer_.data(), static_cast<std::size_t>(size));
    return frame->Decode(&reader);
}

// From here to HasStarted, the calls go straight to the native library; nothing is cached on this
// side.
void LockStepImpl::Seek(std::int32_t start, std::int32_t count, std::int32_t frameIntervalMs) {
    k_halvane_lockstep_seek(start, count, frameIntervalMs);
}

void LockStepImpl::SetStartFrame(std::int32_t frameId) { k_halvane_lockstep_set_start_point(frameId); }

std::int32_t LockStepImpl::GetCurrentMaxFrameId() { return k_halvane_lockstep_get_current_max_frameId(); }

void LockStepImpl::GetSpeed(std::int32_t& udp, std::int32_t& tcp) { k_halvane_lockstep_get_speed(&udp, &tcp); }

std::uint32_t LockStepImpl::PlayerID() { return k_halvane_lockstep_get_playerID(); }

bool LockStepImpl::HasLogined() { return k_halvane_lockstep_has_logined(); }

bool LockStepImpl::HasStarted() { return k_halvane_lockstep_has_started(); }

// Scales by 10000 and drops the fraction: 0.5 becomes 5000. NaN and infinity become 0.
std::int32_t LockStepImpl::UpdateTicks(float deltaTime) {
    const float ticks = deltaTime * 10000.0f;
    if (!std::isfinite(ticks)) return 0;
    // Converting an out-of-range float to an integer is undefined, so the limits are tested first.
    // INT32_MAX rounds up to 2147483648 as a float, which is why the test is >= and not >.
    if (ticks >= static_cast<float>(INT32_MAX)) return INT32_MAX;
    if (ticks <= static_cast<float>(INT32_MIN)) return INT32_MIN;
    return static_cast<std::int32_t>(ticks);
}

void LockStepImpl::OnUpdate(float deltaTime) {
    k_halvane_lockstep_update(UpdateTicks(deltaTime));
    // The strategy runs after the native update, so it works with the state that this update has
    // left.
    if (bufferStrategy_) bufferStrategy_->Update();
}

LockStepResult LockStepImpl::DecodeResult(const std::vector<std::uint8_t>& bytes, const char* callback) {
    LockStepResult result;
    if (!result.Decode(bytes)) {
        CLogger::LogWarn(std::string("LockStepImpl.") + callback + ": the result could not be decoded");
        // The whole record is replaced, so fields read before the failure do not leak into the
        // answer. The caller sees a failure with code Unknown.
        result = LockStepResult(LockStepErrorCode::Unknown);
    }
    return result;
}

// Empty bytes are dropped without calling back. Bytes that do not decode still reach the callback,
// as Unknown, so the requester is not left waiting. The callback stays stored afterwards.
void LockStepImpl::Answer(const std::vector<std::uint8_t>& bytes, const LockStepCallback& callback, const char* name) {
    if (bytes.empty()) return;
    const LockStepResult result = DecodeResult(bytes, name);
    if (callback) callback(result);
}

void LockStepImpl::OnLoginProc(const std::vector<std::uint8_t>& bytes) { Answer(bytes, loginDelegate_, "OnLoginProc"); }

void LockStepImpl::OnLogoutProc(const std::vector<std::uint8_t>& bytes) {
    Answer(bytes, logoutDelegate_, "OnLogoutProc");
}

void LockStepImpl::OnReadyProc(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    const LockStepResult result = DecodeResult(bytes, "OnReadyProc");
    // The callback runs before hasReady_ is set, so code inside it still sees the earlier value. A
    // failed result does not reset the flag.
    if (readyDelegate_) readyDelegate_(result);
    if (result.IsSuccess()) hasReady_ = true;
}

void LockStepImpl::OnBroadcastProc(const std::vector<std::uint8_t>& bytes) {
    FrameCollection frames;
    // A result can be replaced by Unknown, but frames have no such substitute, so the event is not
    // raised at all.
    if (!frames.Decode(bytes)) {
        CLogger::LogWarn("LockStepImpl.OnBroadcastProc: the frames could not be decoded");
        return;
    }
    broadcastEvent_.Raise("LockStepImpl.BroadcastEvent", frames);
}

void LockStepImpl::OnStateChangedProc(std::int32_t state, const std::vector<std::uint8_t>& bytes) {
    // There is no check for empty bytes here, unlike in Answer: the state change is raised in any
    // case, with Unknown when the result does not decode.
    const LockStepResult result = DecodeResult(bytes, "OnStateChangedProc");
    stateChangedEvent_.Raise("LockStepImpl.StateChangedEvent", static_cast<LockStepState>(state), result);
}

void LockStepImpl::OnRecvedFrameProc(std::int32_t) {}

// --- LockStepTest -------------------------------------------------------------------------------

bool LockStepTest::Initialize(const std::string& serverUrl, const LockStepCreateRoomInitInfo& info) {
    std::vector<std::uint8_t> bytes;
    if (!info.Encode(bytes)) return false;
    return k_halvane_lockstep_test_init_create_room(serverUrl.c_str(), bytes.data(),
                                                    static_cast<std::int32_t>(bytes.size()));
}

bool LockStepTest::IsCreatingRoom() { return k_halvane_lockstep_test_is_creating_room(); }

bool LockStepTest::IsFinishedCreated() { return k_halvane_lockstep_test_finished_created_room(); }

std::shared_ptr<LockStepRoomUserCollection> LockStepTest::GetRoomUserCollection() {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kRoomDetailSize));
    std::int32_t size = kRoomDetailSize;
    // Null covers both a native refusal and details that do not decode; the caller cannot tell
    // them apart. As in ReadFrame, size goes in as the capacity and comes back as the bytes
    // written.
    if (!k_halvane_lockstep_test_get_room_detail_info(buffer.data(), &size)) return nullptr;
    size = Clamped(size, kRoomDetailSize, "LockStepTest.GetRoomUserCollection");
    auto users = std::make_shared<LockStepRoomUserCollection>();
    if (!users->Decode(buffer.data(), static_cast<std::size_t>(size))) return nullptr;
    return users;
}

// LockStepImpl::OnUpdate does not make this call, so whoever runs the room test has to.
void LockStepTest::Update() { k_halvane_loackstep_test_update(); }

}  // namespace Halvane::LockStep
