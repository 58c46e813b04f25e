/*
 * Turns the SDK's shared records into buffer fields and back, and gives error codes and several
 * records a text form. A record's WriteTo and ReadFrom must list the same fields in the same
 * order, because the calls pass bare values without field names; change one and the other has to
 * follow. The ready-made Result constants are defined here as well.
 */
#include "cloud/HalvaneTypes.h"

namespace Halvane {

// The case labels come from the two code lists in the header, so a code added there gets its text
// without an edit here. Code 213 gives "Overflow"; 8, which the lists skip, falls out of the
// switch and gives "8".
std::string ToString(ErrorCode code) {
    switch (code) {
#define KIV_CASE(name, value) \
    case ErrorCode::name: return #name;
        KIV_HALVANE_CONNECTOR_CODES(KIV_CASE) KIV_HALVANE_OTHER_CODES(KIV_CASE)
#undef KIV_CASE
    }
    return std::to_string(static_cast<std::int32_t>(code));
}

// --- Result -------------------------------------------------------------------------------------

void Result::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(ErrorCode);
    writer.Write(Reason);
    writer.Write(Extend);
    writer.Write(Extend2);
}

void Result::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(ErrorCode);
    reader.Read(Reason);
    reader.Read(Extend);
    reader.Read(Extend2);
}

std::string Result::ToString() const {
    // The Halvane:: prefix is needed because the member ToString hides the free function of that
    // name.
    return Halvane::ToString(ErrorCode) + ", " + std::to_string(Extend) + ", " + std::to_string(Extend2) + Reason;
}

// Not every code has a constant: for NotInstalled or Overflow, build a Result from the code.
#define KIV_RESULT(name) const Result Result::name{ErrorCode::name};
KIV_RESULT(Success)
KIV_RESULT(InnerError)
KIV_RESULT(NetworkException)
KIV_RESULT(Timeout)
KIV_RESULT(InvalidArgument)
KIV_RESULT(LengthError)
KIV_RESULT(Unknown)
KIV_RESULT(Empty)
KIV_RESULT(NotInitialized)
KIV_RESULT(NotSupported)
KIV_RESULT(SystemError)
KIV_RESULT(NoPermission)
KIV_RESULT(InvalidGameId)
KIV_RESULT(InvalidToken)
KIV_RESULT(AccessTokenExpired)
KIV_RESULT(RefreshTokenExpired)
KIV_RESULT(LoginFailed)
KIV_RESULT(NoConnection)
KIV_RESULT(ConnectFailed)
KIV_RESULT(IsConnecting)
KIV_RESULT(GcpError)
KIV_RESULT(PeerCloseConnection)
KIV_RESULT(PeerStopSession)
KIV_RESULT(PkgNotCompleted)
KIV_RESULT(SendError)
KIV_RESULT(RecvError)
KIV_RESULT(StayInQueue)
KIV_RESULT(SvrIsFull)
KIV_RESULT(TokenSvrError)
KIV_RESULT(AuthFailed)
KIV_RESULT(WebviewClosed)
KIV_RESULT(WebviewPageEvent)
KIV_RESULT(LeafNotFound)
KIV_RESULT(Others)
#undef KIV_RESULT

// --- Records ------------------------------------------------------------------------------------

void InitializeInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(PluginName);
    writer.Write(GameId);
    // The encoded bytes carry the key that ToString omits, so they need the same care as the key.
    writer.Write(GameKey);
}

void InitializeInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(PluginName);
    reader.Read(GameId);
    reader.Read(GameKey);
}

std::string InitializeInfo::ToString() const {
    return GetType().FullName() + " PluginName=\"" + PluginName + "\" GameId=" + std::to_string(GameId);
}

void UserInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(ChannelID);
    writer.Write(OpenID);
}

void UserInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(ChannelID);
    reader.Read(OpenID);
}

void Token::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Type);
    writer.Write(Value);
    writer.Write(Expire);
}

void Token::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Type);
    reader.Read(Value);
    reader.Read(Expire);
}

std::string Token::ToString() const {
    // The type prints as its number: a Pay token shows Type=3.
    return GetType().FullName() + " Type=" + std::to_string(static_cast<std::int32_t>(Type)) +
           " Expire=" + std::to_string(Expire);
}

void WaitingInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Position);
    writer.Write(QueueLen);
    writer.Write(EstimateTime);
}

void WaitingInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Position);
    reader.Read(QueueLen);
    reader.Read(EstimateTime);
}

}  // namespace Halvane
