/*
 * Exposes the click-sound component to scripts as a class derived from the engine component, with
 * its static lookup pair and storage key as readable and writable variables, so one script
 * assignment serves every element.
 */
#include "audio/KanvoClickAudioWrap.h"

#include "lunex/Wrap.h"

void Kiv_KanvoClickAudioWrap::Register(lunex::LuaState& L) {
    using T = Kiv::KanvoClickAudio;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("GetAudioPathTableHandler", lunex::Getter<&T::GetAudioPathTableHandler>,
                  lunex::Setter<&T::GetAudioPathTableHandler>);
    L.AddVariable("GetAudioPathHandle", lunex::Getter<&T::GetAudioPathHandle>, lunex::Setter<&T::GetAudioPathHandle>);
    L.AddVariable("AudioVolumeLocalStorageKey", lunex::Getter<&T::AudioVolumeLocalStorageKey>,
                  lunex::Setter<&T::AudioVolumeLocalStorageKey>);
    L.CloseClass();
}
