// The cloud SDK's frame-synchronisation (lock-step) service: players log in to a room, send
// inputs and receive numbered frames that bundle every player's relayed inputs. The entry
// LockSteper with its implementation LockStepImpl, the two frame-buffer strategies, the test-room
// tool LockStepTest and the records. Nothing in the client obtains the entry yet. Main thread
// only, except subscribing to the events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/DrovelEvent.h"
#include "cloud/DrovelObject.h"
#include "cloud/HalvaneTypes.h"

namespace Halvane {

enum class LockStepErrorCode : std::int32_t {
    Success = 0,
    ConnectFailed = 1,
    NetowrkException = 2,
    Timeout = 3,
    Unknown = 4,
    SessionStop = 5,
    ServerFull = 6,
    StayInQueue = 7,
    RoomNotFound = 8,
    UserNotFound = 9,
    AuthFailed = 10,
    LogoutNotFinished = 11,
    BusinessError = 100,
};

namespace LockStep {

std::string ToString(LockStepErrorCode code);

enum class State : std::int32_t { Uninitialized = 0, Logined = 1, Fighting = 2, Quit = 3, Disconnected = 4 };
enum class LockStepState : std::int32_t { Fighting = 0, Reconnecting = 1, Reconnected = 2, StayInQueue = 3, Error = 4 };
enum class LockStepManualUpdateOption : std::int32_t { NotSet = 0, UpdateCallback = 1, UpdateLoop = 2, UpdateAll = 3 };
enum class LockStepInputFlag : std::int32_t { None = 0, Subscribe = 1, DuplicateUpstream = 16 };
enum class LockStepBroadcastFlag : std::int32_t {
    None = 0,
    Subscribe = 1,
    GameServerOnly = 2,
    DuplicateUpstream = 16,
    DuplicateDownstream = 32,
    DownstreamReliable = 64,
};
enum class RelayDataFlag : std::int32_t { PlayerStatus = 1 };

class LockStepInitializeInfo : public DrovelBufferBase {
    KIV_TYPE(LockStepInitializeInfo, DrovelBufferBase, "Halvane.LockStep.LockStepInitializeInfo")

    static constexpr std::int32_t kDefaultMaxBufferSize = 102400;

    // Also the size of the buffer that frames are read into.
    std::int32_t MaxBufferSize = kDefaultMaxBufferSize;
    std::int32_t StartFrameId = 0;
    LockStepManualUpdateOption ManualUpdateOption = LockStepManualUpdateOption::NotSet;
    bool IsTcpCritical = false;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class LockStepResult : public DrovelBufferBase {
    KIV_TYPE(LockStepResult, DrovelBufferBase, "Halvane.LockStep.LockStepResult")

    LockStepResult() = default;
    explicit LockStepResult(LockStepErrorCode code) : Error(code) {}

    LockStepErrorCode Error = LockStepErrorCode::Success;
    std::string Reason;
    std::int32_t ExtCode = 0;
    std::int32_t ExtCode2 = 0;

    bool IsSuccess() const { return Error == LockStepErrorCode::Success; }

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    // "Timeout, 1, 2, why".
    std::string ToString() const override;
};

// One player's relayed input within a frame. The payload lives in a fixed buffer that decoding
// reuses; a payload of kDataCapacity bytes or more fails the decode.
class RelayData : public DrovelBufferBase {
    KIV_TYPE(RelayData, DrovelBufferBase, "Halvane.LockStep.RelayData")

    static constexpr std::int32_t kDataCapacity = 1024;

    RelayData() : data(kDataCapacity) {}

    std::int32_t PlayerId = 0;
    RelayDataFlag Flag{};
    std::int32_t DelayMS = 0;
    std::vector<std::uint8_t> data;
    std::int32_t dataLength = 0;
    std::int16_t SequenceId = 0;

    bool IsPlayerOnline() const { return (static_cast<std::int32_t>(Flag) & 1) != 0; }
    // Copies the payload into `dest` (which grows to hold it); returns its length.
    std::int32_t PeekData(std::vector<std::uint8_t>* dest) const;
    // Sets the payload; false (and nothing changed) when it does not fit the buffer.
    bool SetData(const std::uint8_t* bytes, std::int32_t length);

    std::shared_ptr<RelayData> Clone() const;
    void CopyTo(RelayData& other) const;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// A numbered frame. DataCollection is reused across decodes: it grows to the frame's count, never
// shrinks, and only its first ValidDataCount entries belong to the frame.
class FrameInfo : public DrovelBufferBase {
    KIV_TYPE(FrameInfo, DrovelBufferBase, "Halvane.LockStep.FrameInfo")

    std::int32_t FrameId = 0;
    std::int32_t RecvTickMS = 0;
    std::int32_t ValidDataCount = 0;
    std::vector<std::shared_ptr<RelayData>> DataCollection;

    void Clear();
    std::shared_ptr<FrameInfo> Clone() const;
    void CopyTo(FrameInfo& other) const;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class FrameCollection : public DrovelBufferBase {
    KIV_TYPE(FrameCollection, DrovelBufferBase, "Halvane.LockStep.FrameCollection")

    std::vector<std::shared_ptr<FrameInfo>> Frames;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// Frame statistics.
class FrameProfile : public DrovelBufferBase {
    KIV_TYPE(FrameProfile, DrovelBufferBase, "Halvane.LockStep.FrameProfile")

    std::uint32_t frameID = 0;
    bool alreadyPeeked = false;
    std::uint8_t inputCount = 0;
    std::uint32_t minInputSeqID = 0;
    std::uint32_t maxInputSeqID = 0;
    std::uint32_t lostInputCount = 0;
    std::uint32_t lostFrameCount = 0;
    std::int32_t inputIntervalMS = 0;
    std::int32_t recvIntervalMS = 0;
    std::int32_t peekIntervalMS = 0;
    std::uint16_t recvTimeMS = 0;
    std::uint16_t peekTimeMS = 0;
    std::uint16_t inputQueueLen = 0;
    std::uint16_t inputQueueValidLen = 0;
    std::uint16_t recvQueueLen = 0;
    std::uint16_t recvQueueValidLen = 0;
    std::uint16_t peekQueueLen = 0;
    std::uint16_t peekQueueValidLen = 0;
    std::uint16_t inputSpeedMS = 0;
    std::uint16_t recvSpeedMS = 0;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class LockStepCreateRoomInitInfo : public DrovelBufferBase {
    KIV_TYPE(LockStepCreateRoomInitInfo, DrovelBufferBase, "Halvane.LockStep.LockStepCreateRoomInitInfo")

    std::int32_t UserCount = 0;
    std::int32_t FrameIntervalTimeMs = 66;
    std::int32_t WaitTimeMs = 0;
    bool AutoStartFrame = false;
    std::string BusinessId;
    // A secret of the caller: it goes to the native side only, and the text form leaves it out.
    std::string BusinessKey;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    std::string ToString() const override;
};

class LockStepRoomUserCollection : public DrovelBufferBase {
    KIV_TYPE(LockStepRoomUserCollection, DrovelBufferBase, "Halvane.LockStep.LockStepRoomUserCollection")

    std::vector<std::string> RoomUserCollection;
    void Clear() { RoomUserCollection.clear(); }

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

using StateChangedHandler = DrovelEvent<LockStepState, const LockStepResult&>::Handler;
using BroadcastHandler = DrovelEvent<const FrameCollection&>::Handler;
using LockStepCallback = std::function<void(const LockStepResult&)>;

// What the buffer strategies use of the entry.
class ILockStep {
public:
    virtual ~ILockStep() = default;
    virtual bool Write(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                       LockStepInputFlag flag) = 0;
    virtual bool ReadFrame(FrameInfo* frame) = 0;
};

class IBufferStrategy {
public:
    virtual ~IBufferStrategy() = default;
    std::weak_ptr<ILockStep> Steper;
    virtual bool OnInput(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                         LockStepInputFlag flag);
    virtual std::shared_ptr<FrameInfo> OnPopFrame() = 0;
    virtual void Update() {}
};

// One frame object, refilled by every pop.
class DefaultBufferStrategy final : public IBufferStrategy {
public:
    std::shared_ptr<FrameInfo> OnPopFrame() override;

private:
    std::shared_ptr<FrameInfo> frame_ = std::make_shared<FrameInfo>();
};

// A new frame object for every pop.
class JitterBufferStrategy final : public IBufferStrategy {
public:
    std::shared_ptr<FrameInfo> OnPopFrame() override;
};

class LockSteper : public DrovelObject, public ILockStep {
    KIV_TYPE(LockSteper, DrovelObject, "Halvane.LockStep.LockSteper")

    // The entry, made on first use through the factory of "Halvane.LockStep.LockStepImpl".
    static const std::shared_ptr<LockSteper>& Instance();
    static void ResetForTesting();

    virtual bool Initialize(const LockStepInitializeInfo& info) = 0;
    virtual bool Initialize(const LockStepInitializeInfo& info, std::shared_ptr<IBufferStrategy> strategy) = 0;
    virtual void Login(const std::vector<std::uint8_t>& access, LockStepCallback callback) = 0;
    virtual void Logout(LockStepCallback callback) = 0;
    virtual void Ready(LockStepCallback callback) = 0;
    virtual bool Input(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                       LockStepInputFlag flag) = 0;
    bool Input(const std::vector<std::uint8_t>* data, bool rawUdp, LockStepInputFlag flag) {
        return Input(data, -1, rawUdp, flag);
    }
    virtual bool SendBroadcast(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                               LockStepBroadcastFlag flag) = 0;
    virtual bool SendToServer(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp) = 0;
    virtual std::shared_ptr<FrameInfo> PopFrame() = 0;
    virtual void Seek(std::int32_t start, std::int32_t count, std::int32_t frameIntervalMs) = 0;
    virtual void SetStartFrame(std::int32_t frameId) = 0;
    virtual std::int32_t GetCurrentMaxFrameId() = 0;
    virtual void GetSpeed(std::int32_t& udp, std::int32_t& tcp) = 0;
    virtual std::uint32_t PlayerID() = 0;
    virtual bool HasLogined() = 0;
    virtual bool HasStarted() = 0;

    virtual std::uint64_t AddStateChangedEvent(StateChangedHandler handler) = 0;
    virtual void RemoveStateChangedEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddBroadcastEvent(BroadcastHandler handler) = 0;
    virtual void RemoveBroadcastEvent(std::uint64_t id) = 0;

protected:
    LockSteper() = default;
};

class LockStepImpl final : public LockSteper {
    KIV_TYPE(LockStepImpl, LockSteper, "Halvane.LockStep.LockStepImpl")

    LockStepImpl() = default;

    using LockSteper::Input;
    bool Initialize(const LockStepInitializeInfo& info) override;
    bool Initialize(const LockStepInitializeInfo& info, std::shared_ptr<IBufferStrategy> strategy) override;
    void Login(const std::vector<std::uint8_t>& access, LockStepCallback callback) override;
    void Logout(LockStepCallback callback) override;
    void Ready(LockStepCallback callback) override;
    bool Input(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
               LockStepInputFlag flag) override;
    bool Write(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
               LockStepInputFlag flag) override;
    bool SendBroadcast(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp,
                       LockStepBroadcastFlag flag) override;
    bool SendToServer(const std::vector<std::uint8_t>* data, std::int32_t length, bool rawUdp) override;
    std::shared_ptr<FrameInfo> PopFrame() override;
    bool ReadFrame(FrameInfo* frame) override;
    void Seek(std::int32_t start, std::int32_t count, std::int32_t frameIntervalMs) override;
    void SetStartFrame(std::int32_t frameId) override;
    std::int32_t GetCurrentMaxFrameId() override;
    void GetSpeed(std::int32_t& udp, std::int32_t& tcp) override;
    std::uint32_t PlayerID() override;
    bool HasLogined() override;
    bool HasStarted() override;

    std::uint64_t AddStateChangedEvent(StateChangedHandler h) override { return stateChangedEvent_.Add(std::move(h)); }
    void RemoveStateChangedEvent(std::uint64_t id) override { stateChangedEvent_.Remove(id); }
    std::uint64_t AddBroadcastEvent(BroadcastHandler h) override { return broadcastEvent_.Add(std::move(h)); }
    void RemoveBroadcastEvent(std::uint64_t id) override { broadcastEvent_.Remove(id); }

    bool hasReady() const { return hasReady_; }
    const std::shared_ptr<IBufferStrategy>& bufferStrategy() const { return bufferStrategy_; }

    // Lets the native service run: the delta time in units of 0.1 ms, then the strategy.
    void OnUpdate(float deltaTime) override;

    void OnLoginProc(const std::vector<std::uint8_t>& bytes);
    void OnLogoutProc(const std::vector<std::uint8_t>& bytes);
    void OnReadyProc(const std::vector<std::uint8_t>& bytes);
    void OnBroadcastProc(const std::vector<std::uint8_t>& bytes);
    void OnStateChangedProc(std::int32_t state, const std::vector<std::uint8_t>& bytes);
    void OnRecvedFrameProc(std::int32_t frameCount);

    const DrovelMethodTable& Methods() const override;

    // The delta time as the native update takes it: seconds × 10000, truncated.
    static std::int32_t UpdateTicks(float deltaTime);

private:
    // The result in the reply bytes; bytes that do not decode give Unknown.
    static LockStepResult DecodeResult(const std::vector<std::uint8_t>& bytes, const char* callback);
    void Answer(const std::vector<std::uint8_t>& bytes, const LockStepCallback& callback, const char* name);

    std::shared_ptr<const LockStepInitializeInfo> initInfo_;
    std::shared_ptr<IBufferStrategy> bufferStrategy_;
    DrovelEvent<LockStepState, const LockStepResult&> stateChangedEvent_;
    DrovelEvent<const FrameCollection&> broadcastEvent_;
    std::vector<std::uint8_t> recvBuffer_;
    bool hasReady_ = false;
    LockStepCallback loginDelegate_;
    LockStepCallback logoutDelegate_;
    LockStepCallback readyDelegate_;
};

// The test-room tool: creates a room on a test server and reads who is in it.
class LockStepTest {
public:
    static constexpr std::int32_t kRoomDetailSize = 102400;

    bool Initialize(const std::string& serverUrl, const LockStepCreateRoomInitInfo& info);
    bool IsCreatingRoom();
    bool IsFinishedCreated();
    // The room's users; null when the native side answers false or the bytes do not decode.
    std::shared_ptr<LockStepRoomUserCollection> GetRoomUserCollection();
    void Update();
};

}  // namespace LockStep
}  // namespace Halvane
