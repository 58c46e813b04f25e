// Script wrappers of the engine's audio and video stand-ins: the audio source and the full-screen
// movie call (module Engine), mixers and their groups (Engine.Audio), the video player, video clips
// and the player's enumerations (Engine.Video).
#pragma once

#include "engine/VideoPlayer.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(engine::FullScreenMovieControlMode, "Engine.FullScreenMovieControlMode");
LUNEX_ENUM(engine::VideoRenderMode, "Engine.Video.VideoRenderMode");
LUNEX_ENUM(engine::VideoSource, "Engine.Video.VideoSource");
LUNEX_ENUM(engine::VideoAspectRatio, "Engine.Video.VideoAspectRatio");
LUNEX_ENUM(engine::VideoAudioOutputMode, "Engine.Video.VideoAudioOutputMode");

struct Engine_AudioSourceWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_FullScreenMovieWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_FullScreenMovieControlModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Audio_AudioMixerWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Audio_AudioMixerGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoPlayerWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoClipWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoRenderModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoSourceWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoAspectRatioWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Video_VideoAudioOutputModeWrap {
    static void Register(lunex::LuaState& L);
};
