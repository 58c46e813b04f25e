// Test controls of the "halvane" stand-in's connector, lock-step and account entries. Replies
// arrive through the object callbacks inside the base layer's frame pump, as the real library
// delivers them. Secrets that the client hands over (a connector token, lock-step access bytes, a
// room's business key, the player's password) appear in the call log only as the mask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

// Connector: connect answers OnConnected and a state change to Running; a write loops its bytes
// back and answers void method 1001 (1002 for raw UDP); a read copies at most the size it is
// given; a server route makes the route change to that server.
class ConnectorStandIn {
public:
    // The code that connect answers and the error code of its OnConnected (0 unless set).
    static void SetConnectReply(std::int32_t code, std::int32_t resultCode);
    // Queues a state change (OnStateChangedProc) with a result of `resultCode`.
    static void ChangeState(std::uint64_t connectorId, std::int32_t state, std::int32_t resultCode = 0);
    // Queues a route change notice with any text.
    static void ChangeRoute(std::uint64_t connectorId, std::string text);
    // Queues an OnConnected with exactly these bytes.
    static void QueueConnected(std::uint64_t connectorId, std::vector<std::uint8_t> bytes);
    // Reads and GetConnectedInfo report this many bytes more than the buffer holds.
    static void SetOversizeReport(std::int32_t extra);
    // What get_connectedInfo answers.
    static void SetConnectedInfo(std::string ip, std::uint64_t serverId);
    // The bytes waiting to be read (TCP or raw UDP) on a connector.
    static std::size_t Waiting(std::uint64_t connectorId, bool rawUdp);
    static void Reset();
};

// Lock-step: login, logout and ready answer their callbacks; inputs gathered between updates
// become one frame at the next update (one relay per input, from the local player); broadcast
// answers OnBroadcastProc with one frame; the test room is "creating" for a number of updates.
class LockStepStandIn {
public:
    // The error code of the login, logout and ready answers (0 unless set).
    static void SetAnswerCode(std::int32_t code);
    // What init answers (true unless set).
    static void SetInitResult(bool ok);
    // A frame's bytes queued for popframe as they are.
    static void PushFrame(std::vector<std::uint8_t> bytes);
    static std::size_t FramesWaiting();
    // Popframe reports this many bytes more than the buffer holds.
    static void SetOversizeReport(std::int32_t extra);
    // The test room stays "creating" for this many test updates (2 unless set).
    static void SetRoomCreatingUpdates(int updates);
    // The delta times that update received, in 0.1 ms.
    static std::vector<std::int32_t> UpdateTicks();
    static void Reset();
};

// Accounts: scripted results and account bytes for each callback.
class AccountStandIn {
public:
    // Login and refresh answer with this code and these account bytes (by default a success with
    // an account of the login's channel).
    static void SetLoginReply(std::int32_t code, std::optional<std::vector<std::uint8_t>> account);
    static void SetRefreshReply(std::int32_t code, std::optional<std::vector<std::uint8_t>> account);
    // The initialisation answer: its code and response bytes.
    static void SetInitializeReply(std::int32_t code, std::vector<std::uint8_t> response);
    static void SetLogoutCode(std::int32_t code);
    static void SetResetCode(std::int32_t code);
    // getRecord's code and bytes; the reported size may exceed the bytes by `extra`.
    static void SetRecord(std::int32_t code, std::vector<std::uint8_t> bytes, std::int32_t extra = 0);
    // getAppId's code and text; a text of 128 bytes or more fills the buffer without a terminator.
    static void SetAppId(std::int32_t code, std::string text);
    static void SetNoneAccountCode(std::int32_t code);
    static void Reset();

    // The bytes of an account record as the stand-in builds it.
    static std::vector<std::uint8_t> AccountBytes(std::int32_t channel, const std::string& openId,
                                                  std::int64_t accessExpire, std::int64_t payExpire);
};

}  // namespace sdk
