/*
 * Forwards room operations to the library through the handle that Init stores, and carries the
 * room-type completion back to an event. The outcome of ChangeRoomType arrives through
 * OnChangeRoomtype, which finds its room through the context rather than through the caller. A
 * handler added to some other ZavRoom is therefore not raised.
 */
#include "voice/ZavRoom.h"

#include "voice/VmxSdk.h"
#include "voice/ZavContext.h"
#include "voice/ZavError.h"

namespace QuorrelMobileGaming {

namespace {

constexpr std::size_t kAxes = 3;

// The library's room-type completion: raised on the context's room.
void OnChangeRoomtype(std::int32_t result, const char* errorInfo) {
    std::shared_ptr<ZavContext> context = ZavContext::Existing();
    // The callback carries no room, and without a context there is none to raise the event on, so
    // the completion is dropped.
    if (!context) return;
    ZavRoom::OnRoomTypeChangeComplete(*context->RoomObject(), result, errorInfo);
}

}  // namespace

void ZavRoom::OnRoomTypeChangeComplete(ZavRoom& room, std::int32_t result, const char* errorInfo) {
    Framework::CLogger::Log("s_ChangeRoomtypeCallback, result=" + std::to_string(result) + "err:" +
                            std::string(detail::Str(errorInfo)));
    detail::Raise(room.OnChangeRoomtypeCallback, "OnChangeRoomtypeCallback", result, detail::Str(errorInfo));
}

std::optional<std::string> ZavRoom::GetQualityTips() {
    const char* tips = ZavSDK_AVRoom_GetQualityTips(handle_);
    // Constructing a std::string from null is undefined, so null becomes nullopt, which callers
    // can tell apart from an empty tip.
    if (tips == nullptr) return std::nullopt;
    return std::string(tips);
}

std::int32_t ZavRoom::ChangeRoomType(IQMGRoomType roomType) {
    return ZavSDK_AVRoom_ChangeRoomType(handle_, static_cast<std::int32_t>(roomType), &OnChangeRoomtype);
}

IQMGRoomType ZavRoom::GetRoomType() {
    const std::int32_t type = ZavSDK_AVRoom_GetRoomType(handle_);
    // A 2 gives IQMG_ROOM_TYPE_STANDARD, a 4 gives 0; a new room type needs this upper bound
    // raised as well as its enumerator.
    if (type < 1 || type > 3) return IQMGRoomType{0};
    return static_cast<IQMGRoomType>(type);
}

std::int32_t ZavRoom::ChangeGameAudioMode(std::int32_t audioMode) {
    return ZavSDK_AVRoom_ChangeGameAudioMode(handle_, audioMode);
}

std::int32_t ZavRoom::UpdateAudioRecvRange(std::int32_t range) { return ZavSDK_AVRoom_UpdateAudioRecvRange(handle_, range); }

std::int32_t ZavRoom::UpdateSelfPosition(const std::vector<float>& position, const std::vector<float>& axisForward,
                                         const std::vector<float>& axisRight, const std::vector<float>& axisUp) {
    for (const std::vector<float>* axis : {&position, &axisForward, &axisRight, &axisUp}) {
        // Longer arrays pass, but the library is told three: of five floats the last two are
        // ignored, while two floats stop the call here.
        if (axis->size() < kAxes) {
            Framework::CLogger::LogError("ZavRoom.UpdateSelfPosition: each of the four arrays needs x, y and z");
            return ZavError::ERR_INVALID_ARGUMENT;
        }
    }
    return ZavSDK_AVRoom_UpdateSelfPosition(handle_, position.data(), axisForward.data(), axisRight.data(),
                                            axisUp.data(), static_cast<std::int32_t>(kAxes));
}

}  // namespace QuorrelMobileGaming
