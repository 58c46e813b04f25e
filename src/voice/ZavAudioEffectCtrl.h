// The effect control over the library's audio object (the same native object as the audio
// control): accompaniment played into the room, voice changing and karaoke. Sound effects are
// not supported: their operations answer 0 and reach no library entry.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Type.h"
#include "voice/ZavCallbacks.h"

// The voice-changing types in declaration order: X(name, value).
#define KIV_ZAV_VOICE_TYPES(X)         \
    X(VOICE_TYPE_ORIGINAL_SOUND, 0)    \
    X(VOICE_TYPE_LOLITA, 1)            \
    X(VOICE_TYPE_UNCLE, 2)             \
    X(VOICE_TYPE_INTANGIBLE, 3)        \
    X(VOICE_TYPE_DEAD_FATBOY, 4)       \
    X(VOICE_TYPE_HEAVY_MENTAL, 5)      \
    X(VOICE_TYPE_DIALECT, 6)           \
    X(VOICE_TYPE_INFLUENZA, 7)         \
    X(VOICE_TYPE_CAGED_ANIMAL, 8)      \
    X(VOICE_TYPE_HEAVY_MACHINE, 9)     \
    X(VOICE_TYPE_STRONG_CURRENT, 10)   \
    X(VOICE_TYPE_KINDER_GARTEN, 11)    \
    X(VOICE_TYPE_HUANG, 12)

namespace QuorrelMobileGaming {

// The abstract side of the effect control, which scripts and callers can hold without knowing the
// implementation. It carries the voice type numbers as static fields shared by the whole class, so
// a write to one is seen by every user. It stores no handle and no event; both belong to the
// implementing class.
class IQMGAudioEffectCtrl : public engine::Typed {
    KIV_TYPE(IQMGAudioEffectCtrl, engine::Typed, "QuorrelMobileGaming.IQMGAudioEffectCtrl")

    // Writable; the first touch of the class (EnsureInitialised) sets them.
#define KIV_ZAV_VOICE_TYPE_FIELD(Name, Value) static inline std::int32_t Name = Value;
    KIV_ZAV_VOICE_TYPES(KIV_ZAV_VOICE_TYPE_FIELD)
#undef KIV_ZAV_VOICE_TYPE_FIELD
    static void EnsureInitialised();

    // Declares two pure virtual methods, AddOnAccompanyFileCompleteHandler and
    // RemoveOnAccompanyFileCompleteHandler. The delegate itself is not reachable through the
    // interface, so subscribers can change the list but not raise or replace it.
    KIV_ZAV_EVENT_SLOTS(ZavAccompanyFileCompleteHandler, OnAccompanyFileCompleteHandler)
    virtual std::int32_t StartAccompany(const std::string& filePath, bool loopBack, std::int32_t loopCount,
                                        std::int32_t duckerTimeMs) = 0;
    virtual std::int32_t StopAccompany(std::int32_t duckerTimeMs) = 0;
    virtual bool IsAccompanyPlayEnd() = 0;
    virtual std::int32_t PauseAccompany() = 0;
    virtual std::int32_t ResumeAccompany() = 0;
    virtual std::int32_t EnableAccompanyPlay(bool enable) = 0;
    virtual std::int32_t EnableAccompanyLoopBack(bool enable) = 0;
    virtual std::int32_t SetAccompanyVolume(std::int32_t vol) = 0;
    virtual std::int32_t GetAccompanyVolume() = 0;
    virtual std::uint32_t GetAccompanyFileTotalTimeByMs() = 0;
    virtual std::uint32_t GetAccompanyFileCurrentPlayedTimeByMs() = 0;
    virtual std::int32_t SetAccompanyFileCurrentPlayedTimeByMs(std::uint32_t time) = 0;
    virtual std::int32_t GetEffectsVolume() = 0;
    virtual std::int32_t SetEffectsVolume(std::int32_t volume) = 0;
    virtual std::int32_t PlayEffect(std::int32_t soundId, const std::string& filePath, bool loop, double pitch,
                                    double pan, double gain) = 0;
    virtual std::int32_t PauseEffect(std::int32_t soundId) = 0;
    virtual std::int32_t PauseAllEffects() = 0;
    virtual std::int32_t ResumeEffect(std::int32_t soundId) = 0;
    virtual std::int32_t ResumeAllEffects() = 0;
    virtual std::int32_t StopEffect(std::int32_t soundId) = 0;
    virtual std::int32_t StopAllEffects() = 0;
    virtual std::int32_t SetVoiceType(std::int32_t voiceType) = 0;
    virtual std::int32_t SetKaraokeType(std::int32_t type) = 0;
};

// Implements the interface over a borrowed native pointer. The object can outlive several handle
// values: Init swaps the pointer while the subscriptions in the event member stay as they are.
class ZavAudioEffectCtrl final : public IQMGAudioEffectCtrl {
    KIV_TYPE(ZavAudioEffectCtrl, IQMGAudioEffectCtrl, "QuorrelMobileGaming.ZavAudioEffectCtrl")

    // Raised when an accompaniment ends (code, finished, file path).
    ZavAccompanyFileCompleteHandler OnAccompanyFileCompleteHandler;

    // Construction counts as a first touch of the class, so the voice type fields are set before
    // anyone can use the object. The handle is still null at this point.
    ZavAudioEffectCtrl() { EnsureInitialised(); }

    // The overrides apply += and -= to this object's own delegate, so subscriptions belong to one
    // control and are not shared between instances.
    KIV_ZAV_EVENT_OPS(ZavAccompanyFileCompleteHandler, OnAccompanyFileCompleteHandler)
    std::int32_t StartAccompany(const std::string& filePath, bool loopBack, std::int32_t loopCount,
                                std::int32_t duckerTimeMs) override;
    std::int32_t StopAccompany(std::int32_t duckerTimeMs) override;
    bool IsAccompanyPlayEnd() override;
    std::int32_t PauseAccompany() override;
    std::int32_t ResumeAccompany() override;
    std::int32_t EnableAccompanyPlay(bool enable) override;
    std::int32_t EnableAccompanyLoopBack(bool enable) override;
    std::int32_t SetAccompanyVolume(std::int32_t vol) override;
    std::int32_t GetAccompanyVolume() override;
    std::uint32_t GetAccompanyFileTotalTimeByMs() override;
    std::uint32_t GetAccompanyFileCurrentPlayedTimeByMs() override;
    std::int32_t SetAccompanyFileCurrentPlayedTimeByMs(std::uint32_t time) override;
    // Nothing is stored for effects, so the volume does not round trip: after SetEffectsVolume(50)
    // this still answers 0.
    std::int32_t GetEffectsVolume() override { return 0; }
    std::int32_t SetEffectsVolume(std::int32_t) override { return 0; }
    // The arguments are left unnamed because they are ignored; a 0 from here does not mean that a
    // sound was started.
    std::int32_t PlayEffect(std::int32_t, const std::string&, bool, double, double, double) override { return 0; }
    std::int32_t PauseEffect(std::int32_t) override { return 0; }
    std::int32_t PauseAllEffects() override { return 0; }
    std::int32_t ResumeEffect(std::int32_t) override { return 0; }
    std::int32_t ResumeAllEffects() override { return 0; }
    std::int32_t StopEffect(std::int32_t) override { return 0; }
    std::int32_t StopAllEffects() override { return 0; }
    std::int32_t SetVoiceType(std::int32_t voiceType) override;
    std::int32_t SetKaraokeType(std::int32_t type) override;

    // Stores the pointer and does nothing else, so it may be called repeatedly. The context calls
    // it on each hand-out, including the one made while an accompaniment's end is being reported.
    void Init(void* handle) { handle_ = handle; }
    // Forgets the pointer without releasing the native object or clearing the event. Until the
    // next Init, the forwarding methods pass null to the library.
    void Uninit() { handle_ = nullptr; }
    // Null before the first Init and after Uninit. The caller receives a borrowed pointer and must
    // not free it.
    void* NativeHandle() const { return handle_; }

private:
    // Not owned: the context obtains it from ZavSDK_AVContext_GetAudioCtrl, and no destructor here
    // releases it.
    void* handle_ = nullptr;
};

}  // namespace QuorrelMobileGaming
