// A voice room as the context hands it out: the room interface, the room types and the library's
// room object behind it. The room keeps no state of its own; its native handle is refreshed by
// every ZavContext::GetRoom.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "lunex/Stack.h"
#include "voice/ZavCallbacks.h"

namespace QuorrelMobileGaming {

enum class IQMGRoomType : std::int32_t {
    IQMG_ROOM_TYPE_FLUENCY = 1,
    IQMG_ROOM_TYPE_STANDARD = 2,
    IQMG_ROOM_TYPE_HIGHQUALITY = 3,
};

class IQMGRoom : public engine::Typed {
    KIV_TYPE(IQMGRoom, engine::Typed, "QuorrelMobileGaming.IQMGRoom")

    virtual std::optional<std::string> GetQualityTips() = 0;
    virtual std::int32_t ChangeRoomType(IQMGRoomType roomType) = 0;
    KIV_ZAV_EVENT_SLOTS(ZavCallback, OnChangeRoomtypeCallback)
    virtual IQMGRoomType GetRoomType() = 0;
    virtual std::int32_t ChangeGameAudioMode(std::int32_t audioMode) = 0;
    virtual std::int32_t UpdateAudioRecvRange(std::int32_t range) = 0;
    virtual std::int32_t UpdateSelfPosition(const std::vector<float>& position, const std::vector<float>& axisForward,
                                            const std::vector<float>& axisRight,
                                            const std::vector<float>& axisUp) = 0;
};

class ZavRoom final : public IQMGRoom {
    KIV_TYPE(ZavRoom, IQMGRoom, "QuorrelMobileGaming.ZavRoom")

    // Raised when a ChangeRoomType completes (result, error text).
    ZavCallback OnChangeRoomtypeCallback;

    std::optional<std::string> GetQualityTips() override;
    std::int32_t ChangeRoomType(IQMGRoomType roomType) override;
    KIV_ZAV_EVENT_OPS(ZavCallback, OnChangeRoomtypeCallback)
    // The library's type when it is 1, 2 or 3, else 0 (which names no type).
    IQMGRoomType GetRoomType() override;
    std::int32_t ChangeGameAudioMode(std::int32_t audioMode) override;
    std::int32_t UpdateAudioRecvRange(std::int32_t range) override;
    // Each array holds x, y and z; one with fewer than three floats answers ERR_INVALID_ARGUMENT
    // without reaching the library, which reads three of each.
    std::int32_t UpdateSelfPosition(const std::vector<float>& position, const std::vector<float>& axisForward,
                                    const std::vector<float>& axisRight, const std::vector<float>& axisUp) override;

    void Init(void* nativeObj) { handle_ = nativeObj; }
    void Uninit() { handle_ = nullptr; }
    void* NativeHandle() const { return handle_; }

    // What the library's room-type completion raises on (the context's room).
    static void OnRoomTypeChangeComplete(ZavRoom& room, std::int32_t result, const char* errorInfo);

private:
    void* handle_ = nullptr;
};

}  // namespace QuorrelMobileGaming

LUNEX_ENUM(QuorrelMobileGaming::IQMGRoomType, "QuorrelMobileGaming.IQMGRoomType");
